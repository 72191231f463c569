#pragma once

#include "dsp/Levels.h"

#include <atomic>
#include <cmath>

// A peak follower: rises at once, falls by 0.99992 per sample, and drops to nothing below -60 dB.
struct Peak_Meter
{
    static constexpr float release = 0.99992f;
    static constexpr float floor = 0.001f;

    float value = 0.0f;

    void run(const float* samples, int n)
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

    void publish(std::atomic<float>& db) const { db.store(Levels::gain_to_db(value), std::memory_order_relaxed); }
};
