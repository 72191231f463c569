#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// What the editor's own drawing needs of one moment: the shown track's values and the editor's
// state, read once per paint (the values from the record's atomics and the parameters, never
// under a lock).
struct Stage_View
{
    float s = 0.4f;
    float input_db = 0.0f;
    float master_out_db = 0.0f;
    float balance = 0.0f;
    float width = 1.0f;
    bool processing_enabled = true;
    bool oversampling_on = false;
    bool show_hint = true;
    bool sort_by_track_order = true;
    bool host_context_available = false;
    bool muted = false;
    bool soloed = false;
    bool show_image_sides = false;
    bool distortion_enabled = false;
    int distortion_type = 0;
    float distortion_mix = 1.0f;
    std::array<int, 4> module_order{0, 1, 2, 3};
    std::array<bool, 4> module_enabled{};
    int module_in_front = 2;
    // Canvas rectangles of the controls that move.
    juce::Rectangle<float> stereo_image;
    juce::Rectangle<float> distortion_area;
    float threshold_y = 0.0f;
    juce::String hint;
    float hint_opacity = 0.0f;
};

// A level in dB with one decimal, or "-INF", at the bottom of `area`.
void draw_dB_readout(juce::Graphics& g, juce::Rectangle<float> area, float value, float scale);

// The fixed stages, the boxes of the right column, the track area and the module strip, the
// distortion labels, the bypass veil and the hint line.
void paint_stage(juce::Graphics& g, const Stage_View& view);
