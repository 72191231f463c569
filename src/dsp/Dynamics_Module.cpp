/*
 * Wraps a compressor or gate gain computer in the signal path the two share. Each block,
 * process_module copies the dry input and builds a detector signal from the linked channels and
 * the external key. It runs that signal through the sidechain equaliser, rectifies it and hands it
 * to the derived compute_gains, then applies the gains, output gain, dry/wet mix and final output
 * gain, metering before and after. Listeners write into the shared settings record, sync and
 * prepare_module snap every smoother onto its target, and end_block must follow each block.
 */
#include "dsp/Dynamics_Module.h"

template <typename Kind>
Dynamics_Module<Kind>::Dynamics_Module(Processor_Info& info, juce::AudioProcessorValueTreeState& tree)
    : DSP_Module(info, tree.getRawParameterValue(Kind::id("enabled"))->load() != 0.0f), dynamics(info),
      settings_record(info.dynamics[Kind::index]), sc_eq(info.sc_eq[Kind::index]),
      glide_coefficient(Levels::one_pole(info.processing_sample_rate, band_glide_seconds)),
      output_gain(settings_record.output_db), final_output_gain(settings_record.final_output_db),
      gain_reduction_parameter(tree.getParameter(Kind::gain_reduction_id())),
      output_listener(info, settings_record.output_db), mix_listener(info, settings_record.mix),
      ext_sc_mix_listener(info, settings_record.ext_sc_mix), lr_link_listener(info, settings_record.lr_link),
      final_output_listener(info, settings_record.final_output_db),
      listen_listener(info, *this, settings_record.sc_eq_listen)
{
    // Each sidechain band gets a listener and a processor that share its parameters and filters in
    // sc_eq. The processor holds glide_coefficient by reference, so a later rate change reaches it
    // without rebuilding.
    for (size_t b = 0; b < SC_EQ_Type::num_bands; ++b)
    {
        sc_listeners[b] = std::make_unique<SC_Listener>(
            b, EQ_Band_Context{&info, &sc_eq.bands[b], &sc_eq.filters[b], {}, nullptr, nullptr});
        sc_processors[b] = std::make_unique<SC_Processor>(info, sc_eq.bands[b], sc_eq.filters[b], glide_coefficient);
    }
    // Nothing has been reduced yet: the host's meter starts at rest rather than at the
    // parameter's default, which would read as a reduction.
    gain_reduction_parameter->setValue(1.0f);
}

template <typename Kind> void Dynamics_Module<Kind>::sync(juce::AudioProcessorValueTreeState& tree)
{
    const auto value = [&tree](const juce::String& id) { return tree.getRawParameterValue(id)->load(); };
    // Current values go through each listener's own parameterChanged, so the record is filled by
    // the same paths as live parameter changes.
    const std::pair<const char*, juce::AudioProcessorValueTreeState::Listener*> settings[] = {
        {"threshold", &dynamics.threshold_listener}, {"ratio", &ratio_listener()},
        {"attack", &dynamics.attack_listener},       {"release", &dynamics.release_listener},
        {"output", &output_listener},                {"mix", &mix_listener},
        {"ext_sc_mix", &ext_sc_mix_listener},        {"lr_link", &lr_link_listener},
        {"final_output", &final_output_listener}};
    for (const auto& [setting, listener] : settings)
        listener->parameterChanged(Kind::id(setting), value(Kind::id(setting)));
    // The listen flag is written straight into the record rather than through listen_listener.
    settings_record.sc_eq_listen = value(Kind::id("sc_eq_listen_enabled")) != 0.0f;
    for (size_t b = 0; b < SC_EQ_Type::num_bands; ++b)
    {
        for (const char* setting : {"enabled", "gain", "freq", "q"})
            sc_listeners[b]->parameterChanged(Kind::sc_id(setting, b), value(Kind::sc_id(setting, b)));
        // Settling after all four band settings arrive puts each glide at rest on the new targets
        // instead of sweeping from stale values.
        sc_processors[b]->settle();
    }
    dry_wet.snap(settings_record.mix.load(std::memory_order_relaxed));
    output_gain.snap();
    final_output_gain.snap();
}

template <typename Kind>
juce::AudioProcessorValueTreeState::Listener* Dynamics_Module<Kind>::getParameterListener(size_t, size_t band,
                                                                                           size_t kind)
{
    using namespace Index::Listener_Kind;
    // The first argument is ignored, and band matters only for sidechain bands. An out-of-range
    // band or an unknown kind yields nullptr.
    switch (kind)
    {
    case dynamics_enabled: return &enable_smoother.enabled_listener;
    case threshold: return &dynamics.threshold_listener;
    case ratio: return &ratio_listener();
    case attack: return &dynamics.attack_listener;
    case release: return &dynamics.release_listener;
    case dynamics_output: return &output_listener;
    case mix: return &mix_listener;
    case sc_eq_band: return band < sc_listeners.size() ? sc_listeners[band].get() : nullptr;
    case lr_link: return &lr_link_listener;
    case ext_sc_mix: return &ext_sc_mix_listener;
    case final_output: return &final_output_listener;
    case sc_eq_listen_enabled: return &listen_listener;
    default: return nullptr;
    }
}

// Playback starts on the settings as they are: gains and mix at rest on their targets.
template <typename Kind> void Dynamics_Module<Kind>::prepare_module(const juce::dsp::ProcessSpec& spec)
{
    const auto channels = static_cast<int>(spec.numChannels);
    const auto samples = static_cast<int>(spec.maximumBlockSize);
    // Buffers are reallocated only when the channel count or maximum block size changes.
    // process_module uses their first two channels and n samples, so n must not exceed the
    // prepared maximum.
    for (auto* buffer : {&dry, &detector})
        if (buffer->getNumChannels() != channels || buffer->getNumSamples() != samples)
            buffer->setSize(channels, samples);
    {
        // Rate-dependent coefficients and the mix snap change under the callback lock, which
        // settle also takes for itself.
        const juce::ScopedLock lock(record.callback_lock());
        sampling_rate_changed_module(spec.sampleRate);
        dry_wet.snap(settings_record.mix.load(std::memory_order_relaxed));
    }
    for (auto& band : sc_processors)
        band->settle();
    output_gain.snap();
    final_output_gain.snap();
}

template <typename Kind> void Dynamics_Module<Kind>::reset_module()
{
    // Clears detector and sidechain filter state; smoothers and meters keep their values.
    reset_detector();
    for (auto& band : sc_eq.filters)
        band.reset();
}

template <typename Kind> void Dynamics_Module<Kind>::sampling_rate_changed_module(const double& newRate)
{
    // Every rate-dependent value is recomputed here: ballistics, the derived detector, both output
    // fades, the dry/wet ramp and the band glide. The sidechain listeners are updated after
    // glide_coefficient holds its new value.
    dynamics.ballistics.set_rate(newRate);
    detector_rate_changed(newRate);
    const float coefficient = Levels::fade_coefficient(newRate);
    output_gain.coefficient = final_output_gain.coefficient = coefficient;
    dry_wet.set_rate(newRate);
    glide_coefficient = Levels::one_pole(newRate, band_glide_seconds);
    for (auto& listener : sc_listeners)
        listener->update_coeff();
}

template <typename Kind>
void Dynamics_Module<Kind>::meter(std::array<Peak_Meter, 2>& meters, std::array<Meter_Value, 2>& published,
                                  const juce::dsp::AudioBlock<float>& block)
{
    // Only channels 0 and 1 are metered, so the block needs two channels; process_module checks
    // that first.
    for (size_t c = 0; c < 2; ++c)
    {
        meters[c].run(block.getChannelPointer(c), static_cast<int>(block.getNumSamples()));
        meters[c].publish(published[c]);
    }
}

template <typename Kind> void Dynamics_Module<Kind>::run_sidechain_equaliser(juce::dsp::AudioBlock<float>& block)
{
    process_bands(sc_processors, sc_engine, block);
}

// Each detector channel hears its own channel and, as the link grows, the other one: F = 1 takes
// only its own, F = 1/2 both equally, F = 0 only the other. Then the external key is blended in.
template <typename Kind>
void Dynamics_Module<Kind>::link_and_blend(const juce::dsp::AudioBlock<float>& main,
                                           const juce::dsp::AudioBlock<float>& sidechain, size_t n)
{
    // With lr_link 0, f = 1 and each channel hears only itself; with lr_link 1, f = 0.5 and both
    // hear (l + r) / 2.
    const float f = std::clamp(1.0f - settings_record.lr_link.load(std::memory_order_relaxed) / 2.0f, -1.0f, 1.0f);
    const float external = settings_record.ext_sc_mix.load(std::memory_order_relaxed);
    const float internal = 1.0f - external;
    // Without a two-channel key, the detector holds only the internal signal, scaled by 1 -
    // ext_sc_mix.
    const bool keyed = sidechain.getNumChannels() >= 2;
    const float* l = main.getChannelPointer(0);
    const float* r = main.getChannelPointer(1);
    float* dl = detector.getWritePointer(0);
    float* dr = detector.getWritePointer(1);
    for (size_t i = 0; i < n; ++i)
    {
        // For example, f = 0.75, ext_sc_mix 0.5, l = 1 and r = 0 give dl = 0.375 and dr = 0.125.
        dl[i] = (f * l[i] + (1.0f - f) * r[i]) * internal;
        dr[i] = (f * r[i] + (1.0f - f) * l[i]) * internal;
    }
    if (!keyed)
        return;
    const float* kl = sidechain.getChannelPointer(0);
    const float* kr = sidechain.getChannelPointer(1);
    for (size_t i = 0; i < n; ++i)
    {
        dl[i] += external * kl[i];
        dr[i] += external * kr[i];
    }
}

// Step 9 and 10: each channel times its gains, whose smallest is the block's reduction.
template <typename Kind> void Dynamics_Module<Kind>::apply_gains(juce::dsp::AudioBlock<float>& main, size_t n)
{
    auto& reduction_db = record.gain_reduction_db[Kind::index];
    for (size_t c = 0; c < 2; ++c)
    {
        const float* gains = detector.getReadPointer(static_cast<int>(c));
        float* samples = main.getChannelPointer(c);
        // Starting at unity means a block without reduction reports 0 dB.
        float lowest = 1.0f;
        for (size_t i = 0; i < n; ++i)
        {
            samples[i] *= gains[i];
            lowest = std::min(lowest, gains[i]);
        }
        block_min_gain[c] = lowest;
        reduction_db[c].store(Levels::gain_to_db(lowest), std::memory_order_relaxed);
    }
}

// The host sees the smaller of the two channels' block minimum, as the parameter's normalised
// value (1 = no reduction); it is only told of changes. The parameter holds values in its range's
// steps, so a gain that rounds to the value it holds is no change. Compared with the parameter
// itself, not a copy, so that a value a restored state wrote is replaced too.
template <typename Kind> void Dynamics_Module<Kind>::publish_gain_reduction(float gain)
{
    auto& p = *gain_reduction_parameter;
    if (p.getValue() == p.convertTo0to1(p.convertFrom0to1(gain)))
        return;
    p.setValueNotifyingHost(gain);
}

template <typename Kind>
void Dynamics_Module<Kind>::process_module(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain)
{
    // The block passes through untouched and ran stays false, so end_block reports no reduction.
    if (main.getNumChannels() < 2)
        return;
    ran = true;
    const size_t n = main.getNumSamples();
    auto& meters = record.module_meters[static_cast<size_t>(Kind::slot)];
    meter(input_meters, meters.input_db, main);

    // In listen mode, gain reduction is neither recomputed nor published, and block_min_gain keeps
    // its last values.
    if (settings_record.sc_eq_listen)
    {
        // The sidechain equaliser alone, on the signal itself: what the detector would hear.
        run_sidechain_equaliser(main);
        meter(output_meters, meters.output_db, main);
        return;
    }

    // The copy is taken before any gain, so the mix blends the untouched input with the processed
    // one.
    auto dry_block = juce::dsp::AudioBlock<float>(dry).getSubsetChannelBlock(0, 2).getSubBlock(0, n);
    dry_block.copyFrom(main);
    link_and_blend(main, sidechain, n);
    auto detector_block = juce::dsp::AudioBlock<float>(detector).getSubsetChannelBlock(0, 2).getSubBlock(0, n);
    run_sidechain_equaliser(detector_block);
    // compute_gains receives magnitudes and replaces them in place with linear gains.
    detector_block.replaceWithAbsoluteValueOf(detector_block);
    compute_gains(detector_block);

    apply_gains(main, n);
    // Output gain scales only the wet path before mixing; final output gain scales the mixed
    // result.
    output_gain.process(main);
    dry_wet.apply(main, dry, settings_record.mix.load(std::memory_order_relaxed));
    final_output_gain.process(main);
    meter(output_meters, meters.output_db, main);
    publish_gain_reduction(std::min(block_min_gain[0], block_min_gain[1]));
}

// A module that did not run this block (switched off, or everything bypassed) reduces nothing.
template <typename Kind> void Dynamics_Module<Kind>::end_block()
{
    // Because ran is cleared every block, a module that skips a block publishes unity gain and 0
    // dB on both channels.
    if (!ran)
    {
        block_min_gain = {1.0f, 1.0f};
        for (auto& db : record.gain_reduction_db[Kind::index])
            db.store(0.0f, std::memory_order_relaxed);
        publish_gain_reduction(1.0f);
    }
    ran = false;
}

// These are explicit instantiations, since the member definitions exist only in this file.
template class Dynamics_Module<_Compressor>;
template class Dynamics_Module<_Gate>;
