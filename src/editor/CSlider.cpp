/*
 * Routes a slider's pointer input to the hub. A press picks a mode from the modifiers: a plain
 * press opens hub gestures that drags feed and release closes, Ctrl + Click toggles reset and
 * restore, and other modes do nothing more. The wheel adjusts its own parameter only while a
 * button is held.
 */
#include "editor/CSlider.h"

#include "editor/Editor_Children.h"

int CSlider::press_mode(const juce::ModifierKeys& mods)
{
    // Checked in order, so Alt outranks the right button, which outranks Ctrl; Shift alone leaves
    // the press plain.
    if (mods.isAltDown())
        return alt;
    if (mods.isRightButtonDown())
        return mods.isCtrlDown() ? right_button_ctrl : right_button;
    if (mods.isCtrlDown())
        return mods.isShiftDown() ? ctrl_shift : ctrl;
    return plain;
}

CSlider::CSlider(Editor_Children& hub_, juce::String x, juce::String y, juce::String wheel)
    : CSlider(hub_, x, y, wheel, y)
{
}

CSlider::CSlider(Editor_Children& hub_, juce::String x, juce::String y, juce::String wheel, juce::String reset)
    : x_id(std::move(x)), y_id(std::move(y)), wheel_id(std::move(wheel)), reset_id(std::move(reset)), hub(hub_)
{
}

CSlider::~CSlider()
{
    // Has the hub drop every pointer to these descriptors before they are destroyed.
    for (const auto* d : {&x_info, &y_info, &wheel_info})
        hub.forget(*d);
}

Parameter_Panel_Info& CSlider::text_entry_info()
{
    // Searched in the order y, x, wheel; if none matches the reset id, y is used unless y_id is
    // empty.
    for (auto* d : {&y_info, &x_info, &wheel_info})
        if (d->parameter_id == reset_id)
            return *d;
    return y_id.isNotEmpty() ? y_info : x_info;
}

void CSlider::show_own_bubbles() { hub.show_bubbles(&x_info, &y_info, &wheel_info); }

void CSlider::mouseDown(const juce::MouseEvent& event)
{
    // With hints off, the bubbles appear on press rather than on hover.
    if (!hub.registry.show_hint)
        show_own_bubbles();
    mode = press_mode(event.mods);
    hub.mouse_handler.store_press(event, *this);
    x_info.active = true;
    y_info.active = true;
    hub.mouse_down_on_control = true;

    if (mode == ctrl)
    {
        // Stays the reset target until release clears it.
        hub.reset_target = this;
        hub.reset_restore_value_complete(reset_id);
        return;
    }
    if (mode != plain)
        return;
    // Only a plain press gets here; each set id opens a gesture and saves its start values.
    MouseHandler::start_unbounded_movement();
    on_mouse_down();
    if (x_id.isNotEmpty())
        hub.start_change_x(x_id, link_x);
    if (y_id.isNotEmpty())
        hub.start_change_y(y_id, link_y);
}

void CSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (mode != plain)
        return;
    dragged = true;
    // The step since the last drag event, flipped per axis when inverted.
    auto step = hub.mouse_handler.take_step();
    if (invert_x)
        step.x = -step.x;
    if (invert_y)
        step.y = -step.y;
    // Shift gives the fine rate, a third of the normal one.
    const float sensitivity = event.mods.isShiftDown() ? fine_sensitivity : drag_sensitivity;
    if (x_id.isNotEmpty())
        hub.change_value_x(x_id, step.x * sensitivity, link_x, allow_invert_x);
    if (y_id.isNotEmpty())
        hub.change_value_y(y_id, step.y * sensitivity, link_y, allow_invert_y);
}

void CSlider::mouseUp(const juce::MouseEvent&)
{
    hub.mouse_down_on_control = false;
    if (mode == ctrl)
        hub.reset_target = nullptr;
    if (mode != plain)
        return;
    // A press released with no drag counts as a click for subclasses.
    if (!dragged)
        on_mouse_up_without_drag();
    dragged = false;
    if (x_id.isNotEmpty())
        hub.end_change(x_id, link_x);
    if (y_id.isNotEmpty())
        hub.end_change(y_id, link_y);
    hub.mouse_handler.show_mouse_cursor(*this);
    hub.mouse_handler.set_mouse_position_on_up(*this);
}

void CSlider::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (wheel_id.isEmpty() || !isMouseButtonDown())
        return;
    wheel_info.active = true;
    const float sensitivity = event.mods.isShiftDown() ? fine_sensitivity : drag_sensitivity;
    // Reaches every selected track: with factor 10 at the normal rate, a deltaY of 0.5 adds 0.003.
    hub.change_value_complete_by_delta(wheel_id, wheel_factor * sensitivity * wheel.deltaY);
}

void CSlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    // Double-clicks with Ctrl, Alt or the right button do nothing.
    if (event.mods.isCtrlDown() || event.mods.isAltDown() || event.mods.isRightButtonDown())
        return;
    hub.text_editor.receive_input(text_entry_info());
}

void CSlider::mouseEnter(const juce::MouseEvent&)
{
    if (hover_glow_enabled)
    {
        // Stopping the opposite fade first leaves only one changing the glow.
        glow_out.stop();
        glow_in.start();
    }
    if (hub.registry.show_hint)
        show_own_bubbles();
    hub.pointer_over_control = true;
    hub.set_hint(hint_text);
}

void CSlider::mouseExit(const juce::MouseEvent&)
{
    if (hover_glow_enabled)
    {
        glow_in.stop();
        glow_out.start();
    }
    // With hints on, leaving deactivates all three descriptors.
    if (hub.registry.show_hint)
        for (auto* d : {&x_info, &y_info, &wheel_info})
            d->active = false;
    hub.pointer_over_control = false;
}
