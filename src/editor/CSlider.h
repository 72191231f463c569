#pragma once

#include "editor/Animation_Task.h"
#include "editor/Parameter_Panel_Info.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Editor_Children;

// The editor's generic knob and slider: up to three parameters, one dragged left and right, one
// up and down and one on the wheel (while a button is held), each shown in its own bubble. Every
// change goes through the hub, so linked tracks follow.
class CSlider : public juce::Component
{
public:
    static constexpr float drag_sensitivity = 0.0006f;
    static constexpr float fine_sensitivity = 0.0002f;
    static constexpr float default_wheel_factor = 10.0f;
    static constexpr float glow_step = 1.0f / 15.0f;

    // Press modes, from the modifier keys.
    enum Mode : int
    {
        plain = 0,
        right_button = 1,
        ctrl = 2,
        alt = 4,
        right_button_ctrl = 8,
        ctrl_shift = 16,
    };
    static int press_mode(const juce::ModifierKeys& mods);

    // Ctrl + Click resets and double-click types into the vertical parameter.
    CSlider(Editor_Children& hub, juce::String x_id, juce::String y_id, juce::String wheel_id);
    CSlider(Editor_Children& hub, juce::String x_id, juce::String y_id, juce::String wheel_id, juce::String reset_id);
    ~CSlider() override;

    const juce::String x_id, y_id, wheel_id, reset_id;
    bool invert_x = false, invert_y = false;
    bool link_x = false, link_y = true;
    bool allow_invert_x = false, allow_invert_y = true;
    float wheel_factor = default_wheel_factor;
    juce::String hint_text = "CSlider.";
    bool hover_glow_enabled = false;

    Parameter_Panel_Info x_info, y_info, wheel_info;
    // Typed entry goes into the descriptor of the reset parameter.
    Parameter_Panel_Info& text_entry_info();

    float hover_glow() const { return glow; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

protected:
    virtual void on_mouse_down() {}
    virtual void on_mouse_up_without_drag() {}

    Editor_Children& hub;

private:
    void show_own_bubbles();

    int mode = plain;
    bool dragged = false;
    float glow = 0.0f;
    Callback_Animation_Task glow_in{glow_step, [this] { glow = std::min(1.0f, glow + glow_step); }};
    Callback_Animation_Task glow_out{glow_step, [this] { glow = std::max(0.0f, glow - glow_step); }};
};
