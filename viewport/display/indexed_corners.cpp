/*
 * Turns triangle corners into indexed vertices and keeps that index current as corner data change.
 * `build` must succeed first: `follow` relies on its corner lists to find the corners that meet at
 * a mesh vertex. Those lists stay fixed while `vertices` and `meshVertexOf` grow together, so each
 * distinct vertex can be traced back to its mesh vertex.
 */
#include "viewport/display/indexed_corners.h"

#include "viewport/display/group_by_key.h"

#include <algorithm>

namespace ruvo {

bool IndexedCorners::build(const std::vector<MeshVertex>& corners,
                           const std::vector<std::array<std::uint32_t, 3>>& triangles, std::size_t vertexCount)
{
    vertices.clear();
    indices.clear();
    cornerOffsets.clear();
    cornerList.clear();
    // The size limit keeps each index below 0xFFFFFFFF, which marks the end of a chain.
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
        // The distinct vertices of one mesh vertex form a chain, newest first, from `head[v]`
        // through `next`. Only that chain is searched, so equal data at different mesh vertices
        // stay apart.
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
    const auto vertexOf = [&triangles](std::size_t c) { return triangles[c / 3][c % 3]; };
    groupByKey(indices.size(), vertexCount, vertexOf, cornerOffsets, cornerList);
    meshVertexOf.resize(vertices.size());
    for (std::size_t c = 0; c < indices.size(); ++c)
        meshVertexOf[indices[c]] = vertexOf(c);
    return true;
}

namespace {

void mergeSorted(std::vector<std::uint32_t>& list, std::size_t from)
{
    // Entries before `from` must already be ascending, as the merge expects two sorted halves;
    // `unique` then drops repeats between them.
    std::sort(list.begin() + static_cast<std::ptrdiff_t>(from), list.end());
    std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(from), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

bool IndexedCorners::follow(const std::vector<MeshVertex>& corners, std::uint32_t first, std::uint32_t count,
                            std::vector<std::uint32_t>& changed, std::vector<std::uint32_t>& reindexed)
{
    if (corners.size() != indices.size())
        return false;
    // Widened before adding, so a large `first + count` cannot wrap in 32 bits.
    const std::size_t end = std::min<std::size_t>(std::size_t{first} + count, corners.size());
    const std::size_t changedFrom = changed.size();
    const std::size_t reindexedFrom = reindexed.size();
    // The data given out to the corners of one mesh vertex, and to which distinct vertex.
    std::vector<std::pair<MeshVertex, std::uint32_t>> given;
    for (std::size_t c = first; c < end; ++c) {
        // Dealing out a mesh vertex settles all its corners, even those outside the range, so its
        // later corners pass here.
        if (vertices[indices[c]] == corners[c])
            continue;
        // The corners of this mesh vertex are dealt out again: equal data
        // share one distinct vertex, a corner keeps its own where it can.
        const std::uint32_t v = meshVertexOf[indices[c]];
        given.clear();
        for (std::uint32_t i = cornerOffsets[v]; i < cornerOffsets[v + 1]; ++i) {
            const std::uint32_t k = cornerList[i];
            const MeshVertex& data = corners[k];
            const auto same = std::find_if(given.begin(), given.end(), [&](const auto& g) { return g.first == data; });
            std::uint32_t u = indices[k];
            if (same != given.end()) {
                u = same->second;
            } else {
                // This corner's old vertex already carries other data in this round. If corners 0
                // and 3 shared vertex 0 and only corner 3 changed, corner 0 keeps vertex 0 and
                // corner 3 gets a new one.
                if (std::any_of(given.begin(), given.end(), [u](const auto& g) { return g.second == u; })) {
                    u = static_cast<std::uint32_t>(vertices.size());
                    vertices.push_back(data);
                    meshVertexOf.push_back(v);
                    changed.push_back(u);
                } else if (!(vertices[u] == data)) {
                    // No corner dealt so far holds `u`, so it is overwritten in place; a later
                    // corner still pointing to it with different data gets a new vertex.
                    vertices[u] = data;
                    changed.push_back(u);
                }
                given.emplace_back(data, u);
            }
            if (indices[k] != u) {
                indices[k] = u;
                reindexed.push_back(k);
            }
        }
    }
    mergeSorted(changed, changedFrom);
    mergeSorted(reindexed, reindexedFrom);
    return true;
}

} // namespace ruvo
