#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Tells the host about latency changes from the message thread only. A change requested on
// another thread (automation of oversampling arrives on the audio thread) is left here and
// reported at the next tick: telling the host posts messages and restarts the component, which
// the audio thread must not do and a VST3 host expects from its UI thread.
class Latency_Reporter : private juce::Timer
{
public:
    static constexpr int tick_ms = 20;

    explicit Latency_Reporter(juce::AudioProcessor& owner);
    ~Latency_Reporter() override;

    // Any thread; reported at once when called on the message thread.
    void request(int samples);
    // Message thread: reports a waiting change, if any.
    void report_pending();

private:
    void timerCallback() override { report_pending(); }

    static constexpr int nothing_pending = -1;
    juce::AudioProcessor& processor;
    std::atomic<int> pending{nothing_pending};
};
