/*
 * Places an editor in a borderless JUCE frame at the top-left of the screen. It also holds a
 * second X display connection of its own, which it uses to read the window's screen bounds, move
 * the pointer and grab the screen area under the editor into a JUCE image. The constructor and
 * resize_to_width wait until the server reports the window mapped at the frame's size. The later
 * calls depend on that state, because they read coordinates and pixels back from the server.
 */
#include "Editor_Window.h"

#include "Plugin_Host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// How long the X server may take to show a window at a new size, and the message-loop slice
// the host runs while it waits.
constexpr int settle_timeout_ms = 2000;
constexpr int pump_step_ms = 10;

::Window native_window(const juce::Component& component)
{
    auto* peer = component.getPeer();
    // With no peer (the frame is not on the desktop) the result is the zero Window, which every
    // caller treats as a window missing from the server.
    return peer != nullptr ? static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()))
                           : ::Window{};
}

// One channel of a true-colour pixel, on 0..255 whatever its width.
juce::uint8 channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit for __builtin_ctzl to find, so the channel reads as 0.
    if (mask == 0)
        return 0;
    // The shift is the mask's lowest set bit. A 5-bit mask gives full = 31, so 31 scales to 255
    // and 16 to 131, while an 8-bit mask keeps values unchanged.
    const int shift = __builtin_ctzl(mask);
    const unsigned long full = mask >> shift;
    return static_cast<juce::uint8>(((pixel & mask) >> shift) * 255u / full);
}
} // namespace

Editor_Window::Editor_Window(juce::AudioProcessorEditor& shown) : editor(shown), display(XOpenDisplay(nullptr))
{
    if (display == nullptr)
        throw Host_Error("cannot open the X display (is DISPLAY set?)");
    frame.setOpaque(true);
    frame.addAndMakeVisible(editor);
    frame.setSize(editor.getWidth(), editor.getHeight());
    frame.setTopLeftPosition(0, 0);
    frame.addToDesktop(0); // no title bar, no border
    frame.setVisible(true);
    // The server must show the frame before screen_bounds, the pointer moves or capture can use
    // it.
    wait_for_server();
}

Editor_Window::~Editor_Window()
{
    frame.removeChildComponent(&editor);
    frame.removeFromDesktop();
    XCloseDisplay(display);
}

void Editor_Window::resize_to_width(int width)
{
    // The editor keeps its aspect ratio: a 1000×600 editor resized to width 2000 becomes
    // 2000×1200.
    const double aspect = editor.getHeight() / static_cast<double>(editor.getWidth());
    editor.setSize(width, juce::roundToInt(width * aspect));
    wait_for_server();
}

juce::Rectangle<int> Editor_Window::screen_bounds() const
{
    const auto window = native_window(frame);
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    ::Window child{};
    // The origin comes from translating (0, 0) of the window into root coordinates, so the result
    // is where the server actually placed it.
    if (window == ::Window{} || XGetWindowAttributes(display, window, &attributes) == 0
        || !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        throw Host_Error("the editor's window is not on the X server");
    return {x, y, attributes.width, attributes.height};
}

void Editor_Window::move_pointer_to(juce::Point<int> editor_pixel) const
{
    // The editor pixel is taken as an offset from the window's on-screen origin.
    const auto at = screen_bounds().getPosition() + editor_pixel;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, at.x, at.y);
    XSync(display, False);
}

void Editor_Window::move_pointer_away() const
{
    const auto root = DefaultRootWindow(display);
    ::Window root_return{}, child{};
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned mask = 0;
    // The pointer moves only when the query fails or the pointer lies on the editor. It then goes
    // to the screen's bottom-right corner.
    if (XQueryPointer(display, root, &root_return, &child, &x, &y, &window_x, &window_y, &mask)
        && !screen_bounds().contains(x, y))
        return;
    XWindowAttributes screen{};
    XGetWindowAttributes(display, root, &screen);
    XWarpPointer(display, None, root, 0, 0, 0, 0, screen.width - 1, screen.height - 1);
    XSync(display, False);
}

juce::Image Editor_Window::capture() const
{
    // Pending requests are flushed so the grab sees the server's current picture.
    XSync(display, False);
    const auto root = DefaultRootWindow(display);
    XWindowAttributes screen{};
    XGetWindowAttributes(display, root, &screen);
    // The area is clipped to the root window, so only the visible part is grabbed, and the image
    // can be smaller than the editor.
    const auto area = screen_bounds().getIntersection({screen.width, screen.height});
    if (area.isEmpty())
        throw Host_Error("the editor's window is off the screen");

    XImage* shot = XGetImage(display, root, area.getX(), area.getY(), static_cast<unsigned>(area.getWidth()),
                             static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap);
    if (shot == nullptr)
        throw Host_Error("the X server gave no picture of the editor");

    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // Each pixel is split through the image's own colour masks, so any true-colour
                // depth is converted to 8-bit RGB.
                const unsigned long p = XGetPixel(shot, x, y);
                pixels.setPixelColour(x, y, juce::Colour(channel(p, shot->red_mask), channel(p, shot->green_mask),
                                                         channel(p, shot->blue_mask)));
            }
    }
    XDestroyImage(shot);
    return image;
}

// The window reaches the server through JUCE's own connection, in its own time: run the message
// loop until the server shows it mapped at the frame's size.
void Editor_Window::wait_for_server() const
{
    // The loop waits up to 2000 ms in 10 ms slices. On timeout it returns without error, and later
    // calls such as screen_bounds or capture report the problem instead.
    for (int waited = 0; waited < settle_timeout_ms; waited += pump_step_ms)
    {
        Plugin_Host::pump_messages(pump_step_ms);
        const auto window = native_window(frame);
        XWindowAttributes attributes{};
        if (window != ::Window{} && XGetWindowAttributes(display, window, &attributes) != 0
            && attributes.map_state == IsViewable && attributes.width == frame.getWidth()
            && attributes.height == frame.getHeight())
            return;
    }
}
