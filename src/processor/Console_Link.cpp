/*
 * Answers host queries for the console-link interface and takes the host's linked-track list,
 * pairing each track number with its invert flag and passing the list to the open editor's hub.
 */
#include "processor/Console_Link.h"

#include "editor/PluginEditor.h"
#include "processor/Owned_Interface.h"
#include "processor/PluginProcessor.h"

Steinberg::tresult Console_Link::query_from_component(const Steinberg::TUID interface_id, void** obj)
{
    return query_owned<Console::IConsole_Link>(*this, Console::link_iid, interface_id, obj, false);
}

Steinberg::tresult PLUGIN_API Console_Link::queryInterface(const Steinberg::TUID interface_id, void** obj)
{
    return query_owned<Console::IConsole_Link>(*this, Console::link_iid, interface_id, obj, true);
}

Steinberg::tresult PLUGIN_API Console_Link::link_tracks(const Steinberg::int32* tracks, const Steinberg::uint8* inverted,
                                                        Steinberg::int32 count)
{
    // A count of zero is accepted even with null arrays and passes an empty list on.
    if (count < 0 || (count > 0 && (tracks == nullptr || inverted == nullptr)))
        return Steinberg::kInvalidArgument;
    auto* editor = dynamic_cast<VelquinAudioProcessorEditor*>(owner.getActiveEditor());
    // With no editor open, nothing is stored and the host gets kResultFalse.
    if (editor == nullptr)
        return Steinberg::kResultFalse;
    std::vector<std::pair<int, bool>> linked;
    for (Steinberg::int32 k = 0; k < count; ++k)
        linked.emplace_back(tracks[k], inverted[k] != 0);
    editor->children().link_tracks(linked);
    return Steinberg::kResultOk;
}
