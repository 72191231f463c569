/*
 * Runs the channel strip's audio path and wires its parameters to the stages. Each host block is
 * cut into chunks no longer than the prepared size; a chunk is copied into two stereo work buffers
 * (main and key), passed through input gain and metering, the bypass-all fade around the module
 * chain (optionally at 4x through the two oversamplers), then balance, width and pan, master out,
 * output meters and input-gain compensation, and copied back. Parameters reach the stages through
 * tree listeners; module swaps and oversampling changes alter shared state under the callback
 * lock. Host track context flows through update_track_context into the record and the shared
 * registry.
 */
#include "processor/PluginProcessor.h"

#include "dsp/Comp_Module.h"
#include "dsp/EQ_Module.h"
#include "dsp/Gate_Module.h"
#include "editor/PluginEditor.h"
#include "processor/Console_Link.h"
#include "processor/Gain_Reduction_Info.h"
#include "processor/Host_Context.h"
#include "processor/Parameter_Layout.h"
#include "processor/Plugin_State.h"

namespace
{
// Copies channel 0 and 1 of `source` (channel 0 twice when mono) into the two work channels.
void copy_stereo(juce::AudioBuffer<float>& dest, const juce::AudioBuffer<float>& source, int start, int length)
{
    // Callers pass only buses with at least one channel, so the source index is never below 0; a
    // mono source gives its channel 0 to both work channels.
    const int channels = source.getNumChannels();
    for (int c = 0; c < 2; ++c)
        dest.copyFrom(c, 0, source, std::min(c, channels - 1), start, length);
}
} // namespace

VelquinAudioProcessor::BusesProperties VelquinAudioProcessor::buses()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true)
        .withInput("Sidechain", juce::AudioChannelSet::stereo(), true);
}

VelquinAudioProcessor::VelquinAudioProcessor()
    : juce::AudioProcessor(buses()), tree(*this, nullptr, "PARAMETERS", createParameterLayout()),
      gain_reduction_info(std::make_unique<Gain_Reduction_Info>(record)),
      channel_context(std::make_unique<Host_Context>(juce::PluginHostType().type,
                                                     [this](const Track_Context& c) { update_track_context(c); })),
      console_link(std::make_unique<Console_Link>(*this))
{
    // The matrix must be valid before the first block.
    width_pan.width_listener.parameterChanged(ID::Width, tree.getRawParameterValue(ID::Width)->load());
    width_pan.pan_listener.parameterChanged(ID::Pan, tree.getRawParameterValue(ID::Pan)->load());
    width_pan.snap();

    // Each equaliser sits in the slot whose number is its own index, followed by the compressor
    // and gate; all slots are filled before register_listeners, which skips empty ones.
    for (int e = 0; e < Index::num_eq_modules; ++e)
        modules[(size_t) e] = std::make_unique<EQ_Module>(record, e, tree);
    modules[Index::Comp] = std::make_unique<Comp_Module>(record, tree);
    modules[Index::Gate] = std::make_unique<Gate_Module>(record, tree);

    register_listeners();
    // The instance joins the shared registry, told whether this host type offers channel context;
    // the destructor removes it again.
    communication->register_instance(record,
                                     Communication_Module::host_offers_context(juce::PluginHostType().type));
}

VelquinAudioProcessor::~VelquinAudioProcessor() { communication->remove_instance(record); }

void VelquinAudioProcessor::register_listeners()
{
    // Module listeners go first, through the same walk set_module uses; then the fixed stages,
    // each parameter to its own listener object.
    for (int slot = 0; slot < Index::num_modules; ++slot)
        register_module_listeners(static_cast<Index::Modules>(slot), true);
    const std::pair<const juce::String*, juce::AudioProcessorValueTreeState::Listener*> distortion_listeners[] = {
        {&ID::Distortion_Enabled, &distortion.enable_smoother.enabled_listener},
        {&ID::Distortion_Threshold, &distortion.threshold_listener},
        {&ID::Distortion_Type, &distortion.type_listener},
        {&ID::Distortion_Output, &distortion.output_listener},
        {&ID::Distortion_Mix, &distortion.mix_listener}};
    for (const auto& [id, listener] : distortion_listeners)
        tree.addParameterListener(*id, listener);
    tree.addParameterListener(ID::Input, &input_gain.listener);
    tree.addParameterListener(ID::MasterOut, &master_out_listener);
    tree.addParameterListener(ID::LR_Balance, &balance.listener);
    tree.addParameterListener(ID::Pan, &width_pan.pan_listener);
    tree.addParameterListener(ID::Width, &width_pan.width_listener);
    tree.addParameterListener(ID::Bypass, &bypass_all.enabled_listener);
    tree.addParameterListener(ID::Oversampling_Enabled, &oversampling_listener);
}

// Registers (or removes) a module's listeners in the order its parameters are listed for it:
// an equaliser's "enabled", "output", "auto_gain_enabled", then per band; the dynamics modules'
// settings with their sidechain bands in the middle.
void VelquinAudioProcessor::register_module_listeners(Index::Modules slot, bool add)
{
    auto* m = modules[(size_t) slot].get();
    if (m == nullptr)
        return;
    // A kind the module answers with no listener is skipped, and the same walk with add false
    // removes exactly what it added.
    auto attach = [&](const juce::String& id, size_t band, size_t kind) {
        if (auto* listener = m->getParameterListener(0, band, kind))
            add ? tree.addParameterListener(id, listener) : tree.removeParameterListener(id, listener);
    };

    if (slot == Index::EQ1 || slot == Index::EQ2)
    {
        using namespace Index::Listener_Kind;
        // The slot number is the equaliser number passed to ID::EQ, which holds because the
        // constructor places equaliser e in slot e.
        const auto e = static_cast<size_t>(slot);
        attach(ID::EQ::enabled(e), 0, eq_enabled);
        attach(ID::EQ::output(e), 0, eq_output);
        attach(ID::EQ::auto_gain_enabled(e), 0, eq_auto_gain_enabled);
        for (size_t b = 0; b < Index::num_eq_bands; ++b)
        {
            namespace Band = ID::EQ::Band;
            const std::pair<juce::String, size_t> band_kinds[] = {
                {Band::shape(e, b), band_shape}, {Band::stereo_mode(e, b), band_stereo_mode},
                {Band::balance(e, b), band_balance}, {Band::enabled(e, b), band_enabled},
                {Band::gain(e, b), band_gain}, {Band::freq(e, b), band_freq},
                {Band::q(e, b), band_q}, {Band::listen(e, b), band_listen}};
            for (const auto& [id, kind] : band_kinds)
                attach(id, b, kind);
        }
        return;
    }

    using namespace Index::Listener_Kind;
    // The compressor's setting ids are built with a 0 passed to the builder, the gate's without.
    const auto id = [slot](const char* setting) {
        return slot == Index::Comp ? ID::Comp::setting(setting)(0) : ID::Gate::setting(setting);
    };
    const auto sc_id = [slot](const char* setting, size_t band) {
        return slot == Index::Comp ? ID::Comp::sc_eq(setting)(band) : ID::Gate::sc_eq(setting)(band);
    };
    const std::pair<const char*, size_t> leading[] = {{"enabled", dynamics_enabled}, {"threshold", threshold},
                                                      {"ratio", ratio},           {"attack", attack},
                                                      {"release", release},       {"output", dynamics_output},
                                                      {"mix", mix}};
    for (const auto& [setting, kind] : leading)
        attach(id(setting), 0, kind);
    // Every sidechain band's four settings share the sc_eq_band kind and differ only in the band
    // number passed along.
    for (size_t b = 0; b < Index::num_sc_eq_bands; ++b)
        for (const char* setting : {"enabled", "gain", "freq", "q"})
            attach(sc_id(setting, b), b, sc_eq_band);
    const std::pair<const char*, size_t> trailing[] = {{"ext_sc_mix", ext_sc_mix},
                                                       {"lr_link", lr_link},
                                                       {"final_output", final_output},
                                                       {"sc_eq_listen_enabled", sc_eq_listen_enabled}};
    for (const auto& [setting, kind] : trailing)
        attach(id(setting), 0, kind);
}

void VelquinAudioProcessor::set_module(Index::Modules slot, std::unique_ptr<DSP_Module> module)
{
    // Unregistering before the swap leaves no listener pointing into the outgoing module; between
    // the two calls, changes to this slot's parameters reach no module.
    register_module_listeners(slot, false);
    {
        const juce::ScopedLock lock(getCallbackLock());
        // Under the callback lock a block sees either the old or the new module; the old one, now
        // held in `module`, is destroyed when the function returns, after the lock is released.
        std::swap(modules[(size_t) slot], module);
    }
    register_module_listeners(slot, true);
}

int VelquinAudioProcessor::oversampling_latency() const
{
    return main_oversampler.latency_in_samples();
}

void VelquinAudioProcessor::set_stage_coefficients(float coefficient)
{
    input_gain.set_coefficient(coefficient);
    master_out.coefficient = coefficient;
    width_pan.set_coefficient(coefficient);
}

void VelquinAudioProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    // The spec always asks for at least two channels, since the chain runs on the two work
    // channels even with a mono output.
    channel_count = std::max(2, getTotalNumOutputChannels());
    // Resizing only when the shape differs keeps repeated prepares from reallocating.
    for (auto* buffer : {&work, &sidechain})
        if (buffer->getNumChannels() != 2 || buffer->getNumSamples() != maximumBlockSize)
            buffer->setSize(2, maximumBlockSize);
    work.clear();
    sidechain.clear();
    // Marks the key as already silent so process_chunk does not clear it again while no sidechain
    // arrives.
    sidechain_clear = true;

    for (auto* os : {&main_oversampler, &sidechain_oversampler})
        os->prepare(static_cast<size_t>(maximumBlockSize));
    // Sized for a 4x block even with oversampling off, because the oversampling listener can
    // switch it on later without a new prepare.
    if (silent_key.getNumSamples() != maximumBlockSize * oversampling_factor)
        silent_key.setSize(2, maximumBlockSize * oversampling_factor);
    key_oversampler_idle = true;

    record.host_sample_rate = sampleRate;
    // Example: 48000 Hz with oversampling on gives a processing rate of 192000; the block size in
    // the spec is four times the host maximum either way.
    const double processing_rate = record.oversampling_on ? sampleRate * oversampling_factor : sampleRate;
    const juce::dsp::ProcessSpec spec{processing_rate,
                                      static_cast<juce::uint32>(maximumBlockSize * oversampling_factor),
                                      static_cast<juce::uint32>(channel_count)};
    latency_reporter.request(record.oversampling_on ? oversampling_latency() : 0);
    record.processing_sample_rate = processing_rate;

    for (auto& m : modules)
        if (m != nullptr)
        {
            m->prepare(spec);
            m->reset_module();
        }
    // Only prepared: its characters keep the state they have.
    distortion.prepare(spec);

    // The coefficient comes from the host rate because these stages run outside the oversampled
    // section.
    const float coefficient = Levels::fade_coefficient(sampleRate);
    set_stage_coefficients(coefficient);
    balance.prepare(sampleRate);
    width_pan.prepare(maximumBlockSize);
    // Playback starts on the current settings: a project restored with its master out down must not
    // fade in from 0 dB when it starts, nor its width from 100%.
    input_gain.snap();
    master_out.snap();
    width_pan.snap();

    // The bypass fade wraps the oversampled section from outside, so it too works at the host
    // rate.
    bypass_all.prepare(channel_count, maximumBlockSize, sampleRate);
}

void VelquinAudioProcessor::releaseResources()
{
    // Buffers stay allocated; only oversampler, module, distortion and balance state is cleared,
    // and reset() does the same.
    main_oversampler.reset();
    sidechain_oversampler.reset();
    for (auto& m : modules)
        if (m != nullptr)
            m->reset_module();
    distortion.reset_module();
    balance.reset();
}

void VelquinAudioProcessor::reset() { releaseResources(); }

bool VelquinAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    // Only the main bus is checked: input and output must match and be mono or stereo, whatever
    // the sidechain bus carries.
    const bool mono_or_stereo = out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    return mono_or_stereo && layouts.getMainInputChannelSet() == out;
}

void VelquinAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals no_denormals;
    const int samples = buffer.getNumSamples();
    // Output channels with no matching input channel are silenced first.
    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear(c, 0, samples);
    // Before the first prepare the work buffer has no samples and nothing is processed.
    if (getMainBusNumInputChannels() == 0 || getMainBusNumOutputChannels() == 0 || work.getNumSamples() == 0)
        return;

    // A host that sends more than it announced is served in announced-size pieces.
    for (int start = 0; start < samples; start += work.getNumSamples())
        process_chunk(buffer, start, std::min(work.getNumSamples(), samples - start));
}

void VelquinAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::AudioProcessor::processBlockBypassed(buffer, midi);
    // No module runs: their reduction meters return to rest.
    for (auto& m : modules)
        if (m != nullptr)
            m->end_block();
}

int32_t VelquinAudioProcessor::queryIEditController(const Steinberg::TUID iid, void** obj)
{
    // The channel context is asked first; only if it does not answer kResultOk is the
    // gain-reduction info asked, and its result is returned as it is.
    if (channel_context->query_from_controller(iid, obj) == Steinberg::kResultOk)
        return Steinberg::kResultOk;
    return gain_reduction_info->query_from_controller(iid, obj);
}

int32_t VelquinAudioProcessor::queryIAudioProcessor(const Steinberg::TUID iid, void** obj)
{
    return console_link->query_from_component(iid, obj);
}

void VelquinAudioProcessor::setIComponentHandler(Steinberg::FUnknown* handler) { channel_context->set_component_handler(handler); }

void VelquinAudioProcessor::setIHostApplication(Steinberg::FUnknown* host) { channel_context->set_host_application(host); }

void VelquinAudioProcessor::updateTrackProperties(const TrackProperties& properties)
{
    Track_Context delivered;
#if JUCE_MAJOR_VERSION >= 8
    // An absent name becomes empty and an absent colour transparent black, matching the older
    // non-optional fields.
    delivered.name = properties.name.value_or(juce::String());
    delivered.colour = properties.colour.value_or(juce::Colours::transparentBlack);
#else
    // Empty and transparent black when the host did not say.
    delivered.name = properties.name;
    delivered.colour = properties.colour;
#endif
    update_track_context(delivered);
}

void VelquinAudioProcessor::update_track_context(const Track_Context& delivered)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Compared before anything is overwritten.
    const bool renamed = delivered.name != record.track_name.get();
    const bool moved = delivered.index.has_value() && *delivered.index != record.host_track_index;

    if (renamed)
        record.track_name.set(delivered.name);
    // The colour is overwritten on every delivery, even with the transparent-black fallback.
    record.track_colour = delivered.colour;
    record.track_mute = delivered.mute.value_or(record.track_mute);
    record.track_solo = delivered.solo.value_or(record.track_solo);
    record.host_track_index = delivered.index.value_or(record.host_track_index);

    // Solo state is recomputed on every delivery; editors are refreshed only for a new name or
    // index, not for a colour, mute or solo change.
    communication->update_any_solo();
    if (renamed || moved)
        communication->mark_editors_for_update();
}

void VelquinAudioProcessor::process_chunk(juce::AudioBuffer<float>& buffer, int start, int length)
{
    const auto main_in = getBusBuffer(buffer, true, 0);
    // The chunk goes to offset 0 of the work buffers, so the blocks below cover their first
    // `length` samples.
    copy_stereo(work, main_in, start, length);

    const bool has_sidechain = getBusCount(true) > 1 && getChannelCountOfBus(true, 1) > 0;
    // While no sidechain bus has channels the key is cleared once and then left alone, which
    // sidechain_clear records.
    if (has_sidechain)
    {
        copy_stereo(sidechain, getBusBuffer(buffer, true, 1), start, length);
        sidechain_clear = false;
    }
    else if (!sidechain_clear)
    {
        sidechain.clear();
        sidechain_clear = true;
    }

    juce::dsp::AudioBlock<float> main_block = juce::dsp::AudioBlock<float>(work).getSubBlock(0, (size_t) length);
    juce::dsp::AudioBlock<float> sc_block = juce::dsp::AudioBlock<float>(sidechain).getSubBlock(0, (size_t) length);

    // Input gain comes before the input meters, so they show the level after it.
    input_gain.process_input(main_block);

    for (int c = 0; c < 2; ++c)
    {
        input_meters[(size_t) c].run(work.getReadPointer(c), length);
        input_meters[(size_t) c].publish(record.input_level_db[(size_t) c]);
        // The key meters run even without a sidechain and then read the cleared buffer.
        sidechain_meters[(size_t) c].run(sidechain.getReadPointer(c), length);
        sidechain_meters[(size_t) c].publish(record.sidechain_level_db[(size_t) c]);
    }

    // Only the module chain is inside the bypass fade; balance, width and pan, master out and the
    // meters run either way. Every module's end_block runs for each chunk, whether or not the
    // chain ran.
    bypass_all.run(main_block, [&] { process_block_need_to_be_upsampled(main_block, sc_block); });
    for (auto& m : modules)
        if (m != nullptr)
            m->end_block();

    balance.process(main_block);
    width_pan.process(main_block);
    master_out.process(main_block);

    for (int c = 0; c < 2; ++c)
    {
        output_meters[(size_t) c].run(work.getReadPointer(c), length);
        output_meters[(size_t) c].publish(record.output_level_db[(size_t) c]);
    }

    // Compensation comes after the output meters, so the meters do not include it.
    input_gain.process_compensation(main_block);

    auto main_out = getBusBuffer(buffer, false, 0);
    if (main_out.getNumChannels() == 1)
    {
        // A mono output gets the average of the two work channels: (L + R) / 2.
        main_out.copyFrom(0, start, work, 0, 0, length);
        main_out.addFrom(0, start, work, 1, 0, length);
        main_out.applyGain(0, start, length, 0.5f);
    }
    else
        for (int c = 0; c < std::min(2, main_out.getNumChannels()); ++c)
            main_out.copyFrom(c, start, work, c, 0, length);
}

void VelquinAudioProcessor::process_block_need_to_be_upsampled(juce::dsp::AudioBlock<float>& main,
                                                                 juce::dsp::AudioBlock<float>& sc)
{
    if (!record.oversampling_on)
    {
        run_chain(main, sc);
        return;
    }
    // main_up holds four times as many samples as main; process_down at the end writes the result
    // back into main.
    auto main_up = main_oversampler.process_up(main);
    if (key_is_read())
    {
        // Its filters still hold the key as it was when it was last read.
        if (key_oversampler_idle)
            sidechain_oversampler.reset();
        key_oversampler_idle = false;
        auto sc_up = sidechain_oversampler.process_up(sc);
        run_chain(main_up, sc_up);
        sidechain_oversampler.process_down(sc);
    }
    else
    {
        // While the key is not read its oversampler is skipped and the chain gets a zeroed key of
        // the upsampled length, cleared again on each use.
        key_oversampler_idle = true;
        auto silent = juce::dsp::AudioBlock<float>(silent_key).getSubBlock(0, main_up.getNumSamples());
        silent.clear();
        run_chain(main_up, silent);
    }
    main_oversampler.process_down(main);
}

// Upsampling the key costs as much as the main signal's; it is only worth it while a running
// compressor or gate blends some of it into its detector.
bool VelquinAudioProcessor::key_is_read() const
{
    if (sidechain_clear)
        return false;
    for (const auto slot : {Index::Comp, Index::Gate})
    {
        const auto* m = modules[(size_t) slot].get();
        const auto& settings = record.dynamics[slot == Index::Comp ? _Compressor::index : _Gate::index];
        // A fading module counts as running, so its detector keeps the key through a switch-off
        // fade; an ext_sc_mix above 0 is needed as well.
        if (m != nullptr && (m->enable_smoother.is_enabled() || m->enable_smoother.is_fading())
            && settings.ext_sc_mix.load(std::memory_order_relaxed) > 0.0f)
            return true;
    }
    return false;
}

void VelquinAudioProcessor::run_chain(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sc)
{
    // The order is copied once per block, so a reorder takes effect on the next block; its entries
    // are slot numbers and empty slots are skipped.
    const auto order = record.module_order.get();
    for (int index : order)
        if (auto* m = modules[(size_t) index].get())
            m->process(main, sc);
    distortion.process(main, sc);
}

void VelquinAudioProcessor::Oversampling_Lisener::parameterChanged(const juce::String&, float value)
{
    auto& p = processor;
    const bool on = value != 0.0f;
    // Latency is computed before taking the lock; when the state already matches, the function
    // returns inside the lock without reporting any latency.
    const int latency = on ? p.oversampling_latency() : 0;
    {
        // The new rate, the designs for it and the flag change together: no block runs with the
        // chain's coefficients made for the other rate.
        const juce::ScopedLock lock(p.getCallbackLock());
        if (on == p.record.oversampling_on)
            return;
        // Example: a 44100 Hz host gives 176400 with oversampling on and 44100 with it off.
        const double rate = on ? p.record.host_sample_rate * oversampling_factor : p.record.host_sample_rate;
        p.record.processing_sample_rate = rate;
        for (auto& m : p.modules)
            if (m != nullptr)
                m->sampling_rate_changed(rate);
        p.distortion.sampling_rate_changed(rate);
        p.record.oversampling_on = on;
    }
    p.latency_reporter.request(latency);
}

juce::AudioProcessorEditor* VelquinAudioProcessor::createEditor() { return new VelquinAudioProcessorEditor(*this); }

void VelquinAudioProcessor::getStateInformation(juce::MemoryBlock& dest)
{
    // State is written from the parameter tree, the record and the shared registry together;
    // setStateInformation reads the same three.
    Plugin_State::write(dest, tree, record, *communication);
}

void VelquinAudioProcessor::setStateInformation(const void* data, int size)
{
    Plugin_State::read(data, size, tree, record, *communication);
}
