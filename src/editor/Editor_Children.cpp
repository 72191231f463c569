/*
 * Connects the editor's controls to the tracks in the shared registry. The selection's first entry
 * is the track shown and the one whose range bounds a drag; the other entries follow only in
 * linked calls or calls that reach every track. A drag runs start_change, change_value and
 * end_change, with paired host gestures that the destructor closes if still open. Finished changes
 * end in pulse_notify.
 */
#include "editor/Editor_Children.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

Editor_Children::Editor_Children(Communication_Module& registry_, Processor_Info& own_)
    : registry(registry_), own(own_)
{
    // The selection starts as one entry for the own track, so the calls that read front() have an
    // entry.
    info.selection = {Selected_Index{}};
    info.selection.front().index = own.registry_index;
    for (int k = 0; k < num_bubbles; ++k)
        bubbles[(size_t) k] = std::make_unique<Fukidashi_Painter>(*this, k);
    registry.add_editor(info);
}

Editor_Children::~Editor_Children()
{
    text_editor.cancel();
    // Gestures still open, as when the editor closes mid-drag, are ended only for tracks the
    // registry still lists, so a removed track's pointer is never followed.
    while (!open_gestures.empty())
    {
        const auto gesture = open_gestures.back();
        open_gestures.pop_back();
        const auto& instances = registry.instances;
        if (std::find(instances.begin(), instances.end(), gesture.track) != instances.end())
            if (auto* p = gesture.track->processor.parameters().getParameter(gesture.id))
                p->endChangeGesture();
    }
    // Undoes the unbounded movement a slider press turns on.
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement(false, false);
    registry.remove_editor(info);
}

Processor_Info* Editor_Children::track(const Selected_Index& selected) const
{
    const auto& instances = registry.instances;
    // Any index outside 0 to size - 1, negative included, yields null.
    return juce::isPositiveAndBelow(selected.index, static_cast<int>(instances.size())) ? instances[(size_t) selected.index]
                                                                                         : nullptr;
}

Processor_Info& Editor_Children::shown() const
{
    // Falls back to the own track when the selection is empty or its first index has no track.
    auto* first = info.selection.empty() ? nullptr : track(info.selection.front());
    return first != nullptr ? *first : own;
}

void Editor_Children::link_tracks(const std::vector<std::pair<int, bool>>& tracks)
{
    // Tracks already linked keep their entries, with what their last reset saved.
    std::vector<Selected_Index> selected{info.selection.front()};
    // The first entry always stays, so the selection must not be empty. Taken indices are skipped
    // and those with no track dropped: from {3}, the list (5 inverted), (3), (5), (99) with no
    // track 99 gives {3, 5 inverted}.
    for (const auto& [index, inverted] : tracks)
    {
        const auto has = [index](const Selected_Index& s) { return s.index == index; };
        if (std::any_of(selected.begin(), selected.end(), has))
            continue;
        const auto kept = std::find_if(info.selection.begin(), info.selection.end(), has);
        Selected_Index entry = kept != info.selection.end() ? *kept : Selected_Index{};
        entry.index = index;
        entry.inverted = inverted;
        if (track(entry) != nullptr)
            selected.push_back(entry);
    }
    info.selection = std::move(selected);
}

juce::RangedAudioParameter* Editor_Children::parameter(const Selected_Index& selected, const juce::String& id) const
{
    auto* record = track(selected);
    return record != nullptr ? record->processor.parameters().getParameter(id) : nullptr;
}

void Editor_Children::set(juce::RangedAudioParameter& p, float value)
{
    // Non-finite values are dropped; others are clamped to 0..1 before setting and notifying.
    if (!std::isfinite(value))
        return;
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    p.setValue(clamped);
    p.sendValueChangedMessageToListeners(clamped);
}

void Editor_Children::set_complete(juce::RangedAudioParameter& p, float value)
{
    p.beginChangeGesture();
    set(p, value);
    p.endChangeGesture();
}

void Editor_Children::begin(const Selected_Index& selected, const juce::String& id)
{
    if (auto* p = parameter(selected, id))
    {
        p->beginChangeGesture();
        // Stores the track pointer so the destructor can check it against the registry.
        open_gestures.push_back({track(selected), id});
    }
}

void Editor_Children::end(const Selected_Index& selected, const juce::String& id)
{
    auto* record = track(selected);
    // Only the first match is removed, so two begins need two ends.
    const auto open = std::find_if(open_gestures.begin(), open_gestures.end(),
                                   [&](const Open_Gesture& g) { return g.track == record && g.id == id; });
    // Begin and end stay paired: an end with no begin of its own is not passed on.
    if (open == open_gestures.end())
        return;
    open_gestures.erase(open);
    if (auto* p = parameter(selected, id))
        p->endChangeGesture();
}

void Editor_Children::start_change(const juce::String& id, bool linked, Start start)
{
    for (size_t k = 0; k < info.selection.size() && (k == 0 || linked); ++k)
    {
        auto& selected = info.selection[k];
        if (auto* p = parameter(selected, id))
        {
            // Saves the start into the field the member pointer names, start_x or start_y; only
            // the first entry unless linked.
            selected.*start = p->getValue();
            begin(selected, id);
        }
    }
}

void Editor_Children::start_change_x(const juce::String& id, bool linked)
{
    accum_x = 0.0f;
    start_change(id, linked, &Selected_Index::start_x);
}

void Editor_Children::start_change_y(const juce::String& id, bool linked)
{
    accum_y = 0.0f;
    start_change(id, linked, &Selected_Index::start_y);
}

void Editor_Children::change_value(const juce::String& id, float delta, bool linked, bool allow_invert, float& accum,
                                   Start start)
{
    if (info.selection.empty())
        return;
    const float first_start = info.selection.front().*start;
    // Clamped so the first track stays in 0..1 and reversing past a limit responds at once: with a
    // start of 0.3 the offset lies in -0.3..0.7.
    accum = std::clamp(accum + delta, -first_start, 1.0f - first_start);
    for (size_t k = 0; k < info.selection.size() && (k == 0 || linked); ++k)
    {
        const auto& selected = info.selection[k];
        if (auto* p = parameter(selected, id))
        {
            // With offset 0.5, a first track at 0.3 goes to 0.8 and an inverted one at 0.6 to 0.1;
            // other tracks are clamped in set.
            const float sign = allow_invert && selected.inverted ? -1.0f : 1.0f;
            set(*p, selected.*start + sign * accum);
        }
    }
}

void Editor_Children::change_value_x(const juce::String& id, float delta, bool linked, bool allow_invert)
{
    change_value(id, delta, linked, allow_invert, accum_x, &Selected_Index::start_x);
}

void Editor_Children::change_value_y(const juce::String& id, float delta, bool linked, bool allow_invert)
{
    change_value(id, delta, linked, allow_invert, accum_y, &Selected_Index::start_y);
}

void Editor_Children::end_change(const juce::String& id, bool linked)
{
    for (size_t k = 0; k < info.selection.size() && (k == 0 || linked); ++k)
        end(info.selection[k], id);
    // One pulse for the whole gesture, after every end.
    pulse_notify();
}

void Editor_Children::change_value_complete(const juce::String& id, float value)
{
    for (const auto& selected : info.selection)
        if (auto* p = parameter(selected, id))
            set_complete(*p, value);
    pulse_notify();
}

void Editor_Children::change_value_complete_by_delta(const juce::String& id, float delta)
{
    for (const auto& selected : info.selection)
        if (auto* p = parameter(selected, id))
            set_complete(*p, p->getValue() + delta);
    pulse_notify();
}

void Editor_Children::change_value_complete_by_int(const juce::String& id, int number)
{
    if (info.selection.empty())
        return;
    // Converted with the first track's range; that normalized value goes to every track.
    if (auto* first = parameter(info.selection.front(), id))
        change_value_complete(id, std::clamp(first->convertTo0to1(static_cast<float>(number)), 0.0f, 1.0f));
    pulse_notify();
}

void Editor_Children::reset_restore_value_complete(const juce::String& id)
{
    if (info.selection.empty())
        return;
    auto& first = info.selection.front();
    auto* first_parameter = parameter(first, id);
    if (first_parameter == nullptr)
        return;

    // A first track off its default saves and resets every track; at its default it restores: from
    // 0.8, one press gives the default, the next gives 0.8 back.
    if (first_parameter->getValue() != first_parameter->getDefaultValue())
    {
        for (auto& selected : info.selection)
            if (auto* p = parameter(selected, id))
            {
                // A restore needs the saved owner to still match the entry's index.
                selected.reset_parameter_id = id;
                selected.reset_owner = selected.index;
                selected.restore_value = p->getValue();
                set_complete(*p, p->getDefaultValue());
            }
    }
    else
    {
        // Nothing is restored unless the first track's save is for this parameter.
        if (first.reset_parameter_id != id || first.reset_owner != first.index)
            return;
        // Only the tracks this reset saved have a value to go back to.
        for (const auto& selected : info.selection)
            if (selected.reset_parameter_id == id && selected.reset_owner == selected.index)
                if (auto* p = parameter(selected, id))
                    set_complete(*p, selected.restore_value);
    }
    pulse_notify();
}

void Editor_Children::pulse_notify()
{
    // Flips the value, 0 to 1 and back, so each call changes it for its listeners.
    if (auto* p = own.processor.parameters().getParameter(ID::Notify))
        set_complete(*p, 1.0f - p->getValue());
}

juce::String Editor_Children::value_text(const Selected_Index& selected, const juce::String& id) const
{
    auto* p = parameter(selected, id);
    return p != nullptr ? p->getCurrentValueAsText() : juce::String();
}

juce::String Editor_Children::track_name(const Selected_Index& selected) const
{
    auto* record = track(selected);
    if (record == nullptr)
        return {};
    const auto name = record->track_name.get();
    // Unnamed tracks show their 1-based registry index: index 0 gives Track 1.
    return name.isNotEmpty() ? name : "Track " + juce::String(record->registry_index + 1);
}

void Editor_Children::show_bubbles(const Parameter_Panel_Info* x, const Parameter_Panel_Info* y,
                                   const Parameter_Panel_Info* w)
{
    bubbles[bubble_x]->set_panel_info(x);
    bubbles[bubble_y]->set_panel_info(y);
    bubbles[bubble_w]->set_panel_info(w);
    // The typed bubble is cleared whenever the pointer bubbles change.
    bubbles[bubble_typed]->set_panel_info(nullptr);
}

void Editor_Children::clear_bubbles()
{
    for (auto& b : bubbles)
        b->set_panel_info(nullptr);
}

void Editor_Children::forget(const Parameter_Panel_Info& descriptor)
{
    // Clears every pointer to the descriptor, so a destroyed slider leaves none behind.
    if (text_editor.descriptor() == &descriptor)
        text_editor.cancel();
    for (auto& b : bubbles)
        b->forget(descriptor);
}

void Editor_Children::set_hint(const juce::String& text)
{
    hint = text;
    // Each new hint restarts the fade from progress 0.
    hint_fade.start();
}
