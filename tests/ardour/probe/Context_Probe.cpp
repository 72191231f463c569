// A test build of the bundle whose instances report their host channel context to a file, so a
// test can see what a DAW delivered inside the DAW's own process. It is built beside the tests and
// never installed.
#include "processor/PluginProcessor.h"

namespace
{
class Context_Probe final : public VelquinAudioProcessor, private juce::Timer
{
public:
    Context_Probe() { startTimer(report_interval_ms); }
    ~Context_Probe() override { stopTimer(); }

private:
    static constexpr int report_interval_ms = 20;

    // On the message thread, where the context is delivered: one line whenever it changed,
    // "index<tab>name<tab>AARRGGBB<tab>mute<tab>solo".
    void timerCallback() override
    {
        const auto& channel = info();
        const auto line = juce::StringArray{juce::String(channel.host_track_index), channel.track_name.get(),
                                            channel.track_colour.toDisplayString(true),
                                            juce::String(static_cast<int>(channel.track_mute)),
                                            juce::String(static_cast<int>(channel.track_solo))}
                              .joinIntoString("\t");
        if (line == last_line)
            return;
        last_line = line;
        const auto path = juce::SystemStats::getEnvironmentVariable("ARDENTIS_PROBE_FILE", {});
        if (juce::File::isAbsolutePath(path))
            juce::File(path).appendText(line + "\n");
    }

    juce::String last_line;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new Context_Probe(); }
