#pragma once

// Small SubD fixtures: a cube cage and mesh entities made from it.

#include "mesh/subd/subd_cage.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QJsonObject>

namespace subd_test {

// Cube of side 2 · half about the origin; vertex i = x + 2y + 4z, faces
// wound outwards, each square split along one diagonal.
inline ruvo::PolygonMesh cube(double half = 1.0)
{
    ruvo::PolygonMesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
    mesh.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return mesh;
}

inline void store(ruvo::Entity& entity, const ruvo::PolygonMesh& mesh)
{
    entity.geometryData = ruvo::encodePolygonMeshData(mesh);
    const ruvo::Bounds box = ruvo::polygonMeshBounds(mesh, gp_Trsf());
    entity.width = box.max.x - box.min.x;
    entity.depth = box.max.y - box.min.y;
    entity.height = box.max.z - box.min.z;
}

inline ruvo::Entity meshEntity(const ruvo::PolygonMesh& mesh, const QString& id = QStringLiteral("Mesh"))
{
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    entity.id = id;
    store(entity, mesh);
    return entity;
}

// The entity with SubD applied at the level, its blob the evaluated mesh.
inline ruvo::Entity withSubd(ruvo::Entity entity, int level)
{
    ruvo::PolygonMesh mesh = ruvo::decodePolygonMeshData(entity.geometryData);
    QJsonObject reply;
    ruvo::makeSubdCage(reply, mesh, entity, level);
    store(entity, mesh);
    return entity;
}

} // namespace subd_test
