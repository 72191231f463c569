/*
 * Runs the saturation stage on channels 0 and 1 only. A block first feeds the meter, then a dry
 * copy is taken, then the drive ramp, the selected character and the make-up ramp apply, and
 * finally the dry blend. The parameter listeners write derived targets into the shared distortion
 * record under the callback lock, and the audio path reads them as atomics. The constructor
 * replays every listener with the tree's current values so that the record holds consistent
 * targets before the first block.
 */
#include "dsp/Distortion_Module.h"

#include "processor/Parameter_IDs.h"

#include <array>

namespace
{
constexpr double base_rate = 44100.0;
// A threshold this high or higher takes the meter to 0 rather than to a vanishing scale.
constexpr float meter_off_threshold_db = 100.0f;
// Per-sample decay of the held meter value: after 10000 samples a peak has fallen to
// 0.99992^10000, about 0.45 of itself.
constexpr float meter_release = 0.99992f;

// Fixed gains around each character, so that the three sit at about the same loudness.
struct Character_Gains
{
    float pre, post;
};
// Indexed by the Type values clip, tape and tube, in that order.
constexpr std::array<Character_Gains, 3> character_gains{{
    {0.398107f, 1.77828f},  // clip: -8 dB, +5 dB
    {0.74131f, 1.33352f},   // tape: -2.6 dB, +2.5 dB
    {0.281838f, 1.54882f},  // tube: -11 dB, +3.8 dB
}};

// The characters' settings in this stage.
constexpr float neutral = 0.5f;
constexpr float tape_flutter_depth = 0.1f;
constexpr float clip_drive = 0.75f;
} // namespace

Distortion_Module::Distortion_Module(Processor_Info& info, juce::AudioProcessorValueTreeState& tree)
    : DSP_Module(info, tree.getRawParameterValue(ID::Distortion_Enabled)->load() != 0.0f), settings(info.distortion),
      drive(info.distortion.drive_db), make_up(info.distortion.make_up_db)
{
    // The fixed character settings go in before anything can run.
    set_character_parameters();
    const std::pair<const juce::String*, juce::AudioProcessorValueTreeState::Listener*> listeners[] = {
        {&ID::Distortion_Threshold, &threshold_listener},
        {&ID::Distortion_Type, &type_listener},
        {&ID::Distortion_Output, &output_listener},
        {&ID::Distortion_Mix, &mix_listener}};
    // Each listener is called once with the tree's current value, which fills the threshold, type,
    // output and mix targets exactly as a live change would.
    for (const auto& [id, listener] : listeners)
        listener->parameterChanged(*id, tree.getRawParameterValue(*id)->load());
    // Ramps begin at their targets, so the first block does not glide in from defaults.
    dry_wet.snap(settings.wet_mix.load(std::memory_order_relaxed));
    drive.snap();
    make_up.snap();
}

void Distortion_Module::set_character_parameters()
{
    // Every tape parameter from 1 to 7 starts neutral, and flutter depth at index 3 is then
    // overridden.
    for (int p = 1; p <= 7; ++p)
        tape_character.setParameter(p, neutral);
    tape_character.setParameter(3, tape_flutter_depth);
    tube_character.parameter_b = neutral;
    clip_character.setParameter(0, neutral);
    clip_character.setParameter(1, clip_drive);
}

void Distortion_Module::set_rate(double rate)
{
    // The characters scale with the rate, so at 88200 Hz the scale is 2.
    const double scale = rate / base_rate;
    tape_character.sample_rate = tube_character.sample_rate = clip_character.sample_rate = rate;
    tape_character.overall_scale = tube_character.overall_scale = clip_character.overall_scale = scale;
    drive.coefficient = make_up.coefficient = Levels::fade_coefficient(rate);
    dry_wet.set_rate(rate);
}

void Distortion_Module::prepare_module(const juce::dsp::ProcessSpec& spec)
{
    const auto channels = static_cast<int>(spec.numChannels);
    const auto samples = static_cast<int>(spec.maximumBlockSize);
    // The dry buffer is reallocated only when the layout changes, and it must hold at least as
    // many samples as any block later processed.
    if (dry.getNumChannels() != channels || dry.getNumSamples() != samples)
        dry.setSize(channels, samples);
    // Under the lock the listeners take, so the new rate and the snapped targets cannot interleave
    // with a settings change.
    const juce::ScopedLock lock(record.callback_lock());
    set_rate(spec.sampleRate);
    // Playback starts on the settings as they are, not ramping from the last ones.
    drive.snap();
    make_up.snap();
    dry_wet.snap(settings.wet_mix.load(std::memory_order_relaxed));
}

void Distortion_Module::sampling_rate_changed_module(const double& newRate) { set_rate(newRate); }

void Distortion_Module::reset_module()
{
    tape_character.reset();
    tube_character.reset();
    clip_character.reset();
    // The fixed settings are applied again after the reset so the characters resume with the same
    // configuration.
    set_character_parameters();
}

void Distortion_Module::set_seeds(std::uint32_t left, std::uint32_t right)
{
    tape_character.set_seeds(left, right);
    tube_character.set_seeds(left, right);
    clip_character.set_seeds(left, right);
}

// The largest sample of the block (signed: a block below zero holds nothing), as the character
// sees it, held and released per sample.
void Distortion_Module::run_meter(const juce::dsp::AudioBlock<float>& block)
{
    // Seeded from the first sample rather than zero, so a block wholly below zero yields a
    // negative peak, which the hold then ignores.
    float largest = block.getSample(0, 0);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            largest = std::max(largest, block.getChannelPointer(c)[i]);
    // The meter scale is 10^(-threshold/20): with a threshold of -12 dB a peak of 0.251 reads 1.
    const float v = largest * settings.meter_scale.load(std::memory_order_relaxed);
    for (size_t i = 0; i < block.getNumSamples(); ++i)
        meter_hold = meter_hold < v ? v : meter_hold * meter_release;
    settings.meter.store(meter_hold, std::memory_order_relaxed);
}

void Distortion_Module::run_character(juce::dsp::AudioBlock<float>& block, int type)
{
    // An out-of-range type leaves the block untouched here, so the stage's net gain is just drive
    // plus make-up, which equals the output trim.
    if (type < clip || type > tube)
        return;
    const auto gains = character_gains[static_cast<size_t>(type)];
    block.multiplyBy(gains.pre);
    switch (type)
    {
    case clip: clip_character.processReplacing(block); break;
    case tape: tape_character.processReplacing(block); break;
    default: tube_character.processReplacing(block); break;
    }
    block.multiplyBy(gains.post);
}

void Distortion_Module::process_module(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>&)
{
    // Needs a stereo pair and samples. The sidechain is ignored.
    if (main.getNumChannels() < 2 || main.getNumSamples() == 0)
        return;
    auto stereo = main.getSubsetChannelBlock(0, 2);
    run_meter(stereo);
    // The dry copy is taken before the drive, so the blend mixes against the stage's input level.
    juce::dsp::AudioBlock<float>(dry).getSubsetChannelBlock(0, 2).getSubBlock(0, stereo.getNumSamples()).copyFrom(stereo);
    drive.process(stereo);
    run_character(stereo, settings.type.load(std::memory_order_relaxed));
    make_up.process(stereo);
    dry_wet.apply(stereo, dry, settings.wet_mix.load(std::memory_order_relaxed));
}

void Distortion_Module::Distortion_Threshold_Listener::parameterChanged(const juce::String&, float value)
{
    auto& r = owner.settings;
    owner.record.editor_refresh.set();
    // A threshold of 100 dB or more zeroes the meter scale. Otherwise, for example, -12 dB gives a
    // scale of 3.98, a drive of +12 dB, and a make-up of output minus 12 dB.
    const float scale = value < meter_off_threshold_db ? std::pow(10.0f, -value / 20.0f) : 0.0f;
    const juce::ScopedLock lock(owner.record.callback_lock());
    r.threshold_db.store(value, std::memory_order_relaxed);
    r.meter_scale.store(scale, std::memory_order_relaxed);
    r.drive_db.store(-value, std::memory_order_relaxed);
    r.make_up_db.store(r.output_db.load(std::memory_order_relaxed) + value, std::memory_order_relaxed);
}

void Distortion_Module::Distortion_Output_Listener::parameterChanged(const juce::String&, float value)
{
    auto& r = owner.settings;
    const juce::ScopedLock lock(owner.record.callback_lock());
    r.output_db.store(value, std::memory_order_relaxed);
    // Make-up is threshold plus output, so with a threshold of -12 dB and an output of +3 dB it
    // becomes -9 dB.
    r.make_up_db.store(r.threshold_db.load(std::memory_order_relaxed) + value, std::memory_order_relaxed);
}

void Distortion_Module::Distortion_Mix_Listener::parameterChanged(const juce::String&, float value)
{
    auto& r = owner.settings;
    const juce::ScopedLock lock(owner.record.callback_lock());
    r.wet_mix.store(value, std::memory_order_relaxed);
    // Only wet_mix feeds the audio path. dry_mix is its complement, for example 0.3 wet gives 0.7
    // dry.
    r.dry_mix.store(1.0f - value, std::memory_order_relaxed);
}

// The characters keep their states: switching only chooses which one runs.
void Distortion_Module::Distortion_Type_Listener::parameterChanged(const juce::String&, float value)
{
    const juce::ScopedLock lock(owner.record.callback_lock());
    // The float value is truncated to an int, and run_character checks it against the Type range.
    owner.settings.type.store(static_cast<int>(value), std::memory_order_relaxed);
}
