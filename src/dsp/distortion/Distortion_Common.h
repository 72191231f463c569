#pragma once

#include <array>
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
inline constexpr long double dither_step = 5.5e-36L;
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

// Rounds y to single precision with a dither scaled to y's binary exponent, so the noise stays
// below one step of the float whatever the level. Advances the generator.
inline float dither_to_float(double y, std::uint32_t& g)
{
    int exponent = 0;
    std::frexp(static_cast<float>(y), &exponent);
    g = xorshift(g);
    const long double offset = static_cast<long double>(g) - static_cast<long double>(generator_centre);
    const long double noise = offset * dither_step * std::ldexp(1.0L, exponent + dither_exponent_offset);
    return static_cast<float>(static_cast<long double>(y) + noise);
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
