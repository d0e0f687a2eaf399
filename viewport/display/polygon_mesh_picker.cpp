/*
 * Builds a tree of bounding boxes over a mesh's world-space triangles and walks it to find where a
 * ray meets them. The constructor poses and places the vertices, boxes each triangle and calls
 * buildNode, which reorders triangleOrder in place so that a node covers one contiguous run of it.
 * rayHits then descends from node 0, skips the nodes whose box rayHitsBox rejects, and tests the
 * triangles of the leaves it reaches.
 */
#include "viewport/display/polygon_mesh_picker.h"

#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/display_ray.h"

#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {

PolygonMeshPicker::PolygonMeshPicker(const Entity& entity, const PolygonMesh& decoded)
{
    mesh.vertices = decoded.rig ? decoded.rig->posedVertices(decoded) : decoded.vertices;
    mesh.triangles = decoded.triangles;
    const gp_Trsf placement = localTransform(entity);
    for (Vec3& v : mesh.vertices) {
        gp_Pnt p(v.x, v.y, v.z);
        p.Transform(placement);
        v = {p.X(), p.Y(), p.Z()};
    }
    const std::size_t count = mesh.triangles.size();
    triangleOrder.resize(count);
    std::vector<std::array<double, 6>> boxes(count);
    for (std::size_t t = 0; t < count; ++t) {
        triangleOrder[t] = static_cast<std::int32_t>(t);
        const auto& tri = mesh.triangles[t];
        const Vec3& a = mesh.vertices[tri[0]];
        const Vec3& b = mesh.vertices[tri[1]];
        const Vec3& c = mesh.vertices[tri[2]];
        boxes[t] = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}),
                    std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
    }
    // Halving keeps the tree about log2(T / 8) deep, well inside the query stack.
    nodes.reserve(count / 4 + 1);
    // An empty mesh still gets a root node, with a count of 0, so a query visits it and finds no
    // triangle.
    buildNode(boxes, 0, static_cast<std::int32_t>(count));
}

std::int32_t PolygonMeshPicker::buildNode(const std::vector<std::array<double, 6>>& boxes, std::int32_t first,
                                          std::int32_t count)
{
    PickerNode node;
    node.first = first;
    node.count = count;
    if (count > 0) {
        node.box = boxes[static_cast<std::size_t>(triangleOrder[first])];
        for (std::int32_t k = 1; k < count; ++k) {
            const auto& b = boxes[static_cast<std::size_t>(triangleOrder[first + k])];
            for (int i = 0; i < 3; ++i) {
                node.box[i] = std::min(node.box[i], b[i]);
                node.box[i + 3] = std::max(node.box[i + 3], b[i + 3]);
            }
        }
    }
    // The node goes in before its children, which puts the root at index 0. The recursion can
    // reallocate nodes, so the children are written through the index n and not through a
    // reference.
    nodes.push_back(node);
    const auto n = static_cast<std::int32_t>(nodes.size() - 1);
    // Up to 8 triangles stay a leaf. A run of 9 splits into 4 and 5, so neither half is ever
    // empty.
    if (count < 9)
        return n;
    const double dx = node.box[3] - node.box[0];
    const double dy = node.box[4] - node.box[1];
    const double dz = node.box[5] - node.box[2];
    // The longest side of the box is split, the lower axis winning a tie: sides of 2, 5 and 3 give
    // axis 1.
    int axis = dx < dy ? 1 : 0;
    if (dz > std::max(dx, dy))
        axis = 2;
    const std::int32_t h = count / 2;
    auto begin = triangleOrder.begin() + first;
    std::nth_element(begin, begin + h, begin + count, [&](std::int32_t a, std::int32_t b) {
        const auto& ba = boxes[static_cast<std::size_t>(a)];
        const auto& bb = boxes[static_cast<std::size_t>(b)];
        // Minimum plus maximum is twice the box centre, which gives the same order without
        // halving.
        return ba[axis] + ba[axis + 3] < bb[axis] + bb[axis + 3];
    });
    const std::int32_t left = buildNode(boxes, first, h);
    const std::int32_t right = buildNode(boxes, first + h, count - h);
    nodes[static_cast<std::size_t>(n)].left = left;
    nodes[static_cast<std::size_t>(n)].right = right;
    return n;
}

bool rayHitsBox(const std::array<double, 6>& box, const Vec3& origin, const Vec3& direction, double maximum)
{
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    double entry = 0.0;
    double exit = maximum;
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = box[axis] - o[axis] - 1e-7;
        const double hi = box[axis + 3] - o[axis] + 1e-7;
        // A ray parallel to the slab never crosses its planes, so its origin must already lie
        // between them; this also avoids dividing by a direction near zero.
        if (std::fabs(d[axis]) < 1e-14) {
            if (hi < 0.0 || lo > 0.0)
                return false;
            continue;
        }
        const double t1 = lo / d[axis];
        const double t2 = hi / d[axis];
        // A negative direction swaps t1 and t2, hence the min and max. With lo 2, hi 4 and
        // direction -1 they are -2 and -4: exit falls to -2, below the entry of 0, and the box
        // behind the origin is rejected.
        entry = std::max(entry, std::min(t1, t2));
        exit = std::min(exit, std::max(t1, t2));
        if (entry > exit)
            return false;
    }
    return true;
}

bool PolygonMeshPicker::rayHits(const PolygonMeshPicker& picker, const gp_Lin& ray, double maximum,
                                std::vector<DisplayRayHit>* hits)
{
    if (picker.nodes.empty())
        return false;
    const Vec3 origin{ray.Location().X(), ray.Location().Y(), ray.Location().Z()};
    const Vec3 dir{ray.Direction().X(), ray.Direction().Y(), ray.Direction().Z()};
    std::int32_t stack[32];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const PickerNode& node = picker.nodes[static_cast<std::size_t>(stack[--top])];
        if (!rayHitsBox(node.box, origin, dir, maximum))
            continue;
        if (node.left >= 0) {
            stack[top++] = node.left;
            stack[top++] = node.right;
            continue;
        }
        for (std::int32_t k = 0; k < node.count; ++k) {
            const std::int32_t t = picker.triangleOrder[static_cast<std::size_t>(node.first + k)];
            const auto& tri = picker.mesh.triangles[static_cast<std::size_t>(t)];
            const Vec3& a = picker.mesh.vertices[tri[0]];
            const Vec3 e1 = picker.mesh.vertices[tri[1]] - a;
            const Vec3 e2 = picker.mesh.vertices[tri[2]] - a;
            const Vec3 p = cross(dir, e2);
            const double det = dot(e1, p);
            // det is near zero when the ray runs along the triangle's plane or the triangle has
            // almost no area. Otherwise its sign is kept in the divisions, so triangles of either
            // winding are hit.
            if (std::fabs(det) < 1e-14)
                continue;
            const Vec3 s = origin - a;
            const double u = dot(s, p) / det;
            if (u < -1e-9 || u > 1.0 + 1e-9)
                continue;
            const Vec3 q = cross(s, e1);
            const double v = dot(dir, q) / det;
            if (v < -1e-9)
                continue;
            const double dist = dot(e2, q) / det;
            if (dist >= maximum || dist < 0.0)
                continue;
            if (u + v > 1.0 + 1e-9)
                continue;
            if (!hits)
                return true;
            // The index is stored complemented, triangle 0 as -1 and triangle 5 as -6, so it is
            // negative in the hit.
            hits->push_back({~t, origin + dist * dir, dist});
        }
    }
    return hits && !hits->empty();
}

} // namespace ruvo
