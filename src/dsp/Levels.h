#pragma once

#include <cmath>

// Gains are carried in dB; -100 dB and below is exact silence.
namespace Levels
{
inline constexpr float floor_db = -100.0f;
inline constexpr float gain_snap_db = 0.1f;
inline constexpr float mix_snap = 0.001f;
inline constexpr double fade_seconds = 0.034;
// The coefficient at 44.1 kHz, in force until the first prepare.
inline constexpr float default_fade_coefficient = 0.99933326f;

inline float db_to_gain(float db) { return db > floor_db ? std::pow(10.0f, db / 20.0f) : 0.0f; }
inline float gain_to_db(float gain) { return gain > 0.0f ? std::fmax(floor_db, 20.0f * std::log10(gain)) : floor_db; }

// One-pole coefficient with a time constant of `seconds`, computed in single precision.
inline float one_pole(double rate, double seconds)
{
    return std::exp(-1.0f / (static_cast<float>(seconds) * static_cast<float>(rate)));
}
inline float fade_coefficient(double rate) { return one_pole(rate, fade_seconds); }
} // namespace Levels
