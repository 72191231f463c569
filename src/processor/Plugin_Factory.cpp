#include "processor/PluginProcessor.h"

// The wrapper's entry point, alone in its file: a test build of the bundle links a factory of its
// own, and the linker then leaves this one in the library.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VelquinAudioProcessor(); }
