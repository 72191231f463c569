/*
 * Converts dynamics parameter values into what the audio path reads. Each listener first marks the
 * editor for refresh, then stores the raw value in the processor record, computes the derived
 * values outside the lock, and only publishes them under the callback lock. The template listeners
 * are compiled here, with explicit instantiations for the compressor and the gate.
 */
#include "dsp/Dynamics.h"

namespace
{
constexpr float silent_threshold_db = -200.0f;
constexpr float log2_20 = 4.321928f;
constexpr float widest_knee_db = 24.0f, knee_narrowing_db = 21.0f;
// Editor positions: log2(time / shortest) over the octaves of the range.
constexpr float shortest_attack_ms = 0.1f, attack_octaves = 9.965784f;
constexpr float shortest_release_ms = 10.0f, release_octaves = 7.643856f;
} // namespace

_Compressor::Ratio_Values _Compressor::Ratio_Values::of(float ratio)
{
    // The knee narrows linearly in log2 of the ratio. For ratio 4, a = 2/4.32 = 0.463 and the knee
    // is 24 - 21 × 0.463 = 14.28 dB, which matches the defaults. A non-positive ratio is treated
    // as a = 0 for the knee.
    const float a = ratio > 0.0f ? std::log2(ratio) / log2_20 : 0.0f;
    const float knee = widest_knee_db - knee_narrowing_db * a;
    return {1.0f / ratio, knee, 0.5f * knee};
}

void _Compressor::Ratio_Listener::parameterChanged(const juce::String&, float value)
{
    record.editor_refresh.set();
    const Ratio_Values values = Ratio_Values::of(value);
    record.dynamics[index].ratio.store(value, std::memory_order_relaxed);
    // Only the audio-side copy needs the lock, and the record's ratio is an atomic store.
    const juce::ScopedLock lock(record.callback_lock());
    owner.ratio_values = values;
}

template <typename Kind> typename Dynamics<Kind>::Threshold Dynamics<Kind>::Threshold::of(float db)
{
    // For example, -20 dB gives a linear value of 0.1 and an inverse of 10.
    const double linear = db > silent_threshold_db ? std::pow(10.0, db / 20.0) : 0.0;
    return {db, linear, 1.0 / linear};
}

template <typename Kind> void Dynamics<Kind>::Threshold_Listener::parameterChanged(const juce::String&, float value)
{
    owner.record->editor_refresh.set();
    const Threshold threshold = Threshold::of(value);
    owner.settings->threshold_db.store(value, std::memory_order_relaxed);
    const juce::ScopedLock lock(owner.record->callback_lock());
    owner.threshold = threshold;
}

template <typename Kind>
template <bool Attack>
void Dynamics<Kind>::Time_Listener<Attack>::parameterChanged(const juce::String&, float ms)
{
    auto& record = *owner.record;
    record.editor_refresh.set();
    auto& settings = *owner.settings;
    const float shortest = Attack ? shortest_attack_ms : shortest_release_ms;
    // Positions map the range onto 0 to 1: attack from 0.1 ms to 100 ms, release from 10 ms to
    // 2000 ms. For example, an attack of 10 ms sits at log2(100)/9.97, about 0.667.
    const float octaves = Attack ? attack_octaves : release_octaves;
    (Attack ? settings.attack_ms : settings.release_ms).store(ms, std::memory_order_relaxed);
    (Attack ? settings.attack_position : settings.release_position)
        .store(std::log2(ms / shortest) / octaves, std::memory_order_relaxed);

    // The coefficient is computed outside the lock for the rate the module runs at; should the
    // rate change meanwhile (oversampling switched), it is computed again for the new one.
    double rate;
    {
        const juce::ScopedLock lock(record.callback_lock());
        // The processing rate is read under the lock so the coefficient matches the rate the audio
        // side will use.
        rate = owner.ballistics.rate;
    }
    for (;;)
    {
        // The exp runs without the lock held: at 48000 Hz, 10 ms gives exp(-1/480), about 0.99792.
        const double coefficient = Ballistics::coefficient(rate, ms);
        const juce::ScopedLock lock(record.callback_lock());
        // If the rate is still the one the coefficient was made for, the time and its coefficient
        // are published together.
        if (owner.ballistics.rate == rate)
        {
            (Attack ? owner.ballistics.attack_ms : owner.ballistics.release_ms) = ms;
            (Attack ? owner.ballistics.attack_coefficient : owner.ballistics.release_coefficient) = coefficient;
            return;
        }
        // The rate changed in the meantime, so the loop computes the coefficient again for the new
        // rate.
        rate = owner.ballistics.rate;
    }
}

// The member definitions live only here, so every kind and time listener used elsewhere must be
// instantiated explicitly for other files to link.
template class Dynamics<_Compressor>;
template class Dynamics<_Gate>;
template class Dynamics<_Compressor>::Time_Listener<true>;
template class Dynamics<_Compressor>::Time_Listener<false>;
template class Dynamics<_Gate>::Time_Listener<true>;
template class Dynamics<_Gate>::Time_Listener<false>;
