// Hands every input to a restore, as a host hands back a block it stored, then saves again. Built
// only with -DARDENTIS_FUZZ=ON in an address,undefined tree (clang); see tests/fuzz/CMakeLists.txt.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
// Made once, as a host makes its instances, before the first input.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
std::unique_ptr<VelquinAudioProcessor> processor;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<VelquinAudioProcessor>();
    // The framework's own statics were made after the two above, so they would go before them at
    // exit, and the framework's shutdown would free them a second time. A handler registered now
    // runs before those statics go.
    std::atexit([] {
        processor.reset();
        framework.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    processor->setStateInformation(data, static_cast<int>(size));
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    return 0;
}
