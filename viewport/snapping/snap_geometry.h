#pragma once

#include "geometry/exact/face_frame.h"
#include "model/records/vec3.h"

#include <QMatrix4x4>
#include <QPointF>
#include <QSize>

#include <optional>

class TopoDS_Edge;

namespace ruvo {

// The visible piece of an infinite line.
struct ClippedLine {
    Vec3 start;
    Vec3 end;
    QPointF screenStart;
    QPointF screenEnd;
    double startW = 0.0;
    double endW = 0.0;
};

// Cuts the line through `point` along `direction` to the view volume;
// `direction` is normalised in place. Nothing when no piece is in front of the eye.
std::optional<ClippedLine> clipLineToFrustum(const Vec3& point, Vec3& direction, const QMatrix4x4& viewProjection,
                                             const QSize& viewportSize);

// The grid as snapping reads it: spacing (mm), plane 0 XY, 1 XZ, 2 YZ, and origin.
struct SnapGrid {
    double spacing = 10.0;
    int plane = 0;
    Vec3 origin;
};

// The frame of the grid plane.
FaceFrame axisPlaneFrame(const SnapGrid& grid);

// Whether `point` lies within 1e-7 mm of either end of the edge's curve.
bool isEdgeEndpoint(const Vec3& point, const TopoDS_Edge& edge);

// Widget pixel of a world point and its clip w.
struct ScreenPoint {
    QPointF position;
    double w = 0.0;
};
ScreenPoint projectWithW(const QMatrix4x4& viewProjection, const QSize& viewportSize, const Vec3& point);

// Nearest point of the screen segment ab to p: its parameter (0 for a zero-length segment) and distance.
double segmentParameter(const QPointF& p, const QPointF& a, const QPointF& b);
double segmentPixels(const QPointF& p, const QPointF& a, const QPointF& b);

// The world parameter of screen parameter s on a segment whose ends have clip w
// w1 and w2 (perspective-correct); s itself when the ends' w cannot tell.
double worldParameter(double s, double w1, double w2);

// Where the world segment ab passes nearest to a widget point on screen: the
// pixel distance and the world point there.
struct ScreenSegmentFoot {
    double pixels = 0.0;
    Vec3 point;
};
ScreenSegmentFoot nearestOnScreen(const QMatrix4x4& viewProjection, const QSize& viewportSize, const QPointF& p,
                                  const Vec3& a, const Vec3& b);

} // namespace ruvo
