/*
 * Builds the full parameter layout: two EQ modules of six bands, two compressor sets with one
 * sidechain EQ after them, the gate with its own sidechain EQ, then the global controls. Float
 * parameters take their range from Ranges and their text conversion from a Float_Text pair of Text
 * functions. Each ID and display name comes from the builders in Parameter_IDs.h, called with the
 * same setting and indices, so they pair up by construction. Parameters are added in a fixed
 * sequence, module by module.
 */
#include "processor/Parameter_Layout.h"

#include "dsp/EQ_Types.h"
#include "processor/Parameter_IDs.h"
#include "processor/Parameter_Text.h"

#include <cmath>

namespace Ranges
{
// Step 0.01 with skew 1: values spread evenly and snap to hundredths, so -30..30 has 6000 steps.
juce::NormalisableRange<float> linear(float start, float end) { return {start, end, 0.01f, 1.0f}; }

// Maps normalised n to start·2^(octaves·n), giving equal travel per octave: 20..20000 spans about
// 9.97 octaves, so n 0.5 is about 632 Hz. start must be positive for the logarithm. The inverse
// returns 0 for values at or below 0, and the snap function only clamps to the range, with no
// step.
juce::NormalisableRange<float> logarithmic(float start, float end)
{
    const auto octaves = std::log2(end / start);
    return {start, end,
            [octaves](float s, float, float n) { return s * std::exp2(octaves * n); },
            [octaves](float s, float, float v) { return v <= 0.0f ? 0.0f : std::log2(v / s) / octaves; },
            [](float s, float e, float v) { return juce::jlimit(s, e, v); }};
}
} // namespace Ranges

namespace Choices
{
// A single static list shared by every shape parameter; the position of each name is the index the
// choice parameter stores.
const juce::StringArray& shape_names()
{
    static const juce::StringArray names{"Low Cut 24dB", "Low Cut 12dB", "Low Shelf",    "Peak",
                                         "High Shelf",   "High Cut 12dB", "High Cut 24dB"};
    return names;
}
} // namespace Choices

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Category = juce::AudioProcessorParameter::Category;

// How a float parameter shows and parses its value.
struct Float_Text
{
    juce::String (*to_text)(float);
    float (*from_text)(const juce::String&);
};

// Wraps Text::leading_number as a float for the pairs that have no parser of their own.
float leading(const juce::String& text) { return static_cast<float>(Text::leading_number(text)); }

// Only the floor, percent, balance, side and width pairs have dedicated parsers; the others parse
// with leading.
const Float_Text db_floor_text{Text::db_with_floor, Text::db_with_floor_from};
const Float_Text db_text{Text::db, leading};
const Float_Text ratio_text{Text::ratio, leading};
const Float_Text ms_text{Text::milliseconds, leading};
const Float_Text percent_text{Text::percent, Text::percent_from};
const Float_Text frequency_text{Text::frequency, leading};
const Float_Text q_text{Text::q, leading};
const Float_Text balance_text{Text::balance_percent, Text::percent_from};
const Float_Text side_text{Text::side, Text::side_from};
const Float_Text width_text{Text::width, Text::width_from};

// Every parameter gets version hint 0.
juce::ParameterID pid(const juce::String& id) { return {id, 0}; }

// The lambdas adapt the plain function pointers to JUCE's signatures, dropping the maximum-length
// argument. Only the gain-reduction meters pass a category other than the generic default.
void add_float(Layout& layout, const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
               float default_value, const Float_Text& text, Category category = Category::genericParameter)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction([f = text.to_text](float v, int) { return f(v); })
                                .withValueFromStringFunction([f = text.from_text](const juce::String& t) { return f(t); })
                                .withCategory(category);
    layout.add(std::make_unique<juce::AudioParameterFloat>(pid(id), name, std::move(range), default_value, attributes));
}

void add_bool(Layout& layout, const juce::String& id, const juce::String& name, bool default_value)
{
    layout.add(std::make_unique<juce::AudioParameterBool>(pid(id), name, default_value));
}

// Indexed by band, so each array needs num_eq_bands entries, six, because b runs up to that count.
const float eq_band_default_freq[] = {20.0f, 80.0f, 330.0f, 1200.0f, 4000.0f, 16000.0f};
const int eq_band_default_shape[] = {Shape::low_cut_12, Shape::low_shelf,  Shape::peak,
                                     Shape::peak,       Shape::high_shelf, Shape::high_cut_12};
// One frequency per sidechain band, three in all, matching num_sc_eq_bands.
const float sc_eq_default_freq[] = {100.0f, 1000.0f, 10000.0f};
// Shared by the EQ bands and the sidechain bands.
constexpr float default_q = 0.71f;

void add_eq_module(Layout& layout, std::size_t m)
{
    // Only EQ1 (m 0) starts enabled, while auto gain starts on in both modules.
    add_bool(layout, ID::EQ::enabled(m), Name::EQ::module_setting("Enabled")(m), m == 0);
    add_float(layout, ID::EQ::output(m), Name::EQ::module_setting("Output")(m), Ranges::linear(-100, 24), 0,
              db_floor_text);
    add_bool(layout, ID::EQ::auto_gain_enabled(m), Name::EQ::module_setting("Auto Gain Enabled")(m), true);

    for (std::size_t b = 0; b < Index::num_eq_bands; ++b)
    {
        // For m 1, b 2 and "Gain" this gives "EQ2 3 Gain", against the ID "eqbot3gain".
        const auto name = [m, b](const char* setting) { return Name::EQ::band_setting(setting)(m, b); };
        add_bool(layout, ID::EQ::Band::enabled(m, b), name("Enabled"), false);
        add_float(layout, ID::EQ::Band::gain(m, b), name("Gain"), Ranges::linear(-30, 30), 0, db_text);
        add_float(layout, ID::EQ::Band::freq(m, b), name("Frequency"), Ranges::logarithmic(20, 20000),
                  eq_band_default_freq[b], frequency_text);
        add_float(layout, ID::EQ::Band::q(m, b), name("Q"), Ranges::logarithmic(0.025f, 40), default_q, q_text);
        layout.add(std::make_unique<juce::AudioParameterChoice>(pid(ID::EQ::Band::shape(m, b)), name("Shape"),
                                                                Choices::shape_names(), eq_band_default_shape[b]));
        // Stereo mode is an integer 0..4 whose text goes through Text::stereo_mode in both
        // directions.
        layout.add(std::make_unique<juce::AudioParameterInt>(
            pid(ID::EQ::Band::stereo_mode(m, b)), name("Stereo Mode"), 0, 4, 0,
            juce::AudioParameterIntAttributes()
                .withStringFromValueFunction([](int v, int) { return Text::stereo_mode(v); })
                .withValueFromStringFunction([](const juce::String& t) { return Text::stereo_mode_from(t); })));
        add_float(layout, ID::EQ::Band::balance(m, b), name("LR/MS Balance"), Ranges::linear(-1, 1), 0, balance_text);
        add_bool(layout, ID::EQ::Band::listen(m, b), name("Band Soloed"), false);
    }
}

// One compressor or gate set: `id` and `name` turn a setting into the parameter's ID and name.
template <typename Id_Of, typename Name_Of>
void add_dynamics_set(Layout& layout, Id_Of id, Name_Of name, bool enabled, float threshold)
{
    // Both callers share these defaults except enabled and threshold.
    add_bool(layout, id("enabled"), name("Enabled"), enabled);
    add_float(layout, id("threshold"), name("Threshold"), Ranges::linear(-60, 0), threshold, db_text);
    // On the octave scale, the default ratio of 4 sits at n = log2(4)/log2(20), about 0.46.
    add_float(layout, id("ratio"), name("Ratio"), Ranges::logarithmic(1, 20), 4, ratio_text);
    add_float(layout, id("attack"), name("Attack"), Ranges::logarithmic(0.1f, 100), 10, ms_text);
    add_float(layout, id("release"), name("Release"), Ranges::logarithmic(10, 2000), 200, ms_text);
    add_float(layout, id("output"), name("Output"), Ranges::linear(-100, 24), 0, db_floor_text);
    add_float(layout, id("mix"), name("Mix"), Ranges::linear(0, 1), 1, percent_text);
    // The external sidechain starts fully out of the mix.
    add_float(layout, id("ext_sc_mix"), name("External Sidechain Mix"), Ranges::linear(0, 1), 0, percent_text);
    add_float(layout, id("lr_link"), name("LR Link"), Ranges::linear(0, 2), 1, percent_text);
    add_float(layout, id("final_output"), name("Final Output"), Ranges::linear(-100, 24), 0, db_floor_text);
    add_bool(layout, id("sc_eq_listen_enabled"), name("SC EQ Listen Enabled"), false);
}

// id and name each return a builder that takes the band, so each is called twice, as in
// id("gain")(b).
template <typename Id_Of, typename Name_Of> void add_sc_eq(Layout& layout, Id_Of id, Name_Of name)
{
    for (std::size_t b = 0; b < Index::num_sc_eq_bands; ++b)
    {
        add_bool(layout, id("enabled")(b), name("Enabled")(b), false);
        add_float(layout, id("gain")(b), name("Gain")(b), Ranges::linear(-30, 30), 0, db_text);
        add_float(layout, id("freq")(b), name("Frequency")(b), Ranges::logarithmic(20, 20000), sc_eq_default_freq[b],
                  frequency_text);
        add_float(layout, id("q")(b), name("Q")(b), Ranges::logarithmic(0.025f, 40), default_q, q_text);
    }
}

void add_globals(Layout& layout)
{
    // This category marks the two meters below as gain-reduction readouts for the host.
    const auto gain_reduction = Category::compressorLimiterGainReductionMeter;
    add_bool(layout, ID::Distortion_Enabled, Name::Distortion_Enabled, false);
    add_float(layout, ID::Distortion_Threshold, Name::Distortion_Threshold, Ranges::linear(-60, 0), 0, db_text);
    // The distortion type is a plain integer 0..2 using JUCE's default text, with no Float_Text.
    layout.add(std::make_unique<juce::AudioParameterInt>(pid(ID::Distortion_Type), Name::Distortion_Type, 0, 2, 0));
    add_float(layout, ID::Distortion_Output, Name::Distortion_Output, Ranges::linear(-100, 24), 0, db_floor_text);
    add_float(layout, ID::Distortion_Mix, Name::Distortion_Mix, Ranges::linear(0, 1), 1, percent_text);
    add_float(layout, ID::Input, Name::Input, Ranges::linear(-24, 24), 0, db_text);
    add_float(layout, ID::LR_Balance, Name::LR_Balance, Ranges::linear(-1, 1), 0, side_text);
    add_float(layout, ID::Pan, Name::Pan, Ranges::linear(-1, 1), 0, side_text);
    add_float(layout, ID::Width, Name::Width, Ranges::linear(-3, 3), 1, width_text);
    add_float(layout, ID::MasterOut, Name::MasterOut, Ranges::linear(-100, 24), 0, db_floor_text);
    // The global bypass starts on.
    add_bool(layout, ID::Bypass, Name::Bypass, true);
    add_bool(layout, ID::Oversampling_Enabled, Name::Oversampling_Enabled, false);
    add_bool(layout, ID::Mute, Name::Mute, false);
    add_bool(layout, ID::Solo, Name::Solo, false);
    // Both meters span -24..24 dB with a default of 0.
    add_float(layout, ID::Comp_Gain_Reduction, Name::Comp_Gain_Reduction, Ranges::linear(-24, 24), 0, db_floor_text,
              gain_reduction);
    add_float(layout, ID::Gate_Gain_Reduction, Name::Gate_Gain_Reduction, Ranges::linear(-24, 24), 0, db_floor_text,
              gain_reduction);
    add_bool(layout, ID::Notify, Name::Notify, false);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    // Additions run EQ modules, compressor sets 0 and 1, the compressor's sidechain bands, the
    // gate, its sidechain bands, then the globals.
    for (std::size_t m = 0; m < Index::num_eq_modules; ++m)
        add_eq_module(layout, m);

    // The compressor ID builder takes the set as a second call, so a lambda binds it, while
    // Name::Comp::setting gives both sets the same names. Both sets start enabled at a 0 dB
    // threshold.
    for (std::size_t set = 0; set < Index::num_comp_sets; ++set)
        add_dynamics_set(
            layout, [set](const char* s) { return ID::Comp::setting(s)(set); }, Name::Comp::setting, true, 0.0f);
    // Added once, after both sets, with compressor IDs that carry no set suffix.
    add_sc_eq(layout, ID::Comp::sc_eq, Name::Comp::sc_eq);

    // Gate::setting already takes a single setting, so it passes straight through; the gate starts
    // disabled at -60 dB.
    add_dynamics_set(layout, ID::Gate::setting, Name::Gate::setting, false, -60.0f);
    add_sc_eq(layout, ID::Gate::sc_eq, Name::Gate::sc_eq);

    add_globals(layout);
    return layout;
}
