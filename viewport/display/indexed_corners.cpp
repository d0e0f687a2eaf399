#include "viewport/display/indexed_corners.h"

#include <algorithm>

namespace ruvo {

bool IndexedCorners::build(const std::vector<MeshVertex>& corners,
                           const std::vector<std::array<std::uint32_t, 3>>& triangles, std::size_t vertexCount)
{
    vertices.clear();
    indices.clear();
    cornerOffsets.clear();
    cornerList.clear();
    if (corners.size() != 3 * triangles.size() || corners.size() >= std::size_t{0xFFFFFFFFu})
        return false;
    constexpr std::uint32_t none = 0xFFFFFFFFu;
    std::vector<std::uint32_t> head(vertexCount, none);
    std::vector<std::uint32_t> next;
    vertices.reserve(vertexCount);
    next.reserve(vertexCount);
    indices.resize(corners.size());
    for (std::size_t c = 0; c < corners.size(); ++c) {
        const std::uint32_t v = triangles[c / 3][c % 3];
        if (v >= vertexCount) {
            vertices.clear();
            indices.clear();
            return false;
        }
        std::uint32_t u = head[v];
        while (u != none && !(vertices[u] == corners[c]))
            u = next[u];
        if (u == none) {
            u = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(corners[c]);
            next.push_back(head[v]);
            head[v] = u;
        }
        indices[c] = u;
    }
    cornerOffsets.assign(vertices.size() + 1, 0);
    for (const std::uint32_t u : indices)
        ++cornerOffsets[u + 1];
    for (std::size_t u = 0; u < vertices.size(); ++u)
        cornerOffsets[u + 1] += cornerOffsets[u];
    cornerList.resize(indices.size());
    std::vector<std::uint32_t> fill(cornerOffsets.begin(), cornerOffsets.end() - 1);
    for (std::size_t c = 0; c < indices.size(); ++c)
        cornerList[fill[indices[c]]++] = static_cast<std::uint32_t>(c);
    return true;
}

bool IndexedCorners::follow(const std::vector<MeshVertex>& corners, std::uint32_t first, std::uint32_t count,
                            std::vector<std::uint32_t>& changed)
{
    const std::size_t from = changed.size();
    const std::size_t end = std::min<std::size_t>(std::size_t{first} + count, std::min(corners.size(), indices.size()));
    for (std::size_t c = first; c < end; ++c) {
        const std::uint32_t u = indices[c];
        if (vertices[u] == corners[c])
            continue;
        // Every corner of the vertex must have moved alike.
        const MeshVertex& now = corners[c];
        for (std::uint32_t i = cornerOffsets[u]; i < cornerOffsets[u + 1]; ++i)
            if (!(corners[cornerList[i]] == now))
                return false;
        vertices[u] = now;
        changed.push_back(u);
    }
    std::sort(changed.begin() + static_cast<std::ptrdiff_t>(from), changed.end());
    std::inplace_merge(changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(from), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return true;
}

} // namespace ruvo
