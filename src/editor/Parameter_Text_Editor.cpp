/*
 * A single-line field, laid over a bubble's ellipse, for typing a parameter value, plus a catcher
 * component that cancels it. receive_input places the field, fills it from the first selected
 * track and shows the typed-entry bubble for the same descriptor. Return applies the text; Escape,
 * or a click or wheel on the catcher, cancels. Both paths go through close, which hides the field
 * and the catcher and fades out the typed bubble. A timer reapplies the font while the field is
 * open.
 */
#include "editor/Parameter_Text_Editor.h"

#include "editor/Custom_Font.h"
#include "editor/Editor_Children.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr int font_refresh_ms = 100;
constexpr float field_width = 0.65f;
constexpr float field_height = 0.4f;
constexpr float font_of_height = 0.9f;
} // namespace

Parameter_Text_Editor::Parameter_Text_Editor(Editor_Children& hub_) : juce::TextEditor("Parameter_Text_Editor"), hub(hub_)
{
    setMultiLine(false);
    setJustification(juce::Justification::centred);
    // The background is transparent so the typed bubble's black ellipse shows behind the white
    // text.
    setColour(backgroundColourId, juce::Colours::transparentBlack);
    setColour(textColourId, juce::Colours::white);
    setColour(highlightColourId, juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x66)));
    setColour(outlineColourId, juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x4c)));
    setColour(focusedOutlineColourId, juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x4c)));
    setColour(juce::CaretComponent::caretColourId, juce::Colours::white.withAlpha(static_cast<juce::uint8>(0xcc)));
    setAlwaysOnTop(true);
    setVisible(false);
    onReturnKey = [this] { apply(); };
    onEscapeKey = [this] { cancel(); };
}

void Parameter_Text_Editor::receive_input(const Parameter_Panel_Info& descriptor)
{
    // An empty id leaves the field and its target as they were.
    if (descriptor.parameter_id.isEmpty())
        return;
    target = &descriptor;

    const float s = hub.scale;
    const auto ellipse = descriptor.ellipse_in_editor(s);
    // The field is 65% of the ellipse's width and 40% of its height, centred, then rounded outward
    // to whole pixels. At s = 0.4 that is about 96 × 19 pixels.
    setBounds(ellipse.withSizeKeepingCentre(ellipse.getWidth() * field_width, ellipse.getHeight() * field_height)
                  .getSmallestIntegerContainer());
    applyFontToAllText(custom_font(static_cast<float>(getHeight()) * font_of_height));

    const auto& selected = hub.selection();
    Selected_Index own;
    own.index = hub.own.registry_index;
    // With no selected track, the editor's own instance supplies the starting text.
    setText(hub.value_text(selected.empty() ? own : selected.front(), descriptor.parameter_id), false);

    hub.bubble(Editor_Children::bubble_typed).set_panel_info(&descriptor);
    hub.text_catcher.setVisible(true);
    // The catcher is raised first and the field after it, so the field stays above the catcher
    // that surrounds it.
    hub.text_catcher.toFront(false);
    setVisible(true);
    toFront(false);
    // Focus is taken only once the field is actually on screen.
    if (isShowing())
        grabKeyboardFocus();
    // The whole text is selected, so the first key typed replaces the current value.
    selectAll();
    startTimer(font_refresh_ms);
}

void Parameter_Text_Editor::apply()
{
    if (target == nullptr)
        return;
    const auto text = getText();
    // The id is copied before close, because close clears target.
    const auto id = target->parameter_id;
    close();
    // Empty text, or no selected track, closes the field without changing anything.
    if (text.isEmpty() || hub.selection().empty())
        return;
    // The first track's conversion turns the text into a value; every track takes that value.
    Selected_Index first = hub.selection().front();
    // If the first track or the parameter cannot be found, nothing changes.
    if (auto* record = hub.track(first))
        if (auto* p = record->processor.parameters().getParameter(id))
            hub.change_value_complete(id, p->getValueForText(text));
}

void Parameter_Text_Editor::cancel() { close(); }

void Parameter_Text_Editor::close()
{
    stopTimer();
    target = nullptr;
    setVisible(false);
    hub.text_catcher.setVisible(false);
    hub.bubble(Editor_Children::bubble_typed).set_panel_info(nullptr);
}

void Parameter_Text_Editor::timerCallback()
{
    // Reapplied every 100 ms so the font follows the field's height when the editor is rescaled.
    applyFontToAllText(custom_font(static_cast<float>(getHeight()) * font_of_height));
}

// Any press outside the field lands on the catcher and discards the typed text.
void Cancel_Text_Input_Componenet::mouseDown(const juce::MouseEvent&) { hub.text_editor.cancel(); }

void Cancel_Text_Input_Componenet::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    hub.text_editor.cancel();
}
