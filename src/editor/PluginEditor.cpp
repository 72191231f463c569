/*
 * The editor builds its controls once, lays them out on a design canvas scaled by the window's
 * width, and draws its whole picture through paint_stage from a Stage_View snapshot. resized
 * stores the scale in the shared registry and in the hub, places the fixed children, then forces a
 * placement of the children that follow live values: the distortion stack at the threshold's meter
 * height and the stereo image box sized from width and pan. The timer keeps the hint line, the
 * mute and solo visibility and that placement in step with the registry and the shown track, then
 * repaints. Placement of the moving children is skipped unless the shown record signals a refresh,
 * a resize forced it, or another record is now shown.
 */
#include "editor/PluginEditor.h"

#include "editor/Editor_Geometry.h"
#include "processor/Host_Context.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
using R = juce::Rectangle<float>;

// The meter scale's top: below the input knob and its label.
constexpr float meter_top = 0.15790549f * Canvas::height + 79.0f + Canvas::label_size * Canvas::text_factor;

// Hint line texts, handed to the buttons at construction and to the sliders in add_children.
const juce::String hint_input = "Set input gain. Output is auto-compensated for gain staging.";
const juce::String hint_master_out = "Adjust master output (acts as a channel fader).";
const juce::String hint_balance = "Adjust left/right balance.";
const juce::String hint_image = "Drag horizontally to pan the stereo image. Use mouse wheel to adjust width.";
const juce::String hint_width = "Adjust stereo width.";
const juce::String hint_threshold = "Adjust distortion amount.";
const juce::String hint_output = "Adjust output level after distortion.";
const juce::String hint_mix = "Blend dry and distorted signals.";
const juce::String hint_oversampling = "Enable 4x oversampling.";
const juce::String hint_hint = "Show/hide this text.";
const juce::String hint_sort = "Sort track buttons.";
const juce::String hint_bypass = "Bypass all effects except input, LR Balance, Width, Pan, and Master Out.";

// Flips a two-state parameter of the shown track through the hub: a value at or above 0.5 is sent
// as 0, anything below as 1. An id the processor does not know does nothing.
void toggle(Editor_Children& hub, const juce::String& id)
{
    if (auto* p = hub.shown().processor.parameters().getParameter(id))
        hub.change_value_complete(id, p->getValue() >= 0.5f ? 0.0f : 1.0f);
}
} // namespace

// Each registered instance's host context is asked to report its context info again.
void Presonus_Info_Handler::notify_all()
{
    for (auto* instance : registry.instances)
        instance->processor.host_context().notifyContextInfoChange();
}

// hub is built from *registry, which relies on registry being declared before hub in the class so
// the shared object exists first; the buttons' lambdas capture this and run only on later clicks.
VelquinAudioProcessorEditor::VelquinAudioProcessorEditor(VelquinAudioProcessor& p)
    : juce::AudioProcessorEditor(p), owner(p), hub(*registry, p.info()),
      oversampling_button(hub, hint_oversampling, [this] { toggle(hub, ID::Oversampling_Enabled); }),
      hint_button(hub, hint_hint, [this] { switch_hint_line(); }),
      sort_button(hub, hint_sort, [this] { registry->switch_sort_by_track_order(); }),
      bypass_button(hub, hint_bypass, [this] { toggle(hub, ID::Bypass); })
{
    startTimer(tick_ms);
    // 'm' and 's' reach the editor once a click anywhere on it gave it the keyboard focus.
    setWantsKeyboardFocus(true);
    add_children();
    // With false, this listener hears only the editor itself; the module strip and track area get
    // their own registration in add_children.
    addMouseListener(&fade_out_listener, false);

    // Read before the limits go on: applying them resizes the empty window, which writes its scale.
    const float s = std::clamp(registry->editor_scale, Canvas::smallest_width / Canvas::width, 1.0f);
    // Passing true for the corner resizer is what creates resizableCorner, but it is still checked
    // before use.
    setResizable(true, true);
    if (resizableCorner != nullptr)
        resizableCorner->addMouseListener(&resize_listener, false);
    // shown_hint must be set before apply_size_limits, since the limits and the aspect ratio come
    // from the canvas height for that hint setting.
    shown_hint = registry->show_hint;
    apply_size_limits();
    // Example: a stored scale of 0.5 opens the window about 1100 pixels wide, with the height from
    // the same scale; the resulting resized call writes that scale back to the registry.
    setSize(juce::roundToInt(Canvas::width * s), juce::roundToInt(Canvas::height_for(shown_hint) * s));
    presonus_info.notify_all();
}

VelquinAudioProcessorEditor::~VelquinAudioProcessorEditor()
{
    // The timer stops first so no tick touches children or listeners while the editor is torn
    // down.
    stopTimer();
    if (resizableCorner != nullptr)
        resizableCorner->removeMouseListener(&resize_listener);
    removeMouseListener(&fade_out_listener);
}

void VelquinAudioProcessorEditor::add_children()
{
    using Geometry = Parameter_Panel_Info::Geometry;
    // Fills the slider's descriptor for each axis that has a geometry; a null geometry leaves that
    // axis's descriptor as constructed.
    const auto bubbles = [](CSlider& slider, const juce::String& hint, const Geometry* x, const Geometry* y,
                            const Geometry* w) {
        slider.hint_text = hint;
        if (x != nullptr)
            slider.x_info = Parameter_Panel_Info(slider.x_id, *x);
        if (y != nullptr)
            slider.y_info = Parameter_Panel_Info(slider.y_id, *y);
        if (w != nullptr)
            slider.wheel_info = Parameter_Panel_Info(slider.wheel_id, *w);
    };
    namespace BG = Bubble_Geometry;
    // The threshold's wheel uses the bubble geometry of output and mix; its anchor is copied from
    // the output bubble after every placement.
    bubbles(distortion_threshold, hint_threshold, nullptr, &BG::distortion_threshold, &BG::distortion_output_mix);
    bubbles(distortion_output, hint_output, nullptr, &BG::distortion_output_mix, nullptr);
    bubbles(distortion_mix, hint_mix, nullptr, &BG::distortion_output_mix, nullptr);
    bubbles(input, hint_input, nullptr, &BG::input_knob, nullptr);
    bubbles(master_out, hint_master_out, nullptr, &BG::master_out_knob, nullptr);
    bubbles(balance, hint_balance, &BG::lr_balance, nullptr, nullptr);
    bubbles(stereo_image, hint_image, &BG::stereo_image_pan, nullptr, &BG::stereo_image_width);
    bubbles(width_slider, hint_width, nullptr, &BG::stereo_image_width, nullptr);
    // Only the two horizontal-drag controls get link_x and allow_invert_x.
    for (auto* two_way : {&balance, &stereo_image})
    {
        two_way->link_x = true;
        two_way->allow_invert_x = true;
    }

    // Children added later sit above earlier ones, so the bubbles, then the text catcher and text
    // editor, end up on top of every control.
    for (auto* c : std::initializer_list<juce::Component*>{&distortion_threshold, &distortion_type, &distortion_output,
                                                          &distortion_mix})
        addAndMakeVisible(c);
    addAndMakeVisible(module_strip_area);
    module_strip_area.addMouseListener(&fade_out_listener, false);
    addAndMakeVisible(track_area);
    track_area.addMouseListener(&fade_out_listener, false);
    for (auto* c : {&oversampling_button, &hint_button, &sort_button, &bypass_button})
        addAndMakeVisible(c);
    for (auto* c : {&input, &master_out, &balance, &stereo_image, &width_slider})
        addAndMakeVisible(c);

    // Mute and solo start hidden and then follow whether a host context is available; the timer
    // repeats this each tick.
    addChildComponent(mute_button);
    addChildComponent(solo_button);
    mute_button.setVisible(registry->host_context_available);
    solo_button.setVisible(registry->host_context_available);

    for (int k = 0; k < Editor_Children::num_bubbles; ++k)
        addAndMakeVisible(hub.bubble(k));
    // Catcher and field stay hidden until typed entry opens them.
    addChildComponent(hub.text_catcher);
    addChildComponent(hub.text_editor);
}

// Minimum width is the smallest canvas width, minimum height a fraction of the canvas height, and
// the maximum is the canvas at scale 1; the fixed ratio keeps both axes at one scale, and it
// changes with the hint line because h does.
void VelquinAudioProcessorEditor::apply_size_limits()
{
    const float h = Canvas::height_for(shown_hint);
    setResizeLimits(juce::roundToInt(Canvas::smallest_width), juce::roundToInt(Canvas::smallest_height_fraction * h),
                    juce::roundToInt(Canvas::width), juce::roundToInt(h));
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio(static_cast<double>(Canvas::width) / h);
}

void VelquinAudioProcessorEditor::place(juce::Component& c, R canvas, float margin_x, float margin_y)
{
    const float s = hub.scale;
    c.setBounds((canvas * s).expanded(margin_x * s, margin_y * s).toNearestInt());
}

void VelquinAudioProcessorEditor::resized()
{
    // Scale comes from the width alone; the aspect ratio constraint makes the height follow.
    const float s = static_cast<float>(getWidth()) / Canvas::width;
    registry->editor_scale = s;
    hub.scale = s;
    place_fixed_children();
    // Moving children depend on the scale too, so they are placed again even though no value
    // changed.
    force_placement = true;
    set_bounds_of_all_the_transformable_components();
}

void VelquinAudioProcessorEditor::place_fixed_children()
{
    constexpr float m = Layout::button_margin;
    place(input, Layout::input_knob, 0, 0);
    place(balance, Layout::lr_balance, 0, 0);
    place(master_out, Layout::master_out_knob, 0, 0);
    place(mute_button, Layout::mute_button, m, m);
    place(solo_button, Layout::solo_button, m, m);
    place(module_strip_area, Layout::module_strip, 0, 0);
    place(track_area, Layout::track_area, 0, 0);
    place(oversampling_button, Layout::oversampling_button, 0, Layout::right_button_margin);
    place(hint_button, Layout::hint_button, 0, Layout::right_button_margin);
    place(sort_button, Layout::sort_button, 0, Layout::right_button_margin);
    // The text catcher and the four bubbles each span the whole window, so they can draw or catch
    // presses anywhere over the controls.
    for (juce::Component* c : {static_cast<juce::Component*>(&hub.text_catcher),
                               static_cast<juce::Component*>(&hub.bubble(0)), static_cast<juce::Component*>(&hub.bubble(1)),
                               static_cast<juce::Component*>(&hub.bubble(2)), static_cast<juce::Component*>(&hub.bubble(3))})
        c->setBounds(getLocalBounds());
}

// Size grows linearly from min at width 0 to unity at width 1, then by min per unit of width above
// 1. Pan shrinks it toward min: at |pan| 1 the size is min, and at pan 0 it is the width-based
// size. Example: width 0.5 and pan 0.5 give size0 = min + spread/2 and size1 = unity - spread/2,
// which are equal, so size is halfway between min and unity.
R VelquinAudioProcessorEditor::stereo_image_bounds(float width, float pan)
{
    constexpr float min = Layout::stereo_image_min, unity = Layout::stereo_image_unity;
    constexpr float spread = unity - min;
    const float a = std::abs(width);
    const float q = std::min(std::abs(pan), 1.0f);
    const float size0 = a < 1.0f ? min + spread * a : unity + min * (a - 1.0f);
    const float size1 = size0 < unity ? unity - spread * q : size0 + (min - size0) * q;
    const float size = std::min(size0, size1);

    const R knob = Layout::master_out_knob;
    // The left edge slides from one size left of the master out knob (pan -1) to the knob's right
    // edge (pan +1), with pan 0 at the middle, then is held inside the left and right limits.
    const float from = knob.getX() - size;
    const float x0 = from + (knob.getRight() - from) * (std::clamp(pan, -1.0f, 1.0f) + 1.0f) / 2.0f;
    const float x = x0 < Layout::stereo_image_left_limit ? Layout::stereo_image_left_limit
                                                          : std::min(x0, Layout::stereo_image_right_limit - size);
    return {x, Layout::stereo_image_y, size, Layout::stereo_image_height};
}

// The dB value is clamped between the floor and 0, mapped to 0 at the floor and 1 at 0 dB, and
// then mapped linearly from meter_bottom up to meter_top. Example: with a floor of -60 dB, -30 dB
// lands halfway.
float VelquinAudioProcessorEditor::meter_y(float db)
{
    const float position = (std::clamp(db, Layout::meter_floor_db, 0.0f) - Layout::meter_floor_db) / -Layout::meter_floor_db;
    return Layout::meter_bottom + (meter_top - Layout::meter_bottom) * position;
}

void VelquinAudioProcessorEditor::set_bounds_of_all_the_transformable_components()
{
    auto& shown = hub.shown();
    // changed is what editor_refresh reports against refresh_seen, which is updated through the
    // reference.
    const bool changed = shown.editor_refresh.take(refresh_seen);
    if (!changed && !force_placement && placed_for == &shown)
        return;
    force_placement = false;
    // Remembering the record lets a switch of the shown track trigger placement even without a
    // refresh.
    placed_for = &shown;
    place_moving_children();

    // A control that jumped under a Ctrl + Click reset stays under the pointer.
    if (auto* target = hub.reset_target.getComponent())
        hub.mouse_handler.set_mouse_position_on_up(*target);
}

void VelquinAudioProcessorEditor::place_moving_children()
{
    auto& shown = hub.shown();
    constexpr float m = Layout::button_margin;
    // t is stored for stage_view, which moves the painted distortion area by the same amount.
    const float t = meter_y(shown.distortion.threshold_db.load()) + Layout::distortion_threshold_offset;
    threshold_y = t;
    place(distortion_threshold, Layout::distortion_threshold.translated(0, t), m, m);
    place(distortion_type, Layout::distortion_type.translated(0, t), m, m);
    place(distortion_output, Layout::distortion_output.translated(0, t), m, m);
    place(distortion_mix, Layout::distortion_mix.translated(0, t), m, m);
    // The Bypass parameter reads as processing on at 0.5 or more (see stage_view); below that, the
    // button spans the whole veil strip across the top.
    const bool bypassed = parameter_value(ID::Bypass) < 0.5f;
    place(bypass_button, bypassed ? R(0, 0, Canvas::width, Layout::bypass_veil_height) : Layout::bypass_all, m, m);

    image_bounds = stereo_image_bounds(shown.width.load(), shown.pan.load());
    place(stereo_image, image_bounds, 0, 0);
    // The width slider is the image box raised by width_slider_gap.
    place(width_slider, image_bounds.translated(0, -Layout::width_slider_gap), 0, 0);

    const auto xi = image_bounds.getX(), yi = image_bounds.getY();
    // Bubble anchors are set from the box's new position, so they move with width and pan.
    stereo_image.x_info.set_anchor_on_canvas({xi - 110.0f, yi + 35.0f});
    stereo_image.wheel_info.set_anchor_on_canvas({xi - 200.0f, yi - 110.0f});
    width_slider.y_info.set_anchor_on_canvas({xi - 200.0f, yi - 110.0f});
    distortion_threshold.y_info.set_anchor_on_canvas({Layout::distortion_x - 40.0f, t - 115.0f});
    distortion_output.y_info.set_anchor_on_canvas({Layout::distortion_output.getX() - 55.0f, t + 57.5f + 30.0f});
    distortion_mix.y_info.set_anchor_on_canvas({Layout::distortion_mix.getX() - 55.0f, t + 57.5f + 30.0f});
    // This must follow the output anchor above, since it copies that descriptor's geometry.
    distortion_threshold.wheel_info.take_geometry_of(distortion_output.y_info);
}

void VelquinAudioProcessorEditor::switch_hint_line()
{
    registry->show_hint = !registry->show_hint;
    follow_hint_line();
    // Pulsed as the resize listener does, after the size change.
    hub.pulse_notify();
}

void VelquinAudioProcessorEditor::follow_hint_line()
{
    // This early return also keeps each tick from resizing the window again.
    if (registry->show_hint == shown_hint)
        return;
    // Same width, 60 units more or less height.
    shown_hint = registry->show_hint;
    // Limits go on before setSize, or the old aspect ratio and maximum height would clamp the new
    // height; the width stays and only the height changes.
    apply_size_limits();
    setSize(getWidth(), juce::roundToInt(Canvas::height_for(shown_hint) * hub.scale));
}

void VelquinAudioProcessorEditor::timerCallback()
{
    // Another editor may have switched the hint line.
    follow_hint_line();
    const bool context = registry->host_context_available;
    // Visibility is set on every tick, so a host context that appears or goes away shows or hides
    // the buttons within a tick.
    mute_button.setVisible(context);
    solo_button.setVisible(context);
    set_bounds_of_all_the_transformable_components();
    hub.mouse_handler.set_mouse_position_given_mouse_wheel_move();
    // The whole editor repaints on every tick, since the painted values are read fresh into each
    // Stage_View.
    repaint();
}

bool VelquinAudioProcessorEditor::keyPressed(const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    if (c == 'm')
        mute_button.click();
    else if (c == 's')
        solo_button.click();
    // Every key is reported as handled, including keys other than 'm' and 's'.
    return true;
}

float VelquinAudioProcessorEditor::parameter_value(const juce::String& id) const
{
    const auto* value = hub.shown().processor.parameters().getRawParameterValue(id);
    // An id with no raw value reads as 0, which every check here treats as off.
    return value != nullptr ? value->load() : 0.0f;
}

Stage_View VelquinAudioProcessorEditor::stage_view() const
{
    const auto& shown = hub.shown();
    Stage_View v;
    v.s = hub.scale;
    v.input_db = shown.input_db.load();
    v.master_out_db = shown.master_out_db.load();
    v.balance = shown.lr_balance.load();
    v.width = shown.width.load();
    v.processing_enabled = parameter_value(ID::Bypass) >= 0.5f;
    v.oversampling_on = parameter_value(ID::Oversampling_Enabled) >= 0.5f;
    v.show_hint = registry->show_hint;
    v.sort_by_track_order = registry->sort_by_track_order;
    v.host_context_available = registry->host_context_available;
    v.muted = shown.track_mute;
    v.soloed = shown.track_solo;
    // L and R markers over the image show while the pointer is over the image, the width slider or
    // the master out knob.
    v.show_image_sides = stereo_image.isMouseOver() || width_slider.isMouseOver() || master_out.isMouseOver();
    v.distortion_enabled = parameter_value(ID::Distortion_Enabled) >= 0.5f;
    v.distortion_type = juce::roundToInt(parameter_value(ID::Distortion_Type));
    v.distortion_mix = parameter_value(ID::Distortion_Mix);
    v.module_order = shown.module_order.get();
    // module_enabled is indexed by module (two EQ entries, then comp, then gate), while
    // module_order maps each strip position to a module index.
    v.module_enabled = {parameter_value(ID::EQ::enabled(0)) >= 0.5f, parameter_value(ID::EQ::enabled(1)) >= 0.5f,
                        parameter_value(ID::Comp::setting("enabled")(0)) >= 0.5f,
                        parameter_value(ID::Gate::setting("enabled")) >= 0.5f};
    v.stereo_image = image_bounds;
    v.distortion_area = Layout::distortion_area.translated(0, threshold_y);
    v.threshold_y = threshold_y;
    v.hint = hub.hint;
    // The hint's alpha is the hub's fade progress; paint_hint clamps it to 0–1.
    v.hint_opacity = hub.hint_fade.get_progress();
    return v;
}

void VelquinAudioProcessorEditor::paint(juce::Graphics& g) { paint_stage(g, stage_view()); }
