#pragma once

#include "model/records/bounds_tree.h"
#include "model/records/vec3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ruvo {

struct PolygonMesh;

namespace polygon_voxel {

// Lattice of sample points: point (i, j, k) has index i + nx (j + ny k)
// and lies at origin + cell (i, j, k).
struct Lattice {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    Vec3 origin;
    double cell = 0.0;

    friend bool operator==(const Lattice&, const Lattice&) = default;
};

// A mesh's posed triangles with a box tree, for nearest-point queries and,
// when built closed, inside/outside sampling. Owns its data.
struct Source {
    struct Hit {
        Vec3 point;
        std::array<double, 3> weights{};
        std::int32_t triangle = -1; // -1: nothing within the radius
        double distance = 0.0;
    };

    std::vector<std::array<Vec3, 3>> triangles;
    BoundsTree tree;
    Bounds bounds;
    bool closed = false;

    // With requireClosed the mesh must be one consistently wound closed
    // volume without non-manifold edges or degenerate triangles.
    Source(const PolygonMesh& mesh, bool requireClosed);

    // The exact nearest surface point within radius (radius included);
    // equal distances go to the lower triangle.
    Hit nearest(const Vec3& point, double radius) const;
};

// Places a lattice 2.17, 2.31 and 2.43 cells below the box on x, y and z,
// refusing a cell that gives over 512 samples on an axis or 2.5 million in all.
Lattice checkVoxelSize(const Bounds& box, double cell);

// One value per lattice sample, negative inside (non-zero winding of the
// crossings along +x), its magnitude the distance to the nearest crossing
// on the row, clamped to [1e-4, 1] cells. Polls cancel every 32 rows.
std::vector<float> sampleVoxels(const Source& source, const Lattice& lattice, const std::function<bool()>& cancel);

} // namespace polygon_voxel

} // namespace ruvo
