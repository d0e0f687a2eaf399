#pragma once

#include "model/records/vec3.h"

#include <QPointF>
#include <QString>

namespace ruvo {

struct DrawingView;
struct ProjectData;

// The orthonormal frame a view sees the model in; `direction` = xAxis x yAxis
// points from the drawing plane towards the viewer.
struct DrawingViewFrame {
    Vec3 origin;
    Vec3 xAxis{1.0, 0.0, 0.0};
    Vec3 yAxis{0.0, 1.0, 0.0};
    Vec3 direction{0.0, 0.0, 1.0};

    friend bool operator==(const DrawingViewFrame&, const DrawingViewFrame&) = default;
};

// "Front / 正面" and the like; empty for an unknown kind.
QString viewKindLabel(int kind);

// The frame of the view's kind and angles, moved with its frame group when it
// has one; throws when that group is gone (or is no group, outside sections).
DrawingViewFrame drawingViewFrame(const ProjectData& project, const DrawingView& view);

// Drawing coordinates of a world point; its depth is dropped.
QPointF projectToView(const Vec3& point, const DrawingViewFrame& frame);

// How far a world point lies towards the viewer from the drawing plane.
double viewDepth(const Vec3& point, const DrawingViewFrame& frame);

} // namespace ruvo
