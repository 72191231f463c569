#pragma once

#include <cmath>

// A value that follows its target one sample at a time, x = (x - target) * c + target, and lands
// exactly on it once close enough. Every ramp of the strip is one: gains in dB, crossfade mixes,
// band glides and fades.
struct One_Pole
{
    float current = 0.0f;

    void step(float target, float coefficient) { current = (current - target) * coefficient + target; }
    bool near(float target, float within) const { return std::abs(current - target) < within; }
    // Puts the value on the target when it is within reach; true when it is there.
    bool snap(float target, float within)
    {
        if (!near(target, within))
            return false;
        current = target;
        return true;
    }
    bool step_and_snap(float target, float coefficient, float within)
    {
        step(target, coefficient);
        return snap(target, within);
    }
};
