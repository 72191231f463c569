#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pointer bookkeeping around a drag: the last screen position (drags measure their own steps, so
// the pointer can move without limit while hidden), the press point on the pressed control, and a
// pending request to put the pointer back on a control that moved.
class MouseHandler
{
public:
    // The main pointer's position in screen units, including the distance it travelled while
    // hidden.
    static juce::Point<float> screen_position();

    // At a press: remember where the pointer is and where on `component` it pressed.
    void store_press(const juce::MouseEvent& event, const juce::Component& component);
    // A drag step: the distance from the last position (x to the right, y upward), then the new
    // position becomes the last.
    juce::Point<float> take_step();

    // Hidden, unlimited movement while a button is down.
    static void start_unbounded_movement();
    void show_mouse_cursor(const juce::Component& component);
    void set_mouse_position_on_up(const juce::Component& component);

    // A control that moves under a wheel action asks for the pointer to follow it on the next tick.
    void request_position_on(juce::Component& component, juce::Point<float> relative);
    void set_mouse_position_given_mouse_wheel_move();

    juce::Point<float> press_relative() const { return relative_press; }

private:
    static void move_pointer_to(const juce::Component& component, juce::Point<float> relative);

    juce::Point<float> last_position;
    juce::Point<float> relative_press{0.5f, 0.5f};
    bool request_pending = false;
    juce::Component::SafePointer<juce::Component> request_target;
    juce::Point<float> request_relative;
};
