/*
 * Drives the command-line host's params, info and render commands against the built bundle and
 * checks what a host would see. That covers the parameter list compared with an in-process
 * processor, the reported identity and layouts, bit-exact passthrough, mono width, the oversampled
 * path's latency and error messages. The fixture gives each test fresh output and input file paths
 * for the commands to fill.
 */
#include "Host_Run.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// Walks a's channels and samples, so b must be at least as large as a.
float max_difference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max(worst, std::abs(a.getSample(c, i) - b.getSample(c, i)));
    return worst;
}

class Host : public ::testing::Test
{
protected:
    // The error test relies on out not existing until a command writes it.
    juce::TemporaryFile out{".wav"}, in{".wav"};
};
} // namespace

// What a DAW sees across the VST3 boundary: every parameter in order, with its ID, name and text.
TEST_F(Host, ParamsListTheCatalogueInHostOrder)
{
    const auto run = Host_Run::run({"params", Host_Run::bundle()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    auto lines = juce::StringArray::fromLines(run.output.trim());
    ASSERT_EQ(lines.size(), 177) << run.output;

    // A processor built in-process supplies the expected ID, name and default text for each row,
    // in the same index order the host reports.
    VelquinAudioProcessor reference;
    const auto& params = reference.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        // Rows are tab-separated into index, ID, name, current text and kind.
        const auto fields = juce::StringArray::fromTokens(lines[i], "\t", "");
        ASSERT_EQ(fields.size(), 5) << lines[i];
        const auto& p = *params[i];
        EXPECT_EQ(fields[0], juce::String(i));
        EXPECT_EQ(fields[1], dynamic_cast<const juce::AudioProcessorParameterWithID&>(p).getParameterID());
        EXPECT_EQ(fields[2], p.getName(1024));
        EXPECT_EQ(fields[3], p.getCurrentValueAsText());
        // Rows 173 and 174 are the only ones expected to be of the meter kind.
        const bool meter = i == 173 || i == 174;
        EXPECT_EQ(fields[4], meter ? "meter" : "generic") << lines[i];
    }
    // These checks pin particular rows by their text, independent of the processor's own answers.
    EXPECT_TRUE(lines[0].startsWith("0\teqtopenabled\tEQ1 Enabled\tOn\tgeneric"));
    EXPECT_TRUE(lines[175].startsWith("175\tnotify\t"));
    EXPECT_TRUE(lines[176].endsWith("\thost-bypass")) << lines[176];
}

TEST_F(Host, InfoReportsIdentityLayoutsAndLatency)
{
    const auto run = Host_Run::run({"info", Host_Run::bundle()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    for (const char* line : {"name: Ardentis", "vendor: Quenlark", "category: Fx|Distortion|Dynamics|EQ",
                             "main layouts accepted: mono, stereo", "main layouts refused: mono in/stereo out, 5.1",
                             "sidechain layouts: disabled, mono, stereo", "latency: 0", "parameters: 177"})
        EXPECT_TRUE(run.output.contains(line)) << line << "\n" << run.output;
}

// With the compressor, the one module on by default, switched off, nothing colours the audio.
TEST_F(Host, DemoRenderPassesAudioThroughUnchanged)
{
    const auto run = Host_Run::run({"render", Host_Run::bundle(), "--demo", "1", "--out", out.getFile().getFullPathName(),
                                    "--save-input", in.getFile().getFullPathName(), "--set", "compenabled=Off"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // An exact match on the summary line also pins the block count and a zero latency.
    EXPECT_TRUE(run.output.contains("rendered 48000 samples in 94 blocks, latency: 0,")) << run.output;

    const auto input = Host_Run::read_wav(in.getFile());
    const auto output = Host_Run::read_wav(out.getFile());
    ASSERT_EQ(output.getNumChannels(), 2);
    ASSERT_EQ(output.getNumSamples(), 48000);
    EXPECT_GT(input.getMagnitude(0, input.getNumSamples()), 0.1f);
    // Equality with 0.0f requires a bit-exact copy, not just an inaudible difference.
    EXPECT_EQ(max_difference(input, output), 0.0f);
}

// The fixed stages and the oversampled path as a host drives them.
TEST_F(Host, WidthAndOversamplingThroughTheHost)
{
    const auto mono = Host_Run::run({"render", Host_Run::bundle(), "--demo", "1", "--out", out.getFile().getFullPathName(),
                                     "--set", "width=0"});
    ASSERT_EQ(mono.exit_code, 0) << mono.output;
    const auto audio = Host_Run::read_wav(out.getFile());
    ASSERT_EQ(audio.getNumSamples(), 48000);
    EXPECT_GT(audio.getMagnitude(0, 0, 48000), 0.1f);
    // With width 0, every left sample must equal its right sample exactly.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_EQ(audio.getSample(0, i), audio.getSample(1, i)) << "sample " << i;

    const auto oversampled = Host_Run::run({"render", Host_Run::bundle(), "--demo", "1", "--out",
                                            out.getFile().getFullPathName(), "--set", "oversampling enabled=On"});
    ASSERT_EQ(oversampled.exit_code, 0) << oversampled.output;
    // The latency is the integer that follows the first "latency: " in the summary.
    const auto latency = oversampled.output.fromFirstOccurrenceOf("latency: ", false, false).getIntValue();
    EXPECT_GT(latency, 0) << oversampled.output;
    // The 4x path is linear-phase: the output is the input delayed by the reported latency.
    juce::TemporaryFile demo_in(".wav");
    // The render is repeated with --save-input so that the input and output of the same run can be
    // compared sample by sample.
    const auto again = Host_Run::run({"render", Host_Run::bundle(), "--demo", "1", "--out", out.getFile().getFullPathName(),
                                      "--set", "oversampling enabled=On", "--save-input",
                                      demo_in.getFile().getFullPathName()});
    ASSERT_EQ(again.exit_code, 0) << again.output;
    const auto input = Host_Run::read_wav(demo_in.getFile()), output = Host_Run::read_wav(out.getFile());
    double error = 0.0, energy = 0.0;
    // Starting at sample 4800 keeps i - latency non-negative for any latency up to 4800.
    for (int i = 4800; i < 48000; ++i)
    {
        const double d = output.getSample(0, i) - input.getSample(0, i - latency);
        error += d * d;
        energy += input.getSample(0, i - latency) * input.getSample(0, i - latency);
    }
    // Error energy relative to signal energy must be below -40 dB, which is one part in ten
    // thousand.
    EXPECT_LT(10.0 * std::log10(error / energy), -40.0) << "delayed by " << latency;
}

TEST_F(Host, ErrorsNameTheProblemAndWriteNothing)
{
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        {{"render", Host_Run::bundle(), "--demo", "1", "--out", out.getFile().getFullPathName(), "--set", "nonsense=1"},
         "unknown parameter ID: nonsense"},
        {{"render", Host_Run::bundle(), "--in", "/nonexistent.wav", "--out", out.getFile().getFullPathName()},
         "file not found: /nonexistent.wav"},
        {{"render", Host_Run::bundle(), "--in", Host_Run::bundle() + "/Contents/x86_64-linux/Ardentis.so", "--out",
          out.getFile().getFullPathName()},
         "unreadable audio file"},
        {{"info", "/nonexistent.vst3"}, "plug-in not found: /nonexistent.vst3"},
        {{"frobnicate", Host_Run::bundle()}, "unknown command: frobnicate"},
    };
    // Each case needs a failing exit code, its message in the output, and no output file left
    // behind.
    for (const auto& c : cases)
    {
        const auto run = Host_Run::run(c.args);
        EXPECT_NE(run.exit_code, 0) << c.message;
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_FALSE(out.getFile().exists()) << c.message;
    }
}
