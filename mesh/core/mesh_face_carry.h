#pragma once

#include <QJsonObject>

#include <cstdint>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Saves a selection object as the entity's "selection", stamped with the
// mesh's topology id; a selection with nothing but an id is removed.
void storeMeshSelection(Entity& entity, const PolygonMesh& mesh, QJsonObject selection);

// Rewrites every stored face set for a rebuilt triangle list: new triangle
// i is a member when its source triangle was (one source per new triangle).
void carryFaceSets(QJsonObject& selection, const std::vector<std::uint64_t>& sources);

// Face colours and materials of the first `count` new triangles taken from
// their source triangles; other entries are dropped. No-op when unpainted.
void remapMeshFaceAttributes(Entity& entity, std::size_t count, const std::vector<std::uint64_t>& sources);

} // namespace ruvo
