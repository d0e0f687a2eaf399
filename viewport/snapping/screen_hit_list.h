#pragma once

#include "model/records/vec3.h"
#include "viewport/display/selection_gizmo.h"

#include <QPointF>
#include <QPolygonF>

#include <optional>
#include <vector>

class QPainter;

namespace ruvo {

// One gizmo handle on the screen, in widget pixels.
struct ScreenHitItem {
    int kind = 0; // 0 arrow, 1 plane patch, 2 ring, 3-5 grips, 6 centre dot
    int axis = 0; // 0 X, 1 Y, 2 Z: the colour
    GizmoHandle handle; // what a drag from this handle uses, carried unchanged
    Vec3 anchor;
    QPolygonF shape;
    std::optional<Vec3> direction;
};

// The gizmo's handles in the order the builder added them.
struct ScreenHitList {
    std::vector<ScreenHitItem> items;

    // The handle under a widget point: the nearer one, or within half a pixel
    // the grip of better rank (3, then 5, then 4, then the rest).
    std::optional<ScreenHitItem> nearest(const QPointF& point) const;
    // Every handle, the hovered one in white.
    void paint(QPainter& painter, const std::optional<ScreenHitItem>& hovered) const;
};

ScreenHitItem screenHitItem(const GizmoHandle& handle);
ScreenHitList screenHitList(const SelectionGizmo& gizmo);

} // namespace ruvo
