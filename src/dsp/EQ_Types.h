#pragma once

#include "dsp/Levels.h"

#include <array>
#include <cmath>
#include <cstddef>

// Tags of the two equaliser families that share the band machinery: the main six-band
// equalisers and the three-band sidechain equalisers of the compressor and the gate.
struct Normal_EQ_Type
{
    static constexpr std::size_t num_bands = 6;
    // Where a band parameter's ID tells its setting apart ("eqtop1" is six characters).
    static constexpr int setting_char = 6;
    static constexpr bool fixed_shapes = false;
};

struct SC_EQ_Type
{
    static constexpr std::size_t num_bands = 3;
    static constexpr int setting_char = 10; // "compsc_eq1", "gatesc_eq1"
    static constexpr bool fixed_shapes = true;
    // Low Cut 12dB, Peak, High Cut 12dB (indices of the shape choices).
    static constexpr std::array<int, 3> shapes{1, 3, 5};
};

namespace Stereo_Mode
{
enum : int
{
    Stereo = 0,
    Left,
    Right,
    Mid,
    Side
};
}

// Band shapes, in the order of the "shape" parameter's choices.
namespace Shape
{
enum : int
{
    low_cut_24 = 0,
    low_cut_12,
    low_shelf,
    peak,
    high_shelf,
    high_cut_12,
    high_cut_24,
};

inline bool is_24dB(int shape) { return shape == low_cut_24 || shape == high_cut_24; }
inline bool is_cut(int shape) { return is_24dB(shape) || shape == low_cut_12 || shape == high_cut_12; }
inline bool has_gain(int shape) { return shape >= low_shelf && shape <= high_shelf; }
} // namespace Shape

// Normalised band positions, the space in which bands glide: 0..1 over -30..30 dB, 20 Hz..20 kHz
// and Q 0.025..40.
namespace Position
{
inline constexpr float lowest_freq = 20.0f;
inline constexpr float lowest_q = 0.025f;
inline constexpr float log2_1000 = 9.965784f;  // octaves from 20 Hz to 20 kHz
inline constexpr float log2_1600 = 10.643856f; // octaves from Q 0.025 to Q 40
inline float of_gain_db(float db) { return (db + 30.0f) / 60.0f; }
inline float of_freq(float hz) { return hz <= 0.0f ? 0.0f : std::log2(hz / lowest_freq) / log2_1000; }
inline float of_q(float q) { return q <= 0.0f ? 0.0f : std::log2(q / lowest_q) / log2_1600; }
inline float to_gain_db(float position) { return 60.0f * position - 30.0f; }
inline float to_freq(float position) { return lowest_freq * std::exp2(log2_1000 * position); }
inline float to_q(float position) { return lowest_q * std::exp2(log2_1600 * position); }
inline float to_linear_gain(float position) { return Levels::db_to_gain(to_gain_db(position)); }
} // namespace Position
