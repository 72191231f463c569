/*
 * Keeps the four smoothed terms of the width/pan matrix. The listeners turn parameter changes into
 * each term's target dB and sign. `process` applies settled terms with vector operations, or steps
 * every term per sample while any is still moving. The constructor snaps, so the first block
 * starts on the targets instead of ramping up from -100 dB.
 */
#include "dsp/Width_Pan_Module.h"

#include "dsp/Levels.h"

namespace
{
// Pan compensation: -3 dB at either extreme.
constexpr float pan_compensation_depth = 0.29205424f;
// Level at which a term that changes sign flips: a step of 0.001 full scale, far below hearing.
constexpr float sign_flip_db = -60.0f;
} // namespace

Width_Pan_Module::Width_Pan_Module(Processor_Info& record_)
    : record(record_), coefficient(Levels::default_fade_coefficient)
{
    update_matrix();
    snap();
}

void Width_Pan_Module::Width_L_Listener::parameterChanged(const juce::String&, float w)
{
    module.record.width.store(w, std::memory_order_relaxed);
    module.record.editor_refresh.set();
    // w = 0 gives a = b = 0.5, the same mix on both sides; w = 2 gives a clamped to 1 and b =
    // -0.5.
    const float a = juce::jlimit(-1.0f, 1.0f, 0.5f * w + 0.5f);
    const float b = juce::jlimit(-1.0f, 1.0f, 1.0f - (0.5f * w + 0.5f));
    // The new values are worked out first, so only the assignments and the matrix update run under
    // the record's callback lock.
    const juce::ScopedLock lock(module.record.callback_lock());
    module.a = a;
    module.b = b;
    module.update_matrix();
}

void Width_Pan_Module::Pan_Listener::parameterChanged(const juce::String&, float p)
{
    module.record.pan.store(p, std::memory_order_relaxed);
    module.record.editor_refresh.set();
    // p = 0.5 gives l = 0.5, r clamped to 1 and k ≈ 0.854.
    const float l = juce::jlimit(0.0f, 1.0f, 1.0f - p);
    const float r = juce::jlimit(0.0f, 1.0f, 1.0f + p);
    const float k = 1.0f - pan_compensation_depth * std::abs(p);
    const juce::ScopedLock lock(module.record.callback_lock());
    module.l = l;
    module.r = r;
    module.k = k;
    module.update_matrix();
}

void Width_Pan_Module::update_matrix()
{
    // Example with a = 1, b = 0 and p = 0.5: LL ≈ 0.427, RL = 0, LR = 0.5, RR ≈ 0.854. Half of the
    // left input folds into the right output.
    const float gains[4] = {
        (a * l + b * (1.0f - r)) * k, // LL
        b * l + a * (1.0f - r),       // RL
        b * r + a * (1.0f - l),       // LR
        (a * r + b * (1.0f - l)) * k, // RR
    };
    for (size_t t = 0; t < 4; ++t)
    {
        terms[t].target_db = Levels::gain_to_db(std::abs(gains[t]));
        // A zero gain takes sign +1.
        terms[t].target_sign = gains[t] < 0.0f ? -1.0f : 1.0f;
    }
}

float Width_Pan_Module::target_gain(Term_Index t) const
{
    return terms[(size_t) t].target_sign * Levels::db_to_gain(terms[(size_t) t].target_db);
}

void Width_Pan_Module::prepare(int max_block) { scratch.setSize(1, max_block, false, false, true); }

void Width_Pan_Module::snap()
{
    for (auto& t : terms)
    {
        t.current_db.current = t.target_db;
        t.current_sign = t.target_sign;
    }
}

bool Width_Pan_Module::Term::settled() const
{
    // This uses a tolerance and not an exact match, so `process` snaps a settled set before it
    // applies the set flat.
    return current_sign == target_sign && current_db.near(target_db, Levels::gain_snap_db);
}

void Width_Pan_Module::Term::step(float c)
{
    // A sign change passes through silence rather than jumping across zero.
    const float goal = current_sign == target_sign ? target_db : Levels::floor_db;
    current_db.step(goal, c);
    if (current_sign != target_sign && current_db.current < sign_flip_db)
        current_sign = target_sign;
}

float Width_Pan_Module::Term::gain() const { return current_sign * Levels::db_to_gain(current_db.current); }

void Width_Pan_Module::process(juce::dsp::AudioBlock<float>& block)
{
    // Mono blocks pass through unchanged.
    if (block.getNumChannels() < 2)
        return;
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const int n = static_cast<int>(block.getNumSamples());

    if (std::all_of(terms.begin(), terms.end(), [](const Term& t) { return t.settled(); }))
    {
        snap();
        // The left input is copied before it is overwritten, because the right output still needs
        // it for its LR term.
        auto* left_in = scratch.getWritePointer(0);
        juce::FloatVectorOperations::copy(left_in, left, n);
        juce::FloatVectorOperations::multiply(left, terms[LL].gain(), n);
        juce::FloatVectorOperations::addWithMultiply(left, right, terms[RL].gain(), n);
        juce::FloatVectorOperations::multiply(right, terms[RR].gain(), n);
        juce::FloatVectorOperations::addWithMultiply(right, left_in, terms[LR].gain(), n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        for (auto& t : terms)
            t.step(coefficient);
        // The left input is held before left[i] is overwritten, for the same reason as the copy in
        // the flat path.
        const float in_left = left[i];
        left[i] = terms[LL].gain() * in_left + terms[RL].gain() * right[i];
        right[i] = terms[RR].gain() * right[i] + terms[LR].gain() * in_left;
    }
}
