/*
 * Checks the processor's parameter list as a host sees it. A table of checkpoints pins the index,
 * identifier, name and default text at chosen positions in the 176-entry host order. The ID and
 * Name builders are compared with literal strings and with the identifiers the processor actually
 * holds. Ranges, defaults and the log and step mappings are checked for sample parameters, and the
 * gain-reduction meter category is confined to the two gain-reduction parameters. A fixture gives
 * each test its own processor, its parameter array and a lookup by identifier.
 */
#include "processor/Parameter_IDs.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One checkpoint: the parameter that must sit at a given position in the host order, with its
// identifier, display name and the text it shows at its default value.
struct Expected
{
    // Position in getParameters(); the table skips most positions, so entries between checkpoints
    // (for example 11 and 12) are not checked here.
    int index;
    const char* id;
    const char* name;
    // Compared with getText at the default normalised value with a 1024-character limit, so this
    // is the converter's whole text, units included.
    const char* default_text;
};

// Checkpoints through the host order: each family's first and last entries and the defaults hosts show.
const Expected catalogue[] = {
    {0, "eqtopenabled", "EQ1 Enabled", "On"},
    {1, "eqtopoutput", "EQ1 Output", "0.0 dB"},
    {2, "eqtopauto_gain_enabled", "EQ1 Auto Gain Enabled", "On"},
    {3, "eqtop1enabled", "EQ1 1 Enabled", "Off"},
    {4, "eqtop1gain", "EQ1 1 Gain", "0.0 dB"},
    {5, "eqtop1freq", "EQ1 1 Frequency", "20.000Hz"},
    {6, "eqtop1q", "EQ1 1 Q", "0.710"},
    {7, "eqtop1shape", "EQ1 1 Shape", "Low Cut 12dB"},
    {8, "eqtop1stereo mode", "EQ1 1 Stereo Mode", "Stereo"},
    {9, "eqtop1balance", "EQ1 1 LR/MS Balance", "0%"},
    {10, "eqtop1listen", "EQ1 1 Band Soloed", "Off"},
    {13, "eqtop2freq", "EQ1 2 Frequency", "80.000Hz"},
    {15, "eqtop2shape", "EQ1 2 Shape", "Low Shelf"},
    {21, "eqtop3freq", "EQ1 3 Frequency", "330.00Hz"},
    {37, "eqtop5freq", "EQ1 5 Frequency", "4000.0Hz"},
    {39, "eqtop5shape", "EQ1 5 Shape", "High Shelf"},
    {45, "eqtop6freq", "EQ1 6 Frequency", "16000Hz"},
    {47, "eqtop6shape", "EQ1 6 Shape", "High Cut 12dB"},
    {50, "eqtop6listen", "EQ1 6 Band Soloed", "Off"},
    {51, "eqbotenabled", "EQ2 Enabled", "Off"},
    {63, "eqbot2gain", "EQ2 2 Gain", "0.0 dB"},
    {101, "eqbot6listen", "EQ2 6 Band Soloed", "Off"},
    {102, "compenabled", "Comp Enabled", "On"},
    {103, "compthreshold", "Comp Threshold", "0.0 dB"},
    {104, "compratio", "Comp Ratio", "4.00:1"},
    {105, "compattack", "Comp Attack", "10.0 ms"},
    {106, "comprelease", "Comp Release", "200.0 ms"},
    {107, "compoutput", "Comp Output", "0.0 dB"},
    {108, "compmix", "Comp Mix", "100%"},
    {109, "compext_sc_mix", "Comp External Sidechain Mix", "0%"},
    {110, "complr_link", "Comp LR Link", "100%"},
    {111, "compfinal_output", "Comp Final Output", "0.0 dB"},
    {112, "compsc_eq_listen_enabled", "Comp SC EQ Listen Enabled", "Off"},
    {113, "compenabled R/S", "Comp Enabled", "On"},
    {114, "compthreshold R/S", "Comp Threshold", "0.0 dB"},
    {123, "compsc_eq_listen_enabled R/S", "Comp SC EQ Listen Enabled", "Off"},
    {124, "compsc_eq1enabled", "Comp SC EQ 1 Enabled", "Off"},
    {126, "compsc_eq1freq", "Comp SC EQ 1 Frequency", "100.00Hz"},
    {130, "compsc_eq2freq", "Comp SC EQ 2 Frequency", "1000.0Hz"},
    {135, "compsc_eq3q", "Comp SC EQ 3 Q", "0.710"},
    {136, "gateenabled", "Gate Enabled", "Off"},
    {137, "gatethreshold", "Gate Threshold", "-60.0 dB"},
    {146, "gatesc_eq_listen_enabled", "Gate SC EQ Listen Enabled", "Off"},
    {147, "gatesc_eq1enabled", "Gate SC EQ 1 Enabled", "Off"},
    {157, "gatesc_eq3freq", "Gate SC EQ 3 Frequency", "10000Hz"},
    {158, "gatesc_eq3q", "Gate SC EQ 3 Q", "0.710"},
    {159, "distortion enabled", "Distortion Enabled", "Off"},
    {160, "distortion threshold", "Distortion Threshold", "0.0 dB"},
    {161, "distortion type", "Distortion Type", "0"},
    {162, "distortion output", "Distortion Output", "0.0 dB"},
    {163, "distortion mix", "Distortion Mix", "100%"},
    {164, "input", "Input", "0.0 dB"},
    {165, "lr balance", "LR Balance", "C"},
    {166, "pan", "Pan", "C"},
    {167, "width", "Width", "100%"},
    {168, "master out", "Master Out", "0.0 dB"},
    {169, "bypass", "Bypass", "On"},
    {170, "oversampling enabled", "Oversampling Enabled", "Off"},
    {171, "mute", "Mute", "Off"},
    {172, "solo", "Solo", "Off"},
    {173, "comp gain reduction", "Comp Gain Reduction", "0.0 dB"},
    {174, "gate gain reduction", "Gate Gain Reduction", "0.0 dB"},
    {175, "notify", "Notify", "Off"},
};

// gtest builds a new fixture for each TEST_F, so each test starts from a freshly constructed
// processor and sees no other test's changes.
class Catalogue : public ::testing::Test
{
protected:
    VelquinAudioProcessor processor;
    // Initialised after processor because members initialise in declaration order; it refers to
    // the processor's own array and lives as long as the fixture.
    const juce::Array<juce::AudioProcessorParameter*>& params = processor.getParameters();

    // Looks a parameter up in the tree by identifier; a null lookup is recorded as a failure with
    // the identifier as its message.
    const juce::RangedAudioParameter& ranged(const juce::String& id)
    {
        auto* p = processor.parameters().getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
};

// The reference dynamic_cast throws std::bad_cast for an entry that carries no identifier, which
// fails the test rather than yielding a null.
juce::String id_of(const juce::AudioProcessorParameter* p)
{
    return dynamic_cast<const juce::AudioProcessorParameterWithID&>(*p).getParameterID();
}
} // namespace

TEST_F(Catalogue, HostOrderIdsNamesAndDefaultTexts)
{
    // Asserted first so the table's indexes, up to 175, stay inside the array before any of them
    // is used.
    ASSERT_EQ(params.size(), 176);
    for (const auto& e : catalogue)
    {
        SCOPED_TRACE(e.id);
        const auto* p = params[e.index];
        EXPECT_EQ(id_of(p), e.id);
        // A 100-character limit is longer than every expected name, so names are compared
        // unshortened.
        EXPECT_EQ(p->getName(100), e.name);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 1024), e.default_text);
        // Every checkpoint also needs version hint 0 and an empty label; units show in the default
        // text instead.
        EXPECT_EQ(p->getVersionHint(), 0);
        EXPECT_TRUE(p->getLabel().isEmpty());
    }
}

TEST_F(Catalogue, BuildersProduceEveryFamily)
{
    // Module index 0 gives the "eqtop" family and 1 gives "eqbot"; band indexes are zero-based but
    // shown one-based, so freq(1, 2) yields band 3 of EQ2.
    EXPECT_EQ(ID::EQ::enabled(0), "eqtopenabled");
    EXPECT_EQ(ID::EQ::Band::freq(1, 2), "eqbot3freq");
    EXPECT_EQ(ID::EQ::Band::stereo_mode(0, 5), "eqtop6stereo mode");
    // Index 1 of a compressor setting adds the " R/S" suffix, the family at host positions 113 to
    // 123.
    EXPECT_EQ(ID::Comp::setting("threshold")(1), "compthreshold R/S");
    EXPECT_EQ(ID::Comp::sc_eq("gain")(1), "compsc_eq2gain");
    // Gate settings take no index and give the identifier directly.
    EXPECT_EQ(ID::Gate::setting("lr_link"), "gatelr_link");
    EXPECT_EQ(ID::Gate::sc_eq("q")(2), "gatesc_eq3q");
    EXPECT_EQ(Name::EQ::module_setting("Output")(0), "EQ1 Output");
    EXPECT_EQ(Name::EQ::band_setting("Gain")(1, 3), "EQ2 4 Gain");
    EXPECT_EQ(Name::Comp::sc_eq("Frequency")(0), "Comp SC EQ 1 Frequency");
    EXPECT_EQ(Name::Gate::sc_eq("Q")(2), "Gate SC EQ 3 Q");

    // Every band identifier the builders make exists in the tree, and all 176 are distinct.
    juce::StringArray ids;
    for (auto* p : params)
        ids.add(id_of(p));
    // 2 modules × 6 bands × 8 builders make 96 identifiers, each of which must appear among the
    // host-order identifiers.
    for (std::size_t m = 0; m < 2; ++m)
        for (std::size_t b = 0; b < 6; ++b)
            for (auto& build : {ID::EQ::Band::enabled, ID::EQ::Band::gain, ID::EQ::Band::freq, ID::EQ::Band::q,
                                ID::EQ::Band::shape, ID::EQ::Band::stereo_mode, ID::EQ::Band::balance,
                                ID::EQ::Band::listen})
                EXPECT_TRUE(ids.contains(build(m, b))) << build(m, b);
    // Case-sensitive removal; any two of the 176 identifiers that collided would drop the count
    // below 176.
    ids.removeDuplicates(false);
    EXPECT_EQ(ids.size(), 176);
}

TEST_F(Catalogue, RangesAndMappings)
{
    struct Range_Case
    {
        const char* id;
        float start, end, default_value;
    };
    // Plain start, end and default per parameter; the default is read back through convertFrom0to1
    // to compare in plain units.
    const Range_Case ranges[] = {
        {"eqtopoutput", -100, 24, 0},       {"eqtop4gain", -30, 30, 0},      {"eqtop4freq", 20, 20000, 1200},
        {"eqbot1q", 0.025f, 40, 0.71f},      {"compratio", 1, 20, 4},         {"compattack", 0.1f, 100, 10},
        {"comprelease", 10, 2000, 200},      {"complr_link", 0, 2, 1},        {"gatethreshold", -60, 0, -60},
        {"width", -3, 3, 1},                 {"input", -24, 24, 0},           {"comp gain reduction", -24, 24, 0},
    };
    for (const auto& r : ranges)
    {
        SCOPED_TRACE(r.id);
        const auto& p = ranged(r.id);
        EXPECT_FLOAT_EQ(p.getNormalisableRange().start, r.start);
        EXPECT_FLOAT_EQ(p.getNormalisableRange().end, r.end);
        // The tolerance scales with the default and adds 1e-6 so a zero default still has one; for
        // eqtop4freq it is 1200 × 1e-5 + 1e-6, about 0.012.
        EXPECT_NEAR(p.convertFrom0to1(p.getDefaultValue()), r.default_value, std::abs(r.default_value) * 1e-5f + 1e-6f);
    }

    // Logarithmic: equal steps are equal ratios, the middle is the geometric mean; linear steps are 0.01.
    EXPECT_NEAR(ranged("eqtop1freq").convertFrom0to1(0.5f), std::sqrt(20.0f * 20000.0f), 0.01f);
    // compattack spans 0.1 to 100 ms, three decades; 1 ms is one decade above the start, so on a
    // log mapping it sits at 1/3.
    EXPECT_NEAR(ranged("compattack").convertTo0to1(1.0f), 1.0f / 3.0f, 1e-6f);
    // 0 lies below the Q range's start of 0.025 and still maps to 0, not to a negative position.
    EXPECT_FLOAT_EQ(ranged("eqtop1q").convertTo0to1(0.0f), 0.0f);
    // 50 kHz is above the 20 kHz end and snaps to it.
    EXPECT_FLOAT_EQ(ranged("eqtop1freq").getNormalisableRange().snapToLegalValue(50000.0f), 20000.0f);
    EXPECT_FLOAT_EQ(ranged("input").getNormalisableRange().interval, 0.01f);
    // With an interval of 0.01, 3.237 goes through the normalised value and comes back snapped to
    // 3.24.
    EXPECT_NEAR(ranged("input").convertFrom0to1(ranged("input").convertTo0to1(3.237f)), 3.24f, 1e-5f);
}

TEST_F(Catalogue, OnlyTheGainReductionParametersAreMeters)
{
    for (auto* p : params)
    {
        // Every other parameter must report some other category; the loop also requires every
        // parameter, meters included, to be automatable, not meta and not inverted.
        const bool meter = id_of(p) == "comp gain reduction" || id_of(p) == "gate gain reduction";
        EXPECT_EQ(p->getCategory() == juce::AudioProcessorParameter::compressorLimiterGainReductionMeter, meter)
            << id_of(p);
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_FALSE(p->isMetaParameter());
        EXPECT_FALSE(p->isOrientationInverted());
    }
}
