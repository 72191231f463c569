/*
 * Builds the oversampler's half-band FIR loops for a vector width V as a table of function
 * pointers. up turns each input into two interleaved outputs, an outer sum and the centre tap on
 * the middle sample. down adds the outer sum of the even phase to the centre tap times the odd
 * phase. split deinterleaves. Each loop takes runs of unroll * V outputs, then single vectors,
 * then single samples through the V = 1 copy.
 */
#pragma once

// The oversampler's loops for one vector width, included by one source file per instruction set,
// each compiled for its own and without fused multiply-adds. Everything here has internal linkage,
// so no function compiled for a wider instruction set can stand in for another file's copy.
//
// Each lane computes one output with the reference's operations in its order: a sum from zero of
// (pair sum) * tap, pair by pair; the lanes are consecutive outputs.

#include "dsp/Half_Band_Oversampler.h"

#include <cstddef>
#include <utility>

namespace
{
// F is a compiler vector of V floats, so +, * and [] act on every lane.
template <int V> struct Lanes
{
    typedef float F __attribute__((vector_size(V * sizeof(float))));
};
// With V = 1, F is a plain float, so the same code serves the scalar tail.
template <> struct Lanes<1>
{
    typedef float F;
};

template <int V> struct Half_Band_Kernel
{
    using F = typename Lanes<V>::F;
    // Output vectors in flight, enough to hide the adds' latency.
    static constexpr std::size_t unroll = 4;

    // memcpy makes no alignment demand: windows start at any float offset in the buffers.
    static F load(const float* p)
    {
        F v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, F v) { __builtin_memcpy(p, &v, sizeof v); }
    static F splat(float x)
    {
        if constexpr (V == 1)
            return x;
        else
        {
            F v;
            for (int l = 0; l < V; ++l)
                v[l] = x;
            return v;
        }
    }

    // Example, V = 4: indices 0, 4, 1, 5 give a0 b0 a1 b1.
    template <int... J> static F interleave_low(F a, F b, std::integer_sequence<int, J...>)
    {
        return __builtin_shufflevector(a, b, (J % 2 == 0 ? J / 2 : V + J / 2)...);
    }
    // Example, V = 4: indices 2, 6, 3, 7 give a2 b2 a3 b3.
    template <int... J> static F interleave_high(F a, F b, std::integer_sequence<int, J...>)
    {
        return __builtin_shufflevector(a, b, (J % 2 == 0 ? V / 2 + J / 2 : V + V / 2 + J / 2)...);
    }
    // a and b count as 2V lanes, so V = 4 takes 0, 2, 4, 6 across both.
    template <int... J> static F evens(F a, F b, std::integer_sequence<int, J...>)
    {
        return __builtin_shufflevector(a, b, (2 * J)...);
    }
    template <int... J> static F odds(F a, F b, std::integer_sequence<int, J...>)
    {
        return __builtin_shufflevector(a, b, (2 * J + 1)...);
    }

    // Writes 2V floats: even and odd outputs alternate.
    static void store_interleaved(float* out, F even, F odd)
    {
        if constexpr (V == 1)
        {
            out[0] = even;
            out[1] = odd;
        }
        else
        {
            constexpr auto lanes = std::make_integer_sequence<int, V>{};
            store(out, interleave_low(even, odd, lanes));
            store(out + V, interleave_high(even, odd, lanes));
        }
    }

    // The outer sums of U vectors of outputs from output `i` on.
    template <std::size_t U> static void outer_sums(const Half_Band_Taps& t, const float* x, std::size_t i, F (&sum)[U])
    {
        for (std::size_t u = 0; u < U; ++u)
            sum[u] = splat(0.0f);
        // Each pair adds the two symmetric samples before it multiplies by the tap. Example, span
        // 3, pairs 2: j = 0 adds x[i] and x[i+3], j = 1 adds x[i+1] and x[i+2].
        for (std::size_t j = 0; j < t.pairs; ++j)
        {
            const F tap = splat(t.outer[j]);
            const float* older = x + i + j;
            const float* newer = x + i + t.span - j;
            for (std::size_t u = 0; u < U; ++u)
                sum[u] += (load(older + u * V) + load(newer + u * V)) * tap;
        }
    }

    // For span 3 the middle sample is x[i+2]; the odd output is (middle * centre) * gain,
    // multiplied in that order.
    template <std::size_t U>
    static void up_outputs(const Half_Band_Taps& t, const float* x, float* out, std::size_t i, F gain)
    {
        F sum[U];
        outer_sums<U>(t, x, i, sum);
        const F centre = splat(t.centre);
        const float* middle = x + i + (t.span + 1) / 2;
        for (std::size_t u = 0; u < U; ++u)
            store_interleaved(out + 2 * (i + u * V), sum[u] * gain, (load(middle + u * V) * centre) * gain);
    }

    // The odd buffer is already written behind by the odd delay, so odd[i] lines up with window i.
    template <std::size_t U>
    static void down_outputs(const Half_Band_Taps& t, const float* even, const float* odd, float* out, std::size_t i)
    {
        F sum[U];
        outer_sums<U>(t, even, i, sum);
        const F centre = splat(t.centre);
        for (std::size_t u = 0; u < U; ++u)
            store(out + i + u * V, sum[u] + load(odd + i + u * V) * centre);
    }

    static void up(const Half_Band_Taps& t, const float* x, float* out, std::size_t n, float gain)
    {
        std::size_t i = 0;
        // Wide runs first; what is left is taken a vector at a time.
        for (; i + unroll * V <= n; i += unroll * V)
            up_outputs<unroll>(t, x, out, i, splat(gain));
        for (; i + V <= n; i += V)
            up_outputs<1>(t, x, out, i, splat(gain));
        // The scalar tail computes the same operations in the same order, so results do not depend
        // on where a block's length falls.
        if constexpr (V > 1)
            for (; i < n; ++i)
                Half_Band_Kernel<1>::template up_outputs<1>(t, x, out, i, gain);
    }

    static void down(const Half_Band_Taps& t, const float* even, const float* odd, float* out, std::size_t n)
    {
        std::size_t i = 0;
        for (; i + unroll * V <= n; i += unroll * V)
            down_outputs<unroll>(t, even, odd, out, i);
        for (; i + V <= n; i += V)
            down_outputs<1>(t, even, odd, out, i);
        if constexpr (V > 1)
            for (; i < n; ++i)
                Half_Band_Kernel<1>::template down_outputs<1>(t, even, odd, out, i);
    }

    // With V = 1 only the scalar loop runs.
    static void split(const float* in, float* even, float* odd, std::size_t n)
    {
        std::size_t i = 0;
        if constexpr (V > 1)
        {
            constexpr auto lanes = std::make_integer_sequence<int, V>{};
            for (; i + V <= n; i += V)
            {
                // Reads 2V interleaved samples, giving V of each phase.
                const F a = load(in + 2 * i), b = load(in + 2 * i + V);
                store(even + i, evens(a, b, lanes));
                store(odd + i, odds(a, b, lanes));
            }
        }
        for (; i < n; ++i)
        {
            even[i] = in[2 * i];
            odd[i] = in[2 * i + 1];
        }
    }

    // Each instruction set's file builds its table with its own V.
    static constexpr Half_Band_Kernels kernels(const char* name) { return {up, down, split, name}; }
};
} // namespace
