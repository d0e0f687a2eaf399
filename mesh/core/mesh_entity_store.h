#pragma once

#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <gp_Trsf.hxx>

namespace ruvo {

// Encodes the mesh into the entity and sizes the entity to the mesh's own
// extents (posed, when its rig holds a pose); position and rotation stay.
inline void storeMeshInEntity(Entity& entity, const PolygonMesh& mesh)
{
    entity.geometryData = encodePolygonMeshData(mesh);
    const Bounds box = polygonMeshBounds(mesh, gp_Trsf());
    entity.width = box.max.x - box.min.x;
    entity.depth = box.max.y - box.min.y;
    entity.height = box.max.z - box.min.z;
}

} // namespace ruvo
