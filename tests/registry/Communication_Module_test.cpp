#include "processor/PluginProcessor.h"
#include "registry/Communication_Module.h"

#include <gtest/gtest.h>

#include <memory>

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
