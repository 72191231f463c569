/*
 * Holds at most one waiting latency change in an atomic. It reports that change to the processor
 * only on the message thread, either at once or at the next tick.
 */
#include "processor/Latency_Reporter.h"

Latency_Reporter::Latency_Reporter(juce::AudioProcessor& owner) : processor(owner) { startTimer(tick_ms); }

Latency_Reporter::~Latency_Reporter() { stopTimer(); }

void Latency_Reporter::request(int samples)
{
    // A newer request overwrites a waiting one, so only the latest is reported.
    pending.store(samples, std::memory_order_release);
    if (juce::MessageManager::existsAndIsCurrentThread())
        report_pending();
}

void Latency_Reporter::report_pending()
{
    // exchange takes and clears in one step, so no change is reported twice.
    const int samples = pending.exchange(nothing_pending, std::memory_order_acq_rel);
    if (samples != nothing_pending)
        processor.setLatencySamples(samples);
}
