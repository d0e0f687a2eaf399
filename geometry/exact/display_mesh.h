#pragma once

#include "model/records/vec3.h"

#include <QByteArray>
#include <TopoDS_Shape.hxx>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// 24 bytes: float position and normal, so face blocks copy in one go.
struct MeshVertex {
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    std::array<float, 3> normal{0.0f, 0.0f, 1.0f};
    bool operator==(const MeshVertex&) const = default;
};

// Range of vertices belonging to face or edge `index` (1-based, TopExp::MapShapes order).
struct MeshRange {
    std::int32_t index = 0;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    bool operator==(const MeshRange&) const = default;
};

// Display triangle soup with edge polylines, edge snap points and face/edge ranges.
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<MeshVertex> lineVertices;
    std::vector<Vec3> snapPoints;
    std::vector<MeshRange> faceRanges;
    std::vector<MeshRange> edgeRanges;
};

// Mesh of one face keyed by the face's exact proof bytes; immutable once built.
struct FaceMeshSnapshot {
    QByteArray key;
    std::vector<MeshVertex> vertices;
};

// One slot per face of the tessellated shape, in face-map order; null for faces
// that got no triangulation.
struct TessellationSnapshot {
    std::vector<std::shared_ptr<const FaceMeshSnapshot>> faces;
};

using FaceMeshSlots = std::vector<std::shared_ptr<const FaceMeshSnapshot>>;

// Tessellates every face (0.4 mm / 0.15 rad), reusing meshes of faces whose proof
// bytes match an entry of `previous`; fills `snapshot` with one slot per face when given.
Mesh tessellateFaces(const TopoDS_Shape& shape, bool parallel,
                     const std::shared_ptr<const TessellationSnapshot>& previous, FaceMeshSlots* snapshot,
                     bool withEdges, bool smoothNormals);

Mesh tessellateShape(const TopoDS_Shape& shape, bool parallel);

// Display mesh of an entity placed by its own position and rotation.
Mesh entityMesh(const Entity& entity);

Mesh meshFromPolygonMesh(const Entity& entity, const PolygonMesh& mesh);

// One smoothed normal per triangle corner (48° crease angle).
std::vector<Vec3> vertexNormals(const PolygonMesh& mesh, const std::vector<Vec3>& positions);

} // namespace ruvo
