#pragma once

#include "model/records/vec3.h"

#include <QPointF>
#include <QSize>

#include <optional>
#include <vector>

namespace ruvo {

// How a reference photo sits in the model: the picture plane through
// `origin`, seen along the view normal rightAxis × upAxis from an eye at
// `eyeDistance` (0 for a parallel view).
struct FormFrame {
    Vec3 origin;
    Vec3 rightAxis{1.0, 0.0, 0.0};
    Vec3 upAxis{0.0, 0.0, 1.0};
    double fullImageWidth = 1000.0; // mm covered by the image width on the plane
    double eyeDistance = 0.0;
    QSize imageSize{-1, -1};
    QPointF originPixel;

    // Throws unless every field is in range; returns `eyeDistance`.
    double validate() const;
    Vec3 normal() const { return cross(rightAxis, upAxis); }
    double depthOf(const Vec3& point) const { return dot(normal(), point - origin); }
    // Millimetres per pixel at that depth.
    double scaleAt(double depth) const;
    Vec3 pointAt(const QPointF& pixel, double depth) const;
    // Throws when the point is at 99.9 % of the eye distance or nearer.
    QPointF project(const Vec3& point) const;

    friend bool operator==(const FormFrame& a, const FormFrame& b);
};

// One width traced across the part, its ends in image pixels.
struct FormSection {
    QPointF start;
    QPointF end;
    double depth = 0.0; // mm towards the eye
    double crown = 1.0; // factor on the section height
};

// An elliptic area raised (positive) or pressed in (negative) on the part.
struct FormRelief {
    QPointF centre;
    double radiusX = 9.0;
    double radiusY = 9.0;
    double height = 2.0; // mm
};

// 0 Rounded, 1 Fluted, 2 Pleated, 3 Faceted; any other value builds as Rounded.
using FormProfile = int;
inline constexpr FormProfile formRounded = 0;
inline constexpr FormProfile formFluted = 1;
inline constexpr FormProfile formPleated = 2;
inline constexpr FormProfile formFaceted = 3;

struct FormOptions {
    FormProfile profile = formRounded;
    double heightRatio = 0.3;
    double thickness = 1.0;
    int ridges = 5;
    std::vector<FormRelief> reliefs;
    std::optional<QPointF> tip;
    std::optional<double> tipDepth;
};

// Swaps `current`'s ends when its connections to `previous` would cross and
// swapping shortens them, so widths may be dragged from either side.
void orderSectionEdges(const FormSection& previous, FormSection& current);

} // namespace ruvo
