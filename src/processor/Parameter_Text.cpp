/*
 * Formats host parameter values as display text and reads typed text back into values. Every
 * reader goes through leading_number, and the special forms ("-INF", the L/R side prefixes, the
 * stereo mode names) are matched by exact text first. Frequency and Q share decade_decimals, so
 * their precision shrinks as the value grows.
 */
#include "processor/Parameter_Text.h"

#include <cmath>

namespace Text
{
namespace
{
constexpr float floor_db = -100.0f;

// Below 10 the value gets `decimals` places, one fewer per decade above; from the decade
// where none would be left it is rounded to a whole number. The decade is that of the value as
// shown, so 99.99999 (a round trip of 100 through a logarithmic range) reads "100.00", not "100.000".
juce::String decade_decimals(float value, int decimals)
{
    double limit = 10.0;
    // Example with 4 places: 1234.5 fails the tests against 10, 100 and 1000, then passes against
    // 10000 with one place and reads "1234.5".
    for (; decimals > 0; --decimals, limit *= 10.0)
    {
        const double scale = std::pow(10.0, decimals);
        if (std::round(value * scale) / scale < limit)
            return juce::String(value, decimals);
    }
    // Reached only when the value rounds to at least 10 to the power of the starting places, so
    // adding 0.5 and truncating rounds half up.
    return juce::String(static_cast<int>(value + 0.5f));
}

juce::String whole_percent(float percent_value) { return juce::String(std::floor(percent_value + 0.5f), 0) + "%"; }

const char* const stereo_mode_names[] = {"Stereo", "L", "R", "M", "S"};
} // namespace

double leading_number(const juce::String& text)
{
    auto pointer = text.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue(pointer);
    return std::isnan(value) ? 0.0 : value; // infinities clamp to the range's ends; NaN would not

}

juce::String db_with_floor(float value) { return value > floor_db ? db(value) : juce::String("-INF"); }

float db_with_floor_from(const juce::String& text)
{
    return text == "-INF" ? floor_db : static_cast<float>(leading_number(text));
}

juce::String db(float value) { return juce::String(value, 1) + " dB"; }
juce::String ratio(float value) { return juce::String(value, 2) + ":1"; }
juce::String milliseconds(float value) { return juce::String(value, 1) + " ms"; }
juce::String percent(float value) { return juce::String(value * 100.0f, 0) + "%"; }
float percent_from(const juce::String& text) { return static_cast<float>(leading_number(text) / 100.0); }

juce::String frequency(float value)
{
    return decade_decimals(value, 4) + "Hz";
}

juce::String q(float value) { return decade_decimals(value, 3); }

juce::String balance_percent(float value) { return whole_percent(value * 100.0f); }

juce::String side(float value)
{
    if (value == 0.0f)
        return "C";
    // The magnitude is rounded half up before the sign is dropped: -0.254 gives floor(-24.9) = -25
    // and reads "L 25%"; a nonzero value under half a percent reads "L 0%" or "R 0%".
    return juce::String(value < 0.0f ? "L " : "R ") + juce::String(std::abs(std::floor(value * 100.0f + 0.5f)), 0) + "%";
}

float side_from(const juce::String& text)
{
    // Spaces are dropped so "L 50%" and "L50" read alike (-0.5); text of one character, "C"
    // included, or any first letter other than upper-case R or L gives the centre.
    const auto compact = text.removeCharacters(" ");
    if (compact.length() <= 1)
        return 0.0f;
    const auto magnitude = static_cast<float>(leading_number(compact.substring(1)) / 100.0);
    switch (compact[0])
    {
    case 'R': return magnitude;
    case 'L': return -magnitude;
    default: return 0.0f;
    }
}

juce::String width(float value)
{
    float shown = value * 100.0f;
    // Beyond ±2 the display restarts at 100%: 2.5 shows 150% and 3 shows 200%, the same as 2.
    if (value > 2.0f)
        shown = (value - 2.0f) * 100.0f + 100.0f;
    else if (value < -2.0f)
        shown = (value + 2.0f) * 100.0f - 100.0f;
    return whole_percent(shown);
}

float width_from(const juce::String& text)
{
    const auto v = static_cast<float>(leading_number(text));
    // Typed values past ±100 land in the segment beyond ±2, so "150" gives 2.5 and "200" gives 3
    // rather than 2.
    if (v > 100.0f)
        return (v - 100.0f) / 100.0f + 2.0f;
    if (v < -100.0f)
        return (v + 100.0f) / 100.0f - 2.0f;
    return v / 100.0f;
}

juce::String stereo_mode(int index)
{
    return juce::isPositiveAndBelow(index, 5) ? juce::String(stereo_mode_names[index]) : juce::String("Error");
}

int stereo_mode_from(const juce::String& text)
{
    // Starting at 1 makes "Stereo" and unknown text both give 0.
    for (int i = 1; i < 5; ++i)
        if (text == stereo_mode_names[i])
            return i;
    return 0;
}
} // namespace Text
