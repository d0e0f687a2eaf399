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
    // The corners of mesh vertex v: cornerList[cornerOffsets[v]] to cornerList[cornerOffsets[v + 1]].
    std::vector<std::uint32_t> cornerOffsets;
    std::vector<std::uint32_t> cornerList;
    std::vector<std::uint32_t> meshVertexOf; // per distinct vertex

    // Corners come three per triangle of `triangles`, whose entries name the
    // mesh vertex behind each corner (below `vertexCount`); corners of one
    // mesh vertex share a distinct vertex where their data are equal. False,
    // with nothing kept, when the corners do not match the triangles.
    bool build(const std::vector<MeshVertex>& corners, const std::vector<std::array<std::uint32_t, 3>>& triangles,
               std::size_t vertexCount);

    // Takes the changed corners [first, first + count) into `vertices`,
    // appends the distinct vertices that changed or were added to `changed`
    // and the corners given another distinct vertex to `reindexed`, each
    // ascending and once. Where the corners of one mesh vertex part (a crease
    // came), the parts get distinct vertices of their own, added at the end;
    // where they come together again they keep them: the drawn corners are
    // the same. False, with nothing changed, for another count of corners.
    bool follow(const std::vector<MeshVertex>& corners, std::uint32_t first, std::uint32_t count,
                std::vector<std::uint32_t>& changed, std::vector<std::uint32_t>& reindexed);
};

} // namespace ruvo
