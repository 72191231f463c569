#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the editor's children sit on the design canvas, in canvas units (multiplied by the scale
// when placed), and the colours the editor draws with. Fractions of the canvas are written as
// such where the layout was drawn in fractions.
namespace Canvas
{
inline constexpr float width = 2199.0f;
inline constexpr float height = 1957.5f;
inline constexpr float hint_height = 60.0f;
inline constexpr float smallest_width = 659.0f;
inline constexpr float smallest_height_fraction = 0.3f;

inline float height_for(bool show_hint) { return height + (show_hint ? hint_height : 0.0f); }

inline constexpr float x(float fraction) { return fraction * width; }
inline constexpr float y(float fraction) { return fraction * height; }

// Text heights are the design size × 1.3, times the scale.
inline constexpr float text_factor = 1.3f;
inline constexpr float label_size = 31.4f;
inline constexpr float hint_size = 30.6f;
inline constexpr float module_name_size = 38.7f;
inline constexpr float small_label_size = 25.5f;
} // namespace Canvas

namespace Layout
{
using R = juce::Rectangle<float>;

inline const R input_knob{Canvas::x(0.92191905f), Canvas::y(0.15790549f), 79.0f, 79.0f};
inline const R lr_balance{Canvas::x(0.92078215f), Canvas::y(0.44858235f), 84.0f, 54.4f};
inline const R master_out_knob{Canvas::x(0.9091405f), Canvas::y(0.63233715f), 102.6f, 102.6f};
inline const R mute_button{Canvas::x(0.8723965f), Canvas::y(0.7175479f), 70.7f, 23.6f};
inline const R solo_button{Canvas::x(0.8332879f), Canvas::y(0.7175479f), 60.6f, 23.6f};
inline constexpr float button_margin = 14.0f;
inline const R module_strip{Canvas::x(0.41791728f), Canvas::y(0.017573437f), 1245.2f, 212.4f};
inline const R module_button{Canvas::x(0.4616189f), Canvas::y(0.0594636f), 138.2f, 53.1f};
inline constexpr float module_button_step = 304.9334f;
inline const R track_area{Canvas::x(0.021964552f), Canvas::y(0.74247766f), 1853.6f, 462.5f};
inline const R hint_line{Canvas::x(0.021964552f), Canvas::y(0.97874844f), 1853.6f, 101.6f};
inline const R right_column{Canvas::x(0.89117783f), Canvas::y(0.74247766f), 187.8f, 437.1f};
inline const R oversampling_button{Canvas::x(0.9039882f), Canvas::y(0.8235334f), 131.46f, 19.1f};
inline const R hint_button{Canvas::x(0.9039882f), Canvas::y(0.8749596f), 131.46f, 19.1f};
inline const R sort_button{Canvas::x(0.9039882f), Canvas::y(0.9263857f), 131.46f, 19.1f};
inline constexpr float right_button_margin = 30.0f; // vertically only
inline const R bypass_all{Canvas::x(0.94711244f), Canvas::y(0.7175479f), 101.0f, 23.6f};
// While everything is bypassed the bypass-all button covers the upper canvas, veiled.
inline constexpr float bypass_veil_height = 1438.4f;

// Meter scale: from just below the input knob and its label to this height, 0 dB at the top and
// -60 dB at the bottom.
inline constexpr float meter_bottom = 0.43555555f * Canvas::height;
inline constexpr float meter_floor_db = -60.0f;
inline constexpr float meter_width = 65.2f;
inline constexpr float sidechain_meter_offset = 71.0f;

// Controls placed by live values.
inline constexpr float distortion_x = Canvas::x(0.7877671f);
inline const R distortion_threshold{distortion_x, 0.0f, 152.0f, 23.6f};
inline const R distortion_type{distortion_x, 57.5f, 67.5f, 23.6f};
inline const R distortion_output{Canvas::x(0.8338336f), 57.5f, 50.7f, 23.6f};
inline const R distortion_mix{Canvas::x(0.8717144f), -5.4f, 43.9f, 86.5f};
inline constexpr float distortion_threshold_offset = 40.0f;
inline const R distortion_area{distortion_x - 30.0f, -55.4f, 308.5f, 206.5f};

inline constexpr float stereo_image_y = 0.60439336f * Canvas::height;
inline constexpr float stereo_image_height = 34.3f;
inline constexpr float stereo_image_min = 34.3f;
inline constexpr float stereo_image_unity = 102.6f;
inline constexpr float stereo_image_left_limit = 1964.9f;
inline constexpr float stereo_image_right_limit = 2136.1f;
inline constexpr float width_slider_gap = 40.0f + Canvas::small_label_size * Canvas::text_factor;
} // namespace Layout

namespace Palette
{
inline const juce::Colour background{0xffffffff};
inline const juce::Colour ink{0xff000000};
inline const juce::Colour off{0xff808080};
inline const juce::Colour disabled{0xff7f7f7f};
inline const juce::Colour distortion_backdrop{0xf0ffffff};
} // namespace Palette

inline const juce::Colour bypass_shadow_colour{0xe6ffffff};

inline const std::array<const char*, 4> moduleNames{"EQ1", "EQ2", "Comp", "Gate"};
