/*
 * Turns the outcome of a mesh operation into a deferred edit of the project. meshTaskResult sorts
 * the operation into adding, replacing or bridging, and meshTaskCommit wraps that result in a
 * function that first compares the live origin with the one recorded at the start. A textured
 * replacement goes through storePolygonTexture, which callers can also use directly.
 */
#include "mesh/editing/mesh_task_result.h"

#include "model/document/visibility.h"
#include "model/records/project_data.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace ruvo {
namespace {

void mergeTextures(ProjectData& project, const PolygonTexture& texture)
{
    for (auto it = texture.textures.cbegin(); it != texture.textures.cend(); ++it)
        project.renderTextures.insert(it.key(), it.value());
}

void replaceEntity(ProjectData& project, const QString& id, const Entity& entity)
{
    const auto found = std::find_if(project.objects.begin(), project.objects.end(),
                                    [&](const Entity& e) { return e.id == id; });
    if (found == project.objects.end())
        throw std::runtime_error("The project changed before applying the mesh result.");
    *found = entity;
}

} // namespace

void storePolygonTexture(ProjectData& project, const PolygonTexture& texture)
{
    mergeTextures(project, texture);
    project.renderMaterials.insert(texture.entity.renderMaterial, texture.material);
    replaceEntity(project, texture.entity.id, texture.entity);
}

MeshTaskResult meshTaskResult(const QString& operation, Entity entity, const QString& targetId,
                              std::optional<PolygonTexture> texture, const QString& bridgedId)
{
    // An operation name outside this list leaves newEntity false, so its result replaces the
    // target.
    static const QStringList making{QStringLiteral("loft_cage"), QStringLiteral("create"), QStringLiteral("ellipsoid"),
                                    QStringLiteral("human_base"), QStringLiteral("image_form")};
    MeshTaskResult result;
    result.entity = std::move(entity);
    result.targetId = targetId;
    result.texture = std::move(texture);
    result.newEntity = making.contains(operation);
    result.hide = operation == QLatin1String("bridge_cages");
    if (result.hide)
        result.hideId = bridgedId;
    return result;
}

std::function<void(ProjectData&)> meshTaskCommit(const MeshTaskOrigin& origin, std::function<MeshTaskOrigin()> current,
                                                 MeshTaskResult result)
{
    // The closure owns copies of the origin and the result, since it may run after the caller's
    // variables are gone.
    return [origin, current = std::move(current), result = std::move(result)](ProjectData& project) {
        // A project edited, reopened or entered elsewhere meanwhile is never
        // overwritten by a stale mesh.
        if (current() != origin)
            throw std::runtime_error("The project changed before applying the mesh result.");
        // An added entity goes to the end of the objects; targetId plays no part here.
        if (result.newEntity) {
            project.objects.push_back(result.entity);
            if (result.texture) {
                project.renderMaterials.insert(result.entity.renderMaterial, result.texture->material);
                mergeTextures(project, *result.texture);
            }
            return;
        }
        // The entity held in the texture is the one stored, and it is found by its own id rather
        // than by targetId.
        if (result.texture) {
            storePolygonTexture(project, *result.texture);
            return;
        }
        // The replacement throws if the target is gone, so the bridge's second input is hidden
        // only once the result is in place.
        replaceEntity(project, result.targetId, result.entity);
        if (result.hide)
            hideEntities(project, {result.hideId});
    };
}

} // namespace ruvo
