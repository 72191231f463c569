#pragma once

#include "editor/Parameter_Panel_Info.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Editor_Children;

// Typed entry of a value: a field in the middle of a bubble's ellipse. Return applies the text,
// converted by the parameter's own text conversion, to every selected track; a press or wheel
// anywhere else (the catcher below the field) cancels.
class Parameter_Text_Editor final : public juce::TextEditor, private juce::Timer
{
public:
    explicit Parameter_Text_Editor(Editor_Children& hub);

    // Opens the field for the descriptor's parameter; nothing for a descriptor with no parameter.
    void receive_input(const Parameter_Panel_Info& descriptor);
    // Applies the text (unless empty) and closes.
    void apply();
    // Closes without applying.
    void cancel();

    const Parameter_Panel_Info* descriptor() const { return target; }

private:
    void timerCallback() override;
    void close();

    Editor_Children& hub;
    const Parameter_Panel_Info* target = nullptr;
};

// Covers the editor below the open field and cancels typed entry on a press or the wheel.
class Cancel_Text_Input_Componenet final : public juce::Component
{
public:
    explicit Cancel_Text_Input_Componenet(Editor_Children& hub_) : hub(hub_) {}

    void mouseDown(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    Editor_Children& hub;
};
