#pragma once

#include "editor/Animation_Task.h"
#include "editor/Parameter_Panel_Info.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Editor_Children;

// The ellipse of a bubble showing `lines` lines of text height `text_height` (both in editor
// pixels) at scale s: as wide as designed and sized for at most three lines. A tail pointing
// sideways or up (|angle| > 90) keeps the designed bottom edge and grows upward; otherwise the top
// edge stays and it grows downward.
juce::Rectangle<float> bubble_ellipse(const Parameter_Panel_Info& descriptor, int lines, float text_height, float s);
// How many value lines a bubble draws for a number of selected tracks.
int bubble_lines(int selected_tracks);

// One value bubble ("x", "y", "w" or the typed-entry one): a black ellipse with a tail pointing at
// its control and the selected tracks' values in white. It covers the editor and never takes the
// pointer; it shows a descriptor only through set_panel_info, fading in and out.
class Fukidashi_Painter final : public juce::Component
{
public:
    static constexpr float fade_step = 1.0f / 7.0f;
    static constexpr int hand_over_ms = 253;

    Fukidashi_Painter(Editor_Children& hub, int index);

    // The descriptor to show, or null to fade out what is drawn.
    void set_panel_info(const Parameter_Panel_Info* descriptor);
    // The descriptor's control is going: stop drawing it at once.
    void forget(const Parameter_Panel_Info& descriptor);

    const Parameter_Panel_Info* current() const { return current_info; }
    const Parameter_Panel_Info* drawn() const { return drawn_info; }
    float opacity() const { return alpha; }

    void paint(juce::Graphics& g) override;

private:
    void fade_in_tick();
    void fade_out_tick();
    void paint_lines(juce::Graphics& g, const Parameter_Panel_Info& d, juce::Rectangle<float> ellipse, float text_height);

    Editor_Children& hub;
    int index;
    const Parameter_Panel_Info* current_info = nullptr;
    const Parameter_Panel_Info* drawn_info = nullptr;
    float alpha = 0.0f;
    int fade_out_ticks = 0;
    Callback_Animation_Task fade_in{fade_step, [this] { fade_in_tick(); }};
    // Runs until the hand-over, a little after the opacity reached 0.
    Callback_Animation_Task fade_out{static_cast<float>(Animation_Task_Base::tick_ms) / hand_over_ms,
                                     [this] { fade_out_tick(); }};
};

// Pointer enter on a surface that is not a control (the editor itself, the panels, the module
// strip, the track area) clears every bubble. It is added without its children's events.
class Fukidashi_Fade_Out_Mouse_Listener final : public juce::MouseListener
{
public:
    explicit Fukidashi_Fade_Out_Mouse_Listener(Editor_Children& hub_) : hub(hub_) {}
    void mouseEnter(const juce::MouseEvent&) override;

private:
    Editor_Children& hub;
};
