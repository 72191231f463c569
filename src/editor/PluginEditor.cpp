#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

VelquinAudioProcessorEditor::VelquinAudioProcessorEditor(VelquinAudioProcessor& p)
    : juce::AudioProcessorEditor(p), scale(p.registry().editor_scale)
{
    setSize(juce::roundToInt(design_width * scale), juce::roundToInt(design_height * scale));
}

void VelquinAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.setFont(custom_font(scale * 120.0f * 1.3f));
    g.drawText("Ardentis", getLocalBounds(), juce::Justification::centred);
}
