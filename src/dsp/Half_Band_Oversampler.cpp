#include "dsp/Half_Band_Oversampler.h"

#include <algorithm>
#include <cmath>

namespace
{
// The reference's normal-quality designs for two stages: transition widths and stop-band gains of
// the first stage (host rate to 2x) and the second (2x to 4x).
constexpr float first_transition_up = 0.12f * 0.5f;
constexpr float first_transition_down = 0.15f * 0.5f;
constexpr float first_stop_db_up = -70.0f;
constexpr float first_stop_db_down = -60.0f;
constexpr float second_transition_up = 0.12f;
constexpr float second_transition_down = 0.15f;
constexpr float second_stop_db_up = -62.0f;
constexpr float second_stop_db_down = -52.0f;

// The up stages keep twice their input, as the reference does: its filters have a gain of one half.
constexpr float doubling = 2.0f;

const Half_Band_Kernels& widest_kernels()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return half_band_kernels_avx2;
    return half_band_kernels_sse2;
}

// Chosen when the library loads, not on the audio thread's first block.
const Half_Band_Kernels& chosen = widest_kernels();

Half_Band_Taps taps_of(float transition, float stop_db)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(transition, stop_db);
    const float* c = design->getRawCoefficients();
    Half_Band_Taps t;
    t.span = design->getFilterOrder() / 2;
    t.pairs = (t.span + 1) / 2;
    jassert(t.span % 2 == 1 && t.pairs <= Half_Band_Taps::most_pairs);
    for (std::size_t j = 0; j < t.pairs; ++j)
        t.outer[j] = c[2 * j];
    t.centre = c[t.span];
    return t;
}

// Where the next block's samples go: behind the history of `history` samples.
void carry_history(std::vector<float>& buffer, std::size_t history, std::size_t n)
{
    if (n == 0)
        return;
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(n),
              buffer.begin() + static_cast<std::ptrdiff_t>(n + history), buffer.begin());
}

void clear_history(std::vector<float>& buffer, std::size_t history)
{
    // Before prepare there is nothing to clear.
    std::fill_n(buffer.begin(), std::min(history, buffer.size()), 0.0f);
}

// Samples of history the odd phase of a down stage is read behind.
std::size_t odd_delay(const Half_Band_Taps& t) { return (t.span + 1) / 2; }
} // namespace

Half_Band_Oversampler::Half_Band_Oversampler() : Half_Band_Oversampler(chosen) {}

Half_Band_Oversampler::Half_Band_Oversampler(const Half_Band_Kernels& kernels_)
    : kernels(kernels_),
      first(design_stage(first_transition_up, first_stop_db_up, first_transition_down, first_stop_db_down)),
      second(design_stage(second_transition_up, second_stop_db_up, second_transition_down, second_stop_db_down)),
      latency(whole_latency(first, second))
{
}

Half_Band_Oversampler::Stage_Taps Half_Band_Oversampler::design_stage(float transition_up, float stop_db_up,
                                                                      float transition_down, float stop_db_down)
{
    return {taps_of(transition_up, stop_db_up), taps_of(transition_down, stop_db_down)};
}

// Each stage delays by half the sum of its two orders at its own rate. These designs add up to a
// whole number of host-rate samples (31 + 7), so the fractional delay the reference would add to
// round its latency up never runs.
int Half_Band_Oversampler::whole_latency(const Stage_Taps& first, const Stage_Taps& second)
{
    const auto stage_latency = [](const Stage_Taps& s) { return static_cast<float>(s.up.span + s.down.span); };
    const float latency = stage_latency(first) / 2.0f + stage_latency(second) / 4.0f;
    jassert(latency == std::floor(latency));
    return static_cast<int>(latency);
}

void Half_Band_Oversampler::prepare(std::size_t max_block_)
{
    max_block = max_block_;
    for (std::size_t c = 0; c < channels; ++c)
    {
        auto& s = state[c];
        s.first_up_in.resize(first.up.span + max_block);
        s.second_up_in.resize(second.up.span + 2 * max_block);
        s.up_out.resize(factor * max_block);
        s.second_down_even.resize(second.down.span + 2 * max_block);
        s.second_down_odd.resize(odd_delay(second.down) + 2 * max_block);
        s.middle.resize(2 * max_block);
        s.first_down_even.resize(first.down.span + max_block);
        s.first_down_odd.resize(odd_delay(first.down) + max_block);
        up_channels[c] = s.up_out.data();
    }
    reset();
}

void Half_Band_Oversampler::reset()
{
    // Only the histories: every other sample is written before it is read.
    for (auto& s : state)
    {
        clear_history(s.first_up_in, first.up.span);
        clear_history(s.second_up_in, second.up.span);
        clear_history(s.second_down_even, second.down.span);
        clear_history(s.second_down_odd, odd_delay(second.down));
        clear_history(s.first_down_even, first.down.span);
        clear_history(s.first_down_odd, odd_delay(first.down));
    }
}

juce::dsp::AudioBlock<float> Half_Band_Oversampler::process_up(const juce::dsp::AudioBlock<const float>& input)
{
    const std::size_t n = input.getNumSamples();
    jassert(n <= max_block);
    for (std::size_t c = 0; c < std::min(channels, input.getNumChannels()); ++c)
        upsample(state[c], input.getChannelPointer(c), n);
    return juce::dsp::AudioBlock<float>(up_channels.data(), channels, factor * n);
}

void Half_Band_Oversampler::process_down(juce::dsp::AudioBlock<float>& output)
{
    const std::size_t n = output.getNumSamples();
    jassert(n <= max_block);
    for (std::size_t c = 0; c < std::min(channels, output.getNumChannels()); ++c)
        downsample(state[c], output.getChannelPointer(c), n);
}

void Half_Band_Oversampler::upsample(Channel& s, const float* input, std::size_t n)
{
    float* doubled = s.first_up_in.data() + first.up.span;
    for (std::size_t i = 0; i < n; ++i)
        doubled[i] = doubling * input[i];
    // The first stage's outputs go straight into the second's input, doubled as it keeps them.
    kernels.up(first.up, s.first_up_in.data(), s.second_up_in.data() + second.up.span, n, doubling);
    kernels.up(second.up, s.second_up_in.data(), s.up_out.data(), 2 * n, 1.0f);
    carry_history(s.first_up_in, first.up.span, n);
    carry_history(s.second_up_in, second.up.span, 2 * n);
}

void Half_Band_Oversampler::downsample(Channel& s, float* output, std::size_t n)
{
    const std::size_t second_delay = odd_delay(second.down), first_delay = odd_delay(first.down);
    kernels.split(s.up_out.data(), s.second_down_even.data() + second.down.span,
                  s.second_down_odd.data() + second_delay, 2 * n);
    kernels.down(second.down, s.second_down_even.data(), s.second_down_odd.data(), s.middle.data(), 2 * n);
    kernels.split(s.middle.data(), s.first_down_even.data() + first.down.span, s.first_down_odd.data() + first_delay,
                  n);
    kernels.down(first.down, s.first_down_even.data(), s.first_down_odd.data(), output, n);
    carry_history(s.second_down_even, second.down.span, 2 * n);
    carry_history(s.second_down_odd, second_delay, 2 * n);
    carry_history(s.first_down_even, first.down.span, n);
    carry_history(s.first_down_odd, first_delay, n);
}
