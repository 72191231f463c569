// How long the audio thread can wait for the callback lock while another thread changes band
// settings as fast as it can (shapes, frequencies, gains, Q of both equalisers' bands, shelves
// included). Listeners design outside the lock and hold it only to copy results, so the longest
// wait is the longest hold (plus any time the changing thread was descheduled holding it).
// Argument: 1 also switches oversampling, whose listener redesigns every band for the new rate
// under the lock so that no block runs with coefficients made for the other rate.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
void set(VelquinAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.parameters().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

void callback_lock_wait(benchmark::State& state)
{
    VelquinAudioProcessor processor;
    const bool switch_oversampling = state.range(0) != 0;
    namespace Band = ID::EQ::Band;
    set(processor, "eqbotenabled", 1.0f);
    for (size_t e = 0; e < 2; ++e)
        for (size_t b = 0; b < 6; ++b)
            set(processor, Band::enabled(e, b), 1.0f);
    processor.prepareToPlay(48000.0, 512);

    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; !done; ++i)
        {
            const size_t e = (size_t) i % 2, b = (size_t) (i / 2) % 6;
            set(processor, Band::shape(e, b), (float) (i % 7));
            set(processor, Band::freq(e, b), 40.0f + (float) (i % 500) * 30.0f);
            set(processor, Band::gain(e, b), (float) (i % 25) - 12.0f);
            set(processor, Band::q(e, b), 0.3f + (float) (i % 9));
            if (switch_oversampling && i % 50 == 0)
                set(processor, "oversampling enabled", (float) ((i / 50) % 2));
        }
    });

    using clock = std::chrono::steady_clock;
    clock::duration longest{};
    for (auto _ : state)
    {
        const auto start = clock::now();
        {
            const juce::ScopedLock lock(processor.getCallbackLock());
        }
        longest = std::max(longest, clock::now() - start);
        std::this_thread::yield();
    }
    done = true;
    changer.join();
    state.counters["longest_wait_us"] = std::chrono::duration<double, std::micro>(longest).count();
}
BENCHMARK(callback_lock_wait)->Arg(0)->Arg(1)->ArgNames({"oversampling_switches"})->Iterations(100000)->UseRealTime();
} // namespace
