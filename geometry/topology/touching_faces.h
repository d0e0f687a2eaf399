#pragma once

#include "model/records/entity.h"

#include <QString>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

class SketchCandidateCache;

// Planar faces that a line network closes together with the edges of the
// solids (or panels) of its group that it touches at two or more points,
// limited to regions that border the newly drawn line and not covered yet by
// coplanar faces of those solids or of the network. World coordinates.
std::vector<TopoDS_Shape> solidExtensionFaces(const std::vector<Entity>& entities, const QString& parentId,
                                              const TopoDS_Shape& network, const TopoDS_Shape& drawnLine,
                                              SketchCandidateCache& cache);

}  // namespace ruvo
