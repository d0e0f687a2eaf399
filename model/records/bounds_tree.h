#pragma once

#include "model/records/polygon_mesh.h"
#include "model/records/vec3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ruvo {

// Bounding-volume hierarchy over a list of boxes. Nodes are stored in
// pre-order and refer to each other by index; callers may walk them.
struct BoundsTree {
    struct Node {
        Bounds box;
        std::int32_t first = 0;
        std::int32_t count = 0;
        std::int32_t left = -1;
        std::int32_t right = -1;
    };

    static constexpr std::int32_t leafSize = 8;

    std::vector<Node> nodes;
    std::vector<std::int32_t> items; // box numbers, each node's items contiguous

    void build(std::span<const Bounds> boxes);

    // Reports every item of every leaf whose box meets `box`: candidates,
    // not exact overlaps.
    void query(const Bounds& box, const std::function<void(std::int32_t)>& callback) const;
    void queryNode(std::int32_t node, const Bounds& box, const std::function<void(std::int32_t)>& callback) const;
};

// Builds the same tree over a node and item array that the caller owns
// (the display picker keeps its triangle order and nodes this way).
void buildBoundsTree(std::span<const Bounds> boxes, std::vector<std::int32_t>& items,
    std::vector<BoundsTree::Node>& nodes);

// Triangles of a displayed polygon mesh: the mesh placed for display and a
// tree over its triangle boxes. Its own name, not the display picker's: two
// different classes of one name in one program break the one-definition rule.
struct MeshTriangleTree {
    PolygonMesh mesh;
    std::vector<std::int32_t> triangleOrder;
    std::vector<BoundsTree::Node> nodes;
};

// Builds the picker's tree over the triangles of an already placed mesh.
MeshTriangleTree makeMeshTriangleTree(PolygonMesh placedMesh);

// Unit normal of a picker triangle; (0, 0, 0) without a picker, (0, 0, 1)
// for a degenerate triangle. An index outside the list throws std::out_of_range.
Vec3 displayTriangleNormal(const MeshTriangleTree* picker, std::int32_t triangle);

// Visits the corners of every picker triangle whose box meets `box`.
void forEachDisplayTriangle(const MeshTriangleTree* picker, const Bounds& box,
    const std::function<void(const std::array<Vec3, 3>&)>& visitor);

// The same for any display topology that holds an optional `meshPicker`.
template <class Topology>
Vec3 displayTriangleNormal(const Topology& topology, std::int32_t triangle)
{
    return displayTriangleNormal(topology.meshPicker.get(), triangle);
}

template <class Topology>
void forEachDisplayTriangle(const Topology& topology, const Bounds& box,
    const std::function<void(const std::array<Vec3, 3>&)>& visitor)
{
    forEachDisplayTriangle(topology.meshPicker.get(), box, visitor);
}

} // namespace ruvo
