#include "dsp/Levels.h"
#include "support/Strip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>

namespace
{
juce::RangedAudioParameter& parameter(Strip& strip, const juce::String& id)
{
    return *strip.processor.parameters().getParameter(id);
}

void set_plain(juce::RangedAudioParameter& p, float plain) { p.setValueNotifyingHost(p.convertTo0to1(plain)); }

// The host's audio thread: blocks of a sine, each under the callback lock, each output checked.
void run_audio(Strip& strip, int blocks, const std::function<void(const juce::AudioBuffer<float>&)>& check = {})
{
    juce::AudioBuffer<float> buffer(strip.processor.getTotalNumInputChannels(), Strip::block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < Strip::block; ++i)
                buffer.setSample(c, i, 0.25f * std::sin(0.03f * (float) (b * Strip::block + i)));
        const juce::ScopedLock lock(strip.processor.getCallbackLock());
        strip.processor.processBlock(buffer, midi);
        if (check)
            check(buffer);
    }
}
} // namespace

// An editor drags a band's frequency while the host automates its gain: each round both threads
// deliver their last value at the same moment, and the band must end on both. A listener that
// published a copy of the settings it had read before the other's change would lose that change.
TEST(Concurrency, TheLastChangeOfEveryBandParameterWins)
{
    Strip strip;
    const size_t band = 2;
    auto& freq = parameter(strip, ID::EQ::Band::freq(0, band));
    auto& gain = parameter(strip, ID::EQ::Band::gain(0, band));
    auto& record = strip.processor.info().eq[0].bands[band];
    auto& filters = strip.processor.info().eq[0].filters[band];
    set_plain(parameter(strip, ID::EQ::Band::enabled(0, band)), 1.0f);

    constexpr int rounds = 300;
    std::barrier start(2);
    const auto freq_of = [](int round) { return 200.0f + 10.0f * (float) round; };
    const auto gain_of = [](int round) { return -12.0f + 0.07f * (float) round; };
    for (int round = 0; round < rounds; ++round)
    {
        std::thread host([&] {
            start.arrive_and_wait();
            set_plain(gain, gain_of(round));
        });
        start.arrive_and_wait();
        set_plain(freq, freq_of(round));
        host.join();

        SCOPED_TRACE(round);
        const juce::ScopedLock lock(strip.processor.getCallbackLock());
        ASSERT_FLOAT_EQ(record.freq, freq.convertFrom0to1(freq.getValue()));
        ASSERT_FLOAT_EQ(record.gain, Levels::db_to_gain(gain.convertFrom0to1(gain.getValue())));
    }

    // The published design is the one these final settings give.
    const auto published = filters.pending;
    strip.processor.module(Index::EQ1)->sampling_rate_changed(Strip::rate);
    EXPECT_EQ(filters.pending, published);
}

// The audio thread runs blocks while an editor changes the same bands and stages on the message
// thread and the host automates them on a third thread. Bounded by a number of blocks; run under
// the thread sanitizer to show every shared value is locked or atomic.
TEST(Concurrency, ProcessingWhileAnEditorAndTheHostChangeTheSameSettings)
{
    Strip strip(false, true);
    strip.set("eqbotenabled", 1.0f);
    strip.set("gateenabled", 1.0f);
    for (size_t e = 0; e < 2; ++e)
        strip.set(ID::EQ::Band::enabled(e, 1), 1.0f);
    strip.set(ID::Comp::sc_eq("enabled")(1), 1.0f);
    strip.set(ID::Distortion_Enabled, 1.0f);

    namespace Band = ID::EQ::Band;
    const std::vector<std::pair<juce::String, std::pair<float, float>>> editor_changes = {
        {Band::freq(0, 1), {100.0f, 5000.0f}}, {Band::gain(0, 1), {-12.0f, 12.0f}}, {Band::q(1, 1), {0.3f, 4.0f}},
        {Band::shape(1, 1), {2.0f, 4.0f}},     {"width", {0.0f, 2.0f}},             {"pan", {-0.5f, 0.5f}},
        {"input", {-6.0f, 6.0f}},              {"master out", {-12.0f, 0.0f}},       {"lr balance", {-0.3f, 0.3f}},
        {"compthreshold", {-40.0f, 0.0f}},     {"compattack", {0.1f, 50.0f}},        {"gateratio", {1.0f, 8.0f}},
        {ID::Comp::sc_eq("freq")(1), {200.0f, 4000.0f}}, {"compmix", {0.0f, 1.0f}},
        {ID::Distortion_Threshold, {-30.0f, 0.0f}}, {ID::Distortion_Type, {0.0f, 2.0f}}, {ID::Distortion_Mix, {0.2f, 1.0f}}};
    const std::vector<std::pair<juce::String, std::pair<float, float>>> host_changes = {
        {Band::gain(0, 1), {-6.0f, 6.0f}}, {Band::q(0, 1), {0.5f, 2.0f}},           {Band::freq(1, 1), {60.0f, 8000.0f}},
        {Band::stereo_mode(0, 1), {0.0f, 3.0f}}, {Band::balance(1, 1), {-1.0f, 1.0f}}, {"width", {0.5f, 1.5f}},
        {"master out", {-6.0f, -1.0f}},    {"eqbotenabled", {0.0f, 1.0f}},          {"bypass", {0.0f, 1.0f}},
        {"oversampling enabled", {0.0f, 1.0f}}, {Band::enabled(0, 1), {0.0f, 1.0f}},
        {"compratio", {1.0f, 10.0f}}, {"comprelease", {10.0f, 1000.0f}}, {"gatethreshold", {-60.0f, -20.0f}},
        {ID::Comp::sc_eq("gain")(1), {-12.0f, 12.0f}}, {"compsc_eq_listen_enabled", {0.0f, 1.0f}},
        {"gateenabled", {0.0f, 1.0f}},
        {ID::Distortion_Output, {-12.0f, 6.0f}}, {ID::Distortion_Type, {1.0f, 2.0f}}, {ID::Distortion_Enabled, {0.0f, 1.0f}},
        {ID::Distortion_Threshold, {-12.0f, -3.0f}}};

    std::atomic<bool> done{false};
    const auto change_until_done = [&](const auto& changes, bool gestures) {
        std::vector<juce::RangedAudioParameter*> targets;
        for (const auto& change : changes)
            targets.push_back(&parameter(strip, change.first));
        for (int step = 0; !done.load(); ++step)
            for (size_t i = 0; i < changes.size(); ++i)
            {
                const auto [low, high] = changes[i].second;
                if (gestures)
                    targets[i]->beginChangeGesture();
                set_plain(*targets[i], step % 2 == 0 ? low : high);
                if (gestures)
                    targets[i]->endChangeGesture();
            }
    };

    std::thread audio([&] {
        run_audio(strip, 400, [](const juce::AudioBuffer<float>& buffer) {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < Strip::block; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)));
        });
        done = true;
    });
    std::thread host([&] { change_until_done(host_changes, false); });
    change_until_done(editor_changes, true);
    audio.join();
    host.join();
}

// The editor's ticks and paints read what the audio thread and the host change: meters, the
// stage values that move its controls and the switches it draws. Run under the thread sanitizer
// to show they read only atomics and never wait for the callback lock.
TEST(Concurrency, EditorTicksAndPaintsWhileAudioAndHostRun)
{
    Strip strip(false, true);
    strip.set(ID::Distortion_Enabled, 1.0f);
    std::unique_ptr<juce::AudioProcessorEditor> editor(strip.processor.createEditorIfNeeded());
    auto* ticking = dynamic_cast<juce::Timer*>(editor.get());
    ASSERT_NE(ticking, nullptr);

    const std::vector<std::pair<juce::String, std::pair<float, float>>> host_changes = {
        {"width", {-1.0f, 2.5f}}, {"pan", {-1.0f, 1.0f}}, {"input", {-6.0f, 6.0f}}, {"master out", {-20.0f, 3.0f}},
        {"lr balance", {-0.5f, 0.5f}}, {"bypass", {0.0f, 1.0f}}, {"oversampling enabled", {0.0f, 1.0f}},
        {ID::Distortion_Threshold, {-50.0f, 0.0f}}, {ID::Distortion_Type, {0.0f, 2.0f}},
        {ID::Distortion_Mix, {0.0f, 1.0f}}, {"compenabled", {0.0f, 1.0f}}};
    std::atomic<bool> done{false};
    std::thread audio([&] {
        run_audio(strip, 200);
        done = true;
    });
    std::thread host([&] {
        for (int step = 0; !done.load(); ++step)
            for (const auto& [id, range] : host_changes)
                set_plain(parameter(strip, id), step % 2 == 0 ? range.first : range.second);
    });
    int paints = 0;
    while (!done.load())
    {
        ticking->timerCallback();
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
        paints += image.isValid() ? 1 : 0;
    }
    audio.join();
    host.join();
    EXPECT_GT(paints, 0);
    strip.processor.editorBeingDeleted(editor.get());
}
