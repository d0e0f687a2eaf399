/*
 * Rebuilds a closed mesh, alone or combined with a tool mesh, by sampling signed distances on a
 * lattice and extracting the surface where they change sign. Booleans are plain minimum and
 * maximum operations on two fields sampled on the same lattice. Retopology adds a relaxation and a
 * snap back to the source, with a guard against flipped triangles. Without a tool, the result is
 * then measured against the source and given its UVs, and the findings go into the report next to
 * the mesh.
 */
#include "mesh/editing/voxel_reconstruction.h"

#include "mesh/core/fold_guard.h"
#include "mesh/core/voxel_source.h"
#include "mesh/editing/surface_relax.h"
#include "mesh/editing/voxel_surface.h"

#include <QJsonArray>

#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Polls at index 0 and then at every multiple of 4096, which keeps the callback cheap inside long
// loops. An empty callback means the work cannot be cancelled.
void pollEvery4096(std::size_t i, const std::function<bool()>& cancel, const char* message)
{
    if (i % 4096 == 0 && cancel && cancel())
        throw std::runtime_error(message);
}

Bounds unite(Bounds a, const Bounds& b)
{
    a.include(b.min);
    a.include(b.max);
    return a;
}

} // namespace

ReconstructedMesh reconstructMesh(const PolygonMesh& mesh, const PolygonMesh* tool, double cellMm, VoxelMode mode,
                                  const std::function<bool()>& cancel)
{
    const bool boolean = mode == VoxelMode::Union || mode == VoxelMode::Intersection || mode == VoxelMode::Difference;
    if (boolean != (tool != nullptr))
        throw std::invalid_argument("reconstructMesh: a tool mesh goes with the Boolean modes only");
    // Only a union can reach beyond the first mesh. An intersection or difference lies inside it,
    // so its own box is enough.
    Bounds box = polygonMeshBounds(mesh, gp_Trsf());
    if (mode == VoxelMode::Union)
        box = unite(box, polygonMeshBounds(*tool, gp_Trsf()));
    const polygon_voxel::Lattice lattice = polygon_voxel::checkVoxelSize(box, cellMm);
    const polygon_voxel::Source source(mesh, true);
    std::vector<float> field = polygon_voxel::sampleVoxels(source, lattice, cancel);
    if (tool) {
        // Both fields use one lattice, so index i names the same point in each and they can be
        // combined value by value.
        const std::vector<float> other = polygon_voxel::sampleVoxels(polygon_voxel::Source(*tool, true), lattice, cancel);
        // Negative is inside. For a point with -2 in the mesh and 3 in the tool, the union gives
        // -2 (inside), the intersection 3 (outside) and the difference max(-2, -3) = -2 (inside).
        for (std::size_t i = 0; i < field.size(); ++i)
            field[i] = mode == VoxelMode::Union          ? std::min(field[i], other[i])
                     : mode == VoxelMode::Intersection ? std::max(field[i], other[i])
                                                       : std::max(field[i], -other[i]);
    }
    // Outside on the lattice's faces, so the surface closes inside it.
    for (std::int32_t k = 0; k < lattice.nz; ++k)
        for (std::int32_t j = 0; j < lattice.ny; ++j)
            for (std::int32_t i = 0; i < lattice.nx; ++i)
                if (i == 0 || j == 0 || k == 0 || i == lattice.nx - 1 || j == lattice.ny - 1 || k == lattice.nz - 1)
                    field[static_cast<std::size_t>(i + lattice.nx * (j + lattice.ny * k))] = static_cast<float>(cellMm);

    ReconstructedMesh result;
    result.mesh = extractVoxelSurface(lattice, field, cancel);
    if (result.mesh.triangles.empty())
        throw std::runtime_error("The sampled operation has no solid result at this resolution.");
    validatePolygonMesh(result.mesh);

    QJsonObject& report = result.report;
    report.insert(QLatin1String("method"), mode == VoxelMode::Retopology ? QStringLiteral("reprojected_triangular_topology")
                                                                         : QStringLiteral("voxel_isosurface"));
    report.insert(QLatin1String("cell_mm"), cellMm);
    report.insert(QLatin1String("grid"), QJsonArray{lattice.nx, lattice.ny, lattice.nz});
    report.insert(QLatin1String("approximate"), true);
    if (mode == VoxelMode::Retopology) {
        // Even out the lattice's triangles, then snap them back onto the source.
        const PolygonMesh unedited = result.mesh;
        // Equal weights leave every vertex free to move.
        std::vector<double> weights(unedited.vertices.size(), 1.0);
        relaxMeshSurface(result.mesh, unedited, weights, 3, false, false);
        // The snap starts from the relaxed positions; they serve the guard below and the count of
        // moved vertices.
        const std::vector<Vec3> before = result.mesh.vertices;
        for (std::size_t v = 0; v < result.mesh.vertices.size(); ++v) {
            pollEvery4096(v, cancel, "Surface reprojection cancelled.");
            // The search reaches 2.5 cells, so 5 mm for a 2 mm cell. A vertex with no source
            // surface that near stays where relaxation left it.
            const polygon_voxel::Source::Hit hit = source.nearest(result.mesh.vertices[v], 2.5 * cellMm);
            if (hit.triangle >= 0)
                result.mesh.vertices[v] = hit.point;
        }
        std::vector<bool> limited;
        // Neighbouring vertices can snap to different parts of the source and turn a triangle
        // over, so the snapped positions pass through the guard before they are counted.
        limitTriangleFlips(result.mesh.triangles, before, before, result.mesh.vertices, limited);
        qint64 moved = 0;
        for (std::size_t v = 0; v < before.size(); ++v)
            moved += result.mesh.vertices[v] != before[v] ? 1 : 0;
        report.insert(QLatin1String("reprojection_moved_vertices"), moved);
        report.insert(QLatin1String("reprojection_limited_vertices"),
                      static_cast<qint64>(std::count(limited.begin(), limited.end(), true)));
        validatePolygonMesh(result.mesh);
    }
    if (!tool) {
        // Deviation and UV lookups share this reach of three cells.
        const double reach = 3.0 * cellMm;
        qint64 measured = 0;
        double largest = 0.0, squares = 0.0;
        for (std::size_t v = 0; v < result.mesh.vertices.size(); ++v) {
            pollEvery4096(v, cancel, "Measuring surface deviation cancelled.");
            const polygon_voxel::Source::Hit hit = source.nearest(result.mesh.vertices[v], reach);
            // Vertices without a hit are left out of the maximum and the RMS and appear as
            // unmeasured_vertices instead, so a small deviation counts only together with that
            // number.
            if (hit.triangle < 0)
                continue;
            ++measured;
            largest = std::max(largest, hit.distance);
            squares += hit.distance * hit.distance;
        }
        const bool carryUvs = !mesh.uvs.empty();
        if (carryUvs) {
            result.mesh.uvs.reserve(3 * result.mesh.triangles.size());
            // UVs are stored per triangle corner, three in a row, so a shared vertex is looked up
            // once for each triangle that uses it.
            for (const auto& t : result.mesh.triangles)
                for (std::uint32_t v : t) {
                    const polygon_voxel::Source::Hit hit = source.nearest(result.mesh.vertices[v], reach);
                    MeshUv uv{0.0, 0.0};
                    if (hit.triangle >= 0) {
                        // Corner UVs of source triangle 7 start at entry 21; the hit's weights
                        // blend entries 21 to 23. Without a hit the corner keeps (0, 0).
                        const std::size_t base = 3 * static_cast<std::size_t>(hit.triangle);
                        for (int c = 0; c < 3; ++c) {
                            uv[0] += hit.weights[c] * mesh.uvs[base + c][0];
                            uv[1] += hit.weights[c] * mesh.uvs[base + c][1];
                        }
                    }
                    result.mesh.uvs.push_back(uv);
                }
        }
        const auto count = static_cast<qint64>(result.mesh.vertices.size());
        report.insert(QLatin1String("measured_vertices"), measured);
        report.insert(QLatin1String("unmeasured_vertices"), count - measured);
        report.insert(QLatin1String("max_sample_deviation_mm"), largest);
        report.insert(QLatin1String("rms_sample_deviation_mm"),
                      measured > 0 ? std::sqrt(squares / static_cast<double>(measured)) : 0.0);
        report.insert(QLatin1String("reprojected_uv"), carryUvs);
    }
    // Checks the mesh again now that the UVs are attached.
    validatePolygonMesh(result.mesh);
    return result;
}

} // namespace ruvo
