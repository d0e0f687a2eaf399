#pragma once

#include "geometry/exact/face_frame.h"
#include "model/records/vec3.h"

#include <QString>
#include <TopoDS_Face.hxx>

#include <vector>

namespace ruvo {

struct Entity;

// Re-orients `frame` to origin, X along x and Y along the part of y across x;
// leaves it as it was when either direction is (nearly) zero or they are parallel.
void setFrameAxes(FaceFrame& frame, const Vec3& origin, const Vec3& x, const Vec3& y);

// A planar face bounded by the ellipse about `centre` with semi-axis a along
// the frame's X axis and b along its Y axis; a circle face when a equals b.
TopoDS_Face makeEllipseFace(const FaceFrame& frame, const Vec3& centre, double a, double b);

// Places a new entity with its local axes on the frame's at `origin`, inside the
// open group `context` (empty: the top level) of `entities`.
void placeInFrame(Entity& entity, const std::vector<Entity>& entities, const FaceFrame& frame, const Vec3& origin,
                  const QString& context);

} // namespace ruvo
