/*
 * Checks a finished mesh in two stages and throws at the first failure. The topology counts come
 * first, because they are read from one report. The search for triangles that touch or cross each
 * other follows, using padded boxes and a tree built over them. The cancel flag goes to both
 * stages.
 */
#include "mesh/core/profile_surface.h"

#include "mesh/core/mesh_contacts.h"
#include "mesh/core/mesh_diagnostics.h"
#include "model/records/polygon_mesh.h"

#include <QJsonArray>
#include <QString>

#include <stdexcept>

namespace ruvo {

void validateProfileSurface(const PolygonMesh& mesh, int expectedBoundaryLoops, const std::atomic<bool>* cancel,
                            int expectedComponents)
{
    validatePolygonMesh(mesh);
    const QJsonObject report = meshDiagnostics(mesh, false, std::nullopt, cancel);
    // A count absent from the report reads as -1, so it fails the comparisons with zero instead of
    // passing as a good result.
    auto count = [&report](const char* key) { return report.value(QLatin1String(key)).toInteger(-1); };
    if (count("connected_components") != expectedComponents || count("nonmanifold_edges") != 0
        || count("winding_conflict_edges") != 0 || count("degenerate_triangles") != 0
        || count("inward_wound_closed_components") != 0 || count("boundary_loops_global") != expectedBoundaryLoops)
        throw std::runtime_error("The profiles create an invalid shell. Check the section order, direction and spacing.");

    // Box i belongs to triangle i; the tree and the contact search both use this one array, so its
    // order must stay that of the triangles.
    const std::vector<Bounds> boxes = paddedTriangleBounds(mesh.vertices, mesh.triangles);
    BoundsTree index;
    index.build(boxes);
    const QJsonObject contacts =
        polygon_diagnostics::intersections(mesh.vertices, mesh.triangles, {}, boxes, index, true, cancel);
    // Zero pairs proves nothing unless the search also reports that it finished, so any other
    // status is an error.
    if (contacts.value(QLatin1String("pairs")).toInteger() == 0) {
        if (contacts.value(QLatin1String("status")).toString() == QLatin1String("checked"))
            return;
        throw std::runtime_error("The profile contact check could not complete. Reduce the section count or SubD level.");
    }
    // The reported place is halfway between the two centroids, not an exact contact point:
    // centroids at x = 2 and x = 4 give 3.00.
    const QJsonArray first = contacts.value(QLatin1String("triangle_pairs")).toArray().first().toArray();
    const auto i = static_cast<std::size_t>(first[0].toInteger());
    const auto j = static_cast<std::size_t>(first[1].toInteger());
    const Vec3 at = (triangleCentroid(mesh, i) + triangleCentroid(mesh, j)) / 2.0;
    throw std::runtime_error(QStringLiteral("The profile surface folds into itself near local (%1, %2, %3) mm, "
                                            "triangles %4 and %5. Change the section positions or SubD level.")
                                 .arg(at.x, 0, 'f', 2)
                                 .arg(at.y, 0, 'f', 2)
                                 .arg(at.z, 0, 'f', 2)
                                 .arg(i)
                                 .arg(j)
                                 .toStdString());
}

} // namespace ruvo
