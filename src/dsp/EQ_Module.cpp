/*
 * Runs one equaliser on a stereo block. The signal passes through the per-band processors, then
 * the automatic gain while it is on, then the output gain, with peak meters before and after and
 * the result pushed to the analyser. Each band has a listener and a processor: the listener
 * derives settings and designs into the shared EQ record, and the processor filters from that
 * record on the audio thread, both holding the same band parameters and filters. The constructor
 * wires them and then calls sync, so bands start on the tree's values; prepare settles and snaps
 * again, and reset_module only clears filter states.
 */
#include "dsp/EQ_Module.h"

#include "processor/Parameter_IDs.h"

EQ_Module::EQ_Module(Processor_Info& info, int eq_index, juce::AudioProcessorValueTreeState& tree)
    : DSP_Module(info, tree.getRawParameterValue(ID::EQ::enabled((size_t) eq_index))->load() != 0.0f),
      index(eq_index), eq(info.eq[(size_t) eq_index]), auto_gain(eq.auto_gain_db), output(eq.output_db),
      glide_coefficient(Levels::one_pole(info.processing_sample_rate, band_glide_seconds)),
      auto_gain_listener(info, eq.auto_gain_enabled), output_listener(info, eq.output_db)
{
    for (size_t b = 0; b < listeners.size(); ++b)
    {
        // The span over all bands lets each listener total the automatic gain of the whole
        // equaliser; the gain parameter is read when the band changes to a shape that has a gain.
        const EQ_Band_Context context{&info,
                                      &eq.bands[b],
                                      &eq.filters[b],
                                      std::span<EQ_Parameters_>(eq.bands),
                                      &eq.auto_gain_db,
                                      tree.getRawParameterValue(ID::EQ::Band::gain((size_t) eq_index, b))};
        listeners[b] = std::make_unique<Listener>(b, context);
        processors[b] = std::make_unique<Processor>(info, eq.bands[b], eq.filters[b], glide_coefficient);
    }
    // Without this, bands would start from the record's defaults until each parameter first
    // changed.
    sync(tree);
}

void EQ_Module::sync(juce::AudioProcessorValueTreeState& tree)
{
    const auto e = static_cast<size_t>(index);
    namespace Band_ID = ID::EQ::Band;
    for (size_t b = 0; b < listeners.size(); ++b)
    {
        // Shape first: it decides whether the gain counts.
        for (const auto& id : {Band_ID::shape(e, b), Band_ID::stereo_mode(e, b), Band_ID::balance(e, b),
                               Band_ID::enabled(e, b), Band_ID::gain(e, b), Band_ID::freq(e, b), Band_ID::q(e, b),
                               Band_ID::listen(e, b)})
            listeners[b]->parameterChanged(id, tree.getRawParameterValue(id)->load());
        // Settling after all eight parameters of the band have been delivered puts it at rest on
        // them instead of gliding there from its earlier state.
        processors[b]->settle();
    }
    auto_gain_listener.parameterChanged({}, tree.getRawParameterValue(ID::EQ::auto_gain_enabled(e))->load());
    output_listener.parameterChanged({}, tree.getRawParameterValue(ID::EQ::output(e))->load());
    auto_gain.snap();
    output.snap();
}

// The first index is ignored. Any kind other than the three module ones selects a band listener,
// or null for a band index of six or more.
juce::AudioProcessorValueTreeState::Listener* EQ_Module::getParameterListener(size_t, size_t band, size_t kind)
{
    using namespace Index::Listener_Kind;
    switch (kind)
    {
    case eq_enabled: return &enable_smoother.enabled_listener;
    case eq_output: return &output_listener;
    case eq_auto_gain_enabled: return &auto_gain_listener;
    default: return band < listeners.size() ? listeners[band].get() : nullptr;
    }
}

// Playback starts on the settings as they are now (a host restores a project before it plays):
// bands, automatic gain and output at rest on their targets. Filter states are cleared by
// reset_module, which follows every prepare.
void EQ_Module::prepare_module(const juce::dsp::ProcessSpec& spec)
{
    // Coefficients and designs are moved to the new rate first, so settling lands on designs for
    // that rate.
    sampling_rate_changed_module(spec.sampleRate);
    for (auto& band : processors)
        band->settle();
    auto_gain.snap();
    output.snap();
}

void EQ_Module::reset_module()
{
    for (auto& band : eq.filters)
        band.reset();
}

void EQ_Module::sampling_rate_changed_module(const double& newRate)
{
    output.coefficient = Levels::fade_coefficient(newRate);
    glide_coefficient = Levels::one_pole(newRate, band_glide_seconds);
    // Each listener redesigns its band at the new rate, since band coefficients depend on it.
    for (auto& listener : listeners)
        listener->update_coeff();
}

void EQ_Module::process_module(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>&)
{
    // A block with fewer than two channels passes through untouched: no metering, no processing,
    // no analyser feed.
    if (main.getNumChannels() < 2)
        return;
    const int n = static_cast<int>(main.getNumSamples());
    auto& meters = record.module_meters[(size_t) index];
    for (size_t c = 0; c < 2; ++c)
    {
        input_meters[c].run(main.getChannelPointer(c), n);
        input_meters[c].publish(meters.input_db[c]);
    }

    process_bands(processors, engine, main);
    // Checked on every block; switching the automatic gain off drops it at the next block, and
    // nothing here fades it out.
    if (eq.auto_gain_enabled)
        auto_gain.process(main);
    output.process(main);

    for (size_t c = 0; c < 2; ++c)
    {
        output_meters[c].run(main.getChannelPointer(c), n);
        output_meters[c].publish(meters.output_db[c]);
    }
    // The analyser sees the signal after the output gain, the same signal the output meters read.
    record.analyser[(size_t) index].push(main.getChannelPointer(0), main.getChannelPointer(1), n);
}
