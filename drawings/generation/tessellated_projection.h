#pragma once

#include "drawings/generation/projected_triangles.h"
#include "model/records/entity.h"

#include <vector>

namespace ruvo {

struct DrawingDocument;
struct DrawingViewFrame;

// One outline segment of a tessellated projection and the entity it came from.
struct ProjectedSegment {
    ProjectedPoint start;
    ProjectedPoint end;
    const Entity* source = nullptr;
};

// Projects the entities through their triangles: with edges, outline pieces
// visible and hidden from the triangles in front of them (and painted faces
// when the view asks for them); without, only the painted faces.
void projectTessellated(const std::vector<Entity>& entities, const DrawingViewFrame& frame, DrawingDocument& drawing,
                        bool withEdges);

// Furniture drawings: outlines and hidden lines from the triangles.
void projectMeshDrawing(const std::vector<Entity>& entities, const DrawingViewFrame& frame, DrawingDocument& drawing);

// Painted faces of an exact drawing as SOLID hatches of their visible parts.
void addPaintedFaces(const std::vector<Entity>& entities, const DrawingViewFrame& frame, DrawingDocument& drawing);

// Appends the piece [t0, t1] of the segment as a line of its source's layer
// (hidden ones on the "_HIDDEN" layer, and only when the view draws them).
void addSegmentPiece(const ProjectedSegment& segment, double length, DrawingDocument& drawing, double t0, double t1,
                     bool hidden);

} // namespace ruvo
