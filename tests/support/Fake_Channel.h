#pragma once

#include <juce_events/juce_events.h>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/vsttypes.h>
#include <juce_audio_processors/format_types/pslextensions/ipslcontextinfo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One host mixer channel as a host's component handler offers it through the context-info
// extension: it answers the keys it has and records what the plug-in asks and sets. Message thread
// only; it counts no references, as it outlives the plug-in that holds it.
class Fake_Channel final : public Presonus::IContextInfoProvider2
{
public:
    // The integer keys the host answers ("color", "mute", "solo", "index").
    std::map<std::string, int> values;
    // The channel name; none when the host does not answer "name".
    std::optional<std::u16string> name;
    // Sets refused when false.
    bool writable = true;

    std::vector<std::string> reads;
    std::vector<std::pair<std::string, int>> writes;
    bool read_off_message_thread = false;

    bool was_read(const std::string& key) const { return std::find(reads.begin(), reads.end(), key) != reads.end(); }

    Steinberg::tresult PLUGIN_API getContextInfoValue(Steinberg::int32& value, Steinberg::FIDString id) override
    {
        note_read(id);
        const auto found = values.find(id);
        if (found == values.end())
            return Steinberg::kResultFalse;
        value = found->second;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API getContextInfoString(Steinberg::Vst::TChar* text, Steinberg::int32 max_chars,
                                                       Steinberg::FIDString id) override
    {
        note_read(id);
        if (std::strcmp(id, Presonus::ContextInfo::kName) != 0 || !name || max_chars <= 0)
            return Steinberg::kResultFalse;
        const auto length = std::min(name->size(), static_cast<size_t>(max_chars - 1));
        std::copy_n(name->data(), length, text);
        text[length] = 0;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API getContextInfoValue(double&, Steinberg::FIDString) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setContextInfoValue(Steinberg::FIDString, double) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setContextInfoString(Steinberg::FIDString, Steinberg::Vst::TChar*) override
    {
        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API setContextInfoValue(Steinberg::FIDString id, Steinberg::int32 value) override
    {
        if (!writable)
            return Steinberg::kResultFalse;
        writes.emplace_back(id, value);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interface_id, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(interface_id, Steinberg::FUnknown_iid) || iidEqual(interface_id, Presonus::IContextInfoProvider_iid)
            || iidEqual(interface_id, Presonus::IContextInfoProvider2_iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    void note_read(Steinberg::FIDString id)
    {
        reads.emplace_back(id);
        read_off_message_thread = read_off_message_thread || !juce::MessageManager::existsAndIsCurrentThread();
    }
};
