#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"
#include "surfaces/operations/nurbs_face_grid.h"

#include <vector>

namespace ruvo {

// One pole to move: row u and column v from 1, target in the entity's own frame.
struct NurbsPoleUpdate {
    int u = 1;
    int v = 1;
    Vec3 target;
};

// Whether pole (i, j) of a trimmed or adjoining face may move: its knot-span
// support must not reach any boundary edge of the face in parameter space,
// and its centre must lie inside the face.
bool nurbsPoleMovable(const NurbsFaceGrid& grid, int i, int j);

// The rule every editor applies: any pole of a free-standing face, the
// interior poles of an untrimmed clamped patch, else nurbsPoleMovable.
bool isNurbsPoleMovable(const NurbsFaceGrid& grid, int i, int j);

// A copy of the entity with the face's poles moved, the exact shape rebuilt
// and stored, and its size fields set from the new bounds.
Entity moveNurbsPoles(const NurbsFaceGrid& grid, Entity entity, const std::vector<NurbsPoleUpdate>& moves);

} // namespace ruvo
