#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short stereo programme-like signal (a bass line, chords, a hi-hat-like noise and a
// panned lead), deterministic so that renders can be compared.
juce::AudioBuffer<float> make_demo_signal(double seconds, double sample_rate);
