/*
 * Checks the text converters that parameters show and parse. Table-driven tests run each formatter
 * on plain values and each parser on typed text, with a function pointer per case naming the
 * converter. The stereo mode names are checked both ways. A processor's tree then confirms that
 * each parameter reads typed text through its own converter and that a frequency survives the trip
 * to text and back.
 */
#include "processor/PluginProcessor.h"
#include "processor/Parameter_Text.h"

#include <gtest/gtest.h>

namespace
{
struct To_Text_Case
{
    // The formatter under test, taking a plain value.
    juce::String (*convert)(float);
    float value;
    const char* text;
};

struct From_Text_Case
{
    float (*convert)(const juce::String&);
    const char* text;
    float value;
};

// Casts leading_number's result to float so it fits From_Text_Case; it parses kinds with no parser
// of their own in the table, such as ratio and frequency.
float leading(const juce::String& t) { return static_cast<float>(Text::leading_number(t)); }
} // namespace

TEST(ParameterText, ValuesShowAsHostsSeeThem)
{
    // Frequencies keep five significant digits (20.000, 330.00, 1234.5, 12000), and 99.99999
    // rounds into the next decade as 100.00. -99.99 shows as -100.0 dB, not -INF. Width shows 1.5
    // and 2.5 alike as 150%, and 2.0 and 3.0 alike as 200%.
    const To_Text_Case cases[] = {
        {Text::db_with_floor, -100.0f, "-INF"},
        {Text::db_with_floor, -120.0f, "-INF"},
        {Text::db_with_floor, -99.99f, "-100.0 dB"},
        {Text::db_with_floor, 6.04f, "6.0 dB"},
        {Text::db, -30.0f, "-30.0 dB"},
        {Text::ratio, 4.0f, "4.00:1"},
        {Text::milliseconds, 0.1f, "0.1 ms"},
        {Text::percent, 0.5f, "50%"},
        {Text::percent, 2.0f, "200%"},
        {Text::frequency, 9.5f, "9.5000Hz"},
        {Text::frequency, 20.0f, "20.000Hz"},
        {Text::frequency, 330.0f, "330.00Hz"},
        {Text::frequency, 1234.5f, "1234.5Hz"},
        {Text::frequency, 12000.0f, "12000Hz"},
        {Text::frequency, 19999.6f, "20000Hz"},
        {Text::frequency, 99.99999f, "100.00Hz"}, // shown in the decade it rounds into
        {Text::frequency, 99.994f, "99.994Hz"},
        {Text::q, 9.9999f, "10.00"},
        {Text::q, 0.71f, "0.710"},
        {Text::q, 12.5f, "12.50"},
        {Text::q, 0.025f, "0.025"},
        {Text::balance_percent, -0.35f, "-35%"},
        {Text::balance_percent, 0.0f, "0%"},
        {Text::side, 0.0f, "C"},
        {Text::side, -0.5f, "L 50%"},
        {Text::side, 0.25f, "R 25%"},
        {Text::side, 1.0f, "R 100%"},
        {Text::width, 1.0f, "100%"},
        {Text::width, 1.5f, "150%"},
        {Text::width, 2.0f, "200%"},
        {Text::width, 2.5f, "150%"},
        {Text::width, 3.0f, "200%"},
        {Text::width, -2.5f, "-150%"},
        {Text::width, 0.0f, "0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.value), c.text) << c.value;
}

TEST(ParameterText, TypedTextParsesByItsLeadingNumber)
{
    // "-INF" reads as the -100 floor. For side, a leading L or R sets the sign of the number after
    // it. The width parser maps 150% and 200% to 2.5 and 3.0, the upper of each pair that share a
    // text.
    const From_Text_Case cases[] = {
        {Text::db_with_floor_from, "-INF", -100.0f},
        {Text::db_with_floor_from, "12 dB", 12.0f},
        {leading, "4:1", 4.0f},
        {leading, "1234.5Hz", 1234.5f},
        {Text::percent_from, "35%", 0.35f},
        {Text::side_from, "R 25", 0.25f},
        {Text::side_from, "L50%", -0.5f},
        {Text::side_from, "25", 0.0f}, // first character is neither L nor R
        {Text::side_from, "R", 0.0f},  // at most one character reads as centre
        {Text::side_from, " ", 0.0f},
        {Text::width_from, "150%", 2.5f},
        {Text::width_from, "-150%", -2.5f},
        {Text::width_from, "100", 1.0f},
        {Text::width_from, "50%", 0.5f},
        {Text::width_from, "200%", 3.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.convert(c.text), c.value, 1e-6f) << c.text;
}

TEST(ParameterText, StereoModeNames)
{
    const char* names[] = {"Stereo", "L", "R", "M", "S"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Text::stereo_mode(i), names[i]);
        EXPECT_EQ(Text::stereo_mode_from(names[i]), i);
    }
    // An index past the five names formats as "Error".
    EXPECT_EQ(Text::stereo_mode(5), "Error");
    EXPECT_EQ(Text::stereo_mode_from("M"), 3);
    // Name matching is case-sensitive: "m" is unknown and reads as 0, Stereo.
    EXPECT_EQ(Text::stereo_mode_from("m"), 0);
}

// The converters are wired to the right parameters: typed text reaches the parameter value.
TEST(ParameterText, ParametersParseThroughTheirOwnConverters)
{
    // A real processor, so each parameter uses the converter attached to it in the tree.
    VelquinAudioProcessor processor;
    auto& tree = processor.parameters();
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // The input parameter reads "nan" as 0. Lower-case "-inf" is accepted by master out, but "m"
    // still gives stereo mode 0.
    const Case cases[] = {
        {"master out", "-INF", -100.0f}, {"master out", "-inf", -100.0f}, {"input", "nan", 0.0f}, {"compthreshold", "-12 dB", -12.0f}, {"compratio", "4:1", 4.0f},
        {"pan", "R 25", 0.25f},          {"pan", "25", 0.0f},                 {"width", "-150%", -2.5f},
        {"eqtop3stereo mode", "M", 3.0f}, {"eqtop3stereo mode", "m", 0.0f},    {"eqtop3balance", "-35%", -0.35f},
        {"compmix", "50%", 0.5f},        {"eqtop3freq", "1234.5Hz", 1234.5f}, {"eqtop3shape", "Peak", 3.0f},
    };
    for (const auto& c : cases)
    {
        auto* p = tree.getParameter(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        // getValueForText returns a normalised value, converted back to plain units; the tolerance
        // is relative, plus 1e-4 so zero targets also have one.
        const float plain = p->convertFrom0to1(p->getValueForText(c.text));
        EXPECT_NEAR(plain, c.value, std::abs(c.value) * 1e-4f + 1e-4f) << c.id << " <- " << c.text;
    }
    auto* freq = tree.getParameter("eqtop3freq");
    // Formatting the normalised 1234.5 Hz gives the same text that was parsed above.
    EXPECT_EQ(freq->getText(freq->convertTo0to1(1234.5f), 100), "1234.5Hz");
}
