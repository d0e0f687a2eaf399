#pragma once

#include "mesh/core/mesh_bounds.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_parts.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <gp_Trsf.hxx>

#include <span>
#include <utility>

namespace ruvo {

// Encodes the mesh into the entity and sizes the entity to the mesh's own
// extents (posed, when its rig holds a pose); position and rotation stay.
// `encoded` is a blob an operation already made of the mesh: kept, after the
// check that decoding would make, when it holds exactly this mesh, so the
// mesh is not encoded again; otherwise the mesh is encoded.
// `own`, when given, is the mesh's own box (ownMeshBounds) the caller has.
inline void sizeEntityToMesh(Entity& entity, const PolygonMesh& mesh, const Bounds* own = nullptr)
{
    const Bounds box = own ? *own : ownMeshBounds(mesh);
    entity.width = box.max.x - box.min.x;
    entity.depth = box.max.y - box.min.y;
    entity.height = box.max.z - box.min.z;
}

inline void storeMeshInEntity(Entity& entity, const PolygonMesh& mesh, const QByteArray& encoded = {},
                              const Bounds* own = nullptr)
{
    if (!encoded.isEmpty() && blobHoldsMesh(encoded, mesh)) {
        validatePolygonMeshData(encoded);
        entity.geometryData = encoded;
    } else {
        entity.geometryData = encodePolygonMeshData(mesh, forEachMeshPart);
    }
    sizeEntityToMesh(entity, mesh, own);
}

// The same for a mesh that was the entity's valid geometry until the
// vertices in `moved` moved: only what those moves reach is checked again.
// `memory` is as for encodeMovedPolygonMeshData.
inline void storeMovedMeshInEntity(Entity& entity, const PolygonMesh& mesh, std::span<const std::uint32_t> moved,
                                   QByteArray memory = {})
{
    entity.geometryData = encodeMovedPolygonMeshData(mesh, moved, forEachMeshPart, std::move(memory));
    sizeEntityToMesh(entity, mesh);
}

// The same for a mesh without UVs of its own, stored with these corner UVs.
inline void storeMeshInEntity(Entity& entity, const PolygonMesh& mesh, const PolygonMeshCornerUvs& cornerUvs)
{
    entity.geometryData = encodePolygonMeshData(mesh, cornerUvs, forEachMeshPart);
    sizeEntityToMesh(entity, mesh);
}

} // namespace ruvo
