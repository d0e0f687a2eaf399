/*
 * Turns a pick on the evaluated surface into an edge or a corner of the cage. Both searches first
 * trace the evaluated triangle back to its control face, then compare squared distances from the
 * picked point to that face's own corners or edges. Cage and mesh must belong together, since the
 * corners index the mesh's vertices.
 */
#include "mesh/workbench/control_pick.h"

#include "mesh/cage/control_patch.h"
#include "mesh/subd/subd_cage_edit.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

// The corners of the control face owning an evaluated triangle.
std::vector<std::uint32_t> controlFaceCorners(const SubdCageEdit& cage, std::int64_t triangle)
{
    // The id is looked up among the faces' sources first, then among the quads, where either of
    // the two triangles may match.
    const std::int32_t id = cageTriangleOfEvaluated(cage, triangle);
    for (const SubdFace& face : cage.faces)
        if (face.source == id)
            return {face.corner.begin(), face.corner.begin() + std::clamp(face.count, 0, 4)};
    for (const LogicalQuad& quad : cage.quads)
        if (quad.first == id || quad.second == id)
            return {quad.corner.begin(), quad.corner.end()};
    throw std::runtime_error("The picked face could not be matched to a control face.");
}

const Vec3& cornerPosition(const PolygonMesh& mesh, std::uint32_t corner)
{
    if (corner >= mesh.vertices.size())
        throw std::runtime_error("The selected control face has no usable edges.");
    return mesh.vertices[corner];
}

} // namespace

std::uint64_t nearestControlEdge(const PolygonMesh& mesh, const SubdCageEdit& cage, std::int64_t triangle,
                                 const Vec3& point, bool requireQuad)
{
    const std::vector<std::uint32_t> corners = controlFaceCorners(cage, triangle);
    if (requireQuad && corners.size() != 4)
        throw std::runtime_error("Pick a four-sided control face before inserting a ring.");
    double best = std::numeric_limits<double>::infinity();
    std::uint64_t found = 0;
    bool any = false;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // Each edge runs from the previous corner to this one; at i = 0 the index wraps, so four
        // corners start with the edge from 3 to 0.
        const std::uint32_t first = corners[(i + corners.size() - 1) % corners.size()];
        const std::uint32_t second = corners[i];
        const Vec3& a = cornerPosition(mesh, first);
        const Vec3& b = cornerPosition(mesh, second);
        const Vec3 ab = b - a;
        const double length2 = dot(ab, ab);
        // An edge of almost no length has no direction, and dividing by its squared length would
        // spoil t.
        if (length2 <= 1e-20)
            continue;
        // Clamping keeps the nearest point on the edge itself. For a = (0, 0, 0), b = (2, 0, 0)
        // and point (3, 1, 0), t is 6 / 4 = 1.5, cut to 1, and the squared distance is 2.
        const double t = std::clamp(dot(point - a, ab) / length2, 0.0, 1.0);
        const Vec3 offset = point - (a + ab * t);
        const double distance = dot(offset, offset);
        if (distance < best) {
            best = distance;
            // The key depends on direction: corners 5 then 7 give (7 << 32) | 5, not the reverse.
            found = (std::uint64_t{second} << 32) | first;
            any = true;
        }
    }
    if (!any)
        throw std::runtime_error("The selected control face has no usable edges.");
    return found;
}

std::uint32_t nearestControlVertex(const PolygonMesh& mesh, const SubdCageEdit& cage, std::int64_t triangle,
                                   const Vec3& point)
{
    const std::vector<std::uint32_t> corners = controlFaceCorners(cage, triangle);
    if (corners.empty())
        throw std::runtime_error("The selected control face has no usable edges.");
    if (corners.size() < 2)
        return corners.front();
    // On a tie the earlier corner stays, as the comparison is strict.
    std::uint32_t best = corners.front();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const std::uint32_t corner : corners) {
        const Vec3 offset = cornerPosition(mesh, corner) - point;
        const double distance = dot(offset, offset);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = corner;
        }
    }
    return best;
}

} // namespace ruvo
