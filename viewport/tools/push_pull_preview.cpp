/*
 * Shows a push or pull by editing the display mesh, without running the solid operation.
 * pushPullPreviewMesh shifts the picked face's triangles and raises a wall from each of its edges.
 * pushPullSeamEdges finds the edges where a neighbour already runs along the pull, which a caller
 * can pass as mergedEdges to hide the old lines. Both expect a direction of unit length.
 */
#include "viewport/tools/push_pull_preview.h"

#include "viewport/display/display_object.h"

#include <BRepAdaptor_Surface.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

MeshVertex moved(MeshVertex vertex, const Vec3& shift)
{
    vertex.position[0] = static_cast<float>(vertex.position[0] + shift.x);
    vertex.position[1] = static_cast<float>(vertex.position[1] + shift.y);
    vertex.position[2] = static_cast<float>(vertex.position[2] + shift.z);
    return vertex;
}

MeshVertex withNormal(MeshVertex vertex, const Vec3& normal)
{
    vertex.normal = {static_cast<float>(normal.x), static_cast<float>(normal.y), static_cast<float>(normal.z)};
    return vertex;
}

bool contains(const std::vector<std::int32_t>& list, std::int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

double absDot(const gp_Dir& d, const Vec3& v) { return std::abs(d.X() * v.x + d.Y() * v.y + d.Z() * v.z); }

// Tells whether a face runs along the direction: a plane whose normal is square to it, or a
// cylinder whose axis is parallel to it. Absolute values make the sign of either direction
// irrelevant. Other surface types count as not running along it.
bool sideFace(const TopoDS_Face& face, const Vec3& direction)
{
    const BRepAdaptor_Surface surface(face, false);
    if (surface.GetType() == GeomAbs_Plane)
        return absDot(surface.Plane().Axis().Direction(), direction) < 1e-7;
    if (surface.GetType() == GeomAbs_Cylinder)
        return absDot(surface.Cylinder().Axis().Direction(), direction) > 0.9999999;
    return false;
}

} // namespace

Mesh pushPullPreviewMesh(const Mesh& mesh, const std::vector<std::int32_t>& faceEdges, int faceIndex,
                         const Vec3& normal, double distance, const std::vector<std::int32_t>& mergedEdges)
{
    // New vertices are only appended to this copy, so the existing ranges and their offsets stay
    // valid.
    Mesh result = mesh;
    const Vec3 shift = normal * distance;
    for (const MeshRange& range : mesh.faceRanges) {
        if (range.index != faceIndex)
            continue;
        const std::uint64_t end = std::min<std::uint64_t>(range.first + range.count, result.vertices.size());
        for (std::uint64_t i = range.first; i < end; ++i)
            result.vertices[i] = moved(result.vertices[i], shift);
    }
    MeshRange walls;
    walls.index = 0; // belongs to no exact face: the walls exist only in the preview
    walls.first = result.vertices.size();
    for (const MeshRange& range : mesh.edgeRanges) {
        // Edge ranges carry 1-based edge numbers; the face lists 0-based indices.
        const std::int32_t edge = range.index - 1;
        if (!contains(faceEdges, edge))
            continue;
        const bool merge = contains(mergedEdges, edge);
        const std::uint64_t end = std::min<std::uint64_t>(range.first + range.count, mesh.lineVertices.size());
        // Line vertices come in pairs, one pair to a segment; an unpaired last vertex is skipped.
        for (std::uint64_t i = range.first; i + 1 < end; i += 2) {
            // These references point into the input mesh, not the result, whose storage may move
            // when it grows below.
            const MeshVertex& a = mesh.lineVertices[i];
            const MeshVertex& b = mesh.lineVertices[i + 1];
            const MeshVertex a2 = moved(a, shift);
            const MeshVertex b2 = moved(b, shift);
            // Adds three segments: the moved edge and an upright at each end. The original segment
            // stays where it was.
            result.lineVertices.insert(result.lineVertices.end(), {a2, b2, a, a2, b, b2});
            // Collapsing the old segment to a point hides it without shifting later indices, which
            // still match those of the input mesh.
            if (merge)
                result.lineVertices[i + 1] = result.lineVertices[i]; // no line left where the faces met
            const Vec3 ab{double(b.position[0]) - a.position[0], double(b.position[1]) - a.position[1],
                          double(b.position[2]) - a.position[2]};
            Vec3 side = cross(ab, shift);
            const double size = length(side);
            // A zero distance or a zero-length segment has no wall normal, so the face's normal
            // stands in and avoids a division by zero.
            side = size > 0.0 ? side / size : normal;
            // Two triangles, a-b-b2 and a-b2-a2, share the diagonal and one flat normal.
            result.vertices.insert(result.vertices.end(),
                                   {withNormal(a, side), withNormal(b, side), withNormal(b2, side),
                                    withNormal(a, side), withNormal(b2, side), withNormal(a2, side)});
        }
    }
    walls.count = result.vertices.size() - walls.first;
    if (walls.count > 0)
        result.faceRanges.push_back(walls);
    return result;
}

// Looks through the other faces for one that shares the edge and runs along the direction. Pulling
// the top of a box straight up makes all four of its edges seams, since each side wall is square
// to the top.
std::vector<std::int32_t> pushPullSeamEdges(const DisplayTopology& topology, int faceIndex, const Vec3& direction)
{
    std::vector<std::int32_t> seams;
    const std::vector<std::int32_t> own = topology.faceEdges.value(faceIndex);
    for (const std::int32_t edge : own) {
        for (auto it = topology.faceEdges.cbegin(); it != topology.faceEdges.cend(); ++it) {
            if (it.key() == faceIndex || !contains(it.value(), edge))
                continue;
            // FindKey and TopoDS::Face throw on a stale topology; that must surface.
            if (sideFace(TopoDS::Face(topology.faces.FindKey(it.key())), direction)) {
                seams.push_back(edge);
                // One such neighbour is enough, and stopping here keeps the edge from being listed
                // again for another.
                break;
            }
        }
    }
    return seams;
}

} // namespace ruvo
