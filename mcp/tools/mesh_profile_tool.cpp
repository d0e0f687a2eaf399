// The ray and section profile actions of varno_measure: their rays and
// planes read and made unit, the viewport's observation scene reused or
// dropped, one background task, and the scene kept for the next call.
#include "mcp/measure/mesh_profiles.h"
#include "mcp/tools/measure_tool.h"
#include "mcp/tools/observation_cache_holder.h"
#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "viewport/widget/viewport.h"

#include <QJsonArray>

#include <cmath>

namespace ruvo {

namespace {

// Returns the zero vector for a length up to 1e-15 instead of dividing by almost nothing. Callers
// detect a bad direction by testing the length of the result.
Vec3 unitOrZero(const Vec3& v)
{
    const double l = length(v);
    return l > 1e-15 ? v / l : Vec3{};
}

ProfileRay readRay(const QJsonObject& member)
{
    rejectUnknownParameters(member, {"origin_mm", "direction", "min_distance_mm", "max_distance_mm", "facing"});
    const Vec3 direction = mcpWorldPoint(member, "direction");
    // Tested before the division at the end of the function, which needs a length clearly above
    // zero.
    requireTrue(length(direction) > 1e-10, "Give the ray a nonzero world direction.");
    ProfileRay ray;
    ray.minDistance = member.contains("min_distance_mm") ? requiredNumber(member, "min_distance_mm", 0, 10'000'000) : 0.0;
    ray.maxDistance =
        member.contains("max_distance_mm") ? requiredNumber(member, "max_distance_mm", 0.001, 10'000'000) : 2000.0;
    // Compares the values after defaults: min_distance_mm 2500 with no maximum fails against the
    // default of 2000.
    requireTrue(ray.maxDistance > ray.minDistance, "Set min_distance_mm below max_distance_mm.");
    if (member.contains("facing")) {
        const QJsonValue facing = member.value("facing");
        // The position in this list is cast straight to RayFacing, so its order must match the
        // enum. An unknown word gives -1, the same as a value that is not a string.
        const int index = facing.isString() ? QStringList{"any", "front", "back"}.indexOf(facing.toString()) : -1;
        requireTrue(index >= 0, "Ray facing must be any, front or back.");
        ray.facing = static_cast<RayFacing>(index);
    }
    ray.origin = mcpWorldPoint(member, "origin_mm");
    ray.direction = direction / length(direction);
    return ray;
}

// Builds a perpendicular unit basis by removing from U its part along the normal. With normal
// (0,0,1) and u_axis (1,0,1), the unit U (0.707,0,0.707) loses its Z part and becomes (1,0,0), and
// V is (0,1,0).
ProfileSection readSection(const QJsonObject& member)
{
    rejectUnknownParameters(member, {"origin_mm", "normal", "u_axis", "crop_uv_mm"});
    ProfileSection section;
    section.normal = unitOrZero(mcpWorldPoint(member, "normal"));
    const Vec3 u = unitOrZero(mcpWorldPoint(member, "u_axis"));
    const Vec3 inPlane = u - section.normal * dot(u, section.normal);
    // The normal is already unit or zero, so > 0 suffices. The in-plane length is the sine of the
    // angle between U and the normal, hence the small threshold for nearly parallel axes; a zero U
    // fails too.
    requireTrue(length(section.normal) > 0.0 && length(inPlane) > 1e-10,
                "Give the plane a nonzero normal and a nonparallel U axis.");
    section.uAxis = unitOrZero(inPlane);
    section.origin = mcpWorldPoint(member, "origin_mm");
    // The cross product of two perpendicular unit vectors is itself a unit vector, and this order
    // makes U × V point along the normal.
    section.vAxis = cross(section.normal, section.uAxis);
    if (member.contains("crop_uv_mm")) {
        const QJsonArray crop = member.value("crop_uv_mm").toArray();
        requireTrue(crop.size() == 4, "Supply four crop dimensions [min_u,min_v,max_u,max_v].");
        for (qsizetype i = 0; i < 4; ++i) {
            const QJsonValue value = crop.at(i);
            requireTrue(value.isDouble() && std::isfinite(value.toDouble()) && std::abs(value.toDouble()) <= 10'000'000,
                        "Use finite crop coordinates within ±10,000,000 mm.");
            section.crop[static_cast<std::size_t>(i)] = value.toDouble();
        }
        // Elements 0 and 1 are the minimum, 2 and 3 the maximum: [0,0,100,50] passes, [0,0,100,0]
        // has no height and fails.
        requireTrue(section.crop[2] > section.crop[0] && section.crop[3] > section.crop[1],
                    "The crop must have positive area in both plane directions.");
        section.hasCrop = true;
    }
    return section;
}

} // namespace

QJsonObject mcpMeshProfiles(Document& document, Viewport& viewport, const QJsonObject& arguments,
                            const QJsonObject& summary)
{
    const QString action = arguments.value("action").toString();
    const bool sections = action == "section_profile";
    // Each action accepts only its own keys, so max_hits with section_profile is refused rather
    // than ignored.
    rejectUnknownParameters(arguments, sections ? QStringList{"action", "object_ids", "sections"}
                                                : QStringList{"action", "object_ids", "rays", "max_hits"});
    const std::vector<Entity>& objects = document.data().objects;
    const QList<QString> ids = readObjectIds(arguments.value("object_ids"), objects, 1);
    // Every ID must itself be a mesh; a group is refused. The dereference relies on readObjectIds
    // returning IDs that exist in the document.
    for (const QString& id : ids)
        requireTrue(document.find(id)->kind == EntityKind::Mesh, "Choose visible polygon mesh IDs for the mesh measurement.");

    auto progress = std::make_shared<CadTaskProgress>();
    MeshProfileRequest request;
    request.sectionMode = sections;
    request.maxHits = optionalWholeNumber(arguments, "max_hits", 64, 8, 1);
    // A missing or non-array value reads as empty and is caught by the size checks below.
    const QJsonArray members = arguments.value(sections ? "sections" : "rays").toArray();
    if (sections)
        requireTrue(!members.isEmpty() && members.size() <= 64, "Supply 1–64 world-space section planes.");
    else
        requireTrue(!members.isEmpty() && members.size() <= 128, "Supply 1–128 world-space rays.");
    for (const QJsonValue& member : members) {
        if (sections)
            request.sections.push_back(readSection(member.toObject()));
        else
            request.rays.push_back(readRay(member.toObject()));
    }

    // Ties a kept scene to the project, its revision, the edit context and the chosen IDs, so an
    // edit or another selection of meshes leads to a different key.
    const mcp_observation::CacheKey key{summary.value("project_id").toString(), summary.value("revision").toString(),
                                        viewport.selection.editContext, ids, true};
    request.sceneOptions.triangleBudget = 1'500'000;
    // A reference, not a copy of the pointer, so that storeScene below works on the viewport's own
    // holder.
    std::shared_ptr<mcp_observation::Cache>& cache = observationCache(viewport);
    request.cachedScene = mcp_observation::reusableScene(cache, key, request.sceneOptions);
    // The request carries its own copy of the project because the task must not read the live one.
    request.project = document.data();
    request.objectIds = ids;
    request.editContext = key.editContext;
    request.progress = progress;
    // This flag and the options are taken now because the request is moved into the lambda below
    // and must not be read afterwards.
    const bool reused = request.cachedScene != nullptr;
    const model_observation::SceneOptions options = request.sceneOptions;
    auto [report, scene] =
        cadTask(&viewport, sections ? "Mesh section profiles / 網格截面量度" : "Mesh ray profiles / 網格射線量度",
                [request = std::move(request)] { return measureMeshProfiles(request); }, progress);
    // Stands before the store, so a scene from a project or context that has since changed is
    // neither reported nor kept.
    requireTrue(mcpProjectSummary(document) == summary && viewport.selection.editContext == key.editContext,
                "The open project or context changed during measurement.");
    // Only a newly built scene is stored; a reused one came from this cache. The key is the one
    // computed before the task.
    if (!reused)
        mcp_observation::storeScene(cache, key, options, scene);
    QJsonObject result = summary;
    // The report is filed under the action's own name, "ray_profile" or "section_profile".
    result.insert(action, report);
    return result;
}

} // namespace ruvo
