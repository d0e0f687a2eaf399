#pragma once

#include <QJsonObject>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// The entity's saved selection when it was made on this mesh's triangles,
// else an empty object.
QJsonObject currentMeshSelection(const Entity& entity, const PolygonMesh& mesh);

// {"mesh", "face_colours", "face_materials", "selection"} of a mesh and its
// entity: what a SubD record keeps of its cage.
QJsonObject saveMeshFaceAppearance(const PolygonMesh& mesh, const Entity& entity);

// {"topology_id", "face_sets", "sculpt_masked_vertices",
// "active_subdivision_level", "saved_subdivision_levels"} of the entity's
// editing state for this mesh; entries of another topology count as absent.
QJsonObject meshEditingSummary(const PolygonMesh& mesh, const Entity& entity);

// Replaces the entity's face colours, face materials and saved selection by
// a snapshot's; the mesh blob is the caller's.
void restoreMeshFaceAppearance(Entity& entity, const QJsonObject& snapshot);

} // namespace ruvo
