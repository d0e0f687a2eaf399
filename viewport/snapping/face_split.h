#pragma once

#include "geometry/exact/face_frame.h"
#include "geometry/solids/profile_wire.h"
#include "model/records/vec3.h"

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <utility>
#include <vector>

namespace ruvo {

// One earlier open stroke by its first and last point.
using StrokeSegment = std::pair<Vec3, Vec3>;
// (segment index, used reversed)
using PathStep = std::pair<int, bool>;

// The unique shortest chain of earlier strokes from `second` back to `first`; empty when none or ambiguous.
std::vector<PathStep> segmentPath(const Vec3& first, const Vec3& second, const std::vector<StrokeSegment>& segments);

// The new stroke and the chain joined into one closed wire on the face; null when that fails.
TopoDS_Wire rebuildStrokeWire(const TopoDS_Wire& stroke, const std::vector<TopoDS_Wire>& chain, const TopoDS_Face& face,
                              bool copyStroke);

struct FaceSplitResult {
    TopoDS_Shape shape;
    int patchIndex = 0; // 1-based face of `shape` that the outline bounds
};

// Splits face `faceIndex` of the shape along the closed wire; throws when no enclosed region results
// or the solid would change.
FaceSplitResult splitFaceByStroke(const TopoDS_Shape& shape, int faceIndex, const TopoDS_Wire& wire,
                                  const FaceFrame& frame);


// Both vertices exist and lie within 1e-4 mm of each other in the frame's x and y.
bool verticesCoincideInFrame(const FaceFrame& frame, const TopoDS_Vertex& a, const TopoDS_Vertex& b);

} // namespace ruvo
