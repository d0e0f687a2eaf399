/*
 * Finds how far an existing mesh stands out towards the eye at a photo pixel, and uses that to lay
 * a new part on it. The constructor moves the mesh into the world, cuts away what is too near the
 * eye and stores each remaining triangle as two pixel coordinates and a depth, indexed by a box
 * tree. depthAt searches that tree for the nearest surface, and placeOnSupport asks it once per
 * vertex. The part must be expressed in the same frame as the support.
 */
#include "furniture/photo_form/form_support.h"

#include "furniture/photo_form/photo_form_mesh.h"
#include "mesh/editing/skin_binding.h"

#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

FormSupport::FormSupport(const FormFrame& frame, const PolygonMesh& mesh, const gp_Trsf& world) : frame_(frame)
{
    // Must come before any projection, which divides by the image width and the scale.
    frame_.validate();
    std::vector<Vec3> points = posedPositions(mesh);
    for (Vec3& p : points) {
        gp_Pnt moved(p.x, p.y, p.z);
        moved.Transform(world);
        p = {moved.X(), moved.Y(), moved.Z()};
    }
    const double eye = frame_.eyeDistance;
    // Lies just below the depth at which project throws: for an eye at 1000 the cut is at 998 and
    // the throw at 999.
    const double m = 0.998 * eye;
    std::vector<Bounds> boxes;
    boxes.reserve(mesh.triangles.size());
    for (const auto& t : mesh.triangles) {
        const std::array<Vec3, 3> corners{points[t[0]], points[t[1]], points[t[2]]};
        const std::array<double, 3> depth{frame_.depthOf(corners[0]), frame_.depthOf(corners[1]),
                                          frame_.depthOf(corners[2])};
        // A parallel view has no eye to come near, so its triangles are taken whole.
        if (eye == 0.0 || (depth[0] <= m && depth[1] <= m && depth[2] <= m)) {
            addTriangle(corners, boxes);
            continue;
        }
        // Keep only the part behind the plane at depth m, so no corner comes
        // near the eye where projection would blow up.
        std::vector<Vec3> kept;
        // Walks the edges in order, keeping corners up to the plane and adding a point where an
        // edge crosses it. One corner kept gives three points, two give four. The strict
        // comparisons stop a corner exactly on the plane from being added twice.
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            if (depth[i] <= m)
                kept.push_back(corners[i]);
            if ((depth[i] < m && depth[j] > m) || (depth[i] > m && depth[j] < m)) {
                // Fraction along the edge at the cut: from depth 900 to 1100 with the plane at 998
                // it is 98 / 200 = 0.49.
                const double f = (m - depth[i]) / (depth[j] - depth[i]);
                kept.push_back(corners[i] + f * (corners[j] - corners[i]));
            }
        }
        if (kept.size() >= 3)
            addTriangle({kept[0], kept[1], kept[2]}, boxes);
        if (kept.size() == 4)
            addTriangle({kept[0], kept[2], kept[3]}, boxes);
    }
    tree_.build(boxes);
}

void FormSupport::addTriangle(const std::array<Vec3, 3>& corners, std::vector<Bounds>& boxes)
{
    Triangle triangle;
    for (int i = 0; i < 3; ++i) {
        const QPointF q = frame_.project(corners[i]);
        triangle[i] = {q.x(), q.y(), frame_.depthOf(corners[i])};
    }
    const double area = (triangle[1][0] - triangle[0][0]) * (triangle[2][1] - triangle[0][1])
        - (triangle[1][1] - triangle[0][1]) * (triangle[2][0] - triangle[0][0]);
    // A triangle seen edge-on covers no pixels and would make depthAt divide by nearly zero.
    // Returning before both appends keeps triangles_ and boxes in step, as the tree reports box
    // positions that index triangles_.
    if (std::abs(area) < 1e-12)
        return;
    triangles_.push_back(triangle);
    Bounds box;
    // Zero z on the boxes and on the probe in depthAt makes the search depend on pixel position
    // alone.
    box.min = {std::min({triangle[0][0], triangle[1][0], triangle[2][0]}),
               std::min({triangle[0][1], triangle[1][1], triangle[2][1]}), 0.0};
    box.max = {std::max({triangle[0][0], triangle[1][0], triangle[2][0]}),
               std::max({triangle[0][1], triangle[1][1], triangle[2][1]}), 0.0};
    boxes.push_back(box);
}

std::optional<double> FormSupport::depthAt(const QPointF& pixel) const
{
    const Vec3 p{pixel.x(), pixel.y(), 0.0};
    const Bounds probe{p, p};
    const double eye = frame_.eyeDistance;
    std::optional<double> nearest;
    tree_.query(probe, [&](std::int32_t index) {
        const Triangle& t = triangles_[static_cast<std::size_t>(index)];
        const double x0 = t[0][0], y0 = t[0][1];
        const double e1x = t[1][0] - x0, e1y = t[1][1] - y0;
        const double e2x = t[2][0] - x0, e2y = t[2][1] - y0;
        const double det = e1x * e2y - e1y * e2x;
        const double px = pixel.x() - x0, py = pixel.y() - y0;
        const double l1 = (px * e2y - py * e2x) / det;
        const double l2 = (e1x * py - e1y * px) / det;
        const double l0 = 1.0 - l1 - l2;
        // A slightly negative weight still counts as inside, so a pixel on a shared edge is not
        // missed by both triangles.
        if (std::min({l0, l1, l2}) < -1e-8)
            return;
        // In perspective it is 1 / (eye - depth) that varies linearly across the image, not the
        // depth. Halfway between corners at depths 0 and 500 with the eye at 1000, the result is
        // about 333 and not 250.
        const double depth = eye > 0.0
            ? eye - 1.0 / (l0 / (eye - t[0][2]) + l1 / (eye - t[1][2]) + l2 / (eye - t[2][2]))
            : l0 * t[0][2] + l1 * t[1][2] + l2 * t[2][2];
        // Depth grows towards the eye, so the largest value is the visible surface.
        if (!nearest || depth > *nearest)
            nearest = depth;
    });
    return nearest;
}

void placeOnSupport(const FormSupport& support, PolygonMesh& mesh)
{
    const FormFrame& frame = support.frame();
    for (Vec3& vertex : mesh.vertices) {
        const QPointF pixel = frame.project(vertex);
        const std::optional<double> surface = support.depthAt(pixel);
        if (!surface)
            throw std::runtime_error(
                "Some of this part falls outside the chosen support. Move the widths onto the surface.");
        // The vertex's own depth becomes its height above the support: 5 on a surface at 40 gives
        // 45. Rebuilding it at the same pixel keeps the part's outline in the photo, while its
        // size in millimetres follows the new scale.
        const double depth = frame.depthOf(vertex) + *surface;
        if (frame.eyeDistance > 0.0 && depth >= 0.999 * frame.eyeDistance)
            throw std::runtime_error("The attached part reaches the reference camera.");
        vertex = frame.pointAt(pixel, depth);
    }
    // Moving vertices by differing amounts changes the surface slopes, so existing normals are
    // recomputed. A mesh without normals stays without them.
    if (!mesh.normals.empty())
        mesh.normals = areaWeightedVertexNormals(mesh);
    validatePolygonMesh(mesh);
}

} // namespace ruvo
