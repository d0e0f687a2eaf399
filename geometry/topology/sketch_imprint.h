#pragma once

#include "geometry/exact/face_frame.h"

#include <QString>
#include <TopoDS_Shape.hxx>

#include <optional>
#include <vector>

namespace ruvo {

struct Entity;

// Divides planar face `faceIndex` (1-based) of a shape along a sketch of edges,
// wires or faces lying on it. With keepOpenEdges, strokes that close no region
// stay as edges; without it such a sketch is refused. Never returns null.
TopoDS_Shape imprint(const TopoDS_Shape& shape, int faceIndex, const TopoDS_Shape& sketch, bool keepOpenEdges);

// Imprints a world-space stroke onto a face of entity `objectId` and stores the
// result as its local shape. The supporting frame, recorded when the stroke began,
// finds the face again when the numbering changed meanwhile.
void imprintEntityLocal(std::vector<Entity>& entities, const QString& objectId, int faceIndex,
                        const TopoDS_Shape& stroke, bool keepOpenEdges,
                        const std::optional<FaceFrame>& supportingFrame);

} // namespace ruvo
