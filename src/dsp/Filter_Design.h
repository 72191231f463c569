#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

// Second-order section designs of the equaliser bands. The poles sit where the analogue
// prototype's poles map under z = e^(sT); the numerator is then solved so that the digital
// magnitude equals the analogue one at chosen frequencies. That keeps the response close to the
// analogue curve right up to Nyquist without any pre-warping. Free of JUCE so the audio modules
// and the editor's response curves share one implementation.
//
// Every design works in double precision and hands back single-precision coefficients. Arguments
// come in the order: sample rate, frequency (Hz), Q, linear gain.
namespace Filter_Design
{
// b0, b1, b2, a0, a1, a2 as designed, not normalised: a0 differs from 1 for shelves whose
// numerator and denominator trade places, and the IIR wrapper normalises on its own.
struct Section
{
    std::array<float, 6> c{};
    // The same as designed, before rounding to single precision.
    std::array<double, 6> precise{};
    // Set where a design is made for a band to settle on: whether single precision would move its
    // response by more than the tolerance below, so that it runs in double precision.
    bool needs_double = false;

    bool operator==(const Section&) const = default;
};
// How far (dB) rounded coefficients may move a section's response before it runs in double precision.
inline constexpr double single_precision_tolerance_db = 0.1;
// The largest move (dB) that rounding to single precision makes to the section's response, as
// the filters hold it (normalised by 1 / a0 in single precision), from DC to Nyquist; a stop
// band more than 60 dB down does not count.
double rounding_error_db(const Section& section, double fs);

// The one or two cascaded sections of a band (a 24 dB cut, or a listen filter).
struct Band_Sections
{
    std::array<Section, 2> section{};
    int count = 1;

    const Section* begin() const { return section.data(); }
    const Section* end() const { return section.data() + count; }
};

struct Listen_Filter
{
    Band_Sections sections;
    // Where the listen filter sits: the shelf's edge for shelves, the band frequency otherwise.
    float edge_frequency = 0.0f;
};

// Q of the second section of a 24 dB cut (and of the second Butterworth listen section).
inline constexpr double second_q_24dB = 0.5411961;

// Matched high-pass, gain Q at f.
Section make_coeff(double fs, double f, double q);
// Matched low-pass, gain Q at f, unity at DC; b2 is always 0.
Section make_vicanek_high_cut(double fs, double f, double q);
// Matched peak of linear gain `gain` at f.
Section make_peak(double fs, double f, double q, double gain);
// Matched shelf: level `gain` on the shelf side, 1 on the other. Empty when no attempt yields a
// valid numerator; the caller then keeps the band's previous coefficients.
std::optional<Section> make_vicanek_shelf_with_q(double fs, double f, double q, double gain, bool low);
// What a shelf's numerator is solved from: rows[i] . (B0, B1, B2) = rhs[i], B being the squared-magnitude
// terms of the numerator. The first row, (1, 0, 0), fixes B0 by the level at DC; the others match the
// prototype at two frequencies W with the row (phi0(W), phi1(W), phi2(W)).
struct Shelf_System
{
    std::array<std::array<double, 3>, 3> rows{};
    std::array<double, 3> rhs{};
};
using Shelf_Solver = std::function<std::array<double, 3>(const Shelf_System&)>;
// b0, b1, b2, a0, a1, a2 of a shelf in double precision, before they are stored in single precision.
using Shelf_Coefficients = std::array<double, 6>;
// The shelf design up to that point; empty when no attempt yields a valid numerator. The second form
// solves with `solve` instead of the closed form the designs use.
std::optional<Shelf_Coefficients> design_shelf(double fs, double f, double q, double gain, bool low);
std::optional<Shelf_Coefficients> design_shelf(double fs, double f, double q, double gain, bool low,
                                               const Shelf_Solver& solve);
// Matched band-pass, unity gain at f.
Section make_band_pass(double fs, double f, double q);
// A section whose numerator equals its denominator.
Section make_unity_section(double fs);

// Q of the first section of a 24 dB cut: the band's Q scaled so that the default Q gives a
// fourth-order Butterworth pair.
double first_section_q(double q);
// Half the bandwidth, in octaves, that a shelf of this Q spans around f.
float shelf_half_bandwidth(float fs, float f, float q);

// Sections of a band of shape index 0..6 (the "shape" parameter's order). Empty when a shelf
// design fails. `gain` is ignored by the cut shapes.
std::optional<Band_Sections> make_band_sections(int shape, double fs, double f, double q, double gain);

struct Design_Point
{
    double freq, q, gain;
};
// How many designs of the many-point form below run side by side.
inline constexpr std::size_t batch_size = 8;
// The sections of one shape at many points, each exactly what the single-point form gives. They
// are designed batch_size at a time, which a glide needs: it designs every sample.
void make_band_sections(int shape, double fs, std::span<const Design_Point> points,
                        std::span<std::optional<Band_Sections>> out);
// The filter that replaces a band's own sections while it is listened to alone.
Listen_Filter make_listen_filter(int shape, double fs, double f, double q);

// |H(e^(j 2 pi freq / fs))| of one section and of a band (product over its sections).
double section_magnitude(const Section& section, double fs, double freq);
double band_magnitude(const Band_Sections& band, double fs, double freq);
// The same in dB, floored at -100.
double band_magnitude_db(const Band_Sections& band, double fs, double freq);
} // namespace Filter_Design
