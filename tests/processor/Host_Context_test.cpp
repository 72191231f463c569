#include "processor/Host_Context.h"
#include "processor/PluginProcessor.h"
#include "support/Allocation_Counter.h"
#include "support/Fake_Channel.h"
#include "support/Realtime_Context.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// A host-context modifier on its own, for a given host, that keeps what it delivers.
struct Modifier
{
    explicit Modifier(juce::PluginHostType::HostType host)
        : context(host, [this](const Track_Context& c) { delivered.push_back(c); })
    {
        context.set_component_handler(&channel);
    }

    // A notification, then the message thread's next tick.
    void notify_and_tick()
    {
        context.notifyContextInfoChange();
        context.read_pending();
    }

    Fake_Channel channel;
    std::vector<Track_Context> delivered;
    Host_Context context;
};

std::string argb(juce::Colour c) { return c.toDisplayString(true).toStdString(); }

// The host's application object, as the wrapper passes it on; it outlives the plug-in.
class Fake_Application final : public Steinberg::Vst::IHostApplication
{
public:
    explicit Fake_Application(std::u16string name_) : name(std::move(name_)) {}

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 text) override
    {
        std::copy(name.begin(), name.end(), text);
        text[name.size()] = 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void**) override { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interface_id, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (!iidEqual(interface_id, Steinberg::Vst::IHostApplication_iid) && !iidEqual(interface_id, Steinberg::FUnknown_iid))
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }
        *obj = this;
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::u16string name;
};
} // namespace

// The extension's integer carries red in its lowest byte; Ardour's is RGBA from the highest; the
// value any Live gives is not even asked for.
TEST(HostContext, ChannelColourPerHost)
{
    using Host = juce::PluginHostType;
    struct Case
    {
        const char* name;
        Host::HostType host;
        int value;
        bool read;
        juce::Colour expected;
    };
    const Case cases[] = {
        {"bytes 11 22 33 FF", Host::StudioOne, static_cast<int>(0xff332211u), true, juce::Colour(0xff112233u)},
        {"unknown host, half alpha", Host::UnknownHost, static_cast<int>(0x80c08020u), true, juce::Colour(0x802080c0u)},
        {"Ardour", Host::Ardour, 0x2080c0ff, true, juce::Colour(0xff2080c0u)},
        {"Live 11", Host::AbletonLive11, static_cast<int>(0xff332211u), false, juce::Colours::transparentBlack},
        {"any Live", Host::AbletonLiveGeneric, static_cast<int>(0xff332211u), false, juce::Colours::transparentBlack},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Modifier m(c.host);
        m.channel.values = {{"color", c.value}, {"index", 3}};
        m.notify_and_tick();
        ASSERT_EQ(m.delivered.size(), 1u);
        EXPECT_EQ(argb(m.delivered[0].colour), argb(c.expected));
        EXPECT_EQ(m.channel.was_read("color"), c.read);
    }
}

// A host whose program file does not tell who it is (Ardour's headless tools) is known by the name
// it gives itself; another name leaves the program file's answer.
TEST(HostContext, HostIsKnownByItsOwnName)
{
    const std::pair<std::u16string, juce::Colour> cases[] = {
        {u"Ardour", juce::Colour(0xff2080c0u)},
        {u"Some Host", juce::Colour(0x20ffc080u)},
    };
    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE(juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name.c_str()))));
        Fake_Application application(name);
        Modifier m(juce::PluginHostType::UnknownHost);
        m.context.set_host_application(&application);
        m.channel.values = {{"color", 0x2080c0ff}};
        m.notify_and_tick();
        ASSERT_EQ(m.delivered.size(), 1u);
        EXPECT_EQ(argb(m.delivered[0].colour), argb(expected));
    }
}

// Keys the host does not answer read as absent, off or -1; a delivery with nothing answered at all
// is dropped, and a channel is read once per notification, not on every tick.
TEST(HostContext, UnansweredKeysAndEmptyDeliveries)
{
    Modifier m(juce::PluginHostType::UnknownHost);
    m.channel.name = u"Bass";
    m.notify_and_tick();
    ASSERT_EQ(m.delivered.size(), 1u);
    EXPECT_EQ(m.delivered[0].name, "Bass");
    EXPECT_EQ(m.delivered[0].colour, juce::Colours::transparentBlack);
    EXPECT_EQ(m.delivered[0].mute, false);
    EXPECT_EQ(m.delivered[0].solo, false);
    EXPECT_EQ(m.delivered[0].index, -1);

    m.channel.reads.clear();
    m.context.read_pending();
    EXPECT_TRUE(m.channel.reads.empty()) << "read with no notification";

    m.channel.name.reset();
    m.notify_and_tick();
    EXPECT_EQ(m.delivered.size(), 1u) << "a delivery in which nothing could be read";
}


// The controller answers both handler interfaces as one object, and still the gain-reduction query;
// other queries are left to the wrapper.
TEST(HostContext, ControllerAnswersTheHandlerQueries)
{
    VelquinAudioProcessor processor;
    void* first = nullptr;
    void* second = nullptr;
    void* reduction = nullptr;
    void* other = &processor;
    ASSERT_EQ(processor.queryIEditController(Presonus::IContextInfoHandler_iid, &first), Steinberg::kResultOk);
    ASSERT_EQ(processor.queryIEditController(Presonus::IContextInfoHandler2_iid, &second), Steinberg::kResultOk);
    ASSERT_EQ(processor.queryIEditController(Presonus::IGainReductionInfo_iid, &reduction), Steinberg::kResultOk);
    EXPECT_NE(processor.queryIEditController(Steinberg::Vst::IAudioProcessor_iid, &other), Steinberg::kResultOk);
    EXPECT_EQ(other, nullptr);

    auto* handler = static_cast<Presonus::IContextInfoHandler*>(first);
    auto* handler2 = static_cast<Presonus::IContextInfoHandler2*>(second);
    EXPECT_EQ(static_cast<Host_Context*>(handler), &processor.host_context());
    EXPECT_EQ(static_cast<Host_Context*>(handler2), &processor.host_context());
    static_cast<Presonus::IGainReductionInfo*>(reduction)->release();
    handler->release();
    handler2->release();
}

// A host notifies on its audio thread: the handler allocates nothing and asks the host nothing
// there; the message thread's next tick (the processor's timer, which the built bundle's test sees
// running) reads the channel into the record, with no editor open.
TEST(HostContext, NotificationOnTheAudioThreadIsReadOnTheMessageThread)
{
    // The host's handler outlives the plug-in that holds it.
    Fake_Channel channel;
    VelquinAudioProcessor processor;
    channel.name = u"Drums";
    channel.values = {{"color", static_cast<int>(0xff332211u)}, {"mute", 1}, {"solo", 1}, {"index", 7}};
    processor.setIComponentHandler(&channel);

    void* obj = nullptr;
    ASSERT_EQ(processor.queryIEditController(Presonus::IContextInfoHandler2_iid, &obj), Steinberg::kResultOk);
    auto* handler = static_cast<Presonus::IContextInfoHandler2*>(obj);

    long allocations = -1;
    std::thread audio([&] {
        Count_Allocations counter;
        {
            Realtime_Scope realtime;
            handler->notifyContextInfoChange(Presonus::ContextInfo::kMute);
        }
        allocations = counter.allocations();
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(channel.reads.empty()) << "the host was asked on its audio thread";

    processor.host_context().read_pending();
    const auto& info = processor.info();
    EXPECT_EQ(info.track_name.get(), "Drums");
    EXPECT_EQ(argb(info.track_colour), argb(juce::Colour(0xff112233u)));
    EXPECT_TRUE(info.track_mute);
    EXPECT_TRUE(info.track_solo);
    EXPECT_EQ(info.host_track_index, 7);
    EXPECT_FALSE(channel.read_off_message_thread);
    handler->release();
}
