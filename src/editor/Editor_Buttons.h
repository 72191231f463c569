#pragma once

#include "registry/Communication_Module.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Editor_Children;

// A switch of the editor's own (the right column's hint, oversampling, sort and bypass-all, and
// the host channel's mute and solo): a surface that catches the pointer, puts its hint on the hint
// line and acts on a plain press (no modifier, left button). The editor draws its label.
class Editor_Button : public juce::Component
{
public:
    Editor_Button(Editor_Children& hub, juce::String hint, std::function<void()> on_click);

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent& event) override;

    void click() { on_click(); }

protected:
    Editor_Children& hub;

private:
    juce::String hint_text;
    std::function<void()> on_click;
};

// The host channel's mute or solo, switched on every selected track.
struct Presonus_Button_Mute_Handler
{
    static constexpr const char* hint = "Mute track.";
    static void request(Communication_Module& registry, const Editor_Info& editor) { registry.request_mute(editor); }
};

struct Presonus_Button_Solo_Handler
{
    static constexpr const char* hint =
        "Solo track. Double-click: Unsolo all. Ctrl + Shift + Click anywhere: Solo/Unsolo.";
    static void request(Communication_Module& registry, const Editor_Info& editor) { registry.request_solo(editor); }
};

template <typename Handler>
class Presonus_Button final : public Editor_Button
{
public:
    explicit Presonus_Button(Editor_Children& hub_);
};
