/*
 * Checks the bus declarations and the layout rule. There are two inputs, the main bus and then the
 * sidechain, and one output, each stereo and enabled by default. A layout is accepted only when
 * main input and output match and are mono or stereo. The sidechain may be anything, disabled
 * included.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST(Buses, DeclaredInOrderWithDefaultStereo)
{
    VelquinAudioProcessor processor;
    ASSERT_EQ(processor.getBusCount(true), 2);
    ASSERT_EQ(processor.getBusCount(false), 1);
    // The sidechain is input bus 1, so its pair takes it from the input side, not the output side.
    const std::pair<const juce::AudioProcessor::Bus*, const char*> buses[] = {
        {processor.getBus(true, 0), "Input"}, {processor.getBus(false, 0), "Output"}, {processor.getBus(true, 1), "Sidechain"}};
    for (const auto& [bus, name] : buses)
    {
        EXPECT_EQ(bus->getName(), name);
        EXPECT_EQ(bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE(bus->isEnabledByDefault());
    }
}

TEST(Buses, MainLayoutsMustMatchAndBeMonoOrStereoWhileTheSidechainIsFree)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out, sidechain;
        bool accepted;
    };
    // The 5.1 sidechain with mono main is accepted, and 5.1 on both main buses is refused.
    const Case cases[] = {
        {Set::stereo(), Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::stereo(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), Set::disabled(), true},
        {Set::mono(), Set::mono(), Set::create5point1(), true},
        {Set::mono(), Set::stereo(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), Set::stereo(), false},
        {Set::create5point1(), Set::create5point1(), Set::stereo(), false},
        {Set::disabled(), Set::disabled(), Set::stereo(), false},
    };
    VelquinAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The input list is ordered main then sidechain, matching the declared bus order.
        layout.inputBuses = {c.in, c.sidechain};
        layout.outputBuses = {c.out};
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription() << ", sidechain " << c.sidechain.getDescription();
    }
}
