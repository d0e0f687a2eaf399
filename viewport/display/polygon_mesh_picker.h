#pragma once

#include "model/records/polygon_mesh.h"
#include "model/records/vec3.h"

#include <array>
#include <cstdint>
#include <vector>

class gp_Lin;

namespace ruvo {

struct Entity;
struct DisplayRayHit;

struct PickerNode {
    std::array<double, 6> box{}; // minimum x, y, z, then maximum x, y, z
    std::int32_t first = 0;      // position in triangleOrder
    std::int32_t count = 0;
    std::int32_t left = -1;
    std::int32_t right = -1;
};

// World-space vertices of a polygon mesh (posed when rigged) with a box tree
// over its triangles for ray picking; immutable once built.
struct PolygonMeshPicker {
    PolygonMesh mesh; // vertices and triangles only
    std::vector<std::int32_t> triangleOrder;
    std::vector<PickerNode> nodes;

    PolygonMeshPicker(const Entity& entity, const PolygonMesh& decoded);

    const std::vector<Vec3>& vertices() const { return mesh.vertices; }
    const std::vector<std::array<std::uint32_t, 3>>& triangles() const { return mesh.triangles; }

    std::int32_t buildNode(const std::vector<std::array<double, 6>>& boxes, std::int32_t first, std::int32_t count);

    // Appends every triangle hit within [0, maximum) to `hits`; without a vector
    // answers at the first hit.
    static bool rayHits(const PolygonMeshPicker& picker, const gp_Lin& ray, double maximum,
                        std::vector<DisplayRayHit>* hits);
};

// Slab test of a ray against a box widened by 1e-7, parameters within [0, maximum].
bool rayHitsBox(const std::array<double, 6>& box, const Vec3& origin, const Vec3& direction, double maximum);

} // namespace ruvo
