#pragma once

#include "model/records/mesh_parts_split.h"
#include "model/records/mesh_rig.h"
#include "model/records/vec3.h"

#include <QByteArray>

#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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


void validatePolygonMesh(const PolygonMesh& mesh, const PolygonMeshParts& parts = {});
PolygonMesh decodePolygonMeshData(const QByteArray& blob);
// `written`, when given, receives the blob once its bytes are written, while
// the mesh may still be refused: work on a copy of it can run beside the check.
QByteArray encodePolygonMeshData(const PolygonMesh& mesh, const PolygonMeshParts& parts = {},
                                 const std::function<void(const QByteArray&)>& written = {});
// The blob of a mesh that passed validatePolygonMesh and since had only the
// positions of vertices in `moved` changed (the list may hold others too):
// those and the triangles at them are checked again, with the verdict and
// message of the whole check. A mesh with a rig or authored normals is
// checked whole. `memory`, when unshared and of the blob's size, is written
// over instead of fresh memory, so its pages can be made ready beforehand.
QByteArray encodeMovedPolygonMeshData(const PolygonMesh& mesh, std::span<const std::uint32_t> moved,
                                      const PolygonMeshParts& parts = {}, QByteArray memory = {});
// Fills out[0, end - begin) with the UVs of corners [begin, end); may be
// called from several threads at once.
using PolygonMeshCornerUvs = std::function<void(std::size_t begin, std::size_t end, MeshUv* out)>;
// The blob of the mesh with these corner UVs, for a mesh that holds no UVs
// (nor a rig): the same bytes and verdicts as encoding it with them filled in.
QByteArray encodePolygonMeshData(const PolygonMesh& mesh, const PolygonMeshCornerUvs& cornerUvs,
                                 const PolygonMeshParts& parts = {});
// Throws as decoding would; the blob just encoded here passes without a second decode.
void validatePolygonMeshData(const QByteArray& blob);

// Box of the mapped points; an empty list throws std::invalid_argument.
// In parts, the points must be finite (as a checked mesh's are).
Bounds transformedBounds(const std::vector<Vec3>& points, const gp_Trsf& transform, const PolygonMeshParts& parts = {});
Bounds polygonMeshBounds(const PolygonMesh& mesh, const gp_Trsf& transform, const PolygonMeshParts& parts = {});

} // namespace ruvo
