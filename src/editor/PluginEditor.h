#pragma once

#include "editor/CSlider.h"
#include "editor/Custom_Font.h"
#include "editor/Editor_Buttons.h"
#include "editor/Editor_Children.h"
#include "editor/Fukidashi_Painter.h"
#include "editor/Stage_Painter.h"
#include "processor/Parameter_IDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

class VelquinAudioProcessor;

// A mouse-up on the corner resizer pulses "notify", so the host saves the new scale.
class Resize_Scale_Mouse_Listener final : public juce::MouseListener
{
public:
    explicit Resize_Scale_Mouse_Listener(Editor_Children& hub_) : hub(hub_) {}
    void mouseUp(const juce::MouseEvent&) override { hub.pulse_notify(); }

private:
    Editor_Children& hub;
};

// Every 500 ms every instance asks its host for its channel again.
class Presonus_Info_Handler final : private juce::Timer
{
public:
    static constexpr int interval_ms = 500;
    explicit Presonus_Info_Handler(Communication_Module& registry_) : registry(registry_) { startTimer(interval_ms); }
    ~Presonus_Info_Handler() override { stopTimer(); }
    // Once now, as each tick does.
    void notify_all();

private:
    void timerCallback() override { notify_all(); }
    Communication_Module& registry;
};

// The plug-in's window: a design canvas of 2199 × 1957.5 units (60 more with the hint line),
// scaled as a whole by its width / 2199. Every editor of the process opens at the scale and hint
// setting the registry holds. One 33 ms tick moves what follows live values and repaints.
class VelquinAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int tick_ms = 33;

    explicit VelquinAudioProcessorEditor(VelquinAudioProcessor& processor);
    ~VelquinAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

    // The 33 ms tick: follows another editor's hint switch, places what follows live values, puts
    // the pointer back on a control that moved under a wheel action, and repaints.
    void timerCallback() override;
    // Places the controls that follow live values, when the shown track changed something.
    void set_bounds_of_all_the_transformable_components();

    Editor_Children& children() { return hub; }

    // Canvas geometry that follows values.
    static juce::Rectangle<float> stereo_image_bounds(float width, float pan);
    // The threshold's height on the meter scale (0 dB at the top, -60 dB at the bottom).
    static float meter_y(float db);

    // The editor's own controls that change the shown and linked tracks' parameters.
    std::array<CSlider*, 8> sliders()
    {
        return {&distortion_threshold, &distortion_output, &distortion_mix, &input, &master_out, &balance, &stereo_image,
                &width_slider};
    }
    Editor_Button& hint_switch() { return hint_button; }

private:
    void add_children();
    void switch_hint_line();
    void follow_hint_line();
    void apply_size_limits();
    void place_fixed_children();
    void place_moving_children();
    void place(juce::Component& c, juce::Rectangle<float> canvas, float margin_x, float margin_y);
    Stage_View stage_view() const;
    float parameter_value(const juce::String& id) const;

    VelquinAudioProcessor& owner;
    juce::SharedResourcePointer<Communication_Module> registry;
    juce::SharedResourcePointer<Custom_Typeface> typeface;
    Editor_Children hub;

    Presonus_Button<Presonus_Button_Mute_Handler> mute_button{hub};
    Presonus_Button<Presonus_Button_Solo_Handler> solo_button{hub};
    Resize_Scale_Mouse_Listener resize_listener{hub};
    Fukidashi_Fade_Out_Mouse_Listener fade_out_listener{hub};
    Presonus_Info_Handler presonus_info{*registry};

    CSlider distortion_threshold{hub, "", ID::Distortion_Threshold, ID::Distortion_Output};
    // The type switch's place; its clicks come with the distortion controls.
    juce::Component distortion_type;
    CSlider distortion_output{hub, "", ID::Distortion_Output, ""};
    CSlider distortion_mix{hub, "", ID::Distortion_Mix, ""};
    CSlider input{hub, "", ID::Input, ""};
    CSlider master_out{hub, "", ID::MasterOut, ""};
    CSlider balance{hub, ID::LR_Balance, "", "", ID::LR_Balance};
    CSlider stereo_image{hub, ID::Pan, "", ID::Width, ID::Pan};
    CSlider width_slider{hub, "", ID::Width, ""};

    // Areas the track buttons and the module buttons will fill.
    juce::Component track_area;
    juce::Component module_strip_area;

    Editor_Button oversampling_button;
    Editor_Button hint_button;
    Editor_Button sort_button;
    Editor_Button bypass_button;

    bool shown_hint = true;
    std::uint32_t refresh_seen = 0;
    const Processor_Info* placed_for = nullptr;
    bool force_placement = true;
    juce::Rectangle<float> image_bounds;
    float threshold_y = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelquinAudioProcessorEditor)
};
