#pragma once

#include <juce_core/juce_core.h>

// Value-to-text and text-to-value conversions of the host parameters. Typed text is read by its
// leading number, so units the user types along ("12 dB", "4:1") are ignored.
namespace Text
{
double leading_number(const juce::String& text);

juce::String db_with_floor(float value); // "-INF" at or below -100
float db_with_floor_from(const juce::String& text);
juce::String db(float value);
juce::String ratio(float value);
juce::String milliseconds(float value);
juce::String percent(float value);
float percent_from(const juce::String& text);
juce::String frequency(float value);
juce::String q(float value);
juce::String balance_percent(float value);
juce::String side(float value); // "C", "L 50%", "R 25%"
float side_from(const juce::String& text);
juce::String width(float value); // 100% = 1, 200% at 2 and again at 3
float width_from(const juce::String& text);
juce::String stereo_mode(int index);
int stereo_mode_from(const juce::String& text);
} // namespace Text
