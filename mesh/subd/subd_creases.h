#pragma once

#include <cstdint>
#include <map>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Sharpness (0 < s <= 10) of cage edges, keyed by edgeKey, and of cage
// vertices; no entry means smooth.
struct SubdCreases {
    std::map<std::uint64_t, double> edges;
    std::map<std::uint32_t, double> vertices;

    bool empty() const { return edges.empty() && vertices.empty(); }
    friend bool operator==(const SubdCreases&, const SubdCreases&) = default;
};

// The cage's saved "subd_creases", validated; none when stale.
SubdCreases readSubdCreases(const PolygonMesh& cage, const Entity& entity);

// Writes "subd_creases" for the mesh, or removes it when both maps are empty.
void storeSubdCreases(Entity& entity, const PolygonMesh& mesh, const SubdCreases& creases);

} // namespace ruvo
