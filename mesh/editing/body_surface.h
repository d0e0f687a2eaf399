#pragma once

#include "model/records/vec3.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ruvo {

struct PolygonMesh;

// Primitives of the implicit body, in the reference frame of a figure
// standing along +Z, facing -Y, head above z = 854.
struct BodyEllipsoid {
    Vec3 centre;
    double rx = 1.0, ry = 1.0, rz = 1.0;
};

struct BodyCapsule {
    Vec3 a, b;
    double ra = 1.0, rb = 1.0;
    double k = 1.0; // blend width
};

struct BodyShape {
    std::vector<BodyEllipsoid> ellipsoids;
    std::vector<BodyCapsule> capsules;
};

// Distance samples on a rectilinear grid; point g sits at
// (X[g % nx], Y[(g / nx) % ny], Z[g / (nx ny)]).
struct BodyGrid {
    std::vector<double> x, y, z;
    std::vector<double> distance;
};

struct BodyCrossingContext {
    const BodyShape& shape;
    const BodyGrid& grid;
    PolygonMesh& mesh;
    std::unordered_map<std::uint64_t, std::uint32_t> cache;
};

struct HeadRefineContext {
    PolygonMesh& mesh;
    double minimumEdge = 0.0;
    bool faceOnly = false;
    std::unordered_map<std::uint64_t, std::uint32_t> cache;
};

// Signed distance of the smooth union of the primitives, negative inside.
double bodyDistance(const BodyShape& shape, const Vec3& p);

// Appends evenly spaced values from the list's last value up to `target`,
// no step above `maxStep`, the last exactly the target.
void appendAxisSamples(std::vector<double>& axis, double target, double maxStep);

// The surface vertex on the grid edge i-j (opposite signs), found by seven
// bisections and made once per edge.
std::uint32_t bodyEdgeCrossing(BodyCrossingContext& context, std::uint32_t i, std::uint32_t j);

// One conforming pass splitting the head's edges (or only the face's) that
// are at least `minimumEdge` long at their midpoints.
void refineHeadTriangles(PolygonMesh& mesh, double minimumEdge, bool faceOnly);
// The midpoint vertex of edge a-b, or -1 when it is not split.
std::int32_t headEdgeMidpoint(HeadRefineContext& context, std::uint32_t a, std::uint32_t b);

// How far the face moves a point towards -Y (mm).
double faceRelief(const Vec3& p);

} // namespace ruvo
