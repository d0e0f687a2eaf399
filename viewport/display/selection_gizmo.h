#pragma once

#include "model/records/vec3.h"

#include <QList>
#include <QPointF>

#include <gp_GTrsf.hxx>

#include <cstdint>
#include <functional>
#include <vector>

namespace ruvo {

enum class GizmoHandleKind : std::int32_t {
    axisArrow = 0,
    planeSquare = 1,
    axisRing = 2,
    axisScale = 3,
    planeScale = 4,
    uniformScale = 5,
    pivot = 6,
};

struct GizmoHandle {
    GizmoHandleKind kind = GizmoHandleKind::axisArrow;
    std::int32_t axis = 0;
    Vec3 direction;
    Vec3 secondDirection;
    Vec3 position;
    QList<QPointF> screenPoints;
    Vec3 anchor;
    bool hasAnchor = false;
};

// Move, rotate and scale handles of a selection, in world and screen coordinates.
struct SelectionGizmo {
    bool enabled = false;
    Vec3 customPivot;
    bool useCustomPivot = false;
    Vec3 pivot;
    std::vector<GizmoHandle> handles;
    std::vector<Vec3> boxCorners;

    // `placement` maps the box's coordinates to world ones; `project` maps a
    // world point to the screen. Box layout: handles on the box's corners,
    // edge middles and face centres; otherwise arrows, squares, rings, knobs.
    void rebuild(const Bounds& box, const gp_GTrsf& placement, double size,
                 const std::function<QPointF(const Vec3&)>& project, bool boxLayout);
};

} // namespace ruvo
