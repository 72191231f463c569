#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/vsttypes.h>
#include <juce_audio_processors/format_types/pslextensions/ipslcontextinfo.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// One delivery of the host's channel context. The standard VST3 channel context carries only the
// name and the colour; a delivery without mute, solo or index leaves the instance's values as they
// are, so a soloed channel does not read as unsoloed until the host's next report.
struct Track_Context
{
    juce::String name;                                   // empty when the host gave none
    juce::Colour colour{juce::Colours::transparentBlack}; // transparent black when the host gave none
    std::optional<bool> mute, solo;
    std::optional<int> index;
};

// Whether the host's "color" integer is worth reading: any Live's is not.
bool host_colour_is_read(juce::PluginHostType::HostType host);
// The host's "color" integer as a colour. The extension's integer carries red in its lowest byte
// and alpha in its highest; Ardour's is 0xRRGGBBAA.
juce::Colour host_colour(Steinberg::int32 value, juce::PluginHostType::HostType host);

// The processor's side of the host's context-info extension: the handler the host notifies of
// channel changes, the reader of its provider and the writer of mute and solo.
//
// Notifications may come on the host's audio thread, so they only raise a flag; a timer on the
// message thread reads the channel and delivers it, whether or not an editor is open. The provider
// is held under a mutex that only the message thread and the host's controller calls take.
//
// The object lives inside the processor: references are counted as the interface asks, but the
// last release does not delete it. A host holds it only while it holds the controller, which holds
// the processor.
class Host_Context final : public Presonus::IContextInfoHandler,
                           public Presonus::IContextInfoHandler2,
                           private juce::Timer
{
public:
    static constexpr int tick_ms = 50;

    // `deliver` receives every delivery, on the message thread.
    Host_Context(juce::PluginHostType::HostType host, std::function<void(const Track_Context&)> deliver);
    ~Host_Context() override;

    // The host's application object, whose name identifies a host that its program file does not:
    // Ardour's headless session runner and exporter are not files named after it.
    void set_host_application(Steinberg::FUnknown* host);
    // The host's component handler, where its provider lives; a handler without one, or none at
    // all, leaves reads and writes failing.
    void set_component_handler(Steinberg::FUnknown* handler);
    // The controller's extension query: this object, with a reference added, for the two handler
    // IDs only (anything else is the controller's own to answer); kResultOk or kNoInterface.
    Steinberg::tresult query_from_controller(const Steinberg::TUID interface_id, void** obj);

    // Any thread, the audio thread included: the channel is read at the next tick.
    void PLUGIN_API notifyContextInfoChange() override;
    void PLUGIN_API notifyContextInfoChange(Steinberg::FIDString) override;

    // Message thread. One integer key of the host's channel; false when the host does not answer it.
    bool getContextInfoValue(int& value, Steinberg::FIDString id);
    // Message thread (a host may require its own UI thread, which it is while an editor is open).
    // Writes one integer key ("mute", "solo") to the host; false when there is no provider or the
    // host refuses.
    bool setContextInfoValue(Steinberg::FIDString id, int value);

    // Message thread: reads and delivers the channel if a notification is waiting.
    void read_pending();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interface_id, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    void timerCallback() override { read_pending(); }
    // Everything the host answers; nothing when it answered no key at all.
    std::optional<Track_Context> read();
    bool read_value(int& value, Steinberg::FIDString id);
    void drop_provider();

    // Set at construction on the host's thread, refined once the host names itself (possibly on
    // another thread than the message thread, which reads it).
    std::atomic<juce::PluginHostType::HostType> host_type;
    const std::function<void(const Track_Context&)> deliver;
    std::atomic<bool> changed{false};
    std::atomic<Steinberg::uint32> references{0};

    std::mutex provider_lock;
    // One reference held; the writer, where the host offers one, is the same object as the reader.
    Presonus::IContextInfoProvider* reader = nullptr;
    Presonus::IContextInfoProvider2* writer = nullptr;
};
