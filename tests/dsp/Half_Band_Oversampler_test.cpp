/*
 * Checks the half-band oversampler against the library's 4x oversampler, bit for bit, for each
 * instruction-set kernel this processor supports. Each case feeds the same stereo input to both in
 * a given run of block sizes. For each block the 4x output of the up stages is compared first.
 * Then both 4x blocks get the same curve, and the down stages turn them back into n samples, which
 * are compared too. A case may reset both sides together partway through the stream.
 */
#include "dsp/Half_Band_Oversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
// The largest block any case sends; both sides are prepared for it and the output buffers are
// sized to it.
constexpr std::size_t max_block = 512;
// Blocks of every case: after this many the reference and the oversampler are reset.
constexpr std::size_t no_reset = ~std::size_t{0};

using Reference = juce::dsp::Oversampling<float>;

Reference make_reference()
{
    // Two channels, two half-band stages (2^2 = 4x), equiripple FIR, not maximum quality, integer
    // latency.
    return Reference(2, 2, Reference::filterHalfBandFIREquiripple, false, true);
}

// A kernel set, and whether this processor can run it, so unsupported sets are skipped rather than
// failed.
struct Kernel_Case
{
    const Half_Band_Kernels& kernels;
    bool available;
};

std::vector<Kernel_Case> kernel_sets()
{
    // Must run before __builtin_cpu_supports is asked; sse2 is counted as always present.
    __builtin_cpu_init();
    return {{half_band_kernels_sse2, true},
            {half_band_kernels_avx2, static_cast<bool>(__builtin_cpu_supports("avx2"))}};
}

enum class Signal
{
    noise,
    sine
};

// Two different channels: independent noise in [-1, 1], or sines of full scale at two frequencies.
juce::AudioBuffer<float> signal(Signal kind, std::size_t n)
{
    juce::AudioBuffer<float> b(2, static_cast<int>(n));
    // A fixed seed gives every case the same input. Both channels draw from one generator in turn,
    // so they differ.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(c, i,
                        kind == Signal::noise ? value(random)
                                              : std::sin(0.0734f * static_cast<float>((c + 1) * i) + 0.3f));
    return b;
}

// What the chain might do at 4x, the same to both: a soft curve, so the down stages see a signal
// of their own rather than the up stages' output.
void shape(const juce::dsp::AudioBlock<float>& block)
{
    for (std::size_t c = 0; c < block.getNumChannels(); ++c)
        for (std::size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const float x = block.getSample(static_cast<int>(c), static_cast<int>(i));
            // For example, x = 1 becomes 0.8. It runs in place on the 4x buffer that the down
            // stages then read.
            block.setSample(static_cast<int>(c), static_cast<int>(i), x - 0.2f * x * x * x);
        }
}

// The first sample where the two blocks differ in any bit, or -1.
long first_difference(const juce::dsp::AudioBlock<float>& expected, const juce::dsp::AudioBlock<float>& actual,
                      std::size_t channel)
{
    // Comparing bit patterns tells -0.0 from 0.0 and catches NaN, where float equality would not.
    for (std::size_t i = 0; i < expected.getNumSamples(); ++i)
        if (std::bit_cast<std::uint32_t>(expected.getSample(static_cast<int>(channel), static_cast<int>(i)))
            != std::bit_cast<std::uint32_t>(actual.getSample(static_cast<int>(channel), static_cast<int>(i))))
            return static_cast<long>(i);
    return -1;
}

struct Block_Case
{
    const char* name;
    Signal kind;
    std::vector<std::size_t> blocks;
    // An index into blocks: both sides reset just before that block.
    std::size_t reset_after = no_reset;
};

std::vector<Block_Case> block_cases()
{
    // 300 blocks of one sample each stress the carry of filter state across calls.
    std::vector<std::size_t> singles(300, 1);
    return {{"noise in single samples", Signal::noise, singles},
            {"noise in whole blocks", Signal::noise, {max_block, max_block, max_block}},
            {"noise in odd sizes", Signal::noise, {7, 13, 129, 3, 511, 1, 255, 31}},
            {"sine in changing sizes", Signal::sine, {64, 1, 17, 512, 100, 33, 2, 250}},
            {"noise reset mid-stream", Signal::noise, {200, 77, 512, 5, 300, 64}, 3},
            {"sine reset mid-stream", Signal::sine, {512, 9, 400, 128, 1, 301}, 2}};
}
} // namespace

// Every kernel set against the reference: the 4x block and the downsampled output bit for bit, on
// full-scale signals in blocks of every kind the host sends, and after a reset mid-stream.
TEST(HalfBandOversampler, MatchesTheLibraryOversamplerBitForBit)
{
    for (const auto& k : kernel_sets())
    {
        if (!k.available)
            continue;
        for (const auto& c : block_cases())
        {
            SCOPED_TRACE(std::string(k.kernels.name) + ", " + c.name);
            Reference reference = make_reference();
            reference.initProcessing(max_block);
            Half_Band_Oversampler oversampler(k.kernels);
            oversampler.prepare(max_block);
            ASSERT_STREQ(oversampler.instruction_set(), k.kernels.name);
            // The library reports latency as a float, so the integer latency is cast before the
            // exact comparison.
            ASSERT_EQ(static_cast<float>(oversampler.latency_in_samples()), reference.getLatencyInSamples());

            std::size_t total = 0;
            for (auto n : c.blocks)
                total += n;
            const auto input = signal(c.kind, total);
            juce::AudioBuffer<float> expected(2, static_cast<int>(max_block)), actual(2, static_cast<int>(max_block));

            std::size_t start = 0;
            for (std::size_t b = 0; b < c.blocks.size(); ++b)
            {
                // Both sides reset at the same point, so their states stay in step afterwards.
                if (b == c.reset_after)
                {
                    reference.reset();
                    oversampler.reset();
                }
                const std::size_t n = c.blocks[b];
                const auto in = juce::dsp::AudioBlock<const float>(input).getSubBlock(start, n);
                const auto up_expected = reference.processSamplesUp(in);
                const auto up_actual = oversampler.process_up(in);
                ASSERT_EQ(up_actual.getNumChannels(), 2u);
                // Two stages of doubling give four output samples per input sample.
                ASSERT_EQ(up_actual.getNumSamples(), 4 * n);
                for (std::size_t ch = 0; ch < 2; ++ch)
                    ASSERT_EQ(first_difference(up_expected, up_actual, ch), -1) << "up, block " << b << ", channel " << ch;

                // Shaping only after the up comparison, so the down stages get input the up stages
                // did not produce.
                shape(up_expected);
                shape(up_actual);
                auto out_expected = juce::dsp::AudioBlock<float>(expected).getSubBlock(0, n);
                auto out_actual = juce::dsp::AudioBlock<float>(actual).getSubBlock(0, n);
                reference.processSamplesDown(out_expected);
                // Takes only the output block. It downsamples the 4x buffer returned by
                // process_up, which shape has just changed.
                oversampler.process_down(out_actual);
                for (std::size_t ch = 0; ch < 2; ++ch)
                    ASSERT_EQ(first_difference(out_expected, out_actual, ch), -1)
                        << "down, block " << b << ", channel " << ch;
                // Moves to the next stretch of input. The output buffers are reused from index 0
                // for every block.
                start += n;
            }
        }
    }
}
