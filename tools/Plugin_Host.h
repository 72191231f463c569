#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <stdexcept>

// A failure the command reports on one line before exiting non-zero.
struct Host_Error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The word after the option at args[i], stepping i onto it; a missing one is an error.
inline juce::String option_value(const juce::StringArray& args, int& i)
{
    if (i + 1 >= args.size())
        throw Host_Error("missing value after " + args[i].toStdString());
    return args[++i];
}

// One plug-in instance loaded from a .vst3 bundle through JUCE's VST3 hosting.
class Plugin_Host
{
public:
    Plugin_Host(const juce::File& bundle, double sample_rate, int block_size);

    juce::AudioPluginInstance& plugin() { return *instance; }
    const juce::PluginDescription& description() const { return desc; }

    // VST3 carries only a hash of a parameter's ID string; map it back through the catalogue.
    juce::String id_of(const juce::AudioProcessorParameter& parameter) const;
    juce::AudioProcessorParameter* find(const juce::String& id);
    juce::AudioProcessorParameter& parameter(const juce::String& id); // throws for an unknown ID
    // As a user types it: the plug-in reads the text.
    void set_from_text(const juce::String& id, const juce::String& text);

    // "meter" (read-only gain reduction), "host-bypass" (the wrapper's own) or "generic".
    juce::String kind_of(const juce::AudioProcessorParameter& parameter) const;

    // Lets messages the plug-in posted (latency changes, parameter echoes) arrive.
    static void pump_messages(int milliseconds = 20);

private:
    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::map<juce::String, juce::String> id_by_hash;
};
