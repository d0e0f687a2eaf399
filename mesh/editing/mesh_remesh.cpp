/*
 * Reduces a mesh towards a triangle count in repeated passes of edge collapses, keeping a pass
 * only if the surface stays within a sampled tolerance. Each pass works on copies of mesh and
 * entity, which replace the caller's objects together after both deviation checks succeed. Errors
 * are measured against the starting mesh, so they cannot build up unnoticed from pass to pass.
 */
#include "mesh/editing/mesh_remesh.h"

#include "mesh/core/voxel_source.h"
#include "mesh/editing/edge_collapse.h"
#include "mesh/editing/surface_deviation.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "model/records/argument_readers.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ruvo {

QJsonObject remeshToTarget(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                           const std::function<bool()>& cancel)
{
    rejectUnknownParameters(arguments, {QStringLiteral("target_triangles"), QStringLiteral("max_edge_mm"),
                                        QStringLiteral("max_sample_error_mm"), QStringLiteral("iterations")});
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before simplifying the mesh.");
    // The highest target is one below the current count, so a request always asks for some
    // reduction: a mesh of 100 triangles accepts at most 99.
    const auto last = static_cast<std::int32_t>(
        std::min<std::size_t>(mesh.triangles.size(), std::numeric_limits<std::int32_t>::max())) - 1;
    const std::int32_t target = mcpWholeNumber(arguments, QStringLiteral("target_triangles"), 1, last);
    const std::int32_t budget = optionalWholeNumber(arguments, QStringLiteral("iterations"), 8, 4, 1);
    const double maxEdge = requiredNumber(arguments, QStringLiteral("max_edge_mm"), 0.001, 10'000'000.0);
    const double tolerance = requiredNumber(arguments, QStringLiteral("max_sample_error_mm"), 0.000001, 10'000'000.0);

    const PolygonMesh start = mesh;
    const polygon_voxel::Source startSource(start, false);
    // Signed and read afresh from `mesh`, so it follows each accepted pass and can go below zero
    // without wrapping.
    const auto excess = [&] { return static_cast<std::int64_t>(mesh.triangles.size()) - target; };
    QString stop = QStringLiteral("pass_budget");
    int accepted = 0;
    double measured = 0.0;
    for (int pass = 0; pass < budget; ++pass) {
        if (cancel && cancel())
            throw std::runtime_error("Simplification cancelled.");
        // Collapsing an interior edge removes two triangles, so an excess of 1 counts as reached.
        if (excess() < 2) {
            stop = QStringLiteral("target_reached");
            break;
        }
        PolygonMesh candidate = mesh;
        Entity candidateEntity = entity;
        // Weights are computed anew for each candidate, because earlier passes change the vertices
        // they belong to.
        const std::vector<double> weights =
            vertexEditWeights(candidate, currentMeshSelection(candidateEntity, candidate), {});
        // Half the excess is passed on because of the two triangles per collapse: 1000 triangles
        // with target 900 give 50.
        if (collapseShortEdges(candidate, candidateEntity, weights, maxEdge, {},
                               static_cast<std::int32_t>(excess() / 2)) == 0) {
            stop = QStringLiteral("no_safe_edge");
            break;
        }
        const polygon_voxel::Source candidateSource(candidate, false);
        // Both directions are needed: a lost spike leaves the new surface close to the old one,
        // and only samples on the original reveal it. The second check is skipped once the first
        // fails.
        const DeviationCheck there = surfaceDeviation(candidate, startSource, tolerance, cancel);
        const DeviationCheck back = there.within ? surfaceDeviation(start, candidateSource, tolerance, cancel)
                                                 : DeviationCheck{};
        if (!there.within || !back.within) {
            stop = QStringLiteral("sample_tolerance");
            break;
        }
        mesh = std::move(candidate);
        entity = std::move(candidateEntity);
        ++accepted;
        // Replaced rather than accumulated, since each value already compares the current mesh
        // with the start.
        measured = std::max(there.largestMm, back.largestMm);
    }
    // The loop tests the target only before a pass, so reaching it on the last allowed pass would
    // otherwise be reported as "pass_budget".
    if (excess() <= 1)
        stop = QStringLiteral("target_reached");

    return {
        {QLatin1String("triangles_removed"), static_cast<qint64>(start.triangles.size() - mesh.triangles.size())},
        {QLatin1String("target_triangles"), target},
        {QLatin1String("accepted_passes"), accepted},
        {QLatin1String("stop_reason"), stop},
        {QLatin1String("max_measured_sample_error_mm"), measured},
        {QLatin1String("sample_tolerance_mm"), tolerance},
        {QLatin1String("deviation_scope"),
         QStringLiteral("Bidirectional samples of vertices and triangle centroids on the original and simplified "
                        "surfaces.")},
    };
}

} // namespace ruvo
