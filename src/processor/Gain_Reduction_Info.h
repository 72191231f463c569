#pragma once

#include "registry/Processor_Info.h"

#include <pluginterfaces/base/funknown.h>
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>

#include <atomic>

// The host's gain-reduction query, answered for the edit controller: the compressor's and the
// gate's reductions summed in dB, each the block's smallest gain over both channels, as their
// gain-reduction parameters carry it. It is read from the record's meters because the parameters
// hold their values in steps of 1/4800 of their range, several dB coarse at deep reductions. A
// module that does not run, bypassed included, meters 0.
//
// The object lives inside the processor: references are counted as the interface asks, but the
// last release does not delete it. A host holds it only while it holds the controller, which holds
// the processor.
class Gain_Reduction_Info final : public Presonus::IGainReductionInfo
{
public:
    explicit Gain_Reduction_Info(const Processor_Info& record_) : record(record_) {}

    // The controller's extension query: this object, with a reference added, for the interface's
    // ID only (anything else is the controller's own to answer); kResultOk or kNoInterface.
    Steinberg::tresult query_from_controller(const Steinberg::TUID interface_id, void** obj);

    double PLUGIN_API getGainReductionValueInDb() override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interface_id, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    const Processor_Info& record;
    std::atomic<Steinberg::uint32> references{0};
};
