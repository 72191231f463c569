#pragma once

#include "editor/Animation_Task.h"
#include "editor/Fukidashi_Painter.h"
#include "editor/Mouse_Handler.h"
#include "editor/Parameter_Text_Editor.h"
#include "registry/Communication_Module.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

// The interaction hub of one editor. Every control changes parameters through it, in normalised
// values and relative steps, on the selected tracks: the track the editor shows (the first entry)
// and every track linked to it, each reached through the registry. Message thread only.
class Editor_Children
{
public:
    static constexpr int num_bubbles = 4;
    enum Bubble : int
    {
        bubble_x = 0,
        bubble_y = 1,
        bubble_w = 2,
        bubble_typed = 3,
    };

    // Registers the editor in the registry with `own` as its one selected track.
    Editor_Children(Communication_Module& registry, Processor_Info& own);
    // Ends every gesture still open (an editor closed mid-drag) and leaves the registry.
    ~Editor_Children();

    Communication_Module& registry;
    Processor_Info& own;

    std::vector<Selected_Index>& selection() { return info.selection; }
    const std::vector<Selected_Index>& selection() const { return info.selection; }
    Editor_Info& editor_info() { return info; }
    int editor_index() const { return info.editor_index; }

    // The track the editor shows: the first selected one, or its own instance if that is gone.
    Processor_Info& shown() const;
    // A selected track's record, or null when its index names no instance.
    Processor_Info* track(const Selected_Index& selected) const;
    // The selection becomes the shown track followed by the given (index, inverted) pairs; the
    // shown track itself and indices that name no instance are skipped.
    void link_tracks(const std::vector<std::pair<int, bool>>& tracks);

    // Gestures on each axis: start, relative changes, end. The accumulator is clamped by the
    // first track's range, so every linked track keeps its own offset.
    void start_change_x(const juce::String& id, bool linked);
    void start_change_y(const juce::String& id, bool linked);
    void change_value_x(const juce::String& id, float delta, bool linked, bool allow_invert);
    void change_value_y(const juce::String& id, float delta, bool linked, bool allow_invert);
    void end_change(const juce::String& id, bool linked);

    // Complete changes: each track gets its own begin, set, notify, end.
    void change_value_complete(const juce::String& id, float value);
    void change_value_complete_by_delta(const juce::String& id, float delta);
    void change_value_complete_by_int(const juce::String& id, int number);
    // Ctrl + Click: every selected track to its default, or, when the first already is, back to
    // the values the last reset of this parameter saved.
    void reset_restore_value_complete(const juce::String& id);

    // Marks the host project as changed: the hidden "notify" parameter of the editor's own
    // instance flips, inside a gesture.
    void pulse_notify();

    // The value a selected track shows as text, or empty.
    juce::String value_text(const Selected_Index& selected, const juce::String& id) const;
    // A track's name for bubbles: the host's name, or "Track n".
    juce::String track_name(const Selected_Index& selected) const;

    // Bubbles: a control's three descriptors into bubbles 1 to 3 (bubble 4 cleared); all cleared.
    void show_bubbles(const Parameter_Panel_Info* x, const Parameter_Panel_Info* y, const Parameter_Panel_Info* w);
    void clear_bubbles();
    Fukidashi_Painter& bubble(int k) { return *bubbles[(size_t) k]; }
    // A control that goes first takes its descriptors out of every bubble and typed entry.
    void forget(const Parameter_Panel_Info& descriptor);

    void set_hint(const juce::String& text);

    // The scale this editor draws at (its width / 2199).
    float scale = 0.4f;

    float accum_x = 0.0f, accum_y = 0.0f;
    bool pointer_over_control = false;
    bool mouse_down_on_control = false;
    // The control being reset by Ctrl + Click; the tick keeps the pointer on it.
    juce::Component::SafePointer<juce::Component> reset_target;
    MouseHandler mouse_handler;
    // The track whose button the pointer is over, or -1.
    int hovered_track = -1;

    juce::String hint;
    Hint_Fade_Animation_Task hint_fade;

    Parameter_Text_Editor text_editor{*this};
    Cancel_Text_Input_Componenet text_catcher{*this};

private:
    using Start = float Selected_Index::*;
    juce::RangedAudioParameter* parameter(const Selected_Index& selected, const juce::String& id) const;
    void start_change(const juce::String& id, bool linked, Start start);
    void change_value(const juce::String& id, float delta, bool linked, bool allow_invert, float& accum, Start start);
    // Sets a value, clamped to 0..1, as the host and the listeners must see it.
    static void set(juce::RangedAudioParameter& p, float value);
    void set_complete(juce::RangedAudioParameter& p, float value);
    void begin(const Selected_Index& selected, const juce::String& id);
    void end(const Selected_Index& selected, const juce::String& id);

    Editor_Info info;
    std::array<std::unique_ptr<Fukidashi_Painter>, num_bubbles> bubbles;

    // Gestures begun and not yet ended, by record and parameter.
    struct Open_Gesture
    {
        Processor_Info* track;
        juce::String id;
    };
    std::vector<Open_Gesture> open_gestures;
};
