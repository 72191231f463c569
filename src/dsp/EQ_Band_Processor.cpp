/*
 * Runs one equaliser band on the audio thread. configure_and_process_band converts to mid/side
 * where needed and calls apply_band_processing. That method filters whole channels while the band
 * is steady and goes sample by sample during a fade or glide. While gliding, glide steps the
 * positions a run ahead and designs them together, and install_glide_sample installs each sample's
 * coefficients as it is reached. settle rests everything on its targets, and the remaining queries
 * let process_bands put steady bands into a shared filter engine.
 */
#include "dsp/EQ_Band_Processor.h"

namespace
{
// A glide or fade counts as arrived once it is this close to its target.
constexpr float glide_snap = 0.001f;

// Section k (0 or 1) of channel ch (0 = A, 1 = B).
Band::Role role(size_t ch, size_t k) { return static_cast<Band::Role>(ch * 2 + k); }
} // namespace

// glide_coefficient is held by reference, so a rate change in the owner reaches later glide steps.
template <typename T>
EQ_Band_Processor<T>::EQ_Band_Processor(Processor_Info& record_, EQ_Parameters_& params, Band& band_,
                                        const float& glide_coefficient_)
    : record(record_), p(params), band(band_), glide_coefficient(glide_coefficient_)
{
}

template <typename T> EQ_Band_Design::Input EQ_Band_Processor<T>::step_glide()
{
    struct Glide
    {
        One_Pole& current;
        float target;
    };
    Glide glides[] = {{p.current_gain_position, p.gain_position},
                      {p.current_freq_position, p.freq_position},
                      {p.current_q_position, p.q_position},
                      {p.current_secondary_gain_position, p.secondary_gain_position},
                      {p.current_secondary_freq_position, p.secondary_freq_position}};
    // The band stops gliding only when all five positions are near their targets. They are then
    // set exactly onto them.
    bool all_close = true;
    for (auto& g : glides)
    {
        if (!g.current.near(g.target, glide_snap))
            g.current.step(g.target, glide_coefficient);
        all_close = all_close && g.current.near(g.target, glide_snap);
    }
    if (all_close)
    {
        for (auto& g : glides)
            g.current.current = g.target;
        band.gliding = false;
    }

    // In stereo, the secondary values repeat the primary ones, which skips two conversions.
    const bool stereo = p.stereo_mode == Stereo_Mode::Stereo;
    const float gain = glide_values.gain(p.current_gain_position.current, Position::to_linear_gain);
    const float freq = glide_values.freq(p.current_freq_position.current, Position::to_freq);
    return {gain, freq,
            stereo ? gain : glide_values.secondary_gain(p.current_secondary_gain_position.current, Position::to_linear_gain),
            stereo ? freq : glide_values.secondary_freq(p.current_secondary_freq_position.current, Position::to_freq),
            glide_values.q(p.current_q_position.current, Position::to_q)};
}

template <typename T> size_t EQ_Band_Processor<T>::glide(size_t samples)
{
    band.adopt_precision();
    std::array<EQ_Band_Design::Input, glide_run> inputs;
    size_t n = 0;
    // The loop stops early when the glide ends inside the run.
    while (n < std::min(samples, glide_run) && band.gliding)
        inputs[n++] = step_glide();
    EQ_Band_Design::design_run(p, record.processing_sample_rate, std::span(inputs).first(n), run_values, run_valid);
    return n;
}

template <typename T> void EQ_Band_Processor<T>::install_glide_sample(size_t k)
{
    // Second sections run only in two-section bands; the others are installed when settling.
    const size_t step = p.two_sections ? 1 : 2;
    for (size_t r = 0; r < 4; r += step)
        if (run_valid[k][r])
            band.install(static_cast<Band::Role>(r), run_values[k][r]);
}

template <typename T> void EQ_Band_Processor<T>::settle()
{
    const juce::ScopedLock lock(record.callback_lock());
    p.current_gain_position.current = p.gain_position;
    p.current_freq_position.current = p.freq_position;
    p.current_q_position.current = p.q_position;
    p.current_secondary_gain_position.current = p.secondary_gain_position;
    p.current_secondary_freq_position.current = p.secondary_freq_position;
    // The mix rests at 1 for an enabled band and at 0 for a disabled one.
    p.current_mix.current = p.target_mix = p.enabled ? 1.0f : 0.0f;
    p.fade_active = false;
    band.gliding = false;
    band.install_pending();
}

template <typename T> typename EQ_Band_Processor<T>::Channels EQ_Band_Processor<T>::channels() const
{
    const bool both = p.stereo_mode == Stereo_Mode::Stereo || p.processes_secondary();
    const bool a_primary = EQ_Band_Design::a_is_primary(p.stereo_mode);
    // For example, Left without a secondary gives a only, Right gives b only, and Stereo gives
    // both.
    return {a_primary || both, !a_primary || both};
}

template <typename T> bool EQ_Band_Processor<T>::steady_on_left_right() const
{
    return p.enabled && !p.fade_active && !band.gliding && p.stereo_mode != Stereo_Mode::Mid
           && p.stereo_mode != Stereo_Mode::Side;
}

template <typename T> bool EQ_Band_Processor<T>::steady_in_single_precision()
{
    // Installing first lets the precision check see the coefficients this block will use.
    if (band.pending_version != band.installed_version)
        band.install_pending();
    return !band.any_precise();
}

template <typename T> void EQ_Band_Processor<T>::add_to(Filter_Engine& engine)
{
    const auto [a, b] = channels();
    // A channel the band does not process is passed to the engine as nullptr.
    const auto section = [&](size_t ch, size_t k) { return (ch == 0 ? a : b) ? &band.filters[ch * 2 + k] : nullptr; };
    engine.add(section(0, 0), section(1, 0));
    if (p.two_sections)
        engine.add(section(0, 1), section(1, 1));
}

template <typename T> void EQ_Band_Processor<T>::configure_and_process_band(juce::dsp::AudioBlock<float>& block)
{
    // A disabled band still runs while it fades.
    if ((!p.enabled && !p.fade_active) || block.getNumChannels() < 2)
        return;
    const auto [channel_a, channel_b] = channels();
    const bool mid_side = p.stereo_mode == Stereo_Mode::Mid || p.stereo_mode == Stereo_Mode::Side;
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const auto n = block.getNumSamples();

    if (mid_side)
        for (size_t i = 0; i < n; ++i)
        {
            const float l = left[i], r = right[i];
            // Mid is l + r and side is l - r; the decode halves them back. For example, l = 1 and
            // r = 0.5 give m = 1.5 and s = 0.5, then 1 and 0.5 again. In between, channel A works
            // on mid and B on side.
            left[i] = l + r;
            right[i] = l - r;
        }
    apply_band_processing(block, channel_a, channel_b);
    if (mid_side)
        for (size_t i = 0; i < n; ++i)
        {
            const float m = left[i], s = right[i];
            left[i] = 0.5f * (m + s);
            right[i] = 0.5f * (m - s);
        }
}

// Flattened: the per-sample filter calls and coefficient installs of a glide are inlined into the
// loop instead of being called one sample at a time.
template <typename T>
[[gnu::flatten]] void EQ_Band_Processor<T>::apply_band_processing(juce::dsp::AudioBlock<float>& block, bool channel_a,
                                                                  bool channel_b)
{
    const bool channels[2] = {channel_a, channel_b};
    const auto n = block.getNumSamples();

    if (!p.fade_active && !band.gliding && p.enabled)
    {
        // Steady: pending coefficients can only change between blocks (they are published under
        // the callback lock), so whole-block filtering is the same as sample by sample.
        if (band.pending_version != band.installed_version)
            band.install_pending();
        for (size_t ch = 0; ch < 2; ++ch)
        {
            if (!channels[ch])
                continue;
            float* data = block.getChannelPointer(ch);
            band.process(role(ch, 0), data, n);
            if (p.two_sections)
                band.process(role(ch, 1), data, n);
        }
        band.snap_to_zero();
        return;
    }

    // Glide coefficients are designed a run of samples ahead: nothing but the glide itself moves
    // them within a block.
    for (size_t start = 0; start < n; start += glide_run)
    {
        const size_t length = std::min(n - start, glide_run);
        const size_t glided = band.gliding ? glide(length) : 0;
        for (size_t k = 0; k < length; ++k)
        {
            const size_t i = start + k;
            // The flag is read before stepping, so the sample on which the fade arrives is still
            // mixed.
            const bool fading = p.fade_active;
            if (fading && p.current_mix.step_and_snap(p.target_mix, glide_coefficient, glide_snap))
                p.fade_active = false;
            // Samples past the glided count pick up pending coefficients instead.
            if (k < glided)
                install_glide_sample(k);
            else if (band.pending_version != band.installed_version)
                band.install_pending();

            // If the band is disabled and its fade has already ended earlier in the block, mixing
            // at current_mix continues for the rest of the block.
            const bool mix = fading || !p.enabled;
            for (size_t ch = 0; ch < 2; ++ch)
            {
                if (!channels[ch])
                    continue;
                float* data = block.getChannelPointer(ch);
                const float dry = data[i];
                float wet = band.process_sample(role(ch, 0), dry);
                if (p.two_sections)
                    wet = band.process_sample(role(ch, 1), wet);
                // For example, dry 1, wet 0.5 and mix 0.25 give 0.875.
                data[i] = mix ? dry + (wet - dry) * p.current_mix.current : wet;
            }
        }
    }
    band.snap_to_zero();
}

// These are explicit instantiations for the two equaliser types, whose definitions exist only
// here.
template class EQ_Band_Processor<Normal_EQ_Type>;
template class EQ_Band_Processor<SC_EQ_Type>;
