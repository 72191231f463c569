/*
 * Maps band settings to normalised glide positions and back, and starts each band's four filters
 * as pass-through sections with unity designs pending.
 */
#include "dsp/EQ_Parameters.h"

#include <cmath>

namespace Position
{
// -30 dB gives 0, 0 dB gives 0.5 and +30 dB gives 1.
float of_gain_db(float db) { return (db + 30.0f) / 60.0f; }
// 20 Hz gives 0 and 20 kHz gives 1; non-positive input gives 0.
float of_freq(float hz) { return hz <= 0.0f ? 0.0f : std::log2(hz / lowest_freq) / log2_1000; }
float of_q(float q) { return q <= 0.0f ? 0.0f : std::log2(q / lowest_q) / log2_1600; }
float to_gain_db(float position) { return 60.0f * position - 30.0f; }
float to_freq(float position) { return lowest_freq * std::exp2(log2_1000 * position); }
float to_q(float position) { return lowest_q * std::exp2(log2_1600 * position); }
} // namespace Position

namespace
{
const Band::Values unity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
}

Band::Band()
{
    for (auto& f : filters)
    {
        f.coefficients = new juce::dsp::IIR::Coefficients<float>(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        f.reset();
    }
    pending.fill(unity);
}

void Band::install_pending()
{
    for (size_t r = 0; r < 4; ++r)
        install(static_cast<Role>(r), pending[r]);
    // Brings installed_version level with pending_version once all four roles are installed.
    installed_version = pending_version;
}

void Band::reset()
{
    for (auto& f : filters)
        f.reset();
}

void Band::snap_to_zero()
{
    for (auto& f : filters)
        f.snapToZero();
}
