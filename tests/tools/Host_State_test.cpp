#include "Host_Run.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// A state saved through the built bundle by the command-line host and loaded into a new instance:
// every parameter comes back, as a DAW's project would bring it back.
TEST(HostState, SavedStateBringsBackEveryParameter)
{
    VelquinAudioProcessor reference;
    juce::StringArray moved{"render", Host_Run::bundle(), "--demo", "0.05"};
    juce::StringArray prints, defaults;
    for (auto* parameter : reference.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&>(*parameter).getParameterID();
        // The meters are the plug-in's outputs; the processing writes them.
        if (parameter->getCategory() != juce::AudioProcessorParameter::genericParameter)
            continue;
        const float d = parameter->getDefaultValue();
        moved.addArray({"--set", id + "=" + parameter->getText(d < 0.5f ? 0.8f : 0.2f, 1024)});
        prints.addArray({"--print", id});
        defaults.add(id + "\t" + parameter->getText(d, 1024));
    }
    juce::TemporaryFile state(".state"), out(".wav");
    const auto out_path = out.getFile().getFullPathName();

    auto save = moved;
    save.addArray({"--out", out_path, "--save-state", state.getFile().getFullPathName()});
    save.addArray(prints);
    const auto saved = Host_Run::run(save);
    ASSERT_EQ(saved.exit_code, 0) << saved.output;

    juce::StringArray load{"render", Host_Run::bundle(), "--demo", "0.05", "--out", out_path,
                           "--load-state", state.getFile().getFullPathName()};
    load.addArray(prints);
    const auto loaded = Host_Run::run(load);
    ASSERT_EQ(loaded.exit_code, 0) << loaded.output;

    // "ID<tab>text<tab>normalised" per parameter, in the order asked.
    const auto readings = [](const juce::String& output) {
        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines(output))
            if (line.containsChar('\t'))
                lines.add(line);
        return lines;
    };
    const auto before = readings(saved.output), after = readings(loaded.output);
    ASSERT_EQ(before.size(), defaults.size()) << saved.output;
    ASSERT_EQ(after.size(), defaults.size()) << loaded.output;
    for (int i = 0; i < defaults.size(); ++i)
    {
        SCOPED_TRACE(defaults[i]);
        EXPECT_FALSE(before[i].startsWith(defaults[i] + "\t")) << "not moved from its default: " << before[i];
        EXPECT_EQ(after[i], before[i]);
    }
}
