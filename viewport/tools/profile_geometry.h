#pragma once

#include "geometry/exact/face_frame.h"
#include "model/records/vec3.h"

#include <TopoDS_Shape.hxx>

#include <QString>

#include <optional>
#include <vector>

namespace ruvo {

// The end point of a profile stroke from start P0 toward the cursor point P,
// taken over by typed values where the tool reads them (widths for a
// rectangle or board, a radius for circles and polygons, a length for a line).
// Throws the tool's message for a wrong count of values.
Vec3 profileEndPoint(int tool, const FaceFrame& frame, const Vec3& start, const Vec3& cursor,
                     const std::optional<std::vector<double>>& typed);

// A rectangle or board tilted out of the frame plane toward the cursor, the
// way free-3D drawing follows a snapped point above or below the plane.
FaceFrame tiltedProfileFrame(int tool, const FaceFrame& frame, const Vec3& start, const Vec3& cursor);

// The stroke shape of a Line, Rectangle, Circle or Polygon in the frame.
TopoDS_Shape profileShape(int tool, const FaceFrame& frame, const Vec3& start, const Vec3& end, int polygonSides);

// The undo label of a free profile stroke.
QString profileLabel(int tool);

} // namespace ruvo

namespace ruvo {

struct Entity;

// A flat parametric rectangle from corner P0 to P in the frame: it keeps its
// width and depth so that a later push/pull can make a box of it by height.
Entity freeRectangleEntity(const FaceFrame& frame, const Vec3& start, const Vec3& end);

} // namespace ruvo
