#pragma once

#include "model/records/bounds_tree.h"
#include "model/records/vec3.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

struct PolygonMesh;

// A sphere in a mesh's local millimetres that limits a report to the
// triangles touching it.
struct MeshSphereRegion {
    Vec3 center;
    double radius = 0.0;

    friend bool operator==(const MeshSphereRegion&, const MeshSphereRegion&) = default;
};

using MeshTriangle = std::array<std::uint32_t, 3>;

// A ray with its parameter range [start, end]; inverseDirection is 0 on an
// axis where the direction is too small to invert.
struct MeshRay {
    Vec3 origin;
    Vec3 direction;
    Vec3 inverseDirection;
    double start = 0.0;
    double end = 0.0;
};

// Every triangle's box grown by 1e-7 mm on each side, so that flat
// triangles get a thickness and touching ones overlap.
std::vector<Bounds> paddedTriangleBounds(const std::vector<Vec3>& vertices, const std::vector<MeshTriangle>& triangles);

// Separating-axis test of two triangles with a 1e-7 tolerance per axis
// length: true when they touch or cross.
bool trianglesTouch(const std::array<Vec3, 3>& a, const std::array<Vec3, 3>& b);

// True when the triangle comes within the sphere's radius of its centre;
// normal must be the triangle's unit normal (zero for a degenerate one).
bool triangleTouchesSphere(const std::array<Vec3, 3>& corners, const MeshSphereRegion& sphere, const Vec3& normal);

// Where a ray's line crosses triangle a, b, c: t in multiples of the
// direction, u and v the weights of b and c (each within 1e-10 of the
// triangle); none when the line runs parallel to its plane.
struct RayTriangleCrossing {
    double t = 0.0;
    double u = 0.0;
    double v = 0.0;
};
std::optional<RayTriangleCrossing> crossRayTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a,
                                                    const Vec3& b, const Vec3& c);

// Entry parameter of the ray into the box within its range, +infinity on a miss.
double rayBoxEntry(const MeshRay& ray, const Bounds& box);

// Nearest-first walk of the index over triangle boxes: best and hit (-1 when
// none) are narrowed to the nearest triangle other than `exclude` within
// [ray.start, best]; equal distances keep the lower triangle.
void nearestRayTriangle(const MeshRay& ray, const BoundsTree& index, const std::vector<Vec3>& vertices,
                        const std::vector<MeshTriangle>& triangles, std::int32_t exclude, double& best,
                        std::int32_t& hit);

// Mean of the corners of triangle t; std::out_of_range outside the list.
Vec3 triangleCentroid(const PolygonMesh& mesh, std::size_t triangle);

} // namespace ruvo
