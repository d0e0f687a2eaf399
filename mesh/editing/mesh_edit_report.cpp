/*
 * Builds the JSON summary of how a mesh differs from its earlier state. Bounds, diagnostics
 * figures and count changes are written first, because they need no link between old and new
 * vertices. The rest depends on such a link: a new mesh or rewritten indices return early, and
 * otherwise displacements are measured per vertex index and then used to decide which triangles
 * were touched. The small helpers turn absent inputs into JSON null, so that an unknown figure is
 * not reported as zero.
 */
#include "mesh/editing/mesh_edit_report.h"

#include "mesh/core/mesh_parts.h"
#include "mesh/core/report_json.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// The posed positions; an unrigged mesh's own, without a copy.
const std::vector<Vec3>& posed(const PolygonMesh& mesh, std::vector<Vec3>& store)
{
    // The returned reference points either into the mesh or into `store`, so both must outlive its
    // use, and two meshes compared at once need separate stores.
    if (!mesh.rig)
        return mesh.vertices;
    store = mesh.rig->posedVertices(mesh);
    return store;
}

// Copies a diagnostics value as it is; a missing key stays missing.
void copyValue(QJsonObject& report, const char* key, const QJsonObject* from, const char* fromKey)
{
    // A null `from` stands for a mesh that did not exist, which gives an explicit null rather than
    // a missing key.
    if (!from) {
        report.insert(QLatin1String(key), QJsonValue::Null);
        return;
    }
    if (from->contains(QLatin1String(fromKey)))
        report.insert(QLatin1String(key), from->value(QLatin1String(fromKey)));
}

QJsonValue change(const QJsonObject* before, const QJsonObject& after, const char* key)
{
    const QJsonValue a = before ? before->value(QLatin1String(key)) : QJsonValue();
    const QJsonValue b = after.value(QLatin1String(key));
    // A missing or non-numeric value on either side gives null, since a difference against a
    // default of 0 would look like a real change.
    if (!a.isDouble() || !b.isDouble())
        return QJsonValue::Null;
    return b.toDouble() - a.toDouble();
}

} // namespace

QJsonObject meshEditReport(const PolygonMesh* before, const PolygonMesh& after, const gp_Trsf& placement,
                           bool keepsOriginalIndices, const QJsonObject& diagnosticsBefore,
                           const QJsonObject& diagnosticsAfter, const Bounds* afterWorld, const Bounds* beforeWorld)
{
    QJsonObject report;
    // For a new mesh the earlier diagnostics are ignored, whatever the caller passed.
    const QJsonObject* old = before ? &diagnosticsBefore : nullptr;
    report.insert(QLatin1String("before_bounds_world"),
                  before ? QJsonValue(boundsJson(beforeWorld ? *beforeWorld
                                                             : polygonMeshBounds(*before, placement, forEachMeshPart)))
                         : QJsonValue::Null);
    report.insert(QLatin1String("after_bounds_world"),
                  boundsJson(afterWorld ? *afterWorld : polygonMeshBounds(after, placement, forEachMeshPart)));
    copyValue(report, "surface_area_before_mm2", old, "surface_area_mm2");
    copyValue(report, "surface_area_after_mm2", &diagnosticsAfter, "surface_area_mm2");
    report.insert(QLatin1String("surface_area_change_mm2"), change(old, diagnosticsAfter, "surface_area_mm2"));
    copyValue(report, "volume_before_mm3", old, "volume_mm3");
    copyValue(report, "volume_after_mm3", &diagnosticsAfter, "volume_mm3");
    report.insert(QLatin1String("volume_change_mm3"), change(old, diagnosticsAfter, "volume_mm3"));
    report.insert(QLatin1String("mean_dihedral_change_deg"), change(old, diagnosticsAfter, "mean_dihedral_deg"));
    report.insert(QLatin1String("dihedral_scope"), diagnosticsAfter.contains(QLatin1String("region"))
                                                       ? QStringLiteral("local_region")
                                                       : QStringLiteral("whole_mesh"));
    // Counts become signed before subtracting, so a shrinking mesh gives a negative change: 80
    // triangles after 100 reports -20 instead of wrapping around.
    const auto oldVertices = static_cast<qint64>(before ? before->vertices.size() : 0);
    const auto oldTriangles = static_cast<qint64>(before ? before->triangles.size() : 0);
    report.insert(QLatin1String("vertex_count_change"), static_cast<qint64>(after.vertices.size()) - oldVertices);
    report.insert(QLatin1String("triangle_count_change"), static_cast<qint64>(after.triangles.size()) - oldTriangles);

    if (!before) {
        report.insert(QLatin1String("correspondence"), QStringLiteral("new_mesh"));
        report.insert(QLatin1String("affected_vertices"), static_cast<qint64>(after.vertices.size()));
        report.insert(QLatin1String("affected_triangles_after"), static_cast<qint64>(after.triangles.size()));
        report.insert(QLatin1String("affected_triangles_before"), 0);
        return report;
    }
    // Triangles are compared by position and corner order, so the same faces listed in another
    // order do not count as the same topology.
    const bool sameTopology = before->vertices.size() == after.vertices.size() && before->triangles == after.triangles;
    if (!sameTopology && !keepsOriginalIndices) {
        report.insert(QLatin1String("correspondence"), QStringLiteral("topology_rewritten"));
        // Index k may now name a different point, so per-vertex figures would be meaningless and
        // are reported as null.
        for (const char* key : {"affected_vertices", "affected_triangles_before", "affected_triangles_after",
                                "max_displacement_mm", "mean_displacement_mm"})
            report.insert(QLatin1String(key), QJsonValue::Null);
        return report;
    }

    std::vector<Vec3> fromStore, toStore;
    const std::vector<Vec3>& from = posed(*before, fromStore);
    const std::vector<Vec3>& to = posed(after, toStore);
    // Vertices past the shorter list have no partner; they get no displacement and are counted
    // separately below.
    const std::size_t n = std::min(from.size(), to.size());
    // Rotation and translation leave the length of a difference unchanged, so scale alone converts
    // it to world size. A mirroring placement can have a negative factor, hence the absolute
    // value.
    const double scale = std::abs(placement.ScaleFactor());
    std::vector<bool> moved(n, false);
    std::size_t movedCount = 0;
    double sum = 0.0, largest = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = length(to[k] - from[k]) * scale;
        // Differences up to this limit count as rounding noise and stay out of the count, the sum
        // and the maximum.
        if (d > 1e-9) {
            moved[k] = true;
            ++movedCount;
            sum += d;
            largest = std::max(largest, d);
        }
    }
    const auto touched = [&](const std::array<std::uint32_t, 3>& t) {
        // A corner without a partner makes the triangle touched. That test comes first because
        // `moved` has only n entries.
        return std::any_of(t.begin(), t.end(), [&](std::uint32_t v) { return v >= n || moved[v]; });
    };
    qint64 affectedBefore = 0, affectedAfter = 0;
    if (sameTopology) {
        report.insert(QLatin1String("correspondence"), QStringLiteral("same_indexed_topology"));
        affectedAfter = std::count_if(after.triangles.begin(), after.triangles.end(), touched);
        affectedBefore = affectedAfter;
    } else {
        report.insert(QLatin1String("correspondence"), QStringLiteral("stable_original_vertex_indices"));
        auto a = before->triangles;
        auto b = after.triangles;
        // Both copies are sorted so that one merge pass can pair equal index triples. With
        // {0,1,2},{0,2,3} before and {0,1,2},{0,2,4},{2,3,4} after, the first pair matches,
        // leaving one triangle affected before and two after.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        std::size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            // An exhausted `b` is tested first, so `b[j]` is not read past its end; the loop
            // condition then guarantees that `a` still has an entry.
            if (j == b.size() || (i < a.size() && a[i] < b[j])) {
                ++affectedBefore;
                ++i;
            } else if (i == a.size() || b[j] < a[i]) {
                ++affectedAfter;
                ++j;
            } else {
                // A triangle present on both sides still counts on both when one of its corners
                // moved.
                if (touched(b[j])) {
                    ++affectedBefore;
                    ++affectedAfter;
                }
                ++i;
                ++j;
            }
        }
    }
    report.insert(QLatin1String("affected_triangles_before"), affectedBefore);
    report.insert(QLatin1String("affected_triangles_after"), affectedAfter);
    report.insert(QLatin1String("moved_vertices"), static_cast<qint64>(movedCount));
    // Moved vertices all lie below n and the count difference lies beyond it, so nothing is
    // counted twice: 5 moved and 3 appended give 8.
    report.insert(QLatin1String("affected_vertices"),
                  static_cast<qint64>(movedCount) + std::abs(static_cast<qint64>(after.vertices.size()) - oldVertices));
    report.insert(QLatin1String("max_displacement_mm"), largest);
    // The mean covers moved vertices only, so a small local edit is not diluted by the untouched
    // rest; with none moved it is 0.
    report.insert(QLatin1String("mean_displacement_mm"), movedCount ? sum / static_cast<double>(movedCount) : 0.0);
    return report;
}

} // namespace ruvo
