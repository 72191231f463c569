/*
 * Turns a band's gain, frequency and Q into coefficients for its four roles: A1 and A2 for channel
 * A, B1 and B2 for channel B. design handles one input and design_run a batch. Both route every
 * result through place, which decides which channel receives the primary and which the secondary
 * design, and marks the roles it wrote.
 */
#include "dsp/EQ_Band_Design.h"

#include "dsp/Filter_Design.h"

#include <optional>

namespace EQ_Band_Design
{
namespace
{
// Puts a band's designs into its four roles: the primary design on the primary channel. A failed
// (empty) design leaves its roles as they were and reports them invalid.
Valid place(const EQ_Parameters_& p, const std::optional<Filter_Design::Band_Sections>& primary,
            const std::optional<Filter_Design::Band_Sections>& secondary, Sections& out)
{
    Valid valid{};
    const auto put = [&](Band::Role first, const std::optional<Filter_Design::Band_Sections>& s) {
        if (!s)
            return;
        const auto r = static_cast<size_t>(first);
        out[r] = s->section[0];
        // A single-section design fills the second role with unity: a count of 1 puts section 0 in
        // A1 and unity in A2.
        out[r + 1] = s->count > 1 ? s->section[1] : Band::unity;
        valid[r] = valid[r + 1] = true;
    };
    const bool a_primary = a_is_primary(p.stereo_mode);
    put(Band::A1, a_primary ? primary : secondary);
    put(Band::B1, a_primary ? secondary : primary);
    return valid;
}
} // namespace

Valid design(const EQ_Parameters_& p, double fs, const Input& in, Sections& out, float& edge)
{
    using namespace Filter_Design;
    if (p.listen)
    {
        // Listening uses one design on both channels, whatever the stereo mode.
        const auto listen = make_listen_filter(p.shape, fs, in.freq, in.q);
        edge = listen.edge_frequency;
        return place(p, listen.sections, listen.sections, out);
    }
    const auto primary = make_band_sections(p.shape, fs, in.freq, in.q, in.gain);
    // Stereo bands reuse the primary design for both channels instead of designing twice.
    if (p.stereo_mode == Stereo_Mode::Stereo)
        return place(p, primary, primary, out);
    return place(p, primary, make_band_sections(p.shape, fs, in.secondary_freq, in.q, in.secondary_gain), out);
}

void design_run(const EQ_Parameters_& p, double fs, std::span<const Input> inputs, std::span<Sections> out,
                std::span<Valid> valid)
{
    using namespace Filter_Design;
    // n is capped at max_run, the size of the local arrays; out and valid must hold at least n
    // entries.
    const size_t n = std::min(inputs.size(), max_run);
    if (p.listen)
    {
        float edge = 0.0f;
        // Listen designs go one at a time, and each edge frequency is discarded.
        for (size_t i = 0; i < n; ++i)
            valid[i] = design(p, fs, inputs[i], out[i], edge);
        return;
    }
    const bool stereo = p.stereo_mode == Stereo_Mode::Stereo;
    std::array<Design_Point, max_run> primary_points, secondary_points;
    for (size_t i = 0; i < n; ++i)
    {
        primary_points[i] = {inputs[i].freq, inputs[i].q, inputs[i].gain};
        secondary_points[i] = {inputs[i].secondary_freq, inputs[i].q, inputs[i].secondary_gain};
    }
    std::array<std::optional<Band_Sections>, max_run> primary, secondary;
    make_band_sections(p.shape, fs, std::span(primary_points).first(n), std::span(primary).first(n));
    if (!stereo)
        make_band_sections(p.shape, fs, std::span(secondary_points).first(n), std::span(secondary).first(n));
    for (size_t i = 0; i < n; ++i)
        valid[i] = place(p, primary[i], stereo ? primary[i] : secondary[i], out[i]);
}
} // namespace EQ_Band_Design
