#include "processor/Host_Context.h"
#include "processor/PluginProcessor.h"
#include "registry/Communication_Module.h"
#include "support/Fake_Channel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
// Instances and editors of one host process, sharing the one registry.
class Registry : public ::testing::Test
{
protected:
    juce::SharedResourcePointer<Communication_Module> registry;
    std::vector<std::unique_ptr<VelquinAudioProcessor>> processors;
    std::vector<std::unique_ptr<Editor_Info>> editors;

    void add_instances(int count)
    {
        for (int i = 0; i < count; ++i)
            processors.push_back(std::make_unique<VelquinAudioProcessor>());
    }

    Editor_Info& open_editor(std::vector<int> selected)
    {
        auto& editor = *editors.emplace_back(std::make_unique<Editor_Info>());
        editor.selection.clear();
        for (int i : selected)
        {
            Selected_Index s;
            s.index = i;
            editor.selection.push_back(s);
        }
        editor.needs_rebuild = false;
        registry->editors.push_back(&editor);
        return editor;
    }

    void remove_instance(int index) { processors.erase(processors.begin() + index); }

    static std::vector<int> indices(const Editor_Info& editor)
    {
        std::vector<int> out;
        for (const auto& s : editor.selection)
            out.push_back(s.index);
        return out;
    }

    void TearDown() override
    {
        registry->editors.clear();
        processors.clear();
    }
};
} // namespace

// Switching to the host's track order keeps the hand-made order; switching back brings it back,
// unless the number of buttons changed meanwhile.
TEST_F(Registry, SortSwitchKeepsTheManualOrderToComeBackTo)
{
    add_instances(3);
    auto& editor = open_editor({0});
    registry->sort_by_track_order = false;
    registry->button_order = {2, 0, 1};
    editor.restore_saved_order = true;

    registry->switch_sort_by_track_order();
    EXPECT_TRUE(registry->sort_by_track_order);
    EXPECT_EQ(registry->saved_manual_order, (std::vector<int>{2, 0, 1}));
    EXPECT_FALSE(editor.restore_saved_order);
    EXPECT_TRUE(editor.needs_update);

    registry->button_order = {0, 1, 2};
    registry->switch_sort_by_track_order();
    EXPECT_FALSE(registry->sort_by_track_order);
    EXPECT_EQ(registry->button_order, (std::vector<int>{2, 0, 1}));

    registry->switch_sort_by_track_order();
    registry->saved_manual_order = {1, 0};
    registry->button_order = {0, 1, 2};
    registry->switch_sort_by_track_order();
    EXPECT_EQ(registry->button_order, (std::vector<int>{0, 1, 2})) << "a saved order of another length is not used";
}

TEST_F(Registry, InstancesRegisterInOrderAndAppendTheirButton)
{
    add_instances(3);
    ASSERT_EQ(registry->instances.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(registry->instances[(size_t) k], &processors[(size_t) k]->info());
        EXPECT_EQ(processors[(size_t) k]->info().registry_index, k);
    }
    EXPECT_EQ(registry->button_order, (std::vector<int>{0, 1, 2}));

    auto& editor = open_editor({0});
    add_instances(1);
    EXPECT_TRUE(editor.needs_rebuild);
    EXPECT_EQ(processors[3]->info().registry_index, 3);
}

TEST_F(Registry, RemovalRenumbersInstancesSelectionsAndButtonOrders)
{
    add_instances(4);
    registry->button_order = {3, 1, 0, 2};
    registry->saved_manual_order = {2, 3, 1, 0};
    auto& shows_third = open_editor({2, 3});
    auto& links_second = open_editor({0, 1, 3});
    auto& only_second = open_editor({1});

    auto* fourth = &processors[3]->info();
    remove_instance(1);

    ASSERT_EQ(registry->instances.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(registry->instances[k]->registry_index, (int) k);
    EXPECT_EQ(registry->instances[2], fourth);

    // The editor that showed instance 2 still shows the same processor, now numbered 1.
    EXPECT_EQ(indices(shows_third), (std::vector<int>{1, 2}));
    EXPECT_EQ(indices(links_second), (std::vector<int>{0, 2}));
    // An editor whose whole selection went away falls back to instance 0.
    EXPECT_EQ(indices(only_second), (std::vector<int>{0}));
    for (auto* e : {&shows_third, &links_second, &only_second})
        EXPECT_TRUE(e->needs_rebuild);

    EXPECT_EQ(registry->button_order, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(registry->saved_manual_order, (std::vector<int>{1, 2, 0}));
}

TEST_F(Registry, RemovingTheLastInstanceEmptiesTheLists)
{
    add_instances(1);
    auto& editor = open_editor({0});
    remove_instance(0);
    EXPECT_TRUE(registry->instances.empty());
    EXPECT_TRUE(registry->button_order.empty());
    EXPECT_EQ(indices(editor), (std::vector<int>{0}));

    // A later instance starts again at 0.
    add_instances(1);
    EXPECT_EQ(processors[0]->info().registry_index, 0);
    EXPECT_EQ(registry->button_order, (std::vector<int>{0}));
}

TEST(RegistryHost, ContextIsOfferedOnlyByHostsThatCanSwitchMuteAndSolo)
{
    using H = juce::PluginHostType;
    const std::pair<H::HostType, bool> hosts[] = {
        {H::StudioOne, true},          {H::AbletonLive10, true}, {H::AbletonLiveGeneric, true},
        {H::Reaper, true},             {H::Ardour, false},       {H::BitwigStudio, false},
        {H::SteinbergCubase10, false}, {H::UnknownHost, false},
    };
    for (const auto& [host, offered] : hosts)
        EXPECT_EQ(Communication_Module::host_offers_context(host), offered) << host;
}

namespace
{
// Instances whose host offers each of them its mixer channel.
class Channels : public Registry
{
protected:
    std::vector<std::unique_ptr<Fake_Channel>> channels;

    void add_channels(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            add_instances(1);
            auto& channel = *channels.emplace_back(std::make_unique<Fake_Channel>());
            processors.back()->setIComponentHandler(&channel);
        }
    }

    // The host changes instance `i`'s channel and notifies; the message thread's tick reads it.
    void report(size_t i, std::map<std::string, int> values, const std::string& name = "Track")
    {
        channels[i]->values = std::move(values);
        channels[i]->name = std::u16string(name.begin(), name.end());
        auto& context = processors[i]->host_context();
        context.notifyContextInfoChange();
        context.read_pending();
    }

    Processor_Info& info(size_t i) { return processors[i]->info(); }
};
} // namespace

// Any-solo stays on while any channel is soloed, and goes off with the last one.
TEST_F(Channels, AnySoloFollowsEveryInstancesSolo)
{
    add_channels(3);
    EXPECT_FALSE(registry->any_solo);
    const std::tuple<size_t, int, bool> steps[] = {{0, 1, true}, {2, 1, true}, {0, 0, true}, {1, 0, true}, {2, 0, false}};
    for (const auto& [instance, solo, any] : steps)
    {
        SCOPED_TRACE(testing::Message() << "instance " << instance << " solo " << solo);
        report(instance, {{"solo", solo}});
        EXPECT_EQ(info(instance).track_solo, solo != 0);
        EXPECT_EQ(registry->any_solo, any);
    }
}

// Every open editor relabels its buttons when a channel's name or place changes, and only then.
TEST_F(Channels, RenamedOrMovedChannelsMarkEveryEditor)
{
    add_channels(1);
    auto& first = open_editor({0});
    auto& second = open_editor({0});
    struct Step
    {
        const char* name;
        int index;
        int mute;
        bool marked;
    };
    const Step steps[] = {
        {"Bass", 1, 0, true},    {"Bass", 1, 0, false},   {"Bass", 1, 1, false},
        {"Bass DI", 1, 1, true}, {"Bass DI", 2, 1, true}, {"Bass DI", 2, 0, false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.name << " at " << step.index << (step.mute ? ", muted" : ""));
        first.needs_update = second.needs_update = false;
        report(0, {{"index", step.index}, {"mute", step.mute}}, step.name);
        EXPECT_EQ(first.needs_update, step.marked);
        EXPECT_EQ(second.needs_update, step.marked);
    }
    EXPECT_EQ(info(0).track_name.get(), "Bass DI");
}

// The standard VST3 channel context brings only a name and a colour: the channel stays muted,
// soloed and in its place until the host's extension says otherwise.
TEST_F(Channels, NameAndColourOnlyKeepMuteSoloAndIndex)
{
    add_channels(1);
    auto& editor = open_editor({0});
    report(0, {{"mute", 1}, {"solo", 1}, {"index", 4}}, "Vox");
    editor.needs_update = false;

    juce::AudioProcessor::TrackProperties standard;
    standard.name = "Lead Vox";
    standard.colour = juce::Colours::red;
    processors[0]->updateTrackProperties(standard);

    EXPECT_EQ(info(0).track_name.get(), "Lead Vox");
    EXPECT_EQ(info(0).track_colour, juce::Colours::red);
    EXPECT_TRUE(info(0).track_mute);
    EXPECT_TRUE(info(0).track_solo);
    EXPECT_EQ(info(0).host_track_index, 4);
    EXPECT_TRUE(registry->any_solo);
    EXPECT_TRUE(editor.needs_update);

    // Neither name nor colour: the channel has none.
    processors[0]->updateTrackProperties({});
    EXPECT_EQ(info(0).track_name.get(), "");
    EXPECT_EQ(info(0).track_colour, juce::Colours::transparentBlack);
    EXPECT_TRUE(info(0).track_solo);
}

// Mute and solo with two instances selected: both hosts' channels are switched to the opposite of
// the shown instance's state; an unselected one, and one whose host offers no channel, are not.
// The records wait for the hosts to report back.
TEST_F(Channels, MuteAndSoloRequestsReachEverySelectedChannel)
{
    add_channels(3);
    add_instances(1); // its host offers no channel
    auto& editor = open_editor({1, 0, 3});
    struct Case
    {
        const char* key;
        void (Communication_Module::*request)(const Editor_Info&);
        bool Processor_Info::*state;
    };
    const Case cases[] = {{"mute", &Communication_Module::request_mute, &Processor_Info::track_mute},
                          {"solo", &Communication_Module::request_solo, &Processor_Info::track_solo}};
    for (const auto& c : cases)
        for (const int shown : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << c.key << ", shown instance " << (shown ? "on" : "off"));
            report(1, {{c.key, shown}});
            // The other selected channel is in the opposite state: the shown one decides.
            report(0, {{c.key, 1 - shown}});
            for (auto& channel : channels)
                channel->writes.clear();

            ((*registry).*(c.request))(editor);

            const std::vector<std::pair<std::string, int>> switched{{c.key, 1 - shown}};
            EXPECT_EQ(channels[1]->writes, switched);
            EXPECT_EQ(channels[0]->writes, switched);
            EXPECT_TRUE(channels[2]->writes.empty());
            EXPECT_EQ(info(1).*(c.state), shown != 0);
        }
}
