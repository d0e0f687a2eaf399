#include "mesh/core/corner_fans.h"

#include "model/records/polygon_mesh.h"

namespace ruvo {

bool hasPinchedFans(const PolygonMesh& mesh, const MeshEdgeMap& edges)
{
    const std::vector<int> fans = cornerFans(edges, 3 * mesh.triangles.size());
    std::vector<int> fan(mesh.vertices.size(), -1);
    for (std::size_t c = 0; c < fans.size(); ++c) {
        const std::uint32_t v = mesh.triangles[c / 3][c % 3];
        if (fan[v] == -1)
            fan[v] = fans[c];
        else if (fan[v] != fans[c])
            return true;
    }
    return false;
}

} // namespace ruvo
