/*
 * Keeps the process-wide lists of instance records and open editors in step as they come and go.
 * Each record's registry_index and each editor's editor_index equal their place in the list, and
 * are renumbered after a removal. Removing an instance also shifts every index held in editor
 * selections, the button order and the saved manual order, so that none names a gone or moved
 * instance, then flags every editor for a rebuild. Mute and solo requests go out through each
 * selected instance's host context. Every mutating call asserts the message thread.
 */
#include "registry/Communication_Module.h"

#include "processor/Host_Context.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
// Drops `removed` from a list of instance indices and closes the gap above it.
void remove_index(std::vector<int>& indices, int removed)
{
    // Erase first, then close the gap: removing 1 from {2, 1, 0} leaves {2, 0}, then {1, 0}.
    std::erase(indices, removed);
    for (auto& i : indices)
        if (i > removed)
            --i;
}
} // namespace

void Communication_Module::register_instance(Processor_Info& info, bool host_has_context)
{
    JUCE_ASSERT_MESSAGE_THREAD
    host_context_available = host_has_context;
    info.registry_index = static_cast<int>(instances.size());
    instances.push_back(&info);
    button_order.push_back(info.registry_index);
    mark_editors_for_rebuild();
}

void Communication_Module::remove_instance(Processor_Info& info)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int removed = info.registry_index;
    // A record that was never registered, was already removed, or whose index no longer matches
    // its slot changes nothing.
    if (!juce::isPositiveAndBelow(removed, static_cast<int>(instances.size())) || instances[(size_t) removed] != &info)
        return;

    instances.erase(instances.begin() + removed);
    instances.shrink_to_fit();
    for (size_t k = 0; k < instances.size(); ++k)
        instances[k]->registry_index = static_cast<int>(k);
    // -1 takes the record out, so a second removal returns at the check above.
    info.registry_index = -1;

    for (auto* editor : editors)
    {
        auto& selection = editor->selection;
        std::erase_if(selection, [removed](const Selected_Index& s) { return s.index == removed; });
        for (auto& s : selection)
            if (s.index > removed)
                --s.index;
        // An editor whose every selected track was removed falls back to one default entry, index
        // 0, so selection.front() stays usable.
        if (selection.empty())
            selection.push_back(Selected_Index{});
    }

    remove_index(button_order, removed);
    remove_index(saved_manual_order, removed);
    mark_editors_for_rebuild();
}

void Communication_Module::add_editor(Editor_Info& editor)
{
    JUCE_ASSERT_MESSAGE_THREAD
    editor.editor_index = static_cast<int>(editors.size());
    editors.push_back(&editor);
}

void Communication_Module::remove_editor(Editor_Info& editor)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::erase(editors, &editor);
    editor.editor_index = -1;
    for (size_t k = 0; k < editors.size(); ++k)
        editors[k]->editor_index = static_cast<int>(k);
}

bool Communication_Module::host_offers_context(juce::PluginHostType::HostType host)
{
    juce::PluginHostType type;
    type.type = host;
    return type.isStudioOne() || type.isAbletonLive() || type.isReaper();
}

void Communication_Module::update_any_solo()
{
    const bool soloed = std::any_of(instances.begin(), instances.end(), [](const Processor_Info* i) { return i->track_solo; });
    if (soloed != any_solo)
        any_solo = soloed;
}

void Communication_Module::switch_sort_by_track_order()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (sort_by_track_order)
    {
        // An instance registered after the manual order was saved lengthens button_order only;
        // then the sizes differ and the current order stays.
        if (saved_manual_order.size() == button_order.size())
            button_order = saved_manual_order;
    }
    else
    {
        saved_manual_order = button_order;
        for (auto* editor : editors)
            editor->restore_saved_order = false;
    }
    sort_by_track_order = !sort_by_track_order;
    mark_editors_for_update();
}

void Communication_Module::mark_editors_for_update()
{
    for (auto* editor : editors)
        editor->needs_update = true;
}

void Communication_Module::request_mute(const Editor_Info& editor)
{
    request_switch(editor, &Processor_Info::track_mute, Presonus::ContextInfo::kMute);
}

void Communication_Module::request_solo(const Editor_Info& editor)
{
    request_switch(editor, &Processor_Info::track_solo, Presonus::ContextInfo::kSolo);
}

void Communication_Module::request_switch(const Editor_Info& editor, bool Processor_Info::*state, const char* key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto count = static_cast<int>(instances.size());
    if (editor.selection.empty() || !juce::isPositiveAndBelow(editor.selection.front().index, count))
        return;
    // The opposite of the first selected instance's state: if it shows muted, every selected
    // instance is asked for 0.
    const int wanted = instances[(size_t) editor.selection.front().index]->*state ? 0 : 1;
    // An instance whose host offers no way to switch its channel refuses, and is left out.
    for (const auto& selected : editor.selection)
        if (juce::isPositiveAndBelow(selected.index, count))
            instances[(size_t) selected.index]->processor.host_context().setContextInfoValue(key, wanted);
}

void Communication_Module::mark_editors_for_rebuild()
{
    for (auto* editor : editors)
        editor->needs_rebuild = true;
}
