#pragma once

#include "geometry/exact/display_mesh.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ruvo {

// A triangle-corner soup shared out into the distinct vertices its corners
// repeat, so a mesh is drawn indexed and a moved vertex is sent once.
struct IndexedCorners {
    std::vector<MeshVertex> vertices;   // distinct corner data
    std::vector<std::uint32_t> indices; // one per corner, into `vertices`
    // The corners of vertex u: cornerList[cornerOffsets[u]] to cornerList[cornerOffsets[u + 1]].
    std::vector<std::uint32_t> cornerOffsets;
    std::vector<std::uint32_t> cornerList;

    // Corners come three per triangle of `triangles`, whose entries name the
    // mesh vertex behind each corner (below `vertexCount`); corners of one
    // mesh vertex share a distinct vertex where their data are equal. False,
    // with nothing kept, when the corners do not match the triangles.
    bool build(const std::vector<MeshVertex>& corners, const std::vector<std::array<std::uint32_t, 3>>& triangles,
               std::size_t vertexCount);

    // Takes the changed corners [first, first + count) into `vertices` and
    // appends the distinct vertices that changed to `changed`, ascending and
    // once each. False when the corners of one distinct vertex no longer
    // agree (a crease came or went): then build again.
    bool follow(const std::vector<MeshVertex>& corners, std::uint32_t first, std::uint32_t count,
                std::vector<std::uint32_t>& changed);
};

} // namespace ruvo
