/*
 * Tests the compressor's sidechain equaliser by wiring three parameter listeners and band
 * processors to the same sidechain record at 48 kHz. Each setting goes through a listener's
 * parameterChanged under its sidechain parameter ID, then the band is settled before it is
 * measured. Gain is measured by running a sine through one band in place and comparing output with
 * input RMS. The test checks each band's fixed shape, a peak band's boost, and that a cut band
 * ignores its gain setting.
 */
#include "dsp/EQ_Band_Processor.h"
#include "dsp/EQ_Params_Listener.h"
#include "dsp/Filter_Design.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The compressor's sidechain equaliser: three fixed-shape bands fed by their parameters' IDs.
struct SC_EQ
{
    VelquinAudioProcessor processor;
    SC_EQ_Record& sc = processor.info().sc_eq[0];
    float glide = Levels::one_pole(48000.0, 0.02);
    std::vector<std::unique_ptr<EQ_Params_Listener<SC_EQ_Type>>> listeners;
    std::vector<std::unique_ptr<EQ_Band_Processor<SC_EQ_Type>>> bands;

    SC_EQ()
    {
        // Set before any band is built, so everything constructed below sees a 48 kHz rate.
        processor.info().processing_sample_rate = 48000.0;
        for (size_t b = 0; b < 3; ++b)
        {
            listeners.push_back(std::make_unique<EQ_Params_Listener<SC_EQ_Type>>(
                b, EQ_Band_Context{&processor.info(), &sc.bands[b], &sc.filters[b], {}, nullptr, nullptr}));
            bands.push_back(
                std::make_unique<EQ_Band_Processor<SC_EQ_Type>>(processor.info(), sc.bands[b], sc.filters[b], glide));
        }
    }

    void set(const char* setting, size_t band, float value)
    {
        listeners[band]->parameterChanged(ID::Comp::sc_eq(setting)(band), value);
        bands[band]->settle();
    }

    // Steady gain in dB of a 1 kHz-ish sine through band `b`.
    double gain_db(size_t b, double hz)
    {
        juce::AudioBuffer<float> buffer(2, 4800);
        double in = 0.0, out = 0.0;
        // Phase runs on across rounds (index round * 4800 + i), so the first three 0.1 s rounds
        // let the filter settle before round 3 is measured.
        for (int round = 0; round < 4; ++round)
        {
            for (int i = 0; i < 4800; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample(c, i, (float) std::sin(juce::MathConstants<double>::twoPi * hz * (round * 4800 + i) / 48000.0));
            if (round == 3)
                in = buffer.getRMSLevel(0, 0, 4800);
            juce::dsp::AudioBlock<float> block(buffer);
            const juce::ScopedLock lock(processor.getCallbackLock());
            bands[b]->configure_and_process_band(block);
        }
        out = buffer.getRMSLevel(0, 0, 4800);
        return 20.0 * std::log10(out / in);
    }
};
} // namespace

TEST(SidechainEQ, BandsHaveFixedShapesAndReadTheirSettingsAfterTheSidechainPrefix)
{
    SC_EQ eq;
    EXPECT_EQ(eq.sc.bands[0].shape, 1);
    EXPECT_EQ(eq.sc.bands[1].shape, 3);
    EXPECT_EQ(eq.sc.bands[2].shape, 5);

    eq.set("freq", 1, 1000.0f);
    eq.set("q", 1, 0.7f);
    eq.set("gain", 1, 6.0f);
    eq.set("enabled", 1, 1.0f);
    EXPECT_NEAR(eq.gain_db(1, 1000.0), 6.0, 0.05);

    // A cut band's gain has no effect: the low cut at 1 kHz takes 12 dB off 250 Hz whatever it says.
    eq.set("freq", 0, 1000.0f);
    eq.set("q", 0, 0.71f);
    eq.set("enabled", 0, 1.0f);
    const double cut = eq.gain_db(0, 250.0);
    eq.set("gain", 0, 12.0f);
    EXPECT_NEAR(eq.gain_db(0, 250.0), cut, 1e-6);
    EXPECT_NEAR(cut, Filter_Design::band_magnitude_db({{Filter_Design::make_coeff(48000.0, 1000.0, 0.71)}}, 48000.0, 250.0), 0.05);
}
