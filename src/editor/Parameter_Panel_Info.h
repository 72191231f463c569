#pragma once

#include <juce_graphics/juce_graphics.h>

// What a value bubble shows and where: the parameter, the tail's anchor and direction, and the
// ellipse. Coordinates are bubble coordinates: canvas units shifted by `origin`.
struct Parameter_Panel_Info
{
    static constexpr float ellipse_width = 369.9f;
    static constexpr float ellipse_height = 118.4f;
    static inline const juce::Point<float> origin{1218.1f, 121.9f};

    // A bubble's designed place: the rest ellipse's corner, the rest anchor and the tail's angle.
    struct Geometry
    {
        juce::Point<float> ellipse;
        juce::Point<float> anchor;
        float angle;
    };

    Parameter_Panel_Info() = default;
    Parameter_Panel_Info(juce::String id, const Geometry& geometry)
        : parameter_id(std::move(id)), rest_anchor(geometry.anchor), angle(geometry.angle),
          rest_ellipse(geometry.ellipse.x, geometry.ellipse.y, ellipse_width, ellipse_height), anchor(rest_anchor),
          ellipse(rest_ellipse), offset(geometry.ellipse - geometry.anchor)
    {
    }

    // A control that moves puts its bubble's tail at a canvas point; the ellipse keeps its place
    // relative to the tail.
    void set_anchor_on_canvas(juce::Point<float> canvas_point)
    {
        anchor = canvas_point + origin;
        ellipse.setPosition(anchor + offset);
    }

    // Takes another descriptor's place and shape, keeping its own parameter and active mark.
    void take_geometry_of(const Parameter_Panel_Info& other)
    {
        rest_anchor = other.rest_anchor;
        angle = other.angle;
        rest_ellipse = other.rest_ellipse;
        anchor = other.anchor;
        ellipse = other.ellipse;
        offset = other.offset;
    }

    // Where the ellipse and the tail's anchor are drawn, in editor pixels at scale s.
    juce::Rectangle<float> ellipse_in_editor(float s) const { return ellipse.translated(-origin.x, -origin.y) * s; }
    juce::Point<float> anchor_in_editor(float s) const { return (anchor - origin) * s; }

    juce::String parameter_id;
    juce::Point<float> rest_anchor;
    float angle = 0.0f;
    juce::Rectangle<float> rest_ellipse;
    juce::Point<float> anchor;
    juce::Rectangle<float> ellipse;
    juce::Point<float> offset;
    bool active = false;
};

// The designed places of the editor's own bubbles.
namespace Bubble_Geometry
{
using G = Parameter_Panel_Info::Geometry;
inline const G input_knob{{2881.0f, 545.5f}, {3143.4f, 519.7f}, -44.8f};
inline const G master_out_knob{{2810.0f, 1441.6f}, {3105.1f, 1424.4f}, -59.2f};
inline const G lr_balance{{2912.0f, 832.0f}, {3154.0f, 874.2f}, -144.5f};
inline const G stereo_image_pan{{2817.0f, 1375.3f}, {3064.7f, 1335.1f}, -37.7f};
inline const G stereo_image_width{{2743.0f, 1145.1f}, {2984.9f, 1187.4f}, -144.5f};
inline const G distortion_threshold{{2738.0f, 696.0f}, {2970.7f, 729.9f}, -152.6f};
inline const G distortion_output_mix{{2792.0f, 960.0f}, {3038.0f, 941.9f}, -33.0f};
} // namespace Bubble_Geometry
