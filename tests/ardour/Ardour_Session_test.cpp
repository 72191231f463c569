// The plug-in in a real DAW: Ardour 7, driven headless, saves, reloads and exports a session of
// two tracks that hold it, and delivers its tracks' names and colours through its context
// provider.
#include "ardour/Ardour_Session.h"
#include "tools/Host_Run.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// "Bravo", the track that is heard: a vocal chain, as texts the plug-in reads. The dummy
// backend records sines at -18 dB, so the compressor works.
const std::vector<std::pair<juce::String, juce::String>> bravo_settings{
    {"eqtop1enabled", "On"},          {"eqtop1freq", "30 Hz"},         {"eqtop3enabled", "On"},
    {"eqtop3gain", "4 dB"},           {"eqtop3freq", "250 Hz"},        {"eqtop3q", "1.5"},
    {"eqbot2enabled", "On"},          {"eqbot2gain", "-3 dB"},         {"compthreshold", "-24 dB"},
    {"compratio", "3"},               {"gateenabled", "On"},           {"gatethreshold", "-50 dB"},
    {"input", "-2 dB"},               {"width", "80%"},                {"pan", "L20"},
    {"distortion enabled", "On"},     {"distortion type", "2"},        {"distortion mix", "40%"}};

class ArdourSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Ardour_Session::installed()) << "Ardour 7 is missing: apt-get install ardour (scripts/test does)";
    }

    juce::AudioProcessorParameter& parameter(const juce::String& id)
    {
        for (auto* p : reference.getParameters())
            if (dynamic_cast<juce::AudioProcessorParameterWithID&>(*p).getParameterID() == id)
                return *p;
        throw std::runtime_error("no parameter " + id.toStdString());
    }

    bool is_meter(int index) const
    {
        const auto& parameters = reference.getParameters();
        return index < parameters.size() && parameters[index]->getCategory() != juce::AudioProcessorParameter::genericParameter;
    }

    // "track<tab>control index<tab>normalised value" lines: "Alpha" has every parameter moved from
    // its default (it is muted, so what it sounds like does not matter), "Bravo" the vocal chain.
    juce::File write_settings(const juce::File& file)
    {
        juce::StringArray lines;
        const auto& parameters = reference.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            if (!is_meter(i))
            {
                // A switch or a choice as the exact value of its step: Ardour reads any value
                // above 0 as a switch that is on.
                auto& p = *parameters[i];
                const auto moved = p.getValueForText(p.getText(p.getDefaultValue() < 0.5f ? 0.8f : 0.2f, 1024));
                lines.add("1\t" + juce::String(i) + "\t" + juce::String(moved, 9));
            }
        for (const auto& [id, text] : bravo_settings)
        {
            auto& p = parameter(id);
            lines.add("2\t" + juce::String(p.getParameterIndex()) + "\t" + juce::String(p.getValueForText(text), 9));
        }
        file.replaceWithText(lines.joinIntoString("\n") + "\n", false, false, "\n");
        return file;
    }

    static juce::File bundle() { return juce::File(Host_Run::bundle()); }

    // The parameters in the host's order, with their defaults and texts.
    VelquinAudioProcessor reference;
    juce::TemporaryFile settings{".txt"};
};

// A control's value as the script reported it, keyed by "track/index".
std::map<juce::String, juce::StringArray> by_control(const Ardour_Session::Run& run)
{
    std::map<juce::String, juce::StringArray> controls;
    for (const auto& fields : Ardour_Session::results(run))
        if (fields[0] == "control" && fields.size() == 5)
            controls[fields[1] + "/" + fields[2]] = fields;
    return controls;
}
} // namespace

TEST_F(ArdourSession, ReloadedSessionBringsBackEveryParameter)
{
    const Ardour_Session ardour(bundle());
    const auto created = ardour.create(write_settings(settings.getFile()));
    ASSERT_EQ(created.exit_code, 0) << created.output;
    const auto reloaded = ardour.read();
    ASSERT_EQ(reloaded.exit_code, 0) << reloaded.output;

    const auto before = by_control(created), after = by_control(reloaded);
    const auto& parameters = reference.getParameters();
    // Every parameter of ours and the host's bypass, on each track.
    ASSERT_EQ(before.size(), 2u * static_cast<size_t>(parameters.size() + 1)) << created.output;
    ASSERT_EQ(after.size(), before.size()) << reloaded.output;
    for (const auto& [key, fields] : before)
    {
        SCOPED_TRACE(key + " " + fields[3]);
        const int index = fields[2].getIntValue();
        if (index < parameters.size())
        {
            EXPECT_EQ(fields[3], parameters[index]->getName(1024)) << "Ardour's control index is not the plug-in's";
        }
        if (is_meter(index))
            continue;
        if (fields[1] == "1" && index < parameters.size())
        {
            EXPECT_NE(fields[4].getFloatValue(), parameters[index]->getDefaultValue()) << "not moved from its default";
        }
        EXPECT_EQ(after.at(key)[4], fields[4]);
    }
}

TEST_F(ArdourSession, ExportMatchesTheCommandLineHost)
{
    const Ardour_Session ardour(bundle());
    const auto created = ardour.create(write_settings(settings.getFile()));
    ASSERT_EQ(created.exit_code, 0) << created.output;
    juce::String log;
    const auto mix = ardour.export_mix(log);
    ASSERT_TRUE(mix.has_value()) << log;

    // "Bravo"'s recording through the command-line host with the same settings; "Alpha" is muted.
    const auto left = Host_Run::read_wav(ardour.recorded("Bravo", 'L'));
    const auto right = Host_Run::read_wav(ardour.recorded("Bravo", 'R'));
    ASSERT_GT(left.getNumSamples(), 0);
    ASSERT_EQ(right.getNumSamples(), left.getNumSamples());
    juce::AudioBuffer<float> input(2, left.getNumSamples());
    input.copyFrom(0, 0, left, 0, 0, left.getNumSamples());
    input.copyFrom(1, 0, right, 0, 0, right.getNumSamples());
    // The dummy backend's inputs play sines at -18 dB.
    ASSERT_GT(input.getMagnitude(0, input.getNumSamples()), 0.1f);
    juce::TemporaryFile in(".wav"), out(".wav");
    ASSERT_TRUE(Host_Run::write_wav(in.getFile(), input, 48000.0));
    juce::StringArray render{"render", Host_Run::bundle(), "--in", in.getFile().getFullPathName(),
                             "--out", out.getFile().getFullPathName(), "--rate", "48000"};
    for (const auto& [id, text] : bravo_settings)
        render.addArray({"--set", id + "=" + text});
    const auto rendered = Host_Run::run(render);
    ASSERT_EQ(rendered.exit_code, 0) << rendered.output;

    const auto exported = Host_Run::read_wav(*mix), expected = Host_Run::read_wav(out.getFile());
    ASSERT_EQ(exported.getNumChannels(), 2);
    ASSERT_EQ(exported.getNumSamples(), expected.getNumSamples());
    ASSERT_GT(expected.getMagnitude(0, expected.getNumSamples()), 0.05f);
    float worst = 0.0f;
    int worst_at = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (const auto d = std::abs(exported.getSample(c, i) - expected.getSample(c, i)); d > worst)
                worst = d, worst_at = i;
    EXPECT_LT(worst, 1e-6f) << "at sample " << worst_at << "; " << log;
}

TEST_F(ArdourSession, TrackNameAndColourReachThePlugin)
{
    const Ardour_Session ardour(juce::File(ARDENTIS_PROBE_VST3_PATH));
    const auto created = ardour.create(write_settings(settings.getFile()));
    ASSERT_EQ(created.exit_code, 0) << created.output;
    const auto changed = ardour.context();
    ASSERT_EQ(changed.exit_code, 0) << changed.output;

    // "index<tab>name<tab>AARRGGBB<tab>mute<tab>solo" whenever an instance's context changed.
    const auto reports = juce::StringArray::fromLines(ardour.probe_file().loadFileAsString());
    SCOPED_TRACE(reports.joinIntoString("\n"));
    // "Alpha" is muted.
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const juce::String& line) {
        return line.startsWith("1\tAlpha\t") && line.endsWith("\t1\t0");
    }));
    // After the rename, the recolour and the solo: red 0x20, green 0x80, blue 0xc0, from Ardour's
    // 0xRRGGBBAA.
    EXPECT_TRUE(reports.contains("2\tRenamed\tFF2080C0\t0\t1"));
}
