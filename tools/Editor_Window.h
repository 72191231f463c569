#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct _XDisplay; // Xlib's Display, whose header would spread its macros to every includer

// A plug-in's editor in an undecorated top-level window at the screen's origin, and what the host
// does to it through the X server in $DISPLAY: size, pointer, capture. The plug-in draws into an X
// window of its own embedded in ours, so only the server's picture of the screen shows it.
class Editor_Window
{
public:
    explicit Editor_Window(juce::AudioProcessorEditor& editor);
    ~Editor_Window();

    Editor_Window(const Editor_Window&) = delete;
    Editor_Window& operator=(const Editor_Window&) = delete;

    // This width at the editor's current aspect ratio; the plug-in's constraints correct the size.
    void resize_to_width(int width);

    // The window in root-window pixels, as the X server has it.
    juce::Rectangle<int> screen_bounds() const;

    // The pointer to an editor pixel, as a user's hand would move it.
    void move_pointer_to(juce::Point<int> editor_pixel) const;

    // A pointer left resting on the editor would show a hint nobody asked for: off to the
    // screen's far corner with it.
    void move_pointer_away() const;

    // What the screen shows inside the window (clipped to the screen).
    juce::Image capture() const;

private:
    // Follows the editor's size, so the X window is always the editor's.
    struct Frame : juce::Component
    {
        void childBoundsChanged(juce::Component* child) override { setSize(child->getWidth(), child->getHeight()); }
    };

    void wait_for_server() const;

    juce::AudioProcessorEditor& editor;
    Frame frame;
    _XDisplay* display = nullptr; // our own connection: JUCE's is private to its window system
};
