#include "dsp/Biquad.h"
#include "dsp/Filter_Engine.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Designs of every kind the equalisers run: bells, shelves, cuts, extreme gains and corners.
std::vector<juce::dsp::IIR::Coefficients<float>::Ptr> designs()
{
    using C = juce::dsp::IIR::Coefficients<float>;
    return {C::makePeakFilter(rate, 100.0, 1.0, 2.0f),     C::makePeakFilter(rate, 12000.0, 4.0, 0.25f),
            C::makeLowShelf(rate, 80.0, 0.7, 8.0f),        C::makeHighShelf(rate, 8000.0, 0.7, 0.1f),
            C::makeHighPass(rate, 20.0, 0.54),             C::makeLowPass(rate, 18000.0, 1.3),
            C::makePeakFilter(rate, 30.0, 10.0, 31.6f),    C::makeHighPass(rate, 2000.0, 1.31),
            C::makeLowShelf(rate, 20.0, 0.5, 0.03f),       C::makeNotch(rate, 1000.0, 5.0),
            C::makeAllPass(rate, 500.0, 0.7),              C::makePeakFilter(rate, 3000.0, 0.3, 1.5f)};
}

Biquad biquad_of(const juce::dsp::IIR::Coefficients<float>& design)
{
    const auto* c = design.getRawCoefficients();
    Biquad b;
    b.c = {c[0], c[1], c[2], c[3], c[4]};
    return b;
}

std::vector<float> noise(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = value(random);
    return x;
}

struct Kernel_Case
{
    const char* name;
    Filter_Engine::Kernel kernel;
    bool available;
};

std::vector<Kernel_Case> kernels()
{
    __builtin_cpu_init();
    return {{"sse2", run_cascade_sse2, true},
            {"avx2", run_cascade_avx2, static_cast<bool>(__builtin_cpu_supports("avx2"))},
            {"avx512", run_cascade_avx512, static_cast<bool>(__builtin_cpu_supports("avx512f"))}};
}
} // namespace

// A section gives the library filter's numbers bit for bit, sample by sample and in blocks, with
// the library's clearing of tiny states after each block.
TEST(Biquad, MatchesTheLibraryFilterBitForBit)
{
    const auto x = noise(4096, 1);
    for (const auto& design : designs())
    {
        SCOPED_TRACE(juce::String(design->getRawCoefficients()[0], 6).toStdString());
        juce::dsp::IIR::Filter<float> library(design);
        auto ours = biquad_of(*design);
        std::vector<float> a = x, b = x;
        for (size_t start = 0; start < x.size(); start += 512)
        {
            float* channel = a.data() + start;
            juce::dsp::AudioBlock<float> block(&channel, 1, 512);
            library.process(juce::dsp::ProcessContextReplacing<float>(block));
            ours.process(b.data() + start, 512);
            ours.snap_to_zero();
        }
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << "sample " << i;
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(library.processSample(x[i]), ours.process_sample(x[i])) << "sample " << i;
    }
}

// The engine against the same sections run one after the other on each channel: every kernel
// this processor has, every cascade length, channels passing some sections, and blocks shorter and
// longer than the pipeline, in a row (the states go back to the sections between blocks).
TEST(FilterEngine, MatchesTheSectionsInTurnBitForBit)
{
    const auto all = designs();
    const size_t block_sizes[] = {1, 2, 5, 13, 64, 511, 512};
    for (const auto& kernel : kernels())
    {
        if (!kernel.available)
            continue;
        for (size_t sections = 1; sections <= Cascade_Lanes::most_sections; ++sections)
        {
            SCOPED_TRACE(std::string(kernel.name) + ", " + std::to_string(sections) + " sections");
            // Section s of channel c uses design (s + 5c); every third one on the right passes.
            std::vector<Biquad> engine_side(2 * sections), reference(2 * sections);
            for (size_t s = 0; s < sections; ++s)
                for (size_t c = 0; c < 2; ++c)
                    engine_side[2 * s + c] = reference[2 * s + c] = biquad_of(*all[(s + 5 * c) % all.size()]);
            const auto passes = [](size_t s, size_t c) { return c == 1 && s % 3 == 2; };

            Filter_Engine engine(kernel.kernel);
            unsigned seed = 10;
            for (const auto n : block_sizes)
            {
                auto left = noise(n, seed++), right = noise(n, seed++);
                auto expected_left = left, expected_right = right;
                for (size_t s = 0; s < sections; ++s)
                {
                    reference[2 * s].process(expected_left.data(), n);
                    if (!passes(s, 1))
                        reference[2 * s + 1].process(expected_right.data(), n);
                }
                for (auto& r : reference)
                    r.snap_to_zero();

                engine.clear();
                for (size_t s = 0; s < sections; ++s)
                    engine.add(&engine_side[2 * s], passes(s, 1) ? nullptr : &engine_side[2 * s + 1]);
                engine.process(left.data(), right.data(), n);

                for (size_t i = 0; i < n; ++i)
                {
                    ASSERT_EQ(left[i], expected_left[i]) << "block of " << n << ", sample " << i;
                    ASSERT_EQ(right[i], expected_right[i]) << "block of " << n << ", sample " << i;
                }
                for (size_t k = 0; k < engine_side.size(); ++k)
                {
                    ASSERT_EQ(engine_side[k].s1, reference[k].s1) << "lane " << k;
                    ASSERT_EQ(engine_side[k].s2, reference[k].s2) << "lane " << k;
                }
            }
        }
    }
}

TEST(FilterEngine, HoldsAtMostTwelveSections)
{
    Filter_Engine engine;
    Biquad b;
    for (size_t s = 0; s < Cascade_Lanes::most_sections; ++s)
        EXPECT_TRUE(engine.add(&b, &b));
    EXPECT_FALSE(engine.add(&b, &b));
    EXPECT_EQ(engine.size(), Cascade_Lanes::most_sections);
}

#include "dsp/EQ_Band_Processor.h"
#include "dsp/EQ_Params_Listener.h"
#include "processor/Parameter_IDs.h"
#include "processor/PluginProcessor.h"

namespace
{
// The six bands of an equaliser on their own, fed by their listeners as the processor feeds them.
struct Six_Bands
{
    VelquinAudioProcessor processor;
    EQ_Record& eq = processor.info().eq[0];
    float glide;
    std::array<std::unique_ptr<EQ_Params_Listener<Normal_EQ_Type>>, 6> listeners;
    std::array<std::unique_ptr<EQ_Band_Processor<Normal_EQ_Type>>, 6> bands;
    Filter_Engine engine;

    explicit Six_Bands(double sample_rate = rate) : glide(Levels::one_pole(sample_rate, 0.02))
    {
        processor.info().processing_sample_rate = sample_rate;
        for (size_t b = 0; b < 6; ++b)
        {
            listeners[b] = std::make_unique<EQ_Params_Listener<Normal_EQ_Type>>(
                b, EQ_Band_Context{&processor.info(), &eq.bands[b], &eq.filters[b], std::span(eq.bands), &eq.auto_gain_db, nullptr});
            bands[b] = std::make_unique<EQ_Band_Processor<Normal_EQ_Type>>(processor.info(), eq.bands[b], eq.filters[b], glide);
        }
    }

    void set(size_t band, const juce::String& id, float value) { listeners[band]->parameterChanged(id, value); }
};

// One block of two channels from `start`: through the engine on one side, band by band on the other.
void run_block(Six_Bands& engine_side, Six_Bands& reference, std::array<std::vector<float>*, 2> engine_channels,
               std::array<std::vector<float>*, 2> reference_channels, size_t start, size_t length)
{
    std::array<float*, 2> e{engine_channels[0]->data() + start, engine_channels[1]->data() + start};
    std::array<float*, 2> r{reference_channels[0]->data() + start, reference_channels[1]->data() + start};
    juce::dsp::AudioBlock<float> engine_block(e.data(), 2, length), reference_block(r.data(), 2, length);
    process_bands(engine_side.bands, engine_side.engine, engine_block);
    for (auto& band : reference.bands)
        band->configure_and_process_band(reference_block);
}
} // namespace

// The equaliser through the engine against the same bands run one by one, as before the engine:
// every shape, stereo mode and balance of one band among five steady others, steady, gliding and steady
// again. Blocks with a gliding or mid/side band run band by band; the states pass between the two.
TEST(FilterEngine, EqualiserGivesTheBandByBandNumbers)
{
    namespace Band_ID = ID::EQ::Band;
    const int others[] = {Shape::low_cut_24, Shape::low_shelf, Shape::peak, Shape::high_shelf, Shape::high_cut_12};
    for (int shape = Shape::low_cut_24; shape <= Shape::high_cut_24; ++shape)
        for (int mode = Stereo_Mode::Stereo; mode <= Stereo_Mode::Side; ++mode)
            for (const float balance : {0.0f, 0.5f}) // a cut with no balance leaves its other channel alone
            {
                SCOPED_TRACE("shape " + std::to_string(shape) + ", mode " + std::to_string(mode) + ", balance "
                             + std::to_string(balance));
                Six_Bands engine_side, reference;
                for (auto* eq : {&engine_side, &reference})
                {
                    for (size_t b = 0; b < 6; ++b)
                    {
                        const bool tested = b == 3;
                        eq->set(b, Band_ID::shape(0, b), (float) (tested ? shape : others[b < 3 ? b : b - 1]));
                        eq->set(b, Band_ID::stereo_mode(0, b), (float) (tested ? mode : Stereo_Mode::Stereo));
                        eq->set(b, Band_ID::balance(0, b), tested ? balance : 0.0f);
                        eq->set(b, Band_ID::freq(0, b), 60.0f * (float) (b + 1) * (float) (b + 1));
                        eq->set(b, Band_ID::gain(0, b), b % 2 == 0 ? 6.0f : -9.0f);
                        eq->set(b, Band_ID::q(0, b), 0.5f + 0.3f * (float) b);
                        eq->set(b, Band_ID::enabled(0, b), 1.0f);
                        eq->bands[b]->settle();
                    }
                }
                constexpr size_t blocks = 40;
                auto left = noise(256 * blocks, 3), right = noise(256 * blocks, 4);
                auto expected_left = left, expected_right = right;
                bool glided = false;
                for (size_t block = 0; block < blocks; ++block)
                {
                    if (block == 3) // a sweep of the tested band: it glides for several blocks
                        for (auto* eq : {&engine_side, &reference})
                            eq->set(3, Band_ID::freq(0, 3), 4000.0f);
                    run_block(engine_side, reference, {&left, &right}, {&expected_left, &expected_right}, block * 256, 256);
                    glided = glided || engine_side.eq.filters[3].gliding;
                }
                EXPECT_TRUE(glided);
                EXPECT_FALSE(engine_side.eq.filters[3].gliding);
                for (size_t i = 0; i < left.size(); ++i)
                {
                    ASSERT_EQ(left[i], expected_left[i]) << "sample " << i;
                    ASSERT_EQ(right[i], expected_right[i]) << "sample " << i;
                }
            }
}

namespace
{
// |H| at DC of a section's coefficients: the double-precision design, or the single-precision
// set normalised as the filters hold it.
double dc_db(const Band::Values& v, bool rounded)
{
    const auto& p = v.precise;
    if (!rounded)
        return 20.0 * std::log10(std::abs((p[0] + p[1] + p[2]) / (p[3] + p[4] + p[5])));
    const float inverse = 1.0f / v.c[3];
    const double num = v.c[0] * inverse + v.c[1] * inverse + v.c[2] * inverse;
    return 20.0 * std::log10(std::abs(num / (1.0 + v.c[4] * inverse + v.c[5] * inverse)));
}
} // namespace

// Rounded to single precision, a shelf low down at a high rate lands decibels off its design: the
// response near DC is a ratio of sums of nearly cancelling coefficients. Such a band runs in double
// precision on its own between the engine's runs of the others; ordinary bands stay in the engine.
TEST(FilterEngine, BandsThatSinglePrecisionWouldMoveRunInDouble)
{
    namespace Band_ID = ID::EQ::Band;
    struct Case
    {
        const char* name;
        double rate;
        int shape;
        float freq, gain_db;
        bool precise;
    };
    const Case cases[] = {
        {"+30 dB low shelf at 20 Hz, 192 kHz", 192000.0, Shape::low_shelf, 20.0f, 30.0f, true},
        {"-30 dB low shelf at 20 Hz, 192 kHz", 192000.0, Shape::low_shelf, 20.0f, -30.0f, true},
        {"+6 dB peak at 1 kHz, 48 kHz", 48000.0, Shape::peak, 1000.0f, 6.0f, false},
        {"-9 dB high shelf at 8 kHz, 48 kHz", 48000.0, Shape::high_shelf, 8000.0f, -9.0f, false},
        {"24 dB low cut at 120 Hz, 48 kHz", 48000.0, Shape::low_cut_24, 120.0f, 0.0f, false},
    };
    constexpr size_t tested = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto configure = [&](Six_Bands& eq, bool others) {
            for (size_t b = 0; b < 6; ++b)
            {
                const bool mine = b == tested;
                eq.set(b, Band_ID::shape(0, b), (float) (mine ? c.shape : Shape::peak));
                eq.set(b, Band_ID::freq(0, b), mine ? c.freq : 500.0f * (float) (b + 1));
                eq.set(b, Band_ID::gain(0, b), mine ? c.gain_db : 4.0f);
                eq.set(b, Band_ID::q(0, b), 0.7f);
                eq.set(b, Band_ID::enabled(0, b), mine || others ? 1.0f : 0.0f);
                eq.bands[b]->settle();
            }
        };
        // Alone, at DC: the band's level against its double-precision design.
        Six_Bands alone(c.rate);
        configure(alone, false);
        const Band& band = alone.eq.filters[tested];
        EXPECT_EQ(band.any_precise(), c.precise);
        if (c.precise)
        {
            // The case is one single precision fails, by far more than the tolerance.
            EXPECT_GT(std::abs(dc_db(band.pending[Band::A1], true) - dc_db(band.pending[Band::A1], false)), 0.5);
            std::vector<float> left(static_cast<size_t>(c.rate), 0.01f), right = left;
            std::array<float*, 2> channels{left.data(), right.data()};
            juce::dsp::AudioBlock<float> block(channels.data(), 2, left.size());
            process_bands(alone.bands, alone.engine, block);
            EXPECT_NEAR(20.0 * std::log10(left.back() / 0.01), dc_db(band.pending[Band::A1], false), 0.1);
            EXPECT_EQ(left.back(), right.back());
        }

        // Among five ordinary bands: the engine's runs around it give the band-by-band numbers.
        Six_Bands engine_side(c.rate), reference(c.rate);
        configure(engine_side, true);
        configure(reference, true);
        auto left = noise(4096, 5), right = noise(4096, 6);
        auto expected_left = left, expected_right = right;
        for (size_t start = 0; start < left.size(); start += 512)
            run_block(engine_side, reference, {&left, &right}, {&expected_left, &expected_right}, start, 512);
        EXPECT_EQ(left, expected_left);
        EXPECT_EQ(right, expected_right);
    }
}
