#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

// What the three distortion characters share: the guard that keeps silence out of the
// denormal range, the per-channel xorshift generators and the dither that ends every sample.
namespace Distortion_Common
{
// Inputs this small are replaced by generator noise, so no filter state decays into denormals.
inline constexpr double guard_floor = 1.18e-23;
inline constexpr double guard_noise_step = 1.18e-17;
// One step of the dither per unit of generator offset, before the exponent's scaling.
inline constexpr double dither_step = 5.5e-36;
inline constexpr int dither_exponent_offset = 62;
inline constexpr std::uint32_t generator_centre = 2147483647u;
// Seeds below this give generators that start almost silent.
inline constexpr std::uint32_t smallest_seed = 16386u;
inline constexpr std::uint32_t largest_unsigned = 4294967295u;

// g is this sample's generator state, before the dither updates it.
inline double guard_input(double x, std::uint32_t g)
{
    return std::abs(x) < guard_floor ? static_cast<double>(g) * guard_noise_step : x;
}

inline std::uint32_t xorshift(std::uint32_t g)
{
    g ^= g << 13;
    g ^= g >> 17;
    g ^= g << 5;
    return g;
}

// 2^(e + 62), where e is the binary exponent of y rounded to float, as frexp gives it (a mantissa
// in [0.5, 1)). Read from the float's bits; zero and subnormals, rare here, ask frexp.
inline double dither_scale(double y)
{
    const float f = static_cast<float>(y);
    const auto field = static_cast<int>((std::bit_cast<std::uint32_t>(f) >> 23) & 0xffu);
    int exponent = field - 126;
    if (field == 0)
        std::frexp(f, &exponent);
    return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + dither_exponent_offset + 1023) << 52);
}

// Rounds y to single precision with a dither scaled to y's binary exponent, so the noise stays
// below one step of the float whatever the level. Advances the generator. In double precision:
// the sum differs from an extended-precision one only where it falls within 2^-53 of a tie.
inline float dither_to_float(double y, std::uint32_t& g)
{
    g = xorshift(g);
    const double offset = static_cast<double>(g) - static_cast<double>(generator_centre);
    return static_cast<float>(y + offset * dither_step * dither_scale(y));
}

// Draws reset seeds on the audio thread: a 64-bit xorshift that takes its state from the platform
// once, at construction.
class Seed_Source
{
public:
    Seed_Source()
    {
        std::random_device device;
        state = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        if (state == 0)
            state = 0x9e3779b97f4a7c15ull;
    }

    std::uint32_t draw_seed()
    {
        for (;;)
        {
            // r is a non-negative integer of 31 bits, as the platform's generator gives.
            const auto r = static_cast<std::uint64_t>(next() >> 33);
            const auto seed = static_cast<std::uint32_t>(r * largest_unsigned);
            if (seed >= smallest_seed)
                return seed;
        }
    }

private:
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }

    std::uint64_t state = 0;
};

// The left and right generators of one algorithm.
struct Channel_Generators
{
    std::array<std::uint32_t, 2> state{};
    Seed_Source source;

    void reseed()
    {
        state[0] = source.draw_seed();
        state[1] = source.draw_seed();
    }
};
} // namespace Distortion_Common
