#pragma once

#include "model/records/bounds_tree.h"
#include "model/records/vec3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ruvo {
struct PolygonMesh;
}

namespace ruvo::polygon_voxel {

// A mesh's triangles (posed by its rig) with a tree over their boxes, for
// nearest-point queries and, when proven closed, inside/outside sampling.
class Source {
public:
    struct Hit {
        Vec3 point;
        std::array<double, 3> weights{0.0, 0.0, 0.0};
        std::int32_t triangle = -1; // -1: nothing within the distance
        double distance = 0.0;      // the search radius when nothing was found
    };

    // With requireClosed the mesh must be closed and consistently wound:
    // "Voxel solid operations need a closed, consistently wound mesh. Inspect
    // and repair its boundary and winding first."
    Source(const PolygonMesh& mesh, bool requireClosed);

    // The nearest surface point within maxDistance (inclusive); ties go to
    // the lowest triangle.
    Hit nearest(const Vec3& point, double maxDistance) const;

    const std::vector<std::array<Vec3, 3>>& triangles() const { return triangles_; }
    const BoundsTree& tree() const { return tree_; }
    const Bounds& bounds() const { return bounds_; }
    bool closed() const { return closed_; }

private:
    std::vector<std::array<Vec3, 3>> triangles_;
    BoundsTree tree_;
    Bounds bounds_;
    bool closed_ = false;
};

// Samples at origin + cell * (i, j, k); linear index i + nx * (j + ny * k).
struct Lattice {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    Vec3 origin;
    double cell = 0.0;
};

// The lattice over a box with a few cells of margin; refuses sizes that are
// not positive or exceed 512 samples per axis or 2,500,000 in all.
Lattice checkVoxelSize(const Bounds& box, double cell);

// One value per sample: negative inside the mesh (non-zero winding), positive
// outside, magnitude the distance along x to the nearest crossing on the row,
// clamped to [1e-4 cell, cell]. Asks `cancelled` every 32 rows.
std::vector<float> sampleVoxels(const Source& source, const Lattice& lattice, const std::function<bool()>& cancelled);

} // namespace ruvo::polygon_voxel
