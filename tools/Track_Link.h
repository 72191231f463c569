#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// One entry of --link: a registry index, and whether that track follows inverted.
struct Linked_Track
{
    int index = 0;
    bool inverted = false;
};

// "1,2i": indices, each with an optional "i" for inverted. Throws Host_Error on anything else.
std::vector<Linked_Track> parse_link_list(const juce::String& list);

// Links the plug-in's open editor to the tracks through the plug-in's own VST3 interface.
// Throws Host_Error when the plug-in lacks the interface or refuses.
void link_tracks(juce::AudioPluginInstance& plugin, const std::vector<Linked_Track>& tracks);
