/*
 * Wraps every module in its enable fade: prepare and rate changes reach the fade first and then
 * the module's own hook, and processing runs the module only through the fade.
 */
#include "dsp/DSP_Module.h"

DSP_Module::DSP_Module(Processor_Info& record_, bool initially_enabled)
    : enable_smoother(*this, record_, enabled), record(record_), enabled(initially_enabled)
{
}

void DSP_Module::prepare(const juce::dsp::ProcessSpec& spec)
{
    enable_smoother.prepare(static_cast<int>(spec.numChannels), static_cast<int>(spec.maximumBlockSize),
                            spec.sampleRate);
    prepare_module(spec);
}

void DSP_Module::process(juce::dsp::AudioBlock<float>& main, juce::dsp::AudioBlock<float>& sidechain)
{
    // The lambda lets the fade decide whether the module runs and how its output is blended while
    // fading.
    enable_smoother.run(main, [&] { process_module(main, sidechain); });
}

void DSP_Module::sampling_rate_changed(double rate)
{
    enable_smoother.set_rate(rate);
    sampling_rate_changed_module(rate);
}
