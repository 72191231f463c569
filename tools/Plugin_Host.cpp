#include "Plugin_Host.h"

#include "processor/Parameter_Layout.h"

namespace
{
// The VST3 parameter ID that JUCE's wrapper derives from a JUCE parameter ID.
juce::String vst3_id(const juce::String& id)
{
    // The hash is reinterpreted as unsigned, its top bit is cleared, and the result is written in
    // decimal: a hash of -5 becomes 0xFFFFFFFB & 0x7FFFFFFF = 2147483643.
    return juce::String(static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu);
}

// A throwaway processor holding the same parameter layout supplies every JUCE ID. Because the map
// is keyed by hash, two IDs that share one hash keep only the later one.
std::map<juce::String, juce::String> catalogue_ids()
{
    struct Catalogue : juce::AudioProcessor
    {
        Catalogue() : juce::AudioProcessor(BusesProperties()), tree(*this, nullptr, "PARAMETERS", createParameterLayout()) {}
        const juce::String getName() const override { return {}; }
        void prepareToPlay(double, int) override {}
        void releaseResources() override {}
        void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram(int) override {}
        const juce::String getProgramName(int) override { return {}; }
        void changeProgramName(int, const juce::String&) override {}
        void getStateInformation(juce::MemoryBlock&) override {}
        void setStateInformation(const void*, int) override {}
        juce::AudioProcessorValueTreeState tree;
    } catalogue;

    std::map<juce::String, juce::String> ids;
    for (auto* p : catalogue.getParameters())
        if (auto* with_id = dynamic_cast<juce::AudioProcessorParameterWithID*>(p))
            ids[vst3_id(with_id->getParameterID())] = with_id->getParameterID();
    return ids;
}
} // namespace

// id_by_hash is filled in the initialiser list, so the table is built before the bundle is even
// checked.
Plugin_Host::Plugin_Host(const juce::File& bundle, double sample_rate, int block_size) : id_by_hash(catalogue_ids())
{
    if (!bundle.exists())
        throw Host_Error("plug-in not found: " + bundle.getFullPathName().toStdString());

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
        throw Host_Error("no VST3 plug-in in " + bundle.getFullPathName().toStdString());

    // When one bundle holds several plug-in types, only the first one found is loaded.
    desc = *found.getFirst();
    juce::String error;
    instance = format.createInstanceFromDescription(desc, sample_rate, block_size, error);
    if (instance == nullptr)
        throw Host_Error("plug-in failed to load: " + (error.isEmpty() ? juce::String("unknown reason") : error).toStdString());
}

juce::String Plugin_Host::id_of(const juce::AudioProcessorParameter& parameter) const
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter);
    if (hosted == nullptr)
        return {};
    // A hash the catalogue lacks comes back as "#" plus the hash, so find can still match that
    // parameter by this string. A parameter not hosted through JUCE's wrapper gets an empty ID.
    const auto found = id_by_hash.find(hosted->getParameterID());
    return found != id_by_hash.end() ? found->second : juce::String("#" + hosted->getParameterID());
}

juce::AudioProcessorParameter* Plugin_Host::find(const juce::String& id)
{
    // A linear scan that calls id_of on each parameter; the first match wins, and nullptr means no
    // parameter matched.
    for (auto* p : instance->getParameters())
        if (id_of(*p) == id)
            return p;
    return nullptr;
}

juce::AudioProcessorParameter& Plugin_Host::parameter(const juce::String& id)
{
    if (auto* p = find(id))
        return *p;
    throw Host_Error("unknown parameter ID: " + id.toStdString());
}

void Plugin_Host::set_from_text(const juce::String& id, const juce::String& text)
{
    auto& p = parameter(id);
    p.setValueNotifyingHost(p.getValueForText(text));
}

juce::String Plugin_Host::kind_of(const juce::AudioProcessorParameter& parameter) const
{
    // The comparison is by address, since the wrapper's bypass is its own parameter object. Any
    // other non-automatable parameter is reported as a meter.
    if (&parameter == instance->getBypassParameter())
        return "host-bypass";
    return parameter.isAutomatable() ? "generic" : "meter";
}

void Plugin_Host::pump_messages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
