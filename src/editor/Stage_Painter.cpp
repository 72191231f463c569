/*
 * Draws the editor's fixed picture from one Stage_View: each shape is a Layout canvas rectangle
 * times v.s, with line widths and font heights scaled the same way. paint_stage paints back to
 * front, so later layers cover earlier ones where they overlap: background, distortion backdrop
 * and labels, right column, track area box, module strip, bypass veil and context labels, knobs,
 * balance, stereo image and the hint line. The functions keep no state and only read the view.
 */
#include "editor/Stage_Painter.h"

#include "editor/Custom_Font.h"
#include "editor/Editor_Geometry.h"

#include <algorithm>
#include <cmath>

namespace
{
using R = juce::Rectangle<float>;

// Lengths are canvas units scaled by s at use; readout_font, image_letter_size and the front box
// factors are multiples of a font height.
constexpr float outline = 4.0f;
constexpr float readout_font = 0.96f;
constexpr float readout_bottom_gap = 8.0f;
constexpr float balance_letter = 25.0f;
constexpr float balance_letter_shift = 4.0f;
constexpr float image_letter_gap = 40.0f;
constexpr float image_letter_size = 0.9f;
constexpr float image_label_gap = 10.0f;
constexpr float arrow_length = 15.0f;
constexpr float arrow_height = 18.0f;
constexpr float front_box_width = 0.6f;
constexpr float front_box_height = 1.2f;
const char* const distortion_types[] = {"clip", "tape", "tube"};

float label_height(float s) { return Canvas::label_size * Canvas::text_factor * s; }

// Fills before outlining; JUCE strokes drawRect inside the rectangle, so the outline stays within
// the area.
void box(juce::Graphics& g, R area, float s)
{
    g.setColour(Palette::background);
    g.fillRect(area);
    g.setColour(Palette::ink);
    g.drawRect(area, outline * s);
}

void outline_only(juce::Graphics& g, R area, float s)
{
    g.setColour(Palette::ink);
    g.drawRect(area, outline * s);
}

// A label one text height tall, centred under `above`.
void label_below(juce::Graphics& g, R above, const juce::String& text, float s)
{
    // The label's box is three times the control's width, starting one width to the left, so it
    // keeps the same centre while leaving room for longer text. Example: above at x 100, width 50
    // gives a box at x 50, width 150, centred on 125.
    const float h = label_height(s);
    g.setFont(custom_font(h));
    g.setColour(Palette::ink);
    g.drawText(text, R(above.getX() - above.getWidth(), above.getBottom(), above.getWidth() * 3.0f, h),
               juce::Justification::centred, false);
}

void paint_right_column(juce::Graphics& g, const Stage_View& v)
{
    const float s = v.s;
    box(g, Layout::right_column * s, s);
    g.setFont(custom_font(label_height(s)));
    const std::pair<R, std::pair<const char*, bool>> labels[] = {
        {Layout::oversampling_button, {"HQ", v.oversampling_on}},
        {Layout::hint_button, {"hint", v.show_hint}},
        {Layout::sort_button, {"sort", v.sort_by_track_order}},
    };
    for (const auto& [area, label] : labels)
    {
        // An active setting is drawn in ink and an inactive one in the off colour.
        g.setColour(label.second ? Palette::ink : Palette::off);
        g.drawText(label.first, area * s, juce::Justification::centred, false);
    }
}

void paint_module_strip(juce::Graphics& g, const Stage_View& v)
{
    const float s = v.s;
    box(g, Layout::module_strip * s, s);
    const auto font = custom_font(Canvas::module_name_size * Canvas::text_factor * s);
    g.setFont(font);
    for (int k = 0; k < 4; ++k)
    {
        // k is the fixed strip position; the name and its enabled colour follow whichever module
        // module_order puts there.
        const int module = v.module_order[(size_t) k];
        const auto area = Layout::module_button.translated(Layout::module_button_step * static_cast<float>(k), 0.0f) * s;
        g.setColour(v.module_enabled[(size_t) module] ? Palette::ink : Palette::disabled);
        g.drawText(moduleNames[(size_t) module], area, juce::Justification::centred, false);
        if (module == v.module_in_front)
        {
            const float name_width = text_width(font, moduleNames[(size_t) module]);
            const float h = font.getHeight();
            g.setColour(Palette::ink);
            // The front module's frame is the name's width plus 0.6 font heights wide and 1.2 font
            // heights tall, centred on its button.
            g.drawRect(area.withSizeKeepingCentre(name_width + front_box_width * h, front_box_height * h), outline * s);
        }
    }
    g.setColour(Palette::ink);
    // Three arrows, one module step apart, point from each button to the next.
    for (int j = 0; j < 3; ++j)
    {
        const float x0 = Canvas::x(0.5623768f) + Layout::module_button_step * static_cast<float>(j);
        const float y0 = Canvas::y(0.06845466f);
        juce::Path arrow;
        arrow.addTriangle(x0 * s, y0 * s, (x0 + arrow_length) * s, (y0 + arrow_height / 2) * s, x0 * s,
                          (y0 + arrow_height) * s);
        g.fillPath(arrow);
    }
}

void paint_distortion(juce::Graphics& g, const Stage_View& v)
{
    const float s = v.s;
    g.setColour(Palette::distortion_backdrop);
    // distortion_area arrives already moved by threshold_y; the labels are moved here with the
    // same t.
    g.fillRect(v.distortion_area * s);

    g.setColour(v.distortion_enabled ? Palette::ink : Palette::disabled);
    g.setFont(custom_font(label_height(s)));
    const float t = v.threshold_y;
    const auto at = [&](const R& r) { return r.translated(0.0f, t) * s; };
    g.drawText("distortion", at(Layout::distortion_threshold), juce::Justification::centredLeft, false);
    // An out-of-range type is clamped to the first or last name rather than indexing past the
    // array.
    g.drawText(distortion_types[std::clamp(v.distortion_type, 0, 2)], at(Layout::distortion_type),
               juce::Justification::centredLeft, false);
    g.drawText("out", at(Layout::distortion_output), juce::Justification::centredLeft, false);
    const auto mix = at(Layout::distortion_mix);
    g.drawText("mix", mix, juce::Justification::centredLeft, false);
    g.drawRect(mix, outline * s);
    // The mix box fills from the bottom in proportion to the mix. Example: 0.25 fills the lower
    // quarter.
    g.fillRect(mix.withTop(mix.getBottom() - mix.getHeight() * std::clamp(v.distortion_mix, 0.0f, 1.0f)));
}

void paint_balance(juce::Graphics& g, const Stage_View& v)
{
    const float s = v.s;
    const auto area = Layout::lr_balance * s;
    box(g, area, s);
    const float b = std::clamp(v.balance, -1.0f, 1.0f);
    // Each letter's half is moved 4 units toward the middle.
    const auto left = area.withWidth(area.getWidth() / 2).translated(balance_letter_shift * s, 0.0f);
    const auto right = area.withTrimmedLeft(area.getWidth() / 2).translated(-balance_letter_shift * s, 0.0f);
    // Letter heights trade off with balance. Example: b = -0.5 gives L 37.5 and R 12.5 units; b =
    // 0 gives 25 each.
    g.setFont(custom_font(balance_letter * (1.0f - b) * s));
    g.drawText("L", left, juce::Justification::centred, false);
    g.setFont(custom_font(balance_letter * (1.0f + b) * s));
    g.drawText("R", right, juce::Justification::centred, false);
    label_below(g, area, "LR Balance", s);
}

void paint_stereo_image(juce::Graphics& g, const Stage_View& v)
{
    const float s = v.s;
    const auto image = v.stereo_image * s;
    outline_only(g, image, s);
    const float h = label_height(s);
    if (v.show_image_sides)
    {
        // A width of zero or below swaps the side markers.
        const bool mirrored = v.width <= 0.0f;
        g.setFont(custom_font(h * image_letter_size));
        const R above(image.getX(), image.getY() - image_letter_gap * s - h, image.getWidth(), h);
        g.drawText(mirrored ? "R" : "L", above, juce::Justification::centredLeft, false);
        g.drawText(mirrored ? "L" : "R", above, juce::Justification::centredRight, false);
    }
    const auto font = custom_font(h);
    g.setFont(font);
    // Rounded up so the label's box is never narrower than its text; it sits one gap to the left
    // of the image box.
    const float name_width = std::ceil(text_width(font, "Width/Pan"));
    g.drawText("Width/Pan", R(image.getX() - image_label_gap * s - name_width, image.getY(), name_width, h),
               juce::Justification::centred, false);
}

void paint_knob(juce::Graphics& g, R canvas_area, float db, juce::Colour readout, const char* label, float s)
{
    const auto area = canvas_area * s;
    g.setColour(Palette::background);
    g.fillRect(area);
    g.setFont(custom_font(label_height(s)));
    g.setColour(readout);
    // The readout takes its size from the label font set just above and draws in the given colour;
    // the outline goes on after it.
    draw_dB_readout(g, area, db, s);
    outline_only(g, area, s);
    label_below(g, area, label, s);
}

void paint_bypass_and_context(juce::Graphics& g, const Stage_View& v)
{
    const float s = v.s;
    g.setFont(custom_font(label_height(s)));
    // The veil darkens the full-width top strip only while processing is off, matching the
    // enlarged bypass button's bounds.
    if (!v.processing_enabled)
    {
        g.setColour(bypass_shadow_colour);
        g.fillRect(R(0.0f, 0.0f, Canvas::width, Layout::bypass_veil_height) * s);
    }
    g.setColour(v.processing_enabled ? Palette::off : Palette::ink);
    g.drawText("Bypass", Layout::bypass_all.expanded(Layout::button_margin) * s, juce::Justification::centred, false);
    // Solo and mute labels appear only with a host context, as the buttons do.
    if (!v.host_context_available)
        return;
    g.setColour(v.soloed ? Palette::ink : Palette::off);
    g.drawText("solo", Layout::solo_button * s, juce::Justification::centred, false);
    g.setColour(v.muted ? Palette::ink : Palette::off);
    g.drawText("mute", Layout::mute_button * s, juce::Justification::centred, false);
}

void paint_hint(juce::Graphics& g, const Stage_View& v)
{
    // Nothing is drawn when the hint line is off or no hint is set; longer text ends in an
    // ellipsis.
    if (!v.show_hint || v.hint.isEmpty())
        return;
    g.setColour(Palette::ink.withAlpha(std::clamp(v.hint_opacity, 0.0f, 1.0f)));
    g.setFont(custom_font(Canvas::hint_size * Canvas::text_factor * v.s));
    g.drawText(v.hint, Layout::hint_line * v.s, juce::Justification::centredLeft, true);
}
} // namespace

void draw_dB_readout(juce::Graphics& g, juce::Rectangle<float> area, float value, float scale)
{
    // The caller's font is shrunk by readout_font for the readout and put back afterwards, so the
    // caller's font setting is unchanged.
    const auto font = g.getCurrentFont();
    const auto smaller = font.withHeight(font.getHeight() * readout_font);
    g.setFont(smaller);
    const float h = smaller.getHeight();
    // -100 dB or lower shows "-INF"; anything else shows one decimal, e.g. -6 becomes "-6.0".
    const auto text = value <= -100.0f ? juce::String("-INF") : juce::String(value, 1);
    g.drawText(text, R(area.getX(), area.getBottom() - readout_bottom_gap * scale - h, area.getWidth(), h),
               juce::Justification::centred, false);
    g.setFont(font);
}

void paint_stage(juce::Graphics& g, const Stage_View& v)
{
    const float s = v.s;
    g.fillAll(Palette::background);
    paint_distortion(g, v);
    paint_right_column(g, v);
    box(g, Layout::track_area * s, s);
    paint_module_strip(g, v);
    paint_bypass_and_context(g, v);
    paint_knob(g, Layout::input_knob, v.input_db, Palette::ink, "Input", s);
    paint_balance(g, v);
    paint_stereo_image(g, v);
    paint_knob(g, Layout::master_out_knob, v.master_out_db, Palette::off, "Output", s);
    paint_hint(g, v);
}
