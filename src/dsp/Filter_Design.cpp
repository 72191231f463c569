#include "dsp/Filter_Design.h"
#include "dsp/Design_Math.h"
#include "dsp/EQ_Types.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace Filter_Design
{
namespace
{
constexpr double pi = std::numbers::pi;
constexpr double sqrt2 = std::numbers::sqrt2;

using namespace Shape;

// Q parameter positions: Q = q_position_base * 2^(q_position_octaves * position).
constexpr double q_position_base = Position::lowest_q;
constexpr double q_position_octaves = Position::log2_1600;
constexpr double ini_q_nom = 0.45302454;                // position of Q 0.7071
constexpr double first_q_24dB_nom = 0.5362440347671509; // position of Q 1.3065630

// Fourth-order Butterworth: dampings sin(pi/8) and cos(pi/8), the second being second_q_24dB.
constexpr double butterworth_first_q = 1.3065630;

// The listen filters of the 12 dB cuts.
constexpr double listen_q = 0.71;
// Below this the high-shelf listen filter would sit outside the audio range.
constexpr float min_listen_edge = 10.0f;
constexpr float ln2_single = 0.6931472f;

constexpr int shelf_max_attempts = 20;

// Several independent designs carried side by side, lane by lane with the very operations of a
// single design. A design is one long chain of square roots, divisions and polynomials; running a
// few of them in vector instructions, interleaved, keeps the processor busy while each chain waits,
// which is what makes per-sample glides affordable. Constants broadcast to every lane.
template <std::size_t N> struct Lanes
{
    std::array<double, N> v{};

    Lanes() = default;
    Lanes(double x) { v.fill(x); }

    template <typename F> friend Lanes each(const Lanes& a, const Lanes& b, F f)
    {
        Lanes r;
        for (std::size_t i = 0; i < N; ++i)
            r.v[i] = f(a.v[i], b.v[i]);
        return r;
    }
    template <typename F> friend Lanes each(const Lanes& a, F f)
    {
        Lanes r;
        for (std::size_t i = 0; i < N; ++i)
            r.v[i] = f(a.v[i]);
        return r;
    }
    friend Lanes operator+(const Lanes& a, const Lanes& b) { return each(a, b, std::plus<>()); }
    friend Lanes operator-(const Lanes& a, const Lanes& b) { return each(a, b, std::minus<>()); }
    friend Lanes operator*(const Lanes& a, const Lanes& b) { return each(a, b, std::multiplies<>()); }
    friend Lanes operator/(const Lanes& a, const Lanes& b) { return each(a, b, std::divides<>()); }
    friend Lanes operator-(const Lanes& a) { return each(a, std::negate<>()); }
    friend double lane(const Lanes& a, std::size_t i) { return a.v[i]; }
};

template <typename F> double each(double a, double b, F f) { return f(a, b); }
template <typename F> double each(double a, F f) { return f(a); }
double lane(double a, std::size_t) { return a; }
void set_lane(double& a, std::size_t, double x) { a = x; }
template <std::size_t N> void set_lane(Lanes<N>& a, std::size_t i, double x) { a.v[i] = x; }
template <typename T> constexpr std::size_t lane_count = 1;
template <std::size_t N> constexpr std::size_t lane_count<Lanes<N>> = N;

using Batch = Lanes<batch_size>;

template <typename T> T sqrt_of(const T& x)
{
    return each(x, [](double v) { return std::sqrt(v); });
}

template <typename T> T angular(double fs, const T& f) { return 2.0 * pi * f / fs; }

// sin^2(w/2) and the terms derived from it in which squared magnitudes are linear.
template <typename T> struct Phi
{
    T p0, p1, p2;
};

template <typename T> Phi<T> phi_at(const T& w)
{
    const T s = each(0.5 * w, [](double v) { return Design_Math::sine(v); });
    const T p1 = s * s;
    const T p0 = 1.0 - p1;
    return {p0, p1, 4.0 * p0 * p1};
}

// |x0 + x1 z^-1 + x2 z^-2|^2 on the unit circle written as s0 phi0 + s1 phi1 + s2 phi2.
template <typename T> struct Squared
{
    T s0, s1, s2;

    T at(const Phi<T>& phi) const { return s0 * phi.p0 + s1 * phi.p1 + s2 * phi.p2; }
};

template <typename T> Squared<T> squared_terms(const T& x0, const T& x1, const T& x2)
{
    const T plus = x0 + x1 + x2;
    const T minus = x0 - x1 + x2;
    return {plus * plus, minus * minus, -4.0 * x0 * x2};
}

template <typename T> struct Poles
{
    T a1, a2;

    Squared<T> squared() const { return squared_terms(T(1.0), a1, a2); }
};

// Impulse-invariant pole pair: decay zeta * w0 per sample, oscillation sqrt(natural_sq - zeta^2) * w0.
// natural_sq is the squared natural frequency relative to w0 (1 except for the shelf).
template <typename T> Poles<T> pole_pair(const T& zeta, const T& w0, const T& natural_sq = 1.0)
{
    const T radicand = natural_sq - zeta * zeta;
    T c = each(radicand, w0, [](double r, double w) { return Design_Math::cosine(std::sqrt(std::max(r, 0.0)) * w); });
    // Overdamped pairs (a Q below one half) are rare enough to leave to the library.
    for (std::size_t i = 0; i < lane_count<T>; ++i)
        if (lane(radicand, i) < 0.0)
            set_lane(c, i, std::cosh(std::sqrt(-lane(radicand, i)) * lane(w0, i)));
    const T e = each(-zeta * w0, [](double v) { return Design_Math::exp(v); });
    return {-2.0 * e * c, e * e};
}

template <typename T> T clamped_sqrt(const T& x)
{
    return each(x, [](double v) { return std::sqrt(std::max(v, 0.0)); });
}

template <typename T> struct Numerator
{
    T b0, b1, b2;
};

// The minimum-phase numerator whose squared magnitude is b.s0 phi0 + b.s1 phi1 + b.s2 phi2.
template <typename T> Numerator<T> numerator_from_squared(const Squared<T>& b)
{
    const T root0 = clamped_sqrt(b.s0);
    const T root1 = clamped_sqrt(b.s1);
    const T w = 0.5 * (root0 + root1);
    const T b0 = 0.5 * (w + clamped_sqrt(w * w + b.s2));
    return {b0, 0.5 * (root0 - root1), -b.s2 / (4.0 * b0)};
}

// A designed section with a0 = 1, in one lane or several.
template <typename T> struct Biquad
{
    Numerator<T> b;
    Poles<T> a;
};

Section rounded(const std::array<double, 6>& precise)
{
    Section section;
    section.precise = precise;
    std::transform(precise.begin(), precise.end(), section.c.begin(), [](double x) { return static_cast<float>(x); });
    return section;
}

Section to_section(const Numerator<double>& b, double a0, double a1, double a2)
{
    return rounded({b.b0, b.b1, b.b2, a0, a1, a2});
}

template <typename T> Section to_section(const Biquad<T>& d, std::size_t i = 0)
{
    return to_section({lane(d.b.b0, i), lane(d.b.b1, i), lane(d.b.b2, i)}, 1.0, lane(d.a.a1, i), lane(d.a.a2, i));
}

// Finite, and still finite and stable once normalised in single precision as the filters do it
// (times 1 / a0): at high rates a low shelf's poles can round onto z = 1, which would ring forever.
// The stability test runs in double precision, where 1 + a2 of the rounded a2 is exact.
bool is_usable(const Section& s)
{
    const float a0_inverse = 1.0f / s.c[3];
    if (!std::all_of(s.c.begin(), s.c.end(),
                     [a0_inverse](float x) { return std::isfinite(x) && std::isfinite(x * a0_inverse); }))
        return false;
    const double a1 = s.c[4] * a0_inverse, a2 = s.c[5] * a0_inverse;
    return std::abs(a2) < 1.0 && std::abs(a1) < 1.0 + a2;
}

// The shelf prototype, always designed with d <= 1 (a boost is the inverse of a cut): a tilt from
// 1/sqrt(d) at DC to sqrt(d) at high frequencies. Q' grows with the square root of Q, so the
// overshoot of high Q stays moderate. Written for one lane or several, like the designs below.
template <typename T> struct Shelf_Prototype
{
    T w0, d, root_d;
    // 1/Q'^2 - 2, and the prototype's T = (1/Q'^2 - 2) w0^2 sqrt(d).
    T k, t;

    Shelf_Prototype(const T& w0_, const T& d_, const T& q_dash)
        : w0(w0_), d(d_), root_d(sqrt_of(d_)), k(1.0 / (q_dash * q_dash) - 2.0), t(k * w0 * w0 * root_d)
    {
    }

    // Squared magnitude at w (radians per sample).
    T squared_magnitude(const T& w) const
    {
        const T w2 = w * w;
        const T w0_4 = w0 * w0 * w0 * w0;
        const T t_w2 = t * w2;
        return (d * w2 * w2 + t_w2 + w0_4) / (d * w0_4 + w2 * w2 + t_w2);
    }
};

// Where to match the digital response: w0/2 and w0, or, when the prototype overshoots (Q' above
// 1/sqrt(2)), its overshoot and undershoot frequencies.
template <typename T> std::pair<T, T> matching_frequencies(const Shelf_Prototype<T>& p)
{
    const T x = (p.d + 1.0) * 2.0 * p.w0 * p.w0 / (p.root_d * p.k);
    const T disc = x * x - 4.0 * p.w0 * p.w0 * p.w0 * p.w0;
    const T root = clamped_sqrt(disc);
    const T n = 0.5 * (-x - root), over = 0.5 * (root - x);
    const T at_n = clamped_sqrt(n), at_over = clamped_sqrt(over);
    std::pair<T, T> w{0.5 * p.w0, p.w0};
    for (std::size_t i = 0; i < lane_count<T>; ++i)
    {
        if (lane(disc, i) > 0.0 && lane(n, i) >= 0.0 && lane(over, i) >= 0.0)
        {
            set_lane(w.first, i, lane(at_n, i));
            set_lane(w.second, i, std::min(pi, lane(at_over, i)));
        }
        if (lane(w.first, i) >= pi && lane(w.second, i) >= pi)
        {
            set_lane(w.first, i, 0.5 * pi);
            set_lane(w.second, i, pi);
        }
    }
    return w;
}

// What a shelf design shares between its attempts.
template <typename T> struct Shelf_Setup
{
    Shelf_Prototype<T> proto;
    Poles<T> poles;
    Squared<T> den;
};

template <typename T> Shelf_Setup<T> shelf_setup(double fs, const T& f, const T& q, const T& gain)
{
    const T d = each(gain, [](double g) { return g > 1.0 ? 1.0 / g : g; });
    const T q_dash = each(q, [](double v) { return double(static_cast<float>(std::sqrt(v * sqrt2) / sqrt2)); });
    const Shelf_Prototype<T> proto(angular(fs, f), d, q_dash);
    const T zeta = sqrt_of(proto.root_d) / (2.0 * q_dash);
    const Poles<T> poles = pole_pair(zeta, proto.w0, proto.root_d);
    return {proto, poles, poles.squared()};
}

// The numerator terms from B0 and the two matching rows. Each row divided by phi1 (phi2 being
// 4 phi0 phi1) reads B1 + 4 phi0(W) B2 = v(W): two lines whose slopes differ by 4 (phi1(W2) - phi1(W1)).
// That difference is taken of phi1, which keeps its precision at low frequencies where phi0 nears 1.
struct Closed_Form
{
    template <typename T>
    Squared<T> operator()(const T& b0, const Phi<T>& at1, const T& rhs1, const Phi<T>& at2, const T& rhs2) const
    {
        const T v1 = (rhs1 - b0 * at1.p0) / at1.p1;
        const T v2 = (rhs2 - b0 * at2.p0) / at2.p1;
        const T b2 = (v1 - v2) / (4.0 * (at2.p1 - at1.p1));
        return {b0, v1 - 4.0 * at1.p0 * b2, b2};
    }
};

// The squared numerator terms matching the prototype at DC, w1 and w2.
template <typename T, typename Solve>
Squared<T> shelf_numerator_terms(const Shelf_Setup<T>& s, const T& w1, const T& w2, const Solve& solve)
{
    const Phi<T> at1 = phi_at(w1), at2 = phi_at(w2);
    return solve(s.den.s0 / s.proto.d, at1, s.proto.squared_magnitude(w1) * s.den.at(at1), at2,
                 s.proto.squared_magnitude(w2) * s.den.at(at2));
}

// Whether the terms of each lane describe a realisable numerator.
template <typename T> std::array<bool, lane_count<T>> is_realisable(const Squared<T>& num)
{
    const T w = 0.5 * (sqrt_of(num.s0) + sqrt_of(num.s1));
    const T w_sq_s2 = w * w + num.s2;
    std::array<bool, lane_count<T>> realisable;
    for (std::size_t i = 0; i < lane_count<T>; ++i)
        realisable[i] = lane(num.s0, i) > 0.0 && lane(num.s1, i) > 0.0 && lane(w_sq_s2, i) > 0.0;
    return realisable;
}

// The section D tilts from 1/sqrt(d) at DC to sqrt(d) at Nyquist. Dividing it by s, or inverting it
// (its zeros becoming the poles of a boost), puts level 1 on the flat side.
template <typename T>
std::array<Shelf_Coefficients, lane_count<T>> shelf_coefficients(const Shelf_Setup<T>& setup, const Squared<T>& num,
                                                                 const T& gain, bool low)
{
    const Numerator<T> b = numerator_from_squared(num);
    const Poles<T>& a = setup.poles;
    const T s = each(gain, setup.proto.root_d, [](double g, double root_d) { return g > 1.0 ? root_d : 1.0 / root_d; });
    const Numerator<T> sb{s * b.b0, s * b.b1, s * b.b2};
    const Poles<T> sa{s * a.a1, s * a.a2};
    std::array<Shelf_Coefficients, lane_count<T>> out;
    for (std::size_t i = 0; i < lane_count<T>; ++i)
        out[i] = (lane(gain, i) > 1.0) == low
                     ? Shelf_Coefficients{lane(b.b0, i), lane(b.b1, i), lane(b.b2, i), lane(s, i), lane(sa.a1, i),
                                          lane(sa.a2, i)}
                     : Shelf_Coefficients{1.0, lane(a.a1, i), lane(a.a2, i), lane(sb.b0, i), lane(sb.b1, i),
                                          lane(sb.b2, i)};
    return out;
}

template <typename Solve>
std::optional<Shelf_Coefficients> shelf_design(double fs, double f, double q, double gain, bool low, const Solve& solve)
{
    const Shelf_Setup<double> setup = shelf_setup(fs, f, q, gain);
    auto [w1, w2] = matching_frequencies(setup.proto);
    for (int attempt = 1; attempt <= shelf_max_attempts; ++attempt)
    {
        const Squared<double> num = shelf_numerator_terms(setup, w1, w2, solve);
        if (is_realisable(num)[0])
            return shelf_coefficients(setup, num, gain, low)[0];
        // Moving the upper match towards Nyquist usually makes the numerator realisable; the
        // last attempt falls back to fixed frequencies.
        if (attempt == shelf_max_attempts - 1)
        {
            w1 = 0.5 * pi;
            w2 = pi;
        }
        else
            w2 = 0.5 * (w2 + pi);
    }
    return std::nullopt;
}

// A designed shelf as the filters will hold it, or empty when they could not.
std::optional<Section> usable_section(const Shelf_Coefficients& c)
{
    const Section section = rounded(c);
    if (!is_usable(section))
        return std::nullopt;
    return section;
}

// The designs that glide through the audio thread, written once for one lane or several.
template <typename T> Biquad<T> high_pass(double fs, const T& f, const T& q)
{
    const T w0 = angular(fs, f);
    const Phi<T> phi = phi_at(w0);
    const Poles<T> poles = pole_pair(0.5 / q, w0);
    const T b0 = q * sqrt_of(poles.squared().at(phi)) / (4.0 * phi.p1);
    return {{b0, -2.0 * b0, b0}, poles};
}

template <typename T> Biquad<T> low_pass(double fs, const T& f, const T& q)
{
    const T w0 = angular(fs, f);
    const Phi<T> phi = phi_at(w0);
    const Poles<T> poles = pole_pair(0.5 / q, w0);
    const Squared<T> den = poles.squared();
    const T b1_sq = (den.at(phi) * q * q - den.s0 * phi.p0) / phi.p1;
    // With no s2 term the numerator's second zero sits at the origin: b2 = 0.
    return {numerator_from_squared<T>({den.s0, b1_sq, 0.0}), poles};
}

template <typename T> Biquad<T> peak_filter(double fs, const T& f, const T& q, const T& gain)
{
    const T w0 = angular(fs, f);
    const Phi<T> phi = phi_at(w0);
    const Poles<T> poles = pole_pair(0.5 / (q * sqrt_of(gain)), w0);
    const Squared<T> den = poles.squared();
    const T g2 = gain * gain;
    const T r1 = den.at(phi) * g2;
    const T r2 = (den.s1 - den.s0 + 4.0 * (phi.p0 - phi.p1) * den.s2) * g2;
    const T s0 = den.s0;
    const T s2 = (r1 - r2 * phi.p1 - s0) / (4.0 * phi.p1 * phi.p1);
    const T s1 = r2 + s0 + 4.0 * (phi.p1 - phi.p0) * s2;
    return {numerator_from_squared<T>({s0, s1, s2}), poles};
}

Band_Sections single(const Section& s) { return {{s, s}, 1}; }

using Cut_Design = Section (*)(double fs, double f, double q);

// Two cascaded cut sections, the second always at second_q_24dB.
Band_Sections cut_pair(Cut_Design design, double fs, double f, double first_q)
{
    return {{design(fs, f, first_q), design(fs, f, second_q_24dB)}, 2};
}

int clamped_shape(int shape) { return std::clamp(shape, static_cast<int>(low_cut_24), static_cast<int>(high_cut_24)); }

Band_Sections unity_pair(double fs)
{
    const Section unity = make_unity_section(fs);
    return {{unity, unity}, 2};
}

// Shelves side by side for their first attempt, which nearly always succeeds; a point whose
// numerator needs retrying is designed alone, which gives the same first attempt and then retries.
void shelf_batch(bool low, double fs, const Batch& f, const Batch& q, const Batch& gain,
                 std::span<const Design_Point> points, std::span<std::optional<Band_Sections>> out)
{
    const Shelf_Setup<Batch> setup = shelf_setup(fs, f, q, gain);
    const auto [w1, w2] = matching_frequencies(setup.proto);
    const Squared<Batch> num = shelf_numerator_terms(setup, w1, w2, Closed_Form());
    const auto realisable = is_realisable(num);
    const auto designs = shelf_coefficients(setup, num, gain, low);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const Design_Point& point = points[i];
        const auto design =
            realisable[i] ? designs[i] : shelf_design(fs, point.freq, point.q, point.gain, low, Closed_Form());
        const auto section = design ? usable_section(*design) : std::nullopt;
        out[i] = section ? std::optional(single(*section)) : std::nullopt;
    }
}

// One batch of up to batch_size points of any shape. Unused lanes repeat the last point, so every
// lane computes a real design.
void design_batch(int shape, double fs, std::span<const Design_Point> points, std::span<std::optional<Band_Sections>> out)
{
    Batch f, q, gain, first_q;
    for (std::size_t i = 0; i < batch_size; ++i)
    {
        const Design_Point& point = points[std::min(i, points.size() - 1)];
        f.v[i] = point.freq;
        q.v[i] = point.q;
        gain.v[i] = point.gain;
        first_q.v[i] = Shape::is_24dB(shape) ? first_section_q(point.q) : point.q;
    }
    if (shape == low_shelf || shape == high_shelf)
    {
        shelf_batch(shape == low_shelf, fs, f, q, gain, points, out);
        return;
    }
    using Design = Biquad<Batch> (*)(double, const Batch&, const Batch&);
    const Design cut = shape == low_cut_12 || shape == low_cut_24 ? high_pass<Batch> : low_pass<Batch>;
    if (Shape::is_24dB(shape))
    {
        const Biquad<Batch> first = cut(fs, f, first_q), second = cut(fs, f, Batch(second_q_24dB));
        for (std::size_t i = 0; i < points.size(); ++i)
            out[i] = Band_Sections{{to_section(first, i), to_section(second, i)}, 2};
        return;
    }
    const Biquad<Batch> d = shape == peak ? peak_filter(fs, f, q, gain) : cut(fs, f, q);
    for (std::size_t i = 0; i < points.size(); ++i)
        out[i] = single(to_section(d, i));
}
} // namespace

Section make_coeff(double fs, double f, double q) { return to_section(high_pass(fs, f, q)); }

Section make_vicanek_high_cut(double fs, double f, double q) { return to_section(low_pass(fs, f, q)); }

Section make_peak(double fs, double f, double q, double gain) { return to_section(peak_filter(fs, f, q, gain)); }

std::optional<Shelf_Coefficients> design_shelf(double fs, double f, double q, double gain, bool low)
{
    return shelf_design(fs, f, q, gain, low, Closed_Form());
}

std::optional<Shelf_Coefficients> design_shelf(double fs, double f, double q, double gain, bool low,
                                               const Shelf_Solver& solve)
{
    const auto through_system = [&solve](double b0, const Phi<double>& at1, double rhs1, const Phi<double>& at2,
                                         double rhs2)
    {
        const Shelf_System system{{{{1.0, 0.0, 0.0}, {at1.p0, at1.p1, at1.p2}, {at2.p0, at2.p1, at2.p2}}},
                                  {b0, rhs1, rhs2}};
        const std::array<double, 3> b = solve(system);
        return Squared<double>{b[0], b[1], b[2]};
    };
    return shelf_design(fs, f, q, gain, low, through_system);
}

std::optional<Section> make_vicanek_shelf_with_q(double fs, double f, double q, double gain, bool low)
{
    const auto design = design_shelf(fs, f, q, gain, low);
    return design ? usable_section(*design) : std::nullopt;
}

Section make_band_pass(double fs, double f, double q)
{
    const double w0 = angular(fs, f);
    const Phi<double> phi = phi_at(w0);
    const Poles<double> poles = pole_pair<double>(0.5 / q, w0);
    const Squared<double> den = poles.squared();
    const double r1 = den.at(phi);
    const double r2 = den.s1 - den.s0 + 4.0 * (phi.p0 - phi.p1) * den.s2;
    const double s2 = (r1 - r2 * phi.p1) / (4.0 * phi.p1 * phi.p1);
    const double s1 = r2 + 4.0 * (phi.p1 - phi.p0) * s2;
    const double b1 = -0.5 * clamped_sqrt(s1);
    const double b0 = 0.5 * (clamped_sqrt(0.25 * s1 + s2) - b1);
    return to_section(Biquad<double>{{b0, b1, -b0 - b1}, poles});
}

Section make_unity_section(double fs) { return make_peak(fs, 0.5 * fs, listen_q, 1.0); }

double first_section_q(double q)
{
    const double position = q > 0.0 ? std::log2(q / q_position_base) / q_position_octaves : 0.0;
    return q_position_base * std::exp2((position - ini_q_nom + first_q_24dB_nom) * q_position_octaves);
}

float shelf_half_bandwidth(float fs, float f, float q)
{
    const float w0 = 2.0f * static_cast<float>(pi) * f / fs;
    return std::asinh(1.0f / (2.0f * q)) * std::sin(w0) / (w0 * ln2_single);
}

std::optional<Band_Sections> make_band_sections(int shape, double fs, double f, double q, double gain)
{
    shape = clamped_shape(shape);
    switch (shape)
    {
    case low_cut_24: return cut_pair(make_coeff, fs, f, first_section_q(q));
    case low_cut_12: return single(make_coeff(fs, f, q));
    case low_shelf:
    case high_shelf:
        if (const auto shelf = make_vicanek_shelf_with_q(fs, f, q, gain, shape == low_shelf))
            return single(*shelf);
        return std::nullopt;
    case peak: return single(make_peak(fs, f, q, gain));
    case high_cut_12: return single(make_vicanek_high_cut(fs, f, q));
    default: return cut_pair(make_vicanek_high_cut, fs, f, first_section_q(q));
    }
}

void make_band_sections(int shape, double fs, std::span<const Design_Point> points,
                        std::span<std::optional<Band_Sections>> out)
{
    shape = clamped_shape(shape);
    const std::size_t n = std::min(points.size(), out.size());
    for (std::size_t start = 0; start < n; start += batch_size)
    {
        const std::size_t count = std::min(batch_size, n - start);
        design_batch(shape, fs, points.subspan(start, count), out.subspan(start, count));
    }
}

Listen_Filter make_listen_filter(int shape, double fs, double f, double q)
{
    const float h = shelf_half_bandwidth(static_cast<float>(fs), static_cast<float>(f), static_cast<float>(q));
    const float frequency = static_cast<float>(f);
    switch (clamped_shape(shape))
    {
    // A cut is heard through the complementary filter: what it removes.
    case low_cut_24: return {cut_pair(make_vicanek_high_cut, fs, f, butterworth_first_q), frequency};
    case low_cut_12: return {single(make_vicanek_high_cut(fs, f, listen_q)), frequency};
    // A shelf is heard through a filter beyond its edge, or not filtered at all when that edge
    // leaves the audio range. Two unity sections keep the section count a matter of shape only.
    case low_shelf:
    {
        const float edge = frequency * std::exp2(h);
        return {edge <= 0.5 * fs ? cut_pair(make_vicanek_high_cut, fs, edge, butterworth_first_q) : unity_pair(fs),
                edge};
    }
    case peak: return {single(make_band_pass(fs, f, q)), frequency};
    case high_shelf:
    {
        const float edge = frequency * std::exp2(-h);
        return {edge >= min_listen_edge ? cut_pair(make_coeff, fs, edge, butterworth_first_q) : unity_pair(fs), edge};
    }
    case high_cut_12: return {single(make_coeff(fs, f, listen_q)), frequency};
    default: return {cut_pair(make_coeff, fs, f, butterworth_first_q), frequency};
    }
}

double section_magnitude(const Section& section, double fs, double freq)
{
    const auto& c = section.c;
    const Phi<double> phi = phi_at(angular(fs, freq));
    const double num = squared_terms<double>(c[0], c[1], c[2]).at(phi);
    const double den = squared_terms<double>(c[3], c[4], c[5]).at(phi);
    return std::sqrt(std::max(num, 0.0) / den);
}

double rounding_error_db(const Section& section, double fs)
{
    // As the filters hold them: normalised by 1 / a0, in single precision for the rounded set.
    const auto& c = section.c;
    const float inverse = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    const std::array<double, 6> single{c[0] * inverse, c[1] * inverse, c[2] * inverse, 1.0, c[4] * inverse, c[5] * inverse};
    const auto level_db = [fs](const std::array<double, 6>& k, double f) {
        const Phi<double> phi = phi_at(angular(fs, f));
        const double num = squared_terms<double>(k[0], k[1], k[2]).at(phi);
        const double den = squared_terms<double>(k[3], k[4], k[5]).at(phi);
        return 10.0 * std::log10(std::max(num, 1e-300) / std::max(den, 1e-300));
    };
    double worst = 0.0;
    // Twelfth-octave steps up from 1 Hz, then DC and Nyquist; a stop band more than 60 dB down is
    // left out, where a tenth of a dB is inaudible.
    const auto check = [&](double f) {
        const double exact_db = level_db(section.precise, f);
        if (exact_db > -60.0)
            worst = std::max(worst, std::abs(level_db(single, f) - exact_db));
    };
    for (double f = 1.0; f < 0.5 * fs; f *= std::exp2(1.0 / 12.0))
        check(f);
    check(0.0);
    check(0.5 * fs);
    // A resonance narrower than the steps: around the pole pair's own frequency.
    const double a1 = section.precise[4] / section.precise[3], a2 = section.precise[5] / section.precise[3];
    if (a2 > 0.0 && a1 * a1 < 4.0 * a2)
    {
        const double pole = std::acos(std::clamp(-a1 / (2.0 * std::sqrt(a2)), -1.0, 1.0)) * fs / (2.0 * pi);
        for (const double octaves : {-1.0 / 12.0, -1.0 / 24.0, 0.0, 1.0 / 24.0, 1.0 / 12.0})
            check(std::min(pole * std::exp2(octaves), 0.5 * fs));
    }
    return worst;
}

double band_magnitude(const Band_Sections& band, double fs, double freq)
{
    double magnitude = 1.0;
    for (const Section& section : band)
        magnitude *= section_magnitude(section, fs, freq);
    return magnitude;
}

double band_magnitude_db(const Band_Sections& band, double fs, double freq)
{
    const double magnitude = band_magnitude(band, fs, freq);
    return magnitude > 0.0 ? std::max(20.0 * std::log10(magnitude), -100.0) : -100.0;
}
} // namespace Filter_Design
