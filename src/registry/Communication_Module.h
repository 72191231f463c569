#pragma once

#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// One track an editor shows (the first entry of its selection) or has linked to it.
struct Selected_Index
{
    int index = 0;
    bool inverted = false;
    float start_x = 0.0f;
    float start_y = 0.0f;
    float restore_value = 0.0f;
    int reset_owner = -1;
    juce::String reset_parameter_id;
};

// The registry's view of one open editor.
struct Editor_Info
{
    std::vector<Selected_Index> selection{Selected_Index{}};
    bool needs_rebuild = true;
    bool needs_update = false;
    bool restore_saved_order = false;
    // The editor's place in the registry's list, kept current as editors close.
    int editor_index = -1;
};

// The process-wide registry of instances and open editors, held through
// juce::SharedResourcePointer by every processor and editor. Message thread only: it has no lock.
class Communication_Module
{
public:
    std::vector<Processor_Info*> instances;
    std::vector<Editor_Info*> editors;
    bool host_context_available = false;

    std::vector<int> automatic_line_breaks;
    std::vector<int> user_line_breaks;
    std::vector<int>* active_line_breaks = &automatic_line_breaks;

    std::vector<int> button_rows;
    std::vector<float> button_x;
    std::vector<float> button_x_copy;
    std::vector<int> button_order;    // button position -> instance index
    std::vector<int> button_position; // instance index -> button position
    std::vector<int> row_starts;
    std::vector<int> saved_manual_order;

    float editor_scale = 0.4f;
    float button_scroll = 0.0f;
    bool show_hint = true;
    bool sort_by_track_order = true;
    bool any_solo = false;

    // Called at the end of a processor's constructor.
    void register_instance(Processor_Info& info, bool host_has_context);
    // Called at the start of a processor's destructor; keeps every stored index pointing at a live instance.
    void remove_instance(Processor_Info& info);

    // An editor joins the list at its end and leaves it by its own entry; the editors after it move up.
    void add_editor(Editor_Info& editor);
    void remove_editor(Editor_Info& editor);

    // True for the hosts whose channel context lets the editor switch mute and solo.
    static bool host_offers_context(juce::PluginHostType::HostType host);

    // After a channel-context delivery: any-solo from every instance's solo, written only when it
    // changes.
    void update_any_solo();
    // The sort button: switching to the host's track order keeps the manual order to come back to.
    void switch_sort_by_track_order();
    // A channel was renamed or moved: every editor relabels (and re-sorts) its buttons.
    void mark_editors_for_update();

    // The editor's mute and solo buttons: every instance of the editor's selection asks its host to
    // switch its channel to the opposite of the shown instance's state. The records change only
    // when the hosts report the new state back.
    void request_mute(const Editor_Info& editor);
    void request_solo(const Editor_Info& editor);

private:
    void mark_editors_for_rebuild();
    void request_switch(const Editor_Info& editor, bool Processor_Info::*state, const char* key);
};
