#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>
#include <vector>

// One 2x half-band stage's taps as its loops use them. The filter has 4m + 3 taps: the centre one
// (index span), and the outer ones at even indices, symmetric about it; every other tap is zero.
struct Half_Band_Taps
{
    static constexpr std::size_t most_pairs = 32;

    // outer[j] weighs the pair of samples j and span - j of a window.
    float outer[most_pairs]{};
    std::size_t pairs = 0;
    float centre = 0.0f;
    // Half the filter's order: the samples of history a window reaches back.
    std::size_t span = 0;
};

// The loops of one instruction set.
struct Half_Band_Kernels
{
    // From `doubled` (span samples of history, then n new ones, each twice its input) writes the 2n
    // outputs times `gain`, interleaved.
    void (*up)(const Half_Band_Taps&, const float* doubled, float* out, std::size_t n, float gain);
    // From `even` (span samples of history, then n new ones) and `odd` (read n samples behind
    // where the new ones are written) writes n outputs.
    void (*down)(const Half_Band_Taps&, const float* even, const float* odd, float* out, std::size_t n);
    // Deinterleaves 2n samples.
    void (*split)(const float* in, float* even, float* odd, std::size_t n);
    const char* name;
};

extern const Half_Band_Kernels half_band_kernels_sse2;
extern const Half_Band_Kernels half_band_kernels_avx2;

// 4x oversampling for two channels in two 2x half-band equiripple stages: the taps, the float
// operations in their order, the output and the latency are those of
// juce::dsp::Oversampling<float>(2, 2, filterHalfBandFIREquiripple, false, true). Its windows lie
// contiguous in linear buffers that carry their history over once per block, not once per sample;
// several consecutive outputs are computed at once in vector lanes (SSE2 or AVX2), each lane summing in the
// reference's order, so the output is the same bit for bit.
class Half_Band_Oversampler
{
public:
    static constexpr std::size_t channels = 2;
    static constexpr std::size_t factor = 4;

    // The widest loops the processor runs; tests choose each in turn.
    Half_Band_Oversampler();
    explicit Half_Band_Oversampler(const Half_Band_Kernels& kernels);

    // Sizes every buffer for blocks of up to `max_block` samples, then resets.
    void prepare(std::size_t max_block);
    void reset();

    // Upsamples the block into internal storage and returns that storage: factor times the
    // samples, both channels. Valid until the next call.
    juce::dsp::AudioBlock<float> process_up(const juce::dsp::AudioBlock<const float>& input);
    // Downsamples the last upsampled block (as the chain left it) into `output`, which has the
    // input's length.
    void process_down(juce::dsp::AudioBlock<float>& output);

    int latency_in_samples() const { return latency; }
    const char* instruction_set() const { return kernels.name; }

private:
    struct Stage_Taps
    {
        Half_Band_Taps up, down;
    };
    // One channel's buffers; each history sits in front of the block's samples.
    struct Channel
    {
        std::vector<float> first_up_in, second_up_in, up_out;
        std::vector<float> second_down_even, second_down_odd, middle, first_down_even, first_down_odd;
    };

    static Stage_Taps design_stage(float transition_up, float stop_db_up, float transition_down, float stop_db_down);
    static int whole_latency(const Stage_Taps& first, const Stage_Taps& second);

    void upsample(Channel& c, const float* input, std::size_t n);
    void downsample(Channel& c, float* output, std::size_t n);

    const Half_Band_Kernels& kernels;
    Stage_Taps first, second;
    int latency = 0;
    std::size_t max_block = 0;
    std::array<Channel, channels> state;
    std::array<float*, channels> up_channels{};
};
