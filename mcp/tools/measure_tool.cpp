/*
 * Routes a measurement request by its action and returns the report together with the project
 * summary. mcpMeasure takes that summary before any other work and hands it to the chosen branch.
 * Long measurements run through cadTask on copied objects, and their reports are released only if
 * a fresh summary equals the first. A plain geometry report is computed directly, without a task.
 */
#include "mcp/tools/measure_tool.h"

#include "mcp/measure/mesh_deviation.h"
#include "mcp/measure/mesh_overlap.h"
#include "mcp/measure/solid_collision.h"
#include "mcp/tools/geometry_report.h"
#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "viewport/widget/viewport.h"

#include <QJsonArray>

#include <memory>

namespace ruvo {

namespace {

// Serves two refusals: an unknown action, and a parameter of another action sent with "measure".
const char* const kOtherAction =
    "Use collision for exact solids, mesh_overlap for volume overlap, mesh_deviation for surface distances, "
    "ray_profile for mesh crossings or section_profile for mesh sections.";

// An unknown ID gives false rather than a null dereference, so callers can test kind and existence
// at once.
bool isKind(const Document& document, const QString& id, EntityKind kind)
{
    const Entity* entity = document.find(id);
    return entity && entity->kind == kind;
}

// A measurement whose project changed while it ran is never reported.
void requireUnchanged(const Document& document, const QJsonObject& summary)
{
    requireTrue(mcpProjectSummary(document) == summary, "The open project changed during measurement. Measure again.");
}

// The summary with the task's report under `key`, once the project is known unchanged.
QJsonObject measuredReply(const Document& document, const QJsonObject& summary, const char* key,
                          const QJsonObject& report)
{
    // Checked before the report is merged, so a summary of the old state is never paired with a
    // project that has moved on.
    requireUnchanged(document, summary);
    QJsonObject result = summary;
    result.insert(QLatin1String(key), report);
    return result;
}

// Measures from the first mesh to the second in the order the IDs were given, so swapping them is
// a different request.
QJsonObject meshDeviation(Document& document, Viewport& viewport, const QJsonObject& arguments,
                          const QJsonObject& summary)
{
    rejectUnknownParameters(arguments,
                            {"action", "object_ids", "deviation_samples", "max_search_mm", "center_mm", "radius_mm"});
    const QList<QString> ids = readObjectIds(arguments.value("object_ids"), document.data().objects, 1);
    // The size test comes first and short-circuits, which keeps ids[1] from being read when only
    // one ID was supplied.
    requireTrue(ids.size() == 2 && isKind(document, ids[0], EntityKind::Mesh) && isKind(document, ids[1], EntityKind::Mesh),
                "Supply two polygon meshes in the intended comparison positions.");
    const int samples = optionalWholeNumber(arguments, "deviation_samples", 8192, 2048, 32);
    // A search distance that is left out becomes 100 mm; one that is given must lie between 0.001
    // and 2000.
    const double maxSearch =
        arguments.contains("max_search_mm") ? requiredNumber(arguments, "max_search_mm", 0.001, 2000) : 100.0;
    // Equal flags mean both keys or neither; a centre without a radius does not define a sphere.
    requireTrue(arguments.contains("center_mm") == arguments.contains("radius_mm"),
                "Supply center_mm and radius_mm together.");
    // Stays empty when no centre is given and is passed on in that state.
    std::optional<MeshSphereRegion> region;
    if (arguments.contains("center_mm"))
        region = MeshSphereRegion{mcpWorldPoint(arguments, "center_mm"),
                                  requiredNumber(arguments, "radius_mm", 0.001, 10'000'000)};
    // Shared between the lambda and cadTask, so a cancellation set on one side is seen by the
    // measurement on the other.
    auto progress = std::make_shared<CadTaskProgress>();
    QJsonObject report = cadTask(
        &viewport, "Mesh deviation / 網格偏差",
        [objects = document.data().objects, ids, samples, maxSearch, region, progress] {
            // Reads the captured copy of the objects, never the live document, which may change
            // while the task runs.
            const PolygonMesh second = worldPolygonMesh(objects, ids[1]);
            const PolygonMesh first = worldPolygonMesh(objects, ids[0]);
            return measureMeshDeviation(first, second, samples, maxSearch, region, progress->cancelled);
        },
        progress);
    // Repeats the IDs in request order so the reader can tell which mesh was first.
    report.insert("object_ids", QJsonArray::fromStringList(ids));
    return measuredReply(document, summary, "mesh_deviation", report);
}

QJsonObject meshOverlap(Document& document, Viewport& viewport, const QJsonObject& arguments,
                        const QJsonObject& summary)
{
    rejectUnknownParameters(arguments, {"action", "object_ids", "cell_mm"});
    const QList<QString> ids = readObjectIds(arguments.value("object_ids"), document.data().objects, 1);
    // One mesh of the two is enough, since the other may be a CAD solid. Only the count and the
    // kind are tested at this point.
    requireTrue(ids.size() == 2 && (isKind(document, ids[0], EntityKind::Mesh) || isKind(document, ids[1], EntityKind::Mesh)),
                "Supply two closed meshes or one closed mesh and one CAD solid.");
    // The cell size has no default, so a request without cell_mm is left to requiredNumber.
    const double cell = requiredNumber(arguments, "cell_mm", 0.001, 10000);
    auto progress = std::make_shared<CadTaskProgress>();
    QJsonObject report = cadTask(
        &viewport, "量度網格交疊 / Measure mesh overlap",
        [objects = document.data().objects, ids, cell, progress] { return measureMeshOverlap(objects, ids, cell, progress); },
        progress);
    report.insert("object_ids", QJsonArray::fromStringList(ids));
    return measuredReply(document, summary, "mesh_overlap", report);
}

QJsonObject collision(Document& document, Viewport& viewport, const QJsonObject& arguments, const QJsonObject& summary)
{
    rejectUnknownParameters(arguments, {"action", "object_ids", "contact_tolerance_mm"});
    const QList<QString> ids = readObjectIds(arguments.value("object_ids"), document.data().objects, 1);
    // A single ID is accepted only for a group, whose members are then checked against each other.
    // ids[0] is read only when fewer than two IDs came, so this relies on readObjectIds returning
    // at least one.
    requireTrue(ids.size() >= 2 || isKind(document, ids[0], EntityKind::Group),
                "Supply two or more object IDs or one group ID to check internally.");
    // Zero is a valid tolerance; leaving the key out gives 0.0001 mm.
    const double tolerance =
        arguments.contains("contact_tolerance_mm") ? requiredNumber(arguments, "contact_tolerance_mm", 0, 1) : 0.0001;
    auto progress = std::make_shared<CadTaskProgress>();
    const QJsonObject report = cadTask(
        &viewport, "檢查實體碰撞 / Checking solid interference",
        [objects = document.data().objects, ids, tolerance, progress] {
            return measureSolidCollisions(objects, ids, tolerance, progress);
        },
        progress);
    return measuredReply(document, summary, "collision", report);
}

QJsonObject geometryReport(Document& document, Viewport& viewport, const QJsonObject& arguments,
                           const QJsonObject& summary)
{
    // Keys of the other actions are refused rather than ignored: "rays" sent without an action
    // lands here and gets a message that names ray_profile.
    for (const char* key : {"contact_tolerance_mm", "cell_mm", "deviation_samples", "max_search_mm", "center_mm",
                            "radius_mm", "rays", "max_hits", "sections"})
        requireTrue(!arguments.contains(QLatin1String(key)), kOtherAction);
    // The mere presence of mesh_diagnostics makes the report costly, whatever its value, while the
    // two CAD options count only when they are the JSON value true.
    const bool costly = arguments.contains("mesh_diagnostics") ||
                        arguments.value("cad_edge_continuity") == QJsonValue(true) ||
                        arguments.value("cad_face_curvature") == QJsonValue(true);
    // The cheap report is finished inside this call, so it skips both the task and the later
    // comparison.
    if (!costly)
        return mcpGeometryReport(document.data(), viewport.selection.selectedIds(), arguments, summary);
    // The project, the selected IDs and the arguments are all captured by value, so the worker
    // depends on no live object.
    QJsonObject report = cadTask(&viewport, "Model measurements / 模型量度",
                                 [project = document.data(), ids = viewport.selection.selectedIds(), arguments, summary] {
                                     return runModelMeasurement(project, ids, arguments, summary);
                                 });
    // The summary was already passed into the measurement, so the report only needs the
    // comparison, not a merge.
    requireUnchanged(document, summary);
    return report;
}

} // namespace

QJsonObject mcpMeasure(Document& document, Viewport& viewport, const QJsonObject& arguments)
{
    // Must come before the dispatch: it is the baseline for every later comparison, including
    // those in mcpMeshProfiles.
    const QJsonObject summary = mcpProjectSummary(document);
    const QJsonValue value = arguments.value("action");
    // A missing action or one that is not a string selects the geometry report; only an unknown
    // string reaches the throw at the end.
    const QString action = value.isString() ? value.toString() : QStringLiteral("measure");
    if (action == "ray_profile" || action == "section_profile")
        return mcpMeshProfiles(document, viewport, arguments, summary);
    if (action == "mesh_deviation")
        return meshDeviation(document, viewport, arguments, summary);
    if (action == "mesh_overlap")
        return meshOverlap(document, viewport, arguments, summary);
    if (action == "collision")
        return collision(document, viewport, arguments, summary);
    if (action == "measure")
        return geometryReport(document, viewport, arguments, summary);
    throw std::runtime_error(kOtherAction);
}

} // namespace ruvo
