/*
 * Tests triangles for contact with other triangles, spheres and rays, and finds the nearest
 * triangle along a ray. The pair test looks for a separating axis, the sphere test checks edges
 * before the face, and the ray search walks a bounds tree, using the box test to skip branches and
 * the crossing test at the leaves. Small tolerances make near contacts count as contacts. The
 * functions share no state; the ray search keeps its result in the caller's variables.
 */
#include "mesh/core/triangle_tests.h"

#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double kBoxMargin = 1e-7;
constexpr double kSeparation = 1e-7;

// Interval of the three corners projected on the axis, relative to `origin`.
void project(const std::array<Vec3, 3>& t, const Vec3& origin, const Vec3& axis, double& lo, double& hi)
{
    lo = hi = dot(t[0] - origin, axis);
    for (int i = 1; i < 3; ++i) {
        const double d = dot(t[static_cast<std::size_t>(i)] - origin, axis);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

// The axis is not normalised, so projected gaps grow with its length and the tolerance is scaled
// to match: on an axis of length 2, a gap of 1e-7 measures 2e-7. Gaps up to the tolerance count as
// contact. A near-zero axis, as from parallel edges, proves nothing and is passed over.
bool separates(const std::array<Vec3, 3>& a, const std::array<Vec3, 3>& b, const Vec3& axis)
{
    const double len = length(axis);
    if (len <= 1e-24)
        return false;
    double aLo = 0, aHi = 0, bLo = 0, bHi = 0;
    // Both triangles are measured from the same corner, which keeps the numbers small for meshes
    // far from the origin.
    project(a, a[0], axis, aLo, aHi);
    project(b, a[0], axis, bLo, bHi);
    const double tolerance = kSeparation * len;
    return bLo - aHi > tolerance || aLo - bHi > tolerance;
}

Vec3 closestOnSegment(const Vec3& a, const Vec3& b, const Vec3& q)
{
    const Vec3 ab = b - a;
    const double ll = dot(ab, ab);
    // An edge of zero length has no direction to divide by; its one point is the answer.
    if (ll == 0.0)
        return a;
    const double t = std::clamp(dot(q - a, ab) / ll, 0.0, 1.0);
    return a + t * ab;
}

} // namespace

// Returns one box per triangle in the same order, so a box index is a triangle index. The padding
// lets boxes up to 2e-7 apart on an axis still meet, and gives flat triangles a box with
// thickness. Vertex indices must be valid.
std::vector<Bounds> paddedTriangleBounds(const std::vector<Vec3>& vertices, const std::vector<MeshTriangle>& triangles)
{
    std::vector<Bounds> boxes;
    boxes.reserve(triangles.size());
    const Vec3 pad{kBoxMargin, kBoxMargin, kBoxMargin};
    for (const MeshTriangle& t : triangles) {
        Bounds box = triangleBounds({vertices[t[0]], vertices[t[1]], vertices[t[2]]});
        box.min -= pad;
        box.max += pad;
        boxes.push_back(box);
    }
    return boxes;
}

// Tries the two face normals, then the nine edge cross products, and reports contact when none
// separates the pair. Triangles that share a corner or an edge therefore count as touching.
bool trianglesTouch(const std::array<Vec3, 3>& a, const std::array<Vec3, 3>& b)
{
    const std::array<Vec3, 3> ea{a[1] - a[0], a[2] - a[1], a[0] - a[2]};
    const std::array<Vec3, 3> eb{b[1] - b[0], b[2] - b[1], b[0] - b[2]};
    const Vec3 na = cross(ea[0], a[2] - a[0]);
    const Vec3 nb = cross(eb[0], b[2] - b[0]);
    if (separates(a, b, na) || separates(a, b, nb))
        return false;
    for (const Vec3& u : ea)
        for (const Vec3& v : eb)
            if (separates(a, b, cross(u, v)))
                return false;
    // For coplanar triangles the edge cross products all point along the common normal and
    // separate nothing. These axes lie in the plane, perpendicular to each edge, and decide that
    // case.
    for (const Vec3& u : ea)
        if (separates(a, b, cross(na, u)))
            return false;
    for (const Vec3& v : eb)
        if (separates(a, b, cross(nb, v)))
            return false;
    return true;
}

// The normal must have unit length and follow the winding, or be zero for a degenerate triangle.
bool triangleTouchesSphere(const std::array<Vec3, 3>& p, const MeshSphereRegion& sphere, const Vec3& n)
{
    const Vec3& q = sphere.center;
    const double r = sphere.radius;
    // An edge comes within the radius only when the centre lies within the
    // radius of the triangle's box; the slack covers the rounding of the
    // closest points. Most triangles of a mesh lie far from a brush and go
    // straight to the plane test.
    const double reach = r + 1e-9 * (1.0 + r + std::abs(q.x) + std::abs(q.y) + std::abs(q.z));
    const auto withinReach = [reach](double a, double b, double c, double centre) {
        return centre >= std::min({a, b, c}) - reach && centre <= std::max({a, b, c}) + reach;
    };
    const bool nearBox = withinReach(p[0].x, p[1].x, p[2].x, q.x) && withinReach(p[0].y, p[1].y, p[2].y, q.y)
                         && withinReach(p[0].z, p[1].z, p[2].z, q.z);
    for (int i = 0; nearBox && i < 3; ++i) {
        const Vec3 c = closestOnSegment(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>((i + 1) % 3)], q);
        const Vec3 d = q - c;
        if (r * r >= dot(d, d))
            return true;
    }
    const double u = dot(q - p[0], n);
    if (std::abs(u) > r)
        return false;
    // A zero normal makes u zero, which passes the plane test, so a degenerate triangle is stopped
    // here and can be touched only through its edges.
    if (n == Vec3{})
        return false;
    // The centre is dropped onto the plane and must lie on the inner side of all three edges. This
    // finds a sphere that meets the face without reaching an edge.
    const Vec3 projected = q - u * n;
    for (int i = 0; i < 3; ++i) {
        const Vec3& a = p[static_cast<std::size_t>(i)];
        const Vec3& b = p[static_cast<std::size_t>((i + 1) % 3)];
        if (dot(cross(b - a, projected - a), n) < -1e-12)
            return false;
    }
    return true;
}

// Solves for the ray parameter and two barycentric weights. From (0.25, 0.25, 1) along (0, 0, -1)
// onto (0,0,0), (1,0,0), (0,1,0), det is 1, u and v are 0.25 and t is 1. Both sides of a triangle
// count, and t may be negative, so the caller must limit it.
std::optional<RayTriangleCrossing> crossRayTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a,
                                                    const Vec3& b, const Vec3& c)
{
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = cross(direction, e2);
    const double det = dot(e1, p);
    if (std::abs(det) <= 1e-24)
        return std::nullopt;
    const Vec3 s = origin - a;
    const double u = dot(s, p) / det;
    // The slack lets a ray through a shared edge hit at least one neighbour despite rounding.
    if (u < -1e-10 || u > 1.0000000001)
        return std::nullopt;
    const Vec3 q = cross(s, e1);
    const double v = dot(direction, q) / det;
    if (v < -1e-10 || u + v > 1.0000000001)
        return std::nullopt;
    return RayTriangleCrossing{dot(e2, q) / det, u, v};
}

// Returns where the ray enters the box, or infinity for a miss. A ray starting inside gets its
// start value. With origin 0, inverse direction 0.5 and a box from 4 to 6, that axis spans 2 to 3.
double rayBoxEntry(const MeshRay& ray, const Bounds& box)
{
    double entry = ray.start;
    double exit = ray.end;
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double inverse[3] = {ray.inverseDirection.x, ray.inverseDirection.y, ray.inverseDirection.z};
    const double lo[3] = {box.min.x, box.min.y, box.min.z};
    const double hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        // An inverse of zero marks an axis along which the ray does not move: the origin must
        // already lie between the two faces.
        if (inverse[axis] == 0.0) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis])
                return std::numeric_limits<double>::infinity();
            continue;
        }
        const double t0 = (lo[axis] - origin[axis]) * inverse[axis];
        const double t1 = (hi[axis] - origin[axis]) * inverse[axis];
        entry = std::max(entry, std::min(t0, t1));
        exit = std::min(exit, std::max(t0, t1));
    }
    return entry <= exit ? entry : std::numeric_limits<double>::infinity();
}

// On entry best is the farthest distance allowed, and it shrinks with each hit; hit changes only
// when a triangle is accepted. Distances are multiples of the direction's length.
void nearestRayTriangle(const MeshRay& ray, const BoundsTree& index, const std::vector<Vec3>& vertices,
                        const std::vector<MeshTriangle>& triangles, std::int32_t exclude, double& best,
                        std::int32_t& hit)
{
    if (index.nodes.empty())
        return;
    // Ending the ray at the current best makes boxes beyond it return infinity.
    auto entryOf = [&](std::int32_t node) {
        MeshRay range = ray;
        range.end = best;
        return rayBoxEntry(range, index.nodes[static_cast<std::size_t>(node)].box);
    };
    auto testLeaf = [&](const BoundsTree::Node& leaf) {
        for (std::int32_t i = leaf.first; i < leaf.first + leaf.count; ++i) {
            const std::int32_t t = index.items[static_cast<std::size_t>(i)];
            if (t == exclude)
                continue;
            const MeshTriangle& tri = triangles[static_cast<std::size_t>(t)];
            const std::optional<RayTriangleCrossing> crossing =
                crossRayTriangle(ray.origin, ray.direction, vertices[tri[0]], vertices[tri[1]], vertices[tri[2]]);
            if (!crossing)
                continue;
            const double distance = crossing->t;
            // Crossings closer than 1e-7 are ignored, so a ray starting on a surface does not hit
            // it at once.
            if (distance < 1e-7 || distance > best)
                continue;
            // On equal distances the lower triangle index wins, so the result does not depend on
            // the order of the walk.
            if (distance == best && hit >= 0 && hit < t)
                continue;
            best = distance;
            hit = t;
        }
    };
    struct Pending {
        std::int32_t node;
        double entry;
    };
    std::vector<Pending> stack;
    stack.push_back({0, entryOf(0)});
    while (!stack.empty()) {
        const Pending top = stack.back();
        stack.pop_back();
        // The best may have shrunk since this node was pushed. An equal entry is still visited, as
        // it may hold a lower index at the same distance.
        if (top.entry > best)
            continue;
        const BoundsTree::Node& node = index.nodes[static_cast<std::size_t>(top.node)];
        if (node.left < 0) {
            testLeaf(node);
            continue;
        }
        const double left = entryOf(node.left);
        const double right = entryOf(node.right);
        // The nearer child is visited first; the first one on a tie.
        if (right < left) {
            // The stack is last in, first out, so the child to visit first is pushed last.
            stack.push_back({node.left, left});
            stack.push_back({node.right, right});
        } else {
            stack.push_back({node.right, right});
            stack.push_back({node.left, left});
        }
    }
}

// An invalid triangle index throws std::out_of_range; the vertex indices are not checked.
Vec3 triangleCentroid(const PolygonMesh& mesh, std::size_t triangle)
{
    const MeshTriangle& t = mesh.triangles.at(triangle);
    return (mesh.vertices[t[0]] + mesh.vertices[t[1]] + mesh.vertices[t[2]]) / 3.0;
}

} // namespace ruvo
