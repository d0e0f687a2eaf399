/*
 * Turns a sampled field into a triangle surface by cutting each lattice cell into six tetrahedra
 * and placing triangles where the sign changes inside them. The main function walks the cells
 * layer by layer and sorts each tetrahedron's corners into inside and outside. It asks the
 * extraction state for the vertices on the crossed edges, and a cache lets neighbouring tetrahedra
 * and cells share them. That sharing is what joins the triangles into one surface.
 */
#include "mesh/editing/voxel_surface.h"

#include "mesh/core/mesh_identity.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace ruvo {
namespace {

// The six tetrahedra of a cell around its diagonal from corner 0 to 6.
constexpr int tetrahedra[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6}, {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
// Corners 0 to 3 run around the lower face and 4 to 7 lie above them in the same order; the
// tetrahedra above depend on this numbering.
constexpr int cornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Working state of one extraction. It refers to the caller's lattice and field, which must outlive
// it.
struct Extraction {
    const polygon_voxel::Lattice& lattice;
    std::span<const float> field;
    PolygonMesh mesh;
    std::unordered_map<std::uint64_t, std::uint32_t> cache;

    // Undoes index = i + nx * (j + ny * k). With nx = 4 and ny = 3, index 17 gives i = 1, j = 4 %
    // 3 = 1 and k = 17 / 12 = 1.
    Vec3 position(std::uint32_t index) const
    {
        const auto nx = static_cast<std::uint32_t>(lattice.nx);
        const auto ny = static_cast<std::uint32_t>(lattice.ny);
        const double i = index % nx, j = (index / nx) % ny, k = index / (nx * ny);
        return lattice.origin + lattice.cell * Vec3{i, j, k};
    }

    // The vertex on the lattice edge from a to b, made once per edge.
    std::uint32_t crossing(std::uint32_t a, std::uint32_t b)
    {
        // The entry is made with the index the new vertex is about to get, so the push below must
        // follow before any other vertex is added. Callers pass the ends in either order, so the
        // key must not depend on it.
        const auto [it, added] = cache.try_emplace(edgeKey(a, b), static_cast<std::uint32_t>(mesh.vertices.size()));
        if (!added)
            return it->second;
        if (mesh.vertices.size() > maxMeshVertices - 1)
            throw std::runtime_error("The reconstructed surface exceeds the mesh vertex budget.");
        const double fa = field[a];
        const double fb = field[b];
        // Linear zero crossing: -1 and 3 give -1 / -4 = 0.25. One end is below zero and the other
        // is not, so the divisor is never zero. The clamp keeps vertices off the lattice points,
        // where several crossings would coincide and triangles collapse.
        const double t = std::clamp(fa / (fa - fb), 0.002, 0.998);
        const Vec3 pa = position(a);
        mesh.vertices.push_back(pa + t * (position(b) - pa));
        return it->second;
    }

    // Appends the triangle facing along dir (from inside to outside).
    void triangle(std::uint32_t p, std::uint32_t q, std::uint32_t r, const Vec3& dir)
    {
        if (mesh.triangles.size() >= maxMeshTriangles)
            throw std::runtime_error("The reconstructed surface exceeds the mesh face budget.");
        const Vec3& a = mesh.vertices[p];
        // The cases below need not care about winding: a normal against dir is turned by swapping
        // two corners.
        if (dot(cross(mesh.vertices[q] - a, mesh.vertices[r] - a), dir) < 0.0)
            std::swap(q, r);
        mesh.triangles.push_back({p, q, r});
    }
};

} // namespace

PolygonMesh extractVoxelSurface(const polygon_voxel::Lattice& lattice, std::span<const float> field,
                                const std::function<bool()>& cancel)
{
    Extraction x{lattice, field, {}, {}};
    const auto nx = static_cast<std::uint32_t>(lattice.nx);
    const auto ny = static_cast<std::uint32_t>(lattice.ny);
    for (std::int32_t k = 0; k + 1 < lattice.nz; ++k) {
        if (cancel && cancel())
            throw std::runtime_error("Surface extraction cancelled.");
        for (std::int32_t j = 0; j + 1 < lattice.ny; ++j) {
            for (std::int32_t i = 0; i + 1 < lattice.nx; ++i) {
                std::uint32_t corner[8];
                int inside = 0;
                for (int c = 0; c < 8; ++c) {
                    corner[c] = static_cast<std::uint32_t>(i + cornerOffset[c][0])
                        + nx * (static_cast<std::uint32_t>(j + cornerOffset[c][1])
                                + ny * static_cast<std::uint32_t>(k + cornerOffset[c][2]));
                    inside += field[corner[c]] < 0.0f ? 1 : 0;
                }
                // No sign change among the corners means no surface in this cell.
                if (inside == 0 || inside == 8)
                    continue;
                // Every cell is split the same way, so two neighbours cut their common face along
                // the same diagonal and no gap opens between them.
                for (const auto& tet : tetrahedra) {
                    std::uint32_t in[4], out[4];
                    int ni = 0, no = 0;
                    for (int c : tet) {
                        const std::uint32_t p = corner[c];
                        if (field[p] < 0.0f)
                            in[ni++] = p;
                        else
                            out[no++] = p;
                    }
                    if (ni == 0 || no == 0)
                        continue;
                    Vec3 meanIn, meanOut;
                    for (int c = 0; c < ni; ++c)
                        meanIn += x.position(in[c]);
                    for (int c = 0; c < no; ++c)
                        meanOut += x.position(out[c]);
                    // Points from the mean of the inside corners to the mean of the outside ones;
                    // it only decides the winding.
                    const Vec3 dir = meanOut / no - meanIn / ni;
                    // One corner alone on its side is cut off by a single triangle across its
                    // three edges.
                    if (ni == 1) {
                        const std::uint32_t c2 = x.crossing(in[0], out[2]);
                        const std::uint32_t c1 = x.crossing(in[0], out[1]);
                        const std::uint32_t c0 = x.crossing(in[0], out[0]);
                        x.triangle(c0, c1, c2, dir);
                    } else if (no == 1) {
                        const std::uint32_t c2 = x.crossing(out[0], in[2]);
                        const std::uint32_t c1 = x.crossing(out[0], in[1]);
                        const std::uint32_t c0 = x.crossing(out[0], in[0]);
                        x.triangle(c0, c1, c2, dir);
                    } else {
                        // With two corners on each side the cut has four points. Taken in this
                        // order each shares an end with the next, so they go around the quad,
                        // which is split along a-c.
                        const std::uint32_t a = x.crossing(in[0], out[0]);
                        const std::uint32_t b = x.crossing(in[0], out[1]);
                        const std::uint32_t c = x.crossing(in[1], out[1]);
                        const std::uint32_t d = x.crossing(in[1], out[0]);
                        x.triangle(a, b, c, dir);
                        x.triangle(a, c, d, dir);
                    }
                }
            }
        }
    }
    // A member is not moved implicitly on return, so without std::move the whole mesh would be
    // copied.
    return std::move(x.mesh);
}

} // namespace ruvo
