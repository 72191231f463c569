// Hands every input to a restore, as a host hands back a block it stored, then saves again. Built
// only with -DARDENTIS_FUZZ=ON in an address,undefined tree (clang); see tests/fuzz/CMakeLists.txt.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce_init;
    static VelquinAudioProcessor processor;
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    processor.setStateInformation(data, static_cast<int>(size));
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    return 0;
}
