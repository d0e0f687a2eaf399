/*
 * Finds vertices where separate face fans meet, by comparing the fan numbers cornerFans gives to
 * the triangle corners.
 */
#include "mesh/core/corner_fans.h"

#include "model/records/polygon_mesh.h"

namespace ruvo {

namespace {

bool pinched(const PolygonMesh& mesh, const std::vector<int>& fans)
{
    std::vector<int> fan(mesh.vertices.size(), -1);
    for (std::size_t c = 0; c < fans.size(); ++c) {
        const std::uint32_t v = mesh.triangles[c / 3][c % 3];
        // The first fan met at a vertex is kept and later ones are compared with it; a vertex
        // without corners stays at -1.
        if (fan[v] == -1)
            fan[v] = fans[c];
        else if (fan[v] != fans[c])
            return true;
    }
    return false;
}

} // namespace

bool hasPinchedFans(const PolygonMesh& mesh, const MeshEdgeMap& edges)
{
    return pinched(mesh, cornerFans(edges, 3 * mesh.triangles.size()));
}

bool hasPinchedFans(const PolygonMesh& mesh, const std::vector<MeshEdge>& edges)
{
    return pinched(mesh, cornerFans(edges, 3 * mesh.triangles.size()));
}

} // namespace ruvo
