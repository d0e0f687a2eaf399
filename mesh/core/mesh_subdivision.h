#pragma once

#include "model/records/polygon_mesh.h"

namespace ruvo {

struct Entity;

// Splits every triangle into four: with smooth set by Loop's weights (old
// and new vertices move, authored normals are dropped), else at the edge
// midpoints. Skin blends onto new vertices, UVs take corner midpoints, and
// with an entity its face colours and materials follow to the children.
// Needs consistent winding, at most two triangles per edge and one face fan
// per vertex; at most 262,144 source triangles. The source is not changed.
PolygonMesh subdivideMesh(const PolygonMesh& source, bool smooth, Entity* entity = nullptr);

// Face colours and materials of child k from parent k / 4.
void carrySubdividedFaceAttributes(Entity& entity, std::size_t triangleCount);

} // namespace ruvo
