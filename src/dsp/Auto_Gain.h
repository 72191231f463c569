#pragma once

#include "dsp/Filter_Design.h"

// Loudness estimate behind an equaliser's automatic gain. Each band's response is averaged over
// 20 Hz to 20 kHz on a logarithmic axis and turned into a factor that undoes the band's level
// change; the equaliser multiplies the factors of its enabled bands. It runs on the listener's
// thread when a band changes, never per sample, and is free of JUCE so it can be tested alone.
// The first-section Q of 24 dB cuts comes from Filter_Design::first_section_q.
//
// Arguments come in the band's own terms: linear gain, frequency in Hz, shape index 0..6 (the
// "shape" parameter's order), Q, and the rate the equaliser runs at.
namespace Auto_Gain
{
// Q of the second section of a 24 dB cut.
inline constexpr float second_section_q = static_cast<float>(Filter_Design::second_q_24dB);

// One estimate: with t the band's (weighted) mean level, sqrt(1/t) if the band boosts, (1/t)^0.6
// if it cuts. Shapes 0 and 6 shift q once more inside, to the Q of their first section.
float calc_auto_gain(float gain, float freq, int shape, float q, double fs);

// The factor a band contributes for one channel, given the band's own Q.
float band_factor(float gain, float freq, int shape, float q, double fs);

// The automatic gain in dB for these factors: 20 log10 of their product, floored at -100.
// No factors give 0 dB.
float total_db(const float* factors, int count);
} // namespace Auto_Gain
