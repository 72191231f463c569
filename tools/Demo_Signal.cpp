/*
 * Builds the demo mix one sample at a time. Each sample's time gives its beat and its offset
 * within that beat, four voices are computed from those, and the voices are summed into the two
 * channels with different weights per channel. The noise generator's fixed seed and its one-sample
 * filter state make equal arguments give an equal buffer.
 */
#include "Demo_Signal.h"

#include <cmath>

namespace
{
constexpr double two_pi = juce::MathConstants<double>::twoPi;
constexpr double beat_seconds = 0.5;

// Equal temperament around MIDI note 69 at 440 Hz, so note_hz(81) is 880 and note_hz(57) is 220.
double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Attack-decay envelope of a note that started `t` seconds ago.
double pluck(double t, double decay) { return t < 0.005 ? t / 0.005 : std::exp(-(t - 0.005) / decay); }
} // namespace

juce::AudioBuffer<float> make_demo_signal(double seconds, double sample_rate)
{
    const int length = juce::jmax(1, static_cast<int>(seconds * sample_rate));
    juce::AudioBuffer<float> buffer(2, length);
    juce::Random random(20261213);
    const int bass[] = {36, 36, 43, 41};
    const int chord[] = {60, 64, 67};
    const int lead[] = {72, 76, 79, 77, 76, 74, 72, 71};
    float noise_state = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sample_rate;
        const int beat = static_cast<int>(t / beat_seconds);
        const double in_beat = t - beat * beat_seconds;

        // The bass changes note every two beats and repeats after eight beats (4 s). The chord
        // moves up five semitones in every other group of four beats.
        const double b = 0.35 * std::sin(two_pi * note_hz(bass[(beat / 2) % 4]) * t) * pluck(in_beat, 0.3);
        double c = 0.0;
        for (int n : chord)
            c += 0.08 * std::sin(two_pi * note_hz(n + ((beat / 4) % 2 == 0 ? 0 : 5)) * t);
        const double half = std::fmod(t, beat_seconds / 2);
        // High-passed noise for a hi-hat.
        const float white = random.nextFloat() * 2.0f - 1.0f;
        // A first difference of white noise removes its low end, and halving keeps it within
        // -1..1. The hi-hat envelope restarts every half beat (0.25 s).
        const float hat = (white - noise_state) * 0.5f;
        noise_state = white;
        const double h = 0.15 * hat * pluck(half, 0.03);
        const double l = 0.12 * std::sin(two_pi * note_hz(lead[beat % 8]) * t) * pluck(in_beat, 0.2);

        buffer.setSample(0, i, static_cast<float>(b + c * 1.1 + h * 0.7 + l * 0.9));
        buffer.setSample(1, i, static_cast<float>(b + c * 0.9 + h * 1.2 + l * 0.3));
    }
    return buffer;
}
