/*
 * Gives the owning processor's own callback lock as the record's lock.
 */
#include "registry/Processor_Info.h"

#include "processor/PluginProcessor.h"

const juce::CriticalSection& Processor_Info::callback_lock() const { return processor.getCallbackLock(); }
