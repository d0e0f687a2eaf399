#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QMap>
#include <QString>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// World shapes and bounds of the entities around one sketch, each built at
// most once for the length of one integration call. One thread only.
class SketchCandidateCache {
public:
    SketchCandidateCache(const std::vector<Entity>& entities, const QMap<QString, Bounds>& bounds);

    TopoDS_Shape worldShape(const Entity& entity);
    // Box test within 1e-7 mm; boxes given by the caller are used as they are.
    bool overlaps(const Entity& entity, const Bounds& box);

private:
    const std::vector<Entity>* entities_;
    QMap<QString, Bounds> bounds_;
    QMap<QString, TopoDS_Shape> shapes_;
};

// True when some face outside the shape's solids is not planar.
bool hasNonPlanarFreeFace(const TopoDS_Shape& shape);

// Candidate rule for sketch integration: same group, not a guide, group or
// mesh, effectively visible and not effectively locked.
bool isSketchCandidate(const std::vector<Entity>& entities, const Entity& candidate, const QString& sketchParentId);

// Overlap of two boxes within 1e-7 mm on every axis.
bool boundsOverlap(const Bounds& a, const Bounds& b);

}  // namespace ruvo
