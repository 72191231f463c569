#pragma once

// The engine's kernel for one vector width, included by one source file per instruction set,
// each compiled for its own. Everything here has internal linkage, so no function compiled for a
// wider instruction set can stand in for another file's copy.

#include "dsp/Filter_Engine.h"

#include <cstddef>
#include <utility>

namespace
{
template <int V> struct Vector;
template <> struct Vector<4>
{
    typedef float F __attribute__((vector_size(16)));
    typedef int I __attribute__((vector_size(16)));
};
template <> struct Vector<8>
{
    typedef float F __attribute__((vector_size(32)));
    typedef int I __attribute__((vector_size(32)));
};
template <> struct Vector<16>
{
    typedef float F __attribute__((vector_size(64)));
    typedef int I __attribute__((vector_size(64)));
};

template <int V> struct Cascade_Kernel
{
    using F = typename Vector<V>::F;
    using I = typename Vector<V>::I;

    static F load(const float* p)
    {
        F v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, F v) { __builtin_memcpy(p, &v, sizeof v); }
    static F select(I mask, F yes, F no) { return (F) ((mask & (I) yes) | (~mask & (I) no)); }

    // The lanes moved up by two (one section): the two highest lanes of `below`, then `v`'s.
    template <int... J> static F up_one_section(F below, F v, std::integer_sequence<int, J...>)
    {
        return __builtin_shufflevector(below, v, (J == 0 ? V - 2 : J == 1 ? V - 1 : V + J - 2)...);
    }
    static F up_one_section(F below, F v) { return up_one_section(below, v, std::make_integer_sequence<int, V>{}); }

    static constexpr std::size_t width = V;

    // K vectors hold the 2 x sections lanes.
    template <std::size_t K> static void run(Cascade_Lanes& l, float* left, float* right, std::size_t n)
    {
        F b0[K], b1[K], b2[K], a1[K], a2[K], s1[K], s2[K], y[K], section[K];
        for (std::size_t k = 0; k < K; ++k)
        {
            const std::size_t o = k * width;
            b0[k] = load(l.b0 + o);
            b1[k] = load(l.b1 + o);
            b2[k] = load(l.b2 + o);
            a1[k] = load(l.a1 + o);
            a2[k] = load(l.a2 + o);
            s1[k] = load(l.s1 + o);
            s2[k] = load(l.s2 + o);
            y[k] = F{};
            for (std::size_t j = 0; j < width; ++j)
                section[k][j] = static_cast<float>((o + j) / 2);
        }
        const std::size_t sections = l.sections;
        const std::size_t last = 2 * (sections - 1);

        // Step t feeds sample t to the first section while section s works on sample t - s; the
        // last section's output is sample t - (sections - 1). While the pipeline fills and drains,
        // sections without a sample of this block keep their state.
        for (std::size_t t = 0; t < n + sections - 1; ++t)
        {
            F input{};
            if (t < n)
            {
                input[width - 2] = left[t];
                input[width - 1] = right[t];
            }
            F in[K];
            in[0] = up_one_section(input, y[0]);
            for (std::size_t k = 1; k < K; ++k)
                in[k] = up_one_section(y[k - 1], y[k]);

            const bool filling_or_draining = t + 1 < sections || t >= n;
            for (std::size_t k = 0; k < K; ++k)
            {
                y[k] = (b0[k] * in[k]) + s1[k];
                const F next_s1 = (b1[k] * in[k]) - (a1[k] * y[k]) + s2[k];
                const F next_s2 = (b2[k] * in[k]) - (a2[k] * y[k]);
                if (filling_or_draining)
                {
                    // Lane of section s has a sample when 0 <= t - s < n.
                    const F age = static_cast<float>(t) - section[k];
                    const I active = (age >= 0.0f) & (age < static_cast<float>(n));
                    s1[k] = select(active, next_s1, s1[k]);
                    s2[k] = select(active, next_s2, s2[k]);
                }
                else
                {
                    s1[k] = next_s1;
                    s2[k] = next_s2;
                }
            }
            if (t + 1 >= sections)
            {
                const std::size_t i = t + 1 - sections;
                left[i] = y[last / width][last % width];
                right[i] = y[(last + 1) / width][(last + 1) % width];
            }
        }
        for (std::size_t k = 0; k < K; ++k)
        {
            store(l.s1 + k * width, s1[k]);
            store(l.s2 + k * width, s2[k]);
        }
    }

    template <std::size_t K = 1> static void run_with_vectors(Cascade_Lanes& l, float* left, float* right, std::size_t n)
    {
        if constexpr (K * width < Cascade_Lanes::lanes)
            if (2 * l.sections > K * width)
                return run_with_vectors<K + 1>(l, left, right, n);
        run<K>(l, left, right, n);
    }
};
} // namespace
