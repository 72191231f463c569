#pragma once

#include "editor/Custom_Font.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VelquinAudioProcessor;

// The editor window on its design canvas, scaled by the process-wide editor scale.
class VelquinAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr float design_width = 2199.0f;
    static constexpr float design_height = 1957.5f;

    explicit VelquinAudioProcessorEditor(VelquinAudioProcessor& processor);

    void paint(juce::Graphics& g) override;

private:
    juce::SharedResourcePointer<Custom_Typeface> typeface;
    float scale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelquinAudioProcessorEditor)
};
