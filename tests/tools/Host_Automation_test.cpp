#include "Host_Run.h"

#include <gtest/gtest.h>

#include <cmath>

// Automation and read-back through the command-line host: one second of the demo programme at
// 48 kHz, with the plug-in's default settings (which pass the input through unchanged).
namespace
{
constexpr int rate = 48000;

class HostAutomation : public ::testing::Test
{
protected:
    juce::TemporaryFile out{".wav"}, in{".wav"};

    Host_Run render(const juce::StringArray& options)
    {
        // The compressor (on by default) is off, so that the stages under test act alone.
        juce::StringArray args{"render", Host_Run::bundle(), "--demo", "1", "--out", out.getFile().getFullPathName(),
                               "--save-input", in.getFile().getFullPathName(), "--set", "compenabled=Off"};
        args.addArray(options);
        return Host_Run::run(args);
    }
};

// Side (L - R) level of the output over the input's, in a 10 ms window from `start`.
double side_ratio(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int start)
{
    double in_energy = 0.0, out_energy = 0.0;
    for (int i = start; i < start + rate / 100; ++i)
    {
        const double s_in = input.getSample(0, i) - input.getSample(1, i);
        const double s_out = output.getSample(0, i) - output.getSample(1, i);
        in_energy += s_in * s_in;
        out_energy += s_out * s_out;
    }
    return std::sqrt(out_energy / in_energy);
}

// The fields of the lines the host printed for a parameter: ID, value text, normalised value,
// after the time for --print-every.
std::vector<juce::StringArray> printed(const juce::String& output, const juce::String& id)
{
    std::vector<juce::StringArray> found;
    for (const auto& line : juce::StringArray::fromLines(output))
    {
        auto fields = juce::StringArray::fromTokens(line, "\t", "");
        if (fields.contains(id))
            found.push_back(fields);
    }
    return found;
}
} // namespace

// A step reaches the plug-in with the block that contains its time, not sample-accurately and not
// a block late: with 512-sample blocks the block holding 0.5 s starts at 23552.
TEST_F(HostAutomation, StepTakesEffectFromTheBlockContainingItsTime)
{
    const struct
    {
        int block;
        int first_changed;
    } cases[] = {{512, 23552}, {1000, 24000}};
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "block " << c.block);
        const auto run = render({"--block", juce::String(c.block), "--at", "0.5", "master out=-6 dB"});
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const auto input = Host_Run::read_wav(in.getFile()), output = Host_Run::read_wav(out.getFile());
        ASSERT_EQ(output.getNumSamples(), rate);
        ASSERT_EQ(output.getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < c.first_changed; ++i)
                ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i)) << "channel " << ch << " sample " << i;
            // The plug-in glides to the new gain; the block that gets the step already moves.
            ASSERT_GT(std::abs(input.getSample(ch, c.first_changed)), 0.01f);
            EXPECT_NE(output.getSample(ch, c.first_changed), input.getSample(ch, c.first_changed));
            // Long after the glide has settled the level is the new gain.
            for (int i = 3 * rate / 4; i < rate; ++i)
                ASSERT_NEAR(output.getSample(ch, i), gain * input.getSample(ch, i), 1e-6f) << "sample " << i;
        }
    }
}

// Width from 100% to 0% between 0.2 s and 0.5 s: untouched before the block holding 0.2 s, half
// way on the way (behind by the plug-in's smoothing), and mono, bit for bit, once it has settled.
TEST_F(HostAutomation, WidthRampEndsInIdenticalChannels)
{
    const auto run = render({"--ramp", "0.2", "0.5", "width=100%..0%"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const auto input = Host_Run::read_wav(in.getFile()), output = Host_Run::read_wav(out.getFile());
    ASSERT_EQ(output.getNumSamples(), rate);

    const int ramp_start = 18 * 512; // the block holding 0.2 s
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < ramp_start; ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i)) << "channel " << ch << " sample " << i;

    const int middle = (ramp_start + 46 * 512) / 2; // half way to the block holding 0.5 s
    const double half_way = side_ratio(input, output, middle);
    EXPECT_GT(half_way, 0.35);
    EXPECT_LT(half_way, 0.75);

    for (int i = 3 * rate / 4; i < rate; ++i)
        ASSERT_EQ(output.getSample(0, i), output.getSample(1, i)) << "sample " << i;
    EXPECT_GT(output.getMagnitude(0, 3 * rate / 4, rate / 4), 0.1f);
}

// Changes in one block apply in command-line order; changes at different times apply in time
// order whatever their order on the command line.
TEST_F(HostAutomation, ChangesApplyInTimeThenCommandLineOrder)
{
    const struct
    {
        juce::StringArray options;
        const char* final_text;
    } cases[] = {
        {{"--at", "0.5", "master out=-6 dB", "--at", "0.5", "master out=-12 dB"}, "-12.0 dB"},
        {{"--at", "0.5", "master out=-12 dB", "--at", "0.5", "master out=-6 dB"}, "-6.0 dB"},
        {{"--at", "0.9", "master out=-6 dB", "--at", "0.1", "master out=-12 dB"}, "-6.0 dB"},
        {{"--ramp", "0.1", "0.5", "master out=-20 dB..-10 dB", "--at", "0.5", "master out=-3 dB"}, "-3.0 dB"},
        {{"--at", "0.5", "master out=-3 dB", "--ramp", "0.1", "0.5", "master out=-20 dB..-10 dB"}, "-10.0 dB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options.joinIntoString(" "));
        auto options = c.options;
        options.addArray({"--print", "master out"});
        const auto run = render(options);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const auto lines = printed(run.output, "master out");
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_EQ(lines[0][1], c.final_text) << run.output;
    }
}

// A mistake stops the command before a block is rendered (nothing is polled) and writes no file.
TEST_F(HostAutomation, MistakesAreRefusedAndWriteNothing)
{
    const struct
    {
        juce::StringArray options;
        const char* message;
    } cases[] = {
        {{"--at", "0.5", "nonsense=1"}, "--at 0.5: unknown parameter ID: nonsense"},
        {{"--ramp", "0.1", "0.5", "nonsense=0..1"}, "--ramp 0.1 0.5: unknown parameter ID: nonsense"},
        {{"--print", "nonsense"}, "--print: unknown parameter ID: nonsense"},
        {{"--print-every", "0.1", "nonsense"}, "--print-every 0.1: unknown parameter ID: nonsense"},
        {{"--print-every", "0", "width"}, "--print-every 0: the interval must be positive"},
        {{"--at", "0.5", "master out=loud"}, "--at 0.5: master out cannot read \"loud\""},
        {{"--at", "0.5", "eqtop1shape=peak"}, "--at 0.5: eqtop1shape cannot read \"peak\""},
        {{"--ramp", "0.1", "0.5", "width=100%..narrow"}, "--ramp 0.1 0.5: width cannot read \"narrow\""},
        {{"--at", "1", "master out=-6 dB"}, "--at 1: a time past the end of the render (1 s)"},
        {{"--ramp", "0.5", "1.5", "width=100%..0%"}, "--ramp 0.5 1.5: a time past the end of the render"},
        {{"--at", "-0.1", "width=0%"}, "--at -0.1: a time before the start of the render"},
        {{"--ramp", "0.5", "0.1", "width=100%..0%"}, "--ramp 0.5 0.1: the ramp ends before it starts"},
        {{"--at", "soon", "width=0%"}, "--at soon wants a time in seconds, got: soon"},
        {{"--ramp", "0.1", "0.5", "width=0%"}, "--ramp 0.1 0.5 wants ID=TEXT_FROM..TEXT_TO, got: width=0%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        auto options = c.options;
        options.addArray({"--print-every", "0.1", "width"});
        const auto run = render(options);
        EXPECT_NE(run.exit_code, 0);
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_TRUE(printed(run.output, "width").empty()) << run.output;
        EXPECT_FALSE(out.getFile().exists());
        EXPECT_FALSE(in.getFile().exists());
    }
}

// --print shows what the host reads back: the text --set gave and its normalised value.
TEST_F(HostAutomation, PrintReadsBackWhatSetGave)
{
    const struct
    {
        const char* id;
        const char* set;
        const char* text;
        double normalised;
    } cases[] = {
        {"master out", "-6 dB", "-6.0 dB", 94.0 / 124.0},
        {"master out", "-INF", "-INF", 0.0},
        {"width", "0", "0%", 0.5},
        {"pan", "L 25", "L 25%", 0.375},
        {"eqtop1shape", "Peak", "Peak", 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << "=" << c.set);
        const juce::String id = c.id;
        const auto run = render({"--set", id + "=" + c.set, "--print", id});
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const auto lines = printed(run.output, id);
        ASSERT_EQ(lines.size(), 1u) << run.output;
        ASSERT_EQ(lines[0].size(), 3);
        EXPECT_EQ(lines[0][1], c.text);
        EXPECT_NEAR(lines[0][2].getDoubleValue(), c.normalised, 1e-6);
    }
}

// --print-every reads at the first block starting at or after each multiple of the interval, once
// that block is processed: with 512-sample blocks 0.25 s, 0.5 s and 0.75 s fall to the blocks at
// 12288, 24064 and 36352; a step at 0.5 s (the block at 23552) shows from the read at 0.5 s on.
TEST_F(HostAutomation, PrintEveryReadsAtTheBlockAtOrAfterEachMultiple)
{
    const auto run = render({"--at", "0.5", "master out=-6 dB", "--print-every", "0.25", "master out"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    juce::StringArray lines;
    for (const auto& fields : printed(run.output, "master out"))
        lines.add(fields.joinIntoString("\t"));
    EXPECT_EQ(lines, juce::StringArray({"0.000000\tmaster out\t0.0 dB\t0.8064516",
                                        "0.256000\tmaster out\t0.0 dB\t0.8064516",
                                        "0.501333\tmaster out\t-6.0 dB\t0.7580645",
                                        "0.757333\tmaster out\t-6.0 dB\t0.7580645"}))
        << run.output;
}
