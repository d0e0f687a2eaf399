#pragma once

#include "model/records/mesh_rig.h"
#include "model/records/vec3.h"

#include <QByteArray>

#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

inline constexpr std::size_t maxMeshVertices = 524'288;
inline constexpr std::size_t maxMeshTriangles = 1'048'576;

using MeshUv = std::array<double, 2>; // u, v

// Decoded, editable form of a mesh entity's geometry bytes.
struct PolygonMesh {
    std::vector<Vec3> vertices;                        // rest positions, entity frame
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<MeshUv> uvs;                           // empty, or three per triangle
    std::vector<Vec3> normals;                         // empty, or one per vertex
    std::optional<MeshRig> rig;

    friend bool operator==(const PolygonMesh&, const PolygonMesh&) = default;

    // Linear map of the whole mesh (scale, mirror, rotate); a mirror keeps
    // faces outward by reversing triangle order. Throws before changing anything.
    void applyMatrix(const gp_Mat& m);
};

void validatePolygonMesh(const PolygonMesh& mesh);
PolygonMesh decodePolygonMeshData(const QByteArray& blob);
QByteArray encodePolygonMeshData(const PolygonMesh& mesh);
// Throws as decoding would; the blob just encoded here passes without a second decode.
void validatePolygonMeshData(const QByteArray& blob);

// Box of the mapped points; an empty list throws std::invalid_argument.
Bounds transformedBounds(const std::vector<Vec3>& points, const gp_Trsf& transform);
Bounds polygonMeshBounds(const PolygonMesh& mesh, const gp_Trsf& transform);

} // namespace ruvo
