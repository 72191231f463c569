/*
 * Parses the --link list into track entries and passes them to the plug-in through a console link
 * interface queried from its VST3 component. The whole list is validated before anything is
 * linked. link_tracks then hands the plug-in two parallel arrays of equal length, one of indices
 * and one of inversion flags, together with their count.
 */
#include "Track_Link.h"

#include "Plugin_Host.h"
#include "processor/Console_Link.h"

#include <pluginterfaces/vst/ivstcomponent.h>

std::vector<Linked_Track> parse_link_list(const juce::String& list)
{
    std::vector<Linked_Track> tracks;
    for (const auto& entry : juce::StringArray::fromTokens(list, ",", {}))
    {
        const auto trimmed = entry.trim();
        // Only a single trailing "i" counts: "2i" gives track 2 inverted, while "2ii" leaves "2i",
        // which then fails the digit check.
        const bool inverted = trimmed.endsWithChar('i');
        const auto index = inverted ? trimmed.dropLastCharacters(1) : trimmed;
        if (index.isEmpty() || !index.containsOnly("0123456789"))
            throw Host_Error("--link wants indices such as 1,2i, got: " + list.toStdString());
        tracks.push_back({index.getIntValue(), inverted});
    }
    return tracks;
}

namespace
{
Steinberg::Vst::IComponent* component_of(juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        // Only a VST3 instance calls this method, so an instance of any other format leaves the
        // component null.
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    plugin.getExtensions(visitor);
    return visitor.component;
}
} // namespace

void link_tracks(juce::AudioPluginInstance& plugin, const std::vector<Linked_Track>& tracks)
{
    auto* component = component_of(plugin);
    Console::IConsole_Link* link = nullptr;
    if (component == nullptr
        || component->queryInterface(Console::link_iid, reinterpret_cast<void**>(&link)) != Steinberg::kResultOk
        || link == nullptr)
        throw Host_Error("--link: the plug-in does not offer its console link interface");

    std::vector<Steinberg::int32> indices;
    std::vector<Steinberg::uint8> inverted;
    for (const auto& track : tracks)
    {
        indices.push_back(track.index);
        inverted.push_back(track.inverted ? 1 : 0);
    }
    const auto result = link->link_tracks(indices.data(), inverted.data(), static_cast<Steinberg::int32>(tracks.size()));
    // queryInterface added a reference. It is released before the result is checked, so the throw
    // below leaks none.
    link->release();
    if (result != Steinberg::kResultOk)
        throw Host_Error("--link: the plug-in refused the link (result " + std::to_string(result) + ")");
}
