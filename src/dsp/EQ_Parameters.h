#pragma once

#include "dsp/EQ_Types.h"
#include "dsp/One_Pole.h"

#include <array>

// One band's settings as the listener derived them, and the state the audio thread glides and
// fades with. Targets are written by the band's listener under the callback lock; the current
// positions, current mix and fade flag belong to the audio thread.
struct EQ_Parameters_
{
    int shape = 3;
    float balance = 0.0f;
    int stereo_mode = Stereo_Mode::Stereo;
    bool enabled = false;
    float gain = 1.0f;
    float freq = 1000.0f;
    float q = 0.71f;
    float gain_position = 0.5f;
    float freq_position = 0.0f;
    float q_position = 0.0f;
    float secondary_gain_position = 0.5f;
    float secondary_freq_position = 0.0f;
    float target_mix = 0.0f;
    One_Pole current_gain_position{0.5f};
    One_Pole current_freq_position{0.0f};
    One_Pole current_q_position{0.0f};
    One_Pole current_secondary_gain_position{0.5f};
    One_Pole current_secondary_freq_position{0.0f};
    One_Pole current_mix{0.0f};
    bool fade_active = false;
    bool listen = false;

    // For the editor.
    float gain_db = 0.0f;
    float secondary_gain = 1.0f;
    float secondary_freq = 1000.0f;
    float listen_edge_freq = 0.0f;

    std::array<float, 2> auto_gain_factors{1.0f, 1.0f};
    bool two_sections = false;

    bool processes_secondary() const { return !(balance <= 0.0f && Shape::is_cut(shape)); }
};

using SC_EQ_Parameters = EQ_Parameters_;
