#pragma once

#include "geometry/exact/face_frame.h"
#include "mcp/tools/surface_request.h"

#include <QJsonObject>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// The face that the first target numbers on its object's world shape.
TopoDS_Face hostFace(const SurfaceTarget& target, const TopoDS_Shape& hostShape);

// The drawing plane on the host face at the point "at", which must lie on it.
FaceFrame sketchFrame(const TopoDS_Face& face, const Vec3& at);

// The wire of the ordered "segments" (and optional "start") in the sketch plane.
TopoDS_Shape segmentsWire(const QJsonObject& parameters, const FaceFrame& frame);

// "draw_on_surface" and "close_surface" (close): a closed stroke splits the
// host face and reports the patch face; an open drawn stroke becomes a sketch.
SurfaceOutcome drawOnHostFace(bool close, const QJsonObject& parameters, const std::vector<SurfaceTarget>& targets);

} // namespace ruvo
