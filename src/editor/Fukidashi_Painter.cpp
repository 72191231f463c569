/*
 * Draws the value bubbles. Each painter keeps two descriptor pointers: the one asked for now
 * (current_info) and the one still on screen (drawn_info). Its alpha moves between 0 and 1 under
 * two animation tasks. set_panel_info either switches drawn_info at once and fades in, or fades
 * out while keeping the old descriptor until the hand-over; forget drops a descriptor at once.
 * paint reads the shared hub for scale, selection, hovered track and text field, and draws nothing
 * when the typed-entry bubble shows a different descriptor.
 */
#include "editor/Fukidashi_Painter.h"

#include "editor/Custom_Font.h"
#include "editor/Editor_Children.h"
#include "editor/Editor_Geometry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int max_sized_lines = 3;
constexpr int max_drawn_lines = 4;
constexpr float ellipse_padding = 40.0f;
constexpr float tail_width = 74.1f;
constexpr float tail_height = 109.7f;
constexpr float line_inset = 60.0f;
constexpr float tag_size = 40.0f;
constexpr float tag_from_right = 48.0f;
constexpr float tag_above = 16.0f;
constexpr float tag_text_size = 32.0f;
// Indexed by the painter's index; when the pointer is over a track button, paint draws "ry"
// instead.
const char* const tags[] = {"x", "y", "w", ""};

// For example, lr_balance at -144.5 grows upward, while input_knob at -44.8 keeps its top edge and
// grows downward.
bool grows_upward(const Parameter_Panel_Info& d) { return std::abs(d.angle) > 90.0f; }

float bubble_text_height(float s) { return Canvas::hint_size * Canvas::text_factor * s; }
} // namespace

// For example, 0 selected tracks still give 1 line, and 6 give 4.
int bubble_lines(int selected_tracks) { return std::clamp(selected_tracks, 1, max_drawn_lines); }

juce::Rectangle<float> bubble_ellipse(const Parameter_Panel_Info& d, int lines, float text_height, float s)
{
    const auto designed = d.ellipse_in_editor(s);
    // Sizing stops at three lines even when four are drawn. At s = 0.4 the text height is 30.6 ×
    // 1.3 × 0.4 = 15.912, so four lines give 3 × 15.912 + 40 × 0.4 = 63.736 pixels.
    const float height = static_cast<float>(std::min(lines, max_sized_lines)) * text_height + ellipse_padding * s;
    const float top = grows_upward(d) ? designed.getBottom() - height : designed.getY();
    return {designed.getX(), top, designed.getWidth(), height};
}

Fukidashi_Painter::Fukidashi_Painter(Editor_Children& hub_, int index_) : hub(hub_), index(index_)
{
    // The painter covers the editor, so it must pass every pointer event through to the controls
    // below; on top, it is drawn above them.
    setInterceptsMouseClicks(false, false);
    setAlwaysOnTop(true);
}

void Fukidashi_Painter::set_panel_info(const Parameter_Panel_Info* descriptor)
{
    // Sending the same descriptor again leaves the fade where it is, so a repeated hover does not
    // restart it from transparent.
    if (descriptor == current_info)
        return;
    current_info = descriptor;
    if (descriptor != nullptr)
    {
        // The new descriptor replaces whatever was drawn at once and fades in from 0, cancelling
        // any fade-out in progress.
        drawn_info = descriptor;
        alpha = 0.0f;
        setVisible(true);
        fade_out.stop();
        fade_in.start();
    }
    else if (drawn_info != nullptr)
    {
        // A null request with nothing drawn does nothing; otherwise the old descriptor stays drawn
        // while it fades.
        fade_in.stop();
        fade_out_ticks = 0;
        fade_out.start();
    }
}

void Fukidashi_Painter::forget(const Parameter_Panel_Info& descriptor)
{
    if (current_info == &descriptor)
        current_info = nullptr;
    if (drawn_info == &descriptor)
    {
        // Falls back to the current descriptor, if any, with both fades stopped, so the painter
        // never keeps a pointer to a going control.
        drawn_info = current_info;
        fade_in.stop();
        fade_out.stop();
        alpha = drawn_info != nullptr ? alpha : 0.0f;
    }
}

void Fukidashi_Painter::fade_in_tick()
{
    // With a step of 1/7, an appearing bubble is fully opaque after seven ticks.
    alpha = std::min(1.0f, alpha + fade_step);
    if (alpha >= 1.0f)
        fade_in.stop();
}

void Fukidashi_Painter::fade_out_tick()
{
    // Opacity reaches 0 after seven ticks, but drawn_info is released only when the task's own
    // progress reaches 1, after about 253 ms.
    alpha = std::max(0.0f, alpha - fade_step);
    // The hand-over: what fades out is replaced by what is current (nothing) and drawing ends.
    if (fade_out.get_progress() >= 1.0f)
        drawn_info = current_info;
}

void Fukidashi_Painter::paint(juce::Graphics& g)
{
    const auto* typed = hub.bubble(Editor_Children::bubble_typed).drawn();
    const auto* d = drawn_info;
    // Nothing is drawn when there is no descriptor, when its parameter id is empty, when another
    // descriptor is being typed into, or when the bubble is fully transparent.
    if (d == nullptr || d->parameter_id.isEmpty() || (typed != nullptr && typed != d) || alpha <= 0.0f)
        return;

    const float s = hub.scale;
    const auto black = Palette::ink.withMultipliedAlpha(alpha);

    // The tail, designed pointing up, turned towards the control.
    const auto corner = d->anchor_in_editor(s);
    juce::Path tail;
    // The tail is built with its apex at the top centre and its base tail_height below it. It is
    // then turned about its box's centre by 360 − angle degrees, which is a turn of −angle.
    tail.addTriangle(corner.x + tail_width / 2 * s, corner.y, corner.x, corner.y + tail_height * s,
                     corner.x + tail_width * s, corner.y + tail_height * s);
    const float turn = juce::degreesToRadians(360.0f - d->angle);
    tail.applyTransform(juce::AffineTransform::rotation(turn, corner.x + tail_width / 2 * s, corner.y + tail_height / 2 * s));
    g.setColour(black);
    g.fillPath(tail);

    const bool hovering_track = hub.hovered_track >= 0;
    // A hovered track button shows only that track, so the ellipse is sized for one line.
    const int lines = hovering_track ? 1 : bubble_lines(static_cast<int>(hub.selection().size()));
    const float text_height = bubble_text_height(s);
    const auto ellipse = bubble_ellipse(*d, lines, text_height, s);
    g.fillEllipse(ellipse);

    // While the text field is open it shows the typed text in place of the values.
    if (!hub.text_editor.isVisible())
        paint_lines(g, *d, ellipse, text_height);

    const juce::String tag = hovering_track ? "ry" : tags[index];
    g.setColour(black);
    g.setFont(custom_font(tag_text_size * s));
    g.drawText(tag, juce::Rectangle<float>(ellipse.getRight() - tag_from_right * s, ellipse.getY() - tag_above * s,
                                           tag_size * s, tag_size * s),
               juce::Justification::centred, false);
}

void Fukidashi_Painter::paint_lines(juce::Graphics& g, const Parameter_Panel_Info& d, juce::Rectangle<float> ellipse,
                                    float text_height)
{
    g.setColour(juce::Colours::white.withMultipliedAlpha(alpha));
    g.setFont(custom_font(text_height));
    const auto& selection = hub.selection();
    const auto centred = [&](const juce::String& text) { g.drawText(text, ellipse, juce::Justification::centred, false); };

    if (hub.hovered_track >= 0)
    {
        Selected_Index hovered;
        hovered.index = hub.hovered_track;
        const auto value = hub.value_text(hovered, d.parameter_id);
        // An active descriptor shows the hovered track's value alone; otherwise the track name
        // comes before the value.
        centred(d.active ? value : hub.track_name(hovered) + " " + value);
        return;
    }
    if (selection.empty())
        return;
    // One centred value, taken from the first selected track.
    if (!d.active || selection.size() == 1)
    {
        centred(hub.value_text(selection.front(), d.parameter_id));
        return;
    }

    const float s = hub.scale;
    // Downward-growing bubbles start their lines one text height below the ellipse's top, upward
    // ones at the top itself.
    const int first_band = grows_upward(d) ? 0 : 1;
    const float middle = ellipse.getCentreX();
    for (int k = 0; k < bubble_lines(static_cast<int>(selection.size())); ++k)
    {
        const auto& selected = selection[(size_t) k];
        const float top = ellipse.getY() + static_cast<float>(k + first_band) * text_height;
        const float left = ellipse.getX() + line_inset * s;
        const float right = ellipse.getRight() - line_inset * s;
        // The track name fills the left half and the value the right half, each inset by 60 canvas
        // units from the ellipse's edge.
        g.drawText(hub.track_name(selected), juce::Rectangle<float>(left, top, middle - left, text_height),
                   juce::Justification::centredLeft, false);
        g.drawText(hub.value_text(selected, d.parameter_id), juce::Rectangle<float>(middle, top, right - middle, text_height),
                   juce::Justification::centredRight, false);
    }
}

// Any bubble shown or fading is told to fade out as soon as the pointer reaches a surface that is
// not a control.
void Fukidashi_Fade_Out_Mouse_Listener::mouseEnter(const juce::MouseEvent&) { hub.clear_bubbles(); }
