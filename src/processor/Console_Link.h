#pragma once

#include <pluginterfaces/base/funknown.h>

#include <atomic>

// A VST3 interface of our own, answered by the audio component (IComponent::queryInterface): it
// lets a host put an open editor's selection of linked tracks in place without the pointer. The
// command-line host uses it to link instances before it shows or drives an editor. Hosts that do
// not know it never ask for it.
namespace Console
{
inline const Steinberg::TUID link_iid = INLINE_UID(0xD1281E00, 0xD31E4817, 0x9BAEEE02, 0x9AF439E3);

class IConsole_Link : public Steinberg::FUnknown
{
public:
    // The instance's open editor: its selection becomes the instance itself followed by the listed
    // registry indices (its own index and indices that name no instance are skipped), inverted[k]
    // non-zero marking track k as following inverted. kResultFalse when no editor is open,
    // kInvalidArgument for a negative count or missing arrays. Message thread only.
    virtual Steinberg::tresult PLUGIN_API link_tracks(const Steinberg::int32* tracks, const Steinberg::uint8* inverted,
                                                      Steinberg::int32 count) = 0;
};
} // namespace Console

class VelquinAudioProcessor;

// The processor's answer to the interface. It lives inside the processor: references are counted
// as the interface asks, but the last release does not delete it.
class Console_Link final : public Console::IConsole_Link
{
public:
    explicit Console_Link(VelquinAudioProcessor& owner_) : owner(owner_) {}

    // The component's extension query: this object, with a reference added, for its own ID only.
    Steinberg::tresult query_from_component(const Steinberg::TUID interface_id, void** obj);

    Steinberg::tresult PLUGIN_API link_tracks(const Steinberg::int32* tracks, const Steinberg::uint8* inverted,
                                              Steinberg::int32 count) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interface_id, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    VelquinAudioProcessor& owner;
    std::atomic<Steinberg::uint32> references{0};
};
