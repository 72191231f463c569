/*
 * Three processors stand in for three tracks, and an editor is opened on the first. Tests drive
 * that editor's Editor_Children hub directly and then read each track's normalised parameter
 * values back. link_tracks takes pairs of a track index and an inverted flag. Drags go through the
 * hub in the same order a control uses: start, one or more delta steps, then end. The fixture
 * closes the editor as a host does, telling the processor before deleting it. The tests also check
 * bubbles, typed entry, key presses and gesture counts.
 */
#include "editor/Editor_Children.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/Fake_Channel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Three instances of one host process; the first one's editor shows it and links the other two.
struct Three_Tracks : ::testing::Test
{
    // Declared before editor on purpose: members are built in declaration order, and the editor
    // initialiser dereferences tracks[0].
    std::array<std::unique_ptr<VelquinAudioProcessor>, 3> tracks{std::make_unique<VelquinAudioProcessor>(),
                                                                 std::make_unique<VelquinAudioProcessor>(),
                                                                 std::make_unique<VelquinAudioProcessor>()};
    // createEditorIfNeeded returns the base editor type, and the cast relies on the processor
    // creating a VelquinAudioProcessorEditor.
    std::unique_ptr<VelquinAudioProcessorEditor> editor{
        static_cast<VelquinAudioProcessorEditor*>(tracks[0]->createEditorIfNeeded())};
    // The hub is a reference into the editor, so it dangles once close_editor has run. A test that
    // closes early must not touch hub afterwards.
    Editor_Children& hub = editor->children();

    // The processor must be told before the editor goes, so the destructor cannot simply let the
    // unique_ptr delete it.
    ~Three_Tracks() override { close_editor(); }

    void close_editor()
    {
        // This makes a second call a no-op, so a test that already closed the editor is not closed
        // twice by the destructor.
        if (editor == nullptr)
            return;
        tracks[0]->editorBeingDeleted(editor.get());
        editor.reset();
    }

    juce::RangedAudioParameter& parameter(size_t k, const juce::String& id)
    {
        // The result of getParameter is dereferenced unchecked, so the id must name a parameter
        // that exists on the track.
        return *tracks[k]->parameters().getParameter(id);
    }
    float value(size_t k, const juce::String& id) { return parameter(k, id).getValue(); }
    // setValueNotifyingHost takes a value in the normalised 0..1 range, not in the parameter's own
    // units.
    void set(size_t k, const juce::String& id, float normalised) { parameter(k, id).setValueNotifyingHost(normalised); }
    void set_all(const juce::String& id, std::array<float, 3> normalised)
    {
        for (size_t k = 0; k < 3; ++k)
            set(k, id, normalised[k]);
    }
    std::array<float, 3> values(const juce::String& id) { return {value(0, id), value(1, id), value(2, id)}; }

    // A drag as a control drives it: start, steps, end.
    void drag(const juce::String& id, bool vertical, bool linked, bool allow_invert, std::initializer_list<float> steps)
    {
        // The axis decides which start, change and end calls are made. The same linked flag goes
        // to every call of one drag.
        vertical ? hub.start_change_y(id, linked) : hub.start_change_x(id, linked);
        for (const float step : steps)
            vertical ? hub.change_value_y(id, step, linked, allow_invert) : hub.change_value_x(id, step, linked, allow_invert);
        hub.end_change(id, linked);
    }
};

// Counts the changes and the open gestures a host would see of one parameter.
struct Change_Counter : juce::AudioProcessorParameter::Listener
{
    int changes = 0;
    // Each gesture begin adds one and each end subtracts one, so zero means every gesture that was
    // opened has been closed.
    int open_gestures = 0;
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool starting) override { open_gestures += starting ? 1 : -1; }
};
} // namespace

TEST_F(Three_Tracks, LinkedDragIsClampedByTheFirstTrack)
{
    hub.link_tracks({{1, false}, {2, false}});
    set_all("input", {0.5f, 0.3f, 0.8f});

    // The steps are deltas that add up to 0.6. Track 0 would reach 1.1, so it stops at 1.0 after
    // moving 0.5. Track 1 moves by that same 0.5, from 0.3 to 0.8, and track 2 is capped at 1.0.
    // The travel lost to the cap is not carried forward, as the next drag shows.
    drag("input", true, true, false, {0.2f, 0.4f});
    auto v = values("input");
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_NEAR(v[1], 0.8f, 1e-6f) << "a track that started lower keeps its offset";
    EXPECT_FLOAT_EQ(v[2], 1.0f) << "a track that started higher reached 1 first";

    // Further up moves nobody; the way back starts from where each track stands.
    drag("input", true, true, false, {0.3f, -0.1f});
    // With all tracks at the cap or held by track 0's cap, the +0.3 step moves nobody. The -0.1
    // step then lowers each track from where it stands: 1.0 to 0.9, 0.8 to 0.7, 1.0 to 0.9.
    v = values("input");
    EXPECT_NEAR(v[0], 0.9f, 1e-6f);
    EXPECT_NEAR(v[1], 0.7f, 1e-6f);
    EXPECT_NEAR(v[2], 0.9f, 1e-6f);
}

TEST_F(Three_Tracks, InvertedTracksFollowDownOnlyWhereTheControlAllowsIt)
{
    // Track 1 is linked inverted and track 2 is linked plainly.
    hub.link_tracks({{1, true}, {2, false}});
    struct Case
    {
        juce::String id;
        bool inverted_moves_down;
    };
    // Every vertical knob lets inverted tracks follow inverted; horizontally only balance and pan.
    for (auto* slider : editor->sliders())
    {
        // A slider with a vertical id is dragged on that axis; otherwise its horizontal id is
        // used. That way every slider is tried once, on one axis.
        const bool vertical = slider->y_id.isNotEmpty();
        const auto& id = vertical ? slider->y_id : slider->x_id;
        const bool linked = vertical ? slider->link_y : slider->link_x;
        const bool allow = vertical ? slider->allow_invert_y : slider->allow_invert_x;
        SCOPED_TRACE(id);
        set_all(id, {0.5f, 0.5f, 0.5f});
        drag(id, vertical, linked, allow, {0.1f});
        const auto v = values(id);
        EXPECT_NEAR(v[0], 0.6f, 1e-6f);
        // Each slider's own linked and allow-invert flags are passed to the drag, so the
        // expectations hold only for the flags the editor gives them.
        EXPECT_TRUE(linked) << "every stage control moves the linked tracks";
        EXPECT_NEAR(v[1], 0.4f, 1e-6f) << "the inverted track moves down";
        EXPECT_NEAR(v[2], 0.6f, 1e-6f);
    }

    // A horizontal axis that does not allow inversion moves every track the same way.
    set_all("input", {0.5f, 0.5f, 0.5f});
    // With allow_invert false, the inverted track 1 rises from 0.5 to 0.6 like the others instead
    // of falling.
    drag("input", false, true, false, {0.1f});
    EXPECT_NEAR(value(1, "input"), 0.6f, 1e-6f);
}

TEST_F(Three_Tracks, CtrlClickResetsAndASecondRestoresOnlyWhatTheResetSaved)
{
    // Only track 1 is linked here, so track 2 saves nothing at the reset.
    hub.link_tracks({{1, false}});
    const float input_default = parameter(0, "input").getDefaultValue();
    set_all("input", {0.9f, 0.2f, 0.7f});

    // The first call on a parameter resets the selected tracks to the default and remembers their
    // old values.
    hub.reset_restore_value_complete("input");
    EXPECT_FLOAT_EQ(value(0, "input"), input_default);
    EXPECT_FLOAT_EQ(value(1, "input"), input_default);
    EXPECT_FLOAT_EQ(value(2, "input"), 0.7f) << "an unselected track is untouched";

    // Linked after the reset: it saved nothing, so the restore leaves it alone.
    hub.link_tracks({{1, false}, {2, false}});
    set(2, "input", input_default);
    hub.reset_restore_value_complete("input");
    EXPECT_FLOAT_EQ(value(0, "input"), 0.9f);
    EXPECT_FLOAT_EQ(value(1, "input"), 0.2f);
    EXPECT_FLOAT_EQ(value(2, "input"), input_default);

    // A reset of another parameter in between: the restore does nothing.
    hub.reset_restore_value_complete("input");
    set(0, "width", 0.1f);
    // Resetting width takes the place of the saved input values, so the following input call does
    // not bring back 0.9 and 0.2.
    hub.reset_restore_value_complete("width");
    hub.reset_restore_value_complete("input");
    EXPECT_FLOAT_EQ(value(0, "input"), input_default);
    EXPECT_FLOAT_EQ(value(1, "input"), input_default);
}

TEST_F(Three_Tracks, EveryCompletedChangeIsAChangeTheHostSees)
{
    Change_Counter counter;
    // The pulses read on track 0's notify parameter are what the host hears of completed changes.
    auto& notify = parameter(0, "notify");
    notify.addListener(&counter);
    hub.link_tracks({{1, false}});

    // Each pulse flips notify between two values. The drag's one pulse changes it, and the width
    // change's pulse brings it back to before.
    const float before = notify.getValue();
    drag("input", true, true, false, {0.1f});
    EXPECT_NE(notify.getValue(), before) << "a pulse changes the value";
    hub.change_value_complete("width", 0.3f);
    EXPECT_EQ(notify.getValue(), before);
    hub.change_value_complete_by_delta("pan", 0.1f);
    hub.reset_restore_value_complete("pan");
    // One each from the drag, the width change, the delta on pan and the pan reset.
    EXPECT_EQ(counter.changes, 4);

    // A complete change by number pulses twice, and each pulse still changes the value.
    hub.change_value_complete_by_int("distortion type", 2);
    // The change by number adds two pulses, bringing the count from 4 to 6, and 2 lands at the top
    // of the normalised range.
    EXPECT_EQ(counter.changes, 6);
    EXPECT_FLOAT_EQ(value(1, "distortion type"), 1.0f);
    notify.removeListener(&counter);
}

TEST_F(Three_Tracks, DeltasAndNumbersAreClampedToTheRange)
{
    // Track 2 is linked inverted, yet the delta below raises it from 0.1 to 0.15, the same way as
    // the others.
    hub.link_tracks({{1, false}, {2, true}});
    set_all("master out", {0.9f, 0.99f, 0.1f});
    hub.change_value_complete_by_delta("master out", 0.05f);
    // 0.99 + 0.05 is clamped to 1.0 rather than going over.
    EXPECT_FLOAT_EQ(value(1, "master out"), 1.0f);
    EXPECT_NEAR(value(2, "master out"), 0.15f, 1e-6f);

    // 7 lies past the range, so every linked track ends at 1.0.
    hub.change_value_complete_by_int("distortion type", 7);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(value(k, "distortion type"), 1.0f);
}

TEST_F(Three_Tracks, TypedEntryAppliesTheParametersOwnConversionToEveryTrack)
{
    hub.link_tracks({{1, false}, {2, false}});
    CSlider* master = nullptr;
    for (auto* slider : editor->sliders())
        if (slider->y_id == "master out")
            master = slider;
    // The fixture must have found a slider whose vertical id is master out; the rest of the test
    // depends on it.
    ASSERT_NE(master, nullptr);
    const std::array<float, 3> start{0.2f, 0.5f, 0.9f};
    set_all("master out", start);

    struct Case
    {
        const char* text;
        bool applies;
    };
    // The empty text comes first, so it is checked against the start values before "-6" overwrites
    // them.
    for (const Case c : {Case{"", false}, Case{"-6", true}})
    {
        SCOPED_TRACE(c.text);
        // Opening the field makes the typed bubble point at this slider's entry info. Applying or
        // cancelling clears it.
        hub.text_editor.receive_input(master->text_entry_info());
        ASSERT_TRUE(hub.text_editor.isVisible());
        EXPECT_EQ(hub.bubble(Editor_Children::bubble_typed).current(), &master->text_entry_info());
        hub.text_editor.setText(c.text);
        hub.text_editor.apply();
        EXPECT_FALSE(hub.text_editor.isVisible());
        EXPECT_FALSE(hub.text_catcher.isVisible());
        EXPECT_EQ(hub.bubble(Editor_Children::bubble_typed).current(), nullptr);
        for (size_t k = 0; k < 3; ++k)
        {
            const auto& p = parameter(k, "master out");
            if (c.applies)
                EXPECT_NEAR(p.convertFrom0to1(p.getValue()), -6.0f, 1e-3f) << k;
            else
                EXPECT_FLOAT_EQ(p.getValue(), start[k]);
        }
    }

    // A press outside the field cancels.
    hub.text_editor.receive_input(master->text_entry_info());
    hub.text_editor.setText("3");
    // A press whose event and origin components are both the catcher stands for a click outside
    // the field.
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &hub.text_catcher, &hub.text_catcher, juce::Time::getCurrentTime(), {},
                                 juce::Time::getCurrentTime(), 1, false);
    hub.text_catcher.mouseDown(press);
    EXPECT_FALSE(hub.text_editor.isVisible());
    // The cancelled "3" is not applied, so track 1 still holds the -6 from the earlier apply.
    EXPECT_NEAR(parameter(1, "master out").convertFrom0to1(value(1, "master out")), -6.0f, 1e-3f);
}

TEST_F(Three_Tracks, TheWheelChangesNothingWithoutAButtonHeld)
{
    CSlider* image = nullptr;
    for (auto* slider : editor->sliders())
        if (slider->wheel_id == "width" && slider->x_id == "pan")
            image = slider;
    ASSERT_NE(image, nullptr);
    const float before = value(0, "width");
    const juce::MouseEvent over(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                image, image, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    image->mouseWheelMove(over, wheel);
    EXPECT_FLOAT_EQ(value(0, "width"), before);
}

TEST_F(Three_Tracks, AControlThatGoesLeavesNoBubbleOrTypedEntryBehind)
{
    // The slider is built on the hub and owned by the test, so resetting it plays the part of a
    // control that disappears.
    auto slider = std::make_unique<CSlider>(hub, "", "input", "");
    slider->y_info = Parameter_Panel_Info("input", Bubble_Geometry::input_knob);
    hub.show_bubbles(&slider->x_info, &slider->y_info, &slider->wheel_info);
    hub.text_editor.receive_input(slider->y_info);
    // Destroying the slider must clear every bubble's current and drawn info and close the typed
    // field. Otherwise they would be left pointing at its freed info objects.
    slider.reset();
    for (int k = 0; k < Editor_Children::num_bubbles; ++k)
    {
        EXPECT_EQ(hub.bubble(k).current(), nullptr) << k;
        EXPECT_EQ(hub.bubble(k).drawn(), nullptr) << k;
    }
    EXPECT_FALSE(hub.text_editor.isVisible());
}

TEST_F(Three_Tracks, KeysSwitchTheHostChannelsOfEverySelectedTrackAndAreAlwaysConsumed)
{
    // Only tracks 0 and 1 get a fake channel handler; track 2 has none.
    std::array<Fake_Channel, 2> channels;
    for (size_t k = 0; k < channels.size(); ++k)
        tracks[k]->setIComponentHandler(&channels[k]);
    hub.link_tracks({{1, false}});

    struct Case
    {
        char key;
        std::vector<std::pair<std::string, int>> writes;
    };
    for (const auto& c : {Case{'m', {{"mute", 1}}}, Case{'s', {{"solo", 1}}}, Case{'x', {}}})
    {
        SCOPED_TRACE(c.key);
        for (auto& channel : channels)
            channel.writes.clear();
        // keyPressed must return true even for 'x', which writes nothing, so that no key falls
        // through to the host.
        EXPECT_TRUE(editor->keyPressed(juce::KeyPress(c.key, {}, static_cast<juce::juce_wchar>(c.key))));
        EXPECT_EQ(channels[0].writes, c.writes);
        EXPECT_EQ(channels[1].writes, c.writes);
    }
    // The handlers are cleared before the channels, which live in this test body, are destroyed
    // while the fixture's tracks still hold pointers to them.
    for (auto& track : tracks)
        track->setIComponentHandler(nullptr);
}

TEST_F(Three_Tracks, ClosingTheEditorMidDragEndsEveryOpenGesture)
{
    hub.link_tracks({{1, false}, {2, false}});
    std::array<Change_Counter, 3> counters;
    for (size_t k = 0; k < 3; ++k)
        parameter(k, "input").addListener(&counters[k]);

    // The gesture is opened on all three linked tracks and left without an end_change.
    hub.start_change_y("input", true);
    hub.change_value_y("input", 0.1f, true, true);
    for (const auto& counter : counters)
        EXPECT_EQ(counter.open_gestures, 1);
    // Closing the editor must end the open gesture on every linked track, not only on track 0.
    close_editor();
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(counters[k].open_gestures, 0) << k;
        // The counters go away before the fixture's tracks do, so they are detached here.
        parameter(k, "input").removeListener(&counters[k]);
    }
}
