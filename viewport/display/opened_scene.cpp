/*
 * Picks the entities a freshly read project shows and builds their display objects ahead of the
 * scene's own rebuild. The first function flattens the hierarchy and keeps what passes the
 * visibility test; its result is meant for the second, which builds into one slot per entity and
 * gathers the filled slots into a map once all chunks are done.
 */
#include "viewport/display/opened_scene.h"

#include "model/document/parallel_chunks.h"
#include "model/document/visibility.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/preview_renderer.h"

#include <optional>

namespace ruvo {

std::vector<Entity> openedSceneEntities(const ProjectData& project, bool showHiddenObjects)
{
    const QHash<QString, int> reasons = sceneVisibilityReasons(project.objects, project.visibility, QString());
    std::vector<Entity> shown;
    for (Entity& e : flattened(project.objects)) {
        if (shownInScene(reasons.value(e.id, 1), showHiddenObjects))
            shown.push_back(std::move(e));
    }
    return shown;
}

std::map<QString, DisplayObject> prepareOpenedScene(const std::vector<Entity>& entities,
                                                    const std::atomic<bool>& cancelled)
{
    ScopedTimer timer("opened_scene_prepare");
    // The user waits on the open's dialog, so every core builds, not only the
    // geometry pool's share of them.
    std::vector<std::optional<DisplayObject>> built(entities.size());
    // Each index writes only its own slot, so the builds need no lock. Cancelling is looked at
    // before each entity, so a build already running finishes first.
    forEachChunk(entities.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end && !cancelled.load(); ++i) {
            try {
                built[i] = buildDisplayObject(entities[i], nullptr, nullptr);
            } catch (...) {
            }
        }
    });
    std::map<QString, DisplayObject> prepared;
    for (std::optional<DisplayObject>& object : built) {
        if (object) {
            QString id = object->id;
            prepared.insert_or_assign(std::move(id), std::move(*object));
        }
    }
    return prepared;
}

} // namespace ruvo
