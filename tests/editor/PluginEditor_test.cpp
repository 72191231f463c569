/*
 * Tests check the editor's drawing, size limits and scale, and the state shared by several open
 * editors. They also check the refresh counter, the stereo image geometry, and the bubble layout
 * helpers. Sizes and positions are given in design units and multiplied by the registry's
 * editor_scale. Editors are opened and closed through Open_Editor, which follows the host's
 * create-then-editorBeingDeleted order.
 */
#include "editor/Custom_Font.h"
#include "editor/Fukidashi_Painter.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// These are the unscaled window size and the height of the hint line that sits below it when
// shown.
constexpr float design_width = 2199.0f;
constexpr float design_height = 1957.5f;
constexpr float hint_height = 60.0f;

// An editor opened and closed as a host does it.
struct Open_Editor
{
    explicit Open_Editor(VelquinAudioProcessor& p)
        : processor(p), editor(static_cast<VelquinAudioProcessorEditor*>(p.createEditorIfNeeded()))
    {
    }
    ~Open_Editor()
    {
        // Telling the processor first matches the host order; deleting the editor without it would
        // skip that notification.
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }
    VelquinAudioProcessorEditor* operator->() { return editor.get(); }

    // Held by reference, so the processor must outlive the Open_Editor.
    VelquinAudioProcessor& processor;
    std::unique_ptr<VelquinAudioProcessorEditor> editor;
};

// Counts pixels darker than half brightness. The rectangle's right and bottom edges are exclusive.
int dark_pixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int dark = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            dark += image.getPixelAt(x, y).getBrightness() < 0.5f ? 1 : 0;
    return dark;
}
} // namespace

TEST(Editor, DrawsTheStageInTheEmbeddedTypeface)
{
    ASSERT_NE(getCustomFont(), nullptr);
    EXPECT_TRUE(getCustomFont()->getName().containsIgnoreCase("Nunito")) << getCustomFont()->getName();

    VelquinAudioProcessor processor;
    Open_Editor editor(processor);
    // The editor's width is the design width times this scale, rounded.
    const float s = processor.registry().editor_scale;
    EXPECT_EQ(editor->getWidth(), juce::roundToInt(design_width * s));

    const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
    EXPECT_EQ(image.getPixelAt(2, 2), juce::Colours::white);
    // The input knob's box and its readout, and the label below it.
    const auto knob = (juce::Rectangle<float>(2027.3f, 309.1f, 79.0f, 79.0f) * s).toNearestInt();
    EXPECT_GT(dark_pixels(image, knob.reduced(3)), 10) << "readout";
    EXPECT_GT(dark_pixels(image, knob.withY(knob.getBottom() + 1).withHeight(knob.getHeight() / 2)), 10) << "label";
}

TEST(Editor, SizeFollowsTheLimitsAndTheHintLine)
{
    VelquinAudioProcessor processor;
    auto& registry = processor.registry();
    registry.show_hint = true;
    Open_Editor editor(processor);

    // Asked for less than the smallest width, the window keeps its proportions at 659 wide.
    editor->getConstrainer()->setBoundsForComponent(editor.editor.get(), {0, 0, 300, 300}, false, false, true, true);
    // 659 / 2199 gives a scale of about 0.2997, and with the hint line the height is 2017.5 * 659
    // / 2199, about 604.6.
    EXPECT_EQ(editor->getWidth(), 659);
    EXPECT_NEAR(registry.editor_scale, 0.3f, 0.001f);
    EXPECT_NEAR(editor->getHeight(), (design_height + hint_height) * 659.0f / design_width, 1.0f);

    editor->getConstrainer()->setBoundsForComponent(editor.editor.get(), {0, 0, 5000, 5000}, false, false, true, true);
    // The upper limit is the design width, at scale 1.0.
    EXPECT_EQ(editor->getWidth(), 2199);
    EXPECT_FLOAT_EQ(registry.editor_scale, 1.0f);

    // The hint switch: 60 units shorter at the same width.
    editor->setSize(1100, juce::roundToInt((design_height + hint_height) * 0.5f));
    editor->hint_switch().click();
    EXPECT_EQ(editor->getWidth(), 1100);
    EXPECT_EQ(editor->getHeight(), juce::roundToInt(design_height * 0.5f));
}

TEST(Editor, EditorsShareScaleAndHintAndRenumberWhenOneCloses)
{
    std::array<VelquinAudioProcessor, 3> processors;
    // The registry reached through the first processor lists every editor, so it is state shared
    // by all three.
    auto& registry = processors[0].registry();
    registry.show_hint = true;
    auto first = std::make_unique<Open_Editor>(processors[0]);
    (*first)->setSize(1100, juce::roundToInt((design_height + hint_height) * 0.5f));
    (*first)->hint_switch().click();

    Open_Editor second(processors[1]);
    EXPECT_EQ(second->getWidth(), 1100);
    // A new editor takes the shared scale and the current hint setting, which the first editor
    // just switched off.
    EXPECT_EQ(second->getHeight(), juce::roundToInt(design_height * 0.5f)) << "opens with the hint line off";
    Open_Editor third(processors[2]);

    // A hint switch in one editor reaches the others on their next tick.
    third->hint_switch().click();
    // timerCallback is called by hand to stand for the next tick, when the second editor picks up
    // the shared hint setting.
    second->timerCallback();
    EXPECT_EQ(second->getWidth(), 1100);
    EXPECT_EQ(second->getHeight(), juce::roundToInt((design_height + hint_height) * 0.5f));

    EXPECT_EQ(second->children().editor_index(), 1);
    EXPECT_EQ(third->children().editor_index(), 2);
    // Closing the first editor removes its info from the registry and shifts the later editors'
    // indices down by one.
    first.reset();
    EXPECT_EQ(second->children().editor_index(), 0);
    EXPECT_EQ(third->children().editor_index(), 1);
    ASSERT_EQ(registry.editors.size(), 2u);
    EXPECT_EQ(registry.editors[0], &second->children().editor_info());
}

TEST(Editor, EveryEditorSeesEachChangeOfTheTrackItShows)
{
    // Each reader keeps its own counter. take returns true once per set for that reader, and a
    // fresh reader at 0 also gets one true.
    Editor_Refresh refresh;
    std::uint32_t first = 0, second = 0;
    EXPECT_TRUE(refresh.take(first));
    EXPECT_TRUE(refresh.take(second));
    EXPECT_FALSE(refresh.take(first));
    refresh.set();
    EXPECT_TRUE(refresh.take(second));
    EXPECT_TRUE(refresh.take(first));
    EXPECT_FALSE(refresh.take(second));
}

TEST(Editor, StereoImageFollowsWidthAndPan)
{
    struct Case
    {
        float width, pan, x, size;
    };
    // Centred on the master knob at pan 0; against its sides at full pan; never out of its span.
    for (const Case c : {Case{1.0f, 0.0f, 1999.2f, 102.6f}, Case{0.0f, 0.0f, 2033.35f, 34.3f},
                         Case{3.0f, 0.0f, 1964.9f, 171.2f}, Case{1.0f, -1.0f, 1964.9f, 34.3f},
                         Case{1.0f, 1.0f, 2101.8f, 34.3f}, Case{-1.0f, 0.5f, 2059.04f, 68.45f}})
    {
        SCOPED_TRACE(juce::String(c.width) + " " + juce::String(c.pan));
        // In these cases the image is centred at 2050.5 and its width runs from 34.3 to 171.2. It
        // stays inside the span from 1964.9 to 2136.1, and full pan puts it against either end.
        const auto image = VelquinAudioProcessorEditor::stereo_image_bounds(c.width, c.pan);
        EXPECT_NEAR(image.getX(), c.x, 0.01f);
        EXPECT_NEAR(image.getWidth(), c.size, 0.01f);
    }
}

TEST(Bubble, EllipseGrowsAwayFromItsTail)
{
    // The text height is scaled like the geometry, here 30.6 * 1.3 * 0.5.
    const float s = 0.5f, text = 30.6f * 1.3f * s;
    struct Case
    {
        float angle;
        bool keeps_bottom;
    };
    for (const Case c : {Case{152.6f, true}, Case{-148.4f, true}, Case{-45.9f, false}, Case{80.5f, false},
                         Case{90.0f, false}, Case{-90.0f, false}})
    {
        SCOPED_TRACE(c.angle);
        const Parameter_Panel_Info d("input", {{2881.0f, 545.5f}, {3143.4f, 519.7f}, c.angle});
        // At scale 0.5 the designed ellipse runs from 211.8 to 271.0. More lines must move only
        // the edge away from the tail.
        const float designed_top = (545.5f - 121.9f) * s;
        const float designed_bottom = designed_top + 118.4f * s;
        const auto one = bubble_ellipse(d, 1, text, s);
        const auto three = bubble_ellipse(d, 3, text, s);
        EXPECT_GT(three.getHeight(), one.getHeight());
        if (c.keeps_bottom)
        {
            EXPECT_FLOAT_EQ(one.getBottom(), designed_bottom);
            EXPECT_FLOAT_EQ(three.getBottom(), designed_bottom);
        }
        else
        {
            EXPECT_FLOAT_EQ(one.getY(), designed_top);
            EXPECT_FLOAT_EQ(three.getY(), designed_top);
        }
    }
}

TEST(Bubble, FiveTracksDrawFourLinesInAnEllipseSizedForThree)
{
    const Parameter_Panel_Info d("input", {{2881.0f, 545.5f}, {3143.4f, 519.7f}, -44.8f});
    // Five tracks draw four lines, while one track draws one.
    EXPECT_EQ(bubble_lines(5), 4);
    EXPECT_EQ(bubble_lines(1), 1);
    EXPECT_EQ(bubble_ellipse(d, bubble_lines(5), 20.0f, 1.0f), bubble_ellipse(d, 3, 20.0f, 1.0f));
    // Three lines of 20 plus 40 of margin give a height of 100 at scale 1.
    EXPECT_FLOAT_EQ(bubble_ellipse(d, 3, 20.0f, 1.0f).getHeight(), 3 * 20.0f + 40.0f);
}
