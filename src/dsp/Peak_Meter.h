#pragma once

#include "dsp/Levels.h"

#include <atomic>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A peak follower: rises at once, falls by 0.99992 per sample, and drops to nothing below -60 dB.
//
// Run sample by sample the rule is one long dependency chain, and every module keeps several of
// them. Most stretches of a signal hold no new peak, so the follower looks at 16 samples at a
// time: when none of them can reach the falling value, the 16 steps of decay are one multiply by
// the release to the 16th power. That product differs from 16 rounded multiplies by a few units
// in the last place; the margin keeps such a stretch from hiding a peak that the per-sample rule
// would have taken.
struct Peak_Meter
{
    static constexpr float release = 0.99992f;
    static constexpr float floor = 0.001f;
    static constexpr int stretch = 16;

    float value = 0.0f;

    void run(const float* samples, int n)
    {
        int i = 0;
        for (; i + stretch <= n; i += stretch)
            if (!decay_over_stretch(samples + i))
                step(samples + i, stretch);
        step(samples + i, n - i);
    }

    void publish(std::atomic<float>& db) const { db.store(Levels::gain_to_db(value), std::memory_order_relaxed); }

private:
    static constexpr double release_d = release;
    // release^(stretch - 1) and release^stretch, rounded once from double.
    static constexpr float last_step = static_cast<float>(release_d * release_d * release_d * release_d *
                                                          release_d * release_d * release_d * release_d *
                                                          release_d * release_d * release_d * release_d *
                                                          release_d * release_d * release_d);
    static constexpr float whole_stretch = static_cast<float>(last_step * release_d);
    static constexpr float margin = 1.0f - 1.0e-5f;

    void step(const float* samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float x = std::abs(samples[i]);
            if (x > value)
                value = x;
            else if (value > floor)
                value *= release;
            else
                value = 0.0f;
        }
    }

    // True when the stretch only decays the value: every step stays above the floor and no sample
    // exceeds the lowest value the stretch meets. NaN samples are never peaks, as in `step`.
    bool decay_over_stretch(const float* samples)
    {
        const float lowest = value * last_step;
        if (!(lowest > floor))
            return false;
        if (!(largest_magnitude(samples) <= lowest * margin))
            return false;
        value *= whole_stretch;
        return true;
    }

    static float largest_magnitude(const float* samples)
    {
#if defined(__SSE2__)
        const __m128 magnitude_bits = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        // The sample is the first operand: where it is NaN, MAXPS keeps the running maximum.
        __m128 m = _mm_setzero_ps();
        for (int i = 0; i < stretch; i += 4)
            m = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude_bits), m);
        m = _mm_max_ps(m, _mm_movehl_ps(m, m));
        m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
        return _mm_cvtss_f32(m);
#else
        float m = 0.0f;
        for (int i = 0; i < stretch; ++i)
            if (const float x = std::abs(samples[i]); x > m)
                m = x;
        return m;
#endif
    }
};
