/*
 * Hovering a button tells the hub and sets its hint, and a plain left press runs its click action.
 */
#include "editor/Editor_Buttons.h"

#include "editor/CSlider.h"
#include "editor/Editor_Children.h"

Editor_Button::Editor_Button(Editor_Children& hub_, juce::String hint, std::function<void()> on_click_)
    : hub(hub_), hint_text(std::move(hint)), on_click(std::move(on_click_))
{
}

void Editor_Button::mouseEnter(const juce::MouseEvent&)
{
    hub.pointer_over_control = true;
    hub.set_hint(hint_text);
}

void Editor_Button::mouseExit(const juce::MouseEvent&) { hub.pointer_over_control = false; }

void Editor_Button::mouseDown(const juce::MouseEvent& event)
{
    // Shift alone still yields the plain mode, so it is excluded here.
    if (CSlider::press_mode(event.mods) == CSlider::plain && !event.mods.isShiftDown())
        click();
}

template <typename Handler>
Presonus_Button<Handler>::Presonus_Button(Editor_Children& hub_)
    : Editor_Button(hub_, Handler::hint, [this] { Handler::request(hub.registry, hub.editor_info()); })
{
}

// Instantiated here so other files can build mute and solo buttons.
template class Presonus_Button<Presonus_Button_Mute_Handler>;
template class Presonus_Button<Presonus_Button_Solo_Handler>;
