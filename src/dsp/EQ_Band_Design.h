#pragma once

#include "dsp/Band.h"
#include "dsp/EQ_Parameters.h"

#include <array>
#include <span>

// The coefficients of a band's four filter roles at given gains, frequencies and Q, for its
// shape, stereo mode and listen state: what the listener designs from the targets and what the
// audio thread designs while the band glides.
namespace EQ_Band_Design
{
struct Input
{
    float gain, freq, secondary_gain, secondary_freq, q;
};
using Sections = std::array<Band::Values, 4>;
// Which roles a design wrote: a failed shelf design leaves its roles as they were.
using Valid = std::array<bool, 4>;

// Channel A takes the primary design in stereo, left and mid modes; B takes it in right and side.
inline bool a_is_primary(int mode) { return mode != Stereo_Mode::Right && mode != Stereo_Mode::Side; }

// One design; `edge` receives the listen filter's edge frequency when listening.
Valid design(const EQ_Parameters_& p, double fs, const Input& in, Sections& out, float& edge);
// Designs every input of a run (at most max_run), cuts and peaks several at a time: the same
// numbers, faster.
inline constexpr std::size_t max_run = 16;
void design_run(const EQ_Parameters_& p, double fs, std::span<const Input> inputs, std::span<Sections> out,
                std::span<Valid> valid);
} // namespace EQ_Band_Design
