/*
 * Wraps JUCE's main mouse source for the editor's drags. screen_position gives the pointer in
 * component units; store_press and take_step measure each drag step from the last stored position,
 * so a press must come before the first step. The unbounded-movement and show routines hide the
 * pointer during a drag and bring it back. request_position_on records a control and a fraction,
 * and the next call to set_mouse_position_given_mouse_wheel_move uses them once.
 */
#include "editor/Mouse_Handler.h"

namespace
{
juce::MouseInputSource main_source() { return juce::Desktop::getInstance().getMainMouseSource(); }
} // namespace

juce::Point<float> MouseHandler::screen_position()
{
    auto position = main_source().getRawScreenPosition();
    // The raw position is in physical screen units, so dividing by the desktop's global scale
    // brings it to component units. At scale 2, a raw x of 800 becomes 400.
    const float global = juce::Desktop::getInstance().getGlobalScaleFactor();
    if (global != 1.0f)
        position /= global;
    return position;
}

void MouseHandler::store_press(const juce::MouseEvent& event, const juce::Component& component)
{
    last_position = screen_position();
    const auto size = component.getLocalBounds().toFloat();
    // Kept as a fraction of the control's size. A control with no area leaves the previous
    // fraction, which starts at the centre (0.5, 0.5).
    if (!size.isEmpty())
        relative_press = {event.position.x / size.getWidth(), event.position.y / size.getHeight()};
}

juce::Point<float> MouseHandler::take_step()
{
    const auto now = screen_position();
    // Y is reversed so that upward is positive: moving from y 300 to 290 gives a step of +10.
    const juce::Point<float> step{now.x - last_position.x, last_position.y - now.y};
    last_position = now;
    return step;
}

void MouseHandler::start_unbounded_movement()
{
    auto source = main_source();
    // Only a real mouse in the middle of a drag is freed; touch and pen input keep their normal
    // movement.
    if (source.isMouse() && source.isDragging())
        source.enableUnboundedMouseMovement(true, false);
}

void MouseHandler::show_mouse_cursor(const juce::Component& component)
{
    auto source = main_source();
    const auto first = source.getScreenPosition();
    // Unbounded movement is switched off first so that the following moves place the pointer for
    // real.
    source.enableUnboundedMouseMovement(false, false);
    // Passing the pointer round the window's corners makes every window system show it again.
    if (const auto* top = component.getTopLevelComponent())
    {
        const auto bounds = top->getScreenBounds().toFloat();
        for (const auto corner : {juce::Point<float>{bounds.getX() - 10.0f, bounds.getY()},
                                  juce::Point<float>{bounds.getRight() + 10.0f, bounds.getY()},
                                  juce::Point<float>{bounds.getX() - 10.0f, bounds.getBottom()},
                                  juce::Point<float>{bounds.getRight() + 10.0f, bounds.getBottom()}})
            source.setScreenPosition(corner);
    }
    // The pointer then returns to where it stood before the round of the corners.
    source.setScreenPosition(first);
}

void MouseHandler::set_mouse_position_on_up(const juce::Component& component)
{
    // Puts the pointer back at the same fraction of the control where the press happened.
    move_pointer_to(component, relative_press);
}

void MouseHandler::request_position_on(juce::Component& component, juce::Point<float> relative)
{
    request_pending = true;
    request_target = &component;
    request_relative = relative;
}

void MouseHandler::set_mouse_position_given_mouse_wheel_move()
{
    if (!request_pending)
        return;
    // The flag is cleared before moving, so each request is served at most once; it is simply
    // dropped if its control no longer exists.
    request_pending = false;
    if (auto* target = request_target.getComponent())
        move_pointer_to(*target, request_relative);
}

void MouseHandler::move_pointer_to(const juce::Component& component, juce::Point<float> relative)
{
    const auto size = component.getLocalBounds().toFloat();
    // For example, (0.5, 0.5) on a 100 × 40 control is local point (50, 20), which is then turned
    // into screen coordinates.
    const juce::Point<float> local{relative.x * size.getWidth(), relative.y * size.getHeight()};
    main_source().setScreenPosition(component.localPointToGlobal(local));
}
