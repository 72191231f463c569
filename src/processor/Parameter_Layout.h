#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The host parameters: 176 of them in one flat list whose order is the host's index order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

namespace Ranges
{
// Linear with a 0.01 step.
juce::NormalisableRange<float> linear(float start, float end);
// Exponential between start and end: equal normalised steps are equal ratios.
juce::NormalisableRange<float> logarithmic(float start, float end);
} // namespace Ranges

namespace Choices
{
// Names of the band shapes, in the order of Shape's indices.
const juce::StringArray& shape_names();
} // namespace Choices
