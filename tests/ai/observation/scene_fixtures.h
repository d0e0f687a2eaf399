#pragma once

// Small models with known geometry for the observation and measurement tests.
#include "geometry/exact/brep_payload.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <TopoDS_Shape.hxx>

namespace observation_test {

// An axis-aligned box as a closed, outward-wound mesh of 12 triangles;
// triangles 0 and 1 are the bottom (z = min), 2 and 3 the top.
inline ruvo::PolygonMesh boxMesh(const ruvo::Vec3& lo, const ruvo::Vec3& hi)
{
    ruvo::PolygonMesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    mesh.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return mesh;
}

inline ruvo::Entity meshEntity(const ruvo::PolygonMesh& mesh, const QString& name, const ruvo::Vec3& position = {})
{
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    entity.name = name;
    entity.geometryData = ruvo::encodePolygonMeshData(mesh);
    entity.position = position;
    return entity;
}

// An exact box from `corner` of the given size (a rectangle pushed up by its height).
inline ruvo::Entity boxSolid(const QString& name, const ruvo::Vec3& corner, double width, double depth, double height)
{
    ruvo::Entity entity(ruvo::EntityKind::Rectangle);
    entity.name = name;
    entity.position = corner;
    entity.width = width;
    entity.depth = depth;
    entity.height = height;
    return entity;
}

inline ruvo::Entity brepEntity(const TopoDS_Shape& shape, const QString& name, const ruvo::Vec3& position = {})
{
    ruvo::Entity entity(ruvo::EntityKind::Brep);
    entity.name = name;
    entity.geometryData = ruvo::writeBrep(shape);
    entity.position = position;
    return entity;
}

} // namespace observation_test
