// Delete and Dissolve: the selected dimension, or whole objects and the faces,
// edges and points of exact objects, as one undo step. Large exact objects are
// worked on the CAD worker with their display objects prepared alongside.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_selection_state.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/entity_compare.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/geometry_pool.h"
#include "viewport/tools/erase_selection.h"

#include <stdexcept>

namespace ruvo {

namespace {

// Exact payloads above this many bytes are erased off the GUI thread.
constexpr qsizetype kBackgroundEraseBytes = 131072;

// Outcome of one erase run. The display list stays empty when the erase is done directly on the
// GUI thread, because just the worker path goes through eraseWithDisplays.
struct PreparedErase {
    EraseResult result;
    std::vector<DisplayObject> displays;
};

// Runs inside the worker task on its own copies of the request and entity list. After the erase it
// compares each non-group entity with its earlier state and prepares display objects for those
// that are new or whose signature differs. Deleting one face of one object among 500 thus prepares
// one display, not 500, if the rest keep their signatures.
PreparedErase eraseWithDisplays(const EraseRequest& request, const std::vector<Entity>& snapshot)
{
    PreparedErase prepared{eraseSelectionGeometry(request, snapshot), {}};
    std::vector<Entity> changed;
    for (const Entity& entity : prepared.result.entities) {
        if (entity.kind == EntityKind::Group)
            continue;
        // Both sides are compared in world placement, so a change in a parent's placement counts
        // even when the entity's own record is the same.
        const Entity placed = worldPlacedEntity(prepared.result.entities, entity);
        const Entity* before = findEntity(snapshot, entity.id);
        if (!before || geometrySignature(worldPlacedEntity(snapshot, *before)) != geometrySignature(placed))
            changed.push_back(placed);
    }
    prepared.displays =
        geometryBatch(changed, [](const Entity& entity) { return prepareDisplayObject(entity, nullptr); }, 2);
    return prepared;
}

} // namespace

// Reached from erase when a light is selected. The id is cleared after the commit, so an exception
// there leaves the light selected, and before the callbacks, so they no longer see a deleted id.
void Viewport::eraseLight()
{
    resetToolState();
    const QString id = selectionState->selectedLightId;
    document->commit(QStringLiteral("Delete light"), [&id](ProjectData& project) {
        std::erase_if(project.renderLights, [&id](const RenderLight& light) { return light.id == id; });
    });
    selectionState->selectedLightId.clear();
    if (modelEditedCallback)
        modelEditedCallback();
    if (lightSelectionCallback)
        lightSelectionCallback();
    update();
}

// Handles one sort of target per call, in fixed order: a selected light, then a selected
// dimension, then the selected objects and sub-elements.
void Viewport::erase(bool dissolve)
{
    waitForDrawingJobs();
    if (!selectionState->selectedLightId.isEmpty()) {
        eraseLight();
        return;
    }
    if (!dimensionState->selectedDimensionId.isEmpty()) {
        const QString id = dimensionState->selectedDimensionId;
        document->commit(QStringLiteral("Delete dimension"), [&id](ProjectData& project) {
            std::erase_if(project.dimensions, [&id](const ModelDimension& d) { return d.id == id; });
        });
        dimensionState->selectedDimensionId.clear();
        resetToolState();
        if (modelEditedCallback)
            modelEditedCallback();
        return;
    }

    EraseRequest request;
    request.items = dissolve ? selection.items : selection.resolvedForErase(document->data().objects);
    request.selection = selection;
    request.dissolve = dissolve;
    // The request already holds its own copy of the selection, so resetting the tool cannot alter
    // what gets erased.
    resetToolState();
    const std::vector<Entity> snapshot = document->data().objects;
    const std::uint64_t revision = document->revision();

    // One sub-element of one large object is enough to choose the worker. Items of kind 0, whole
    // objects, do not count. A payload of exactly 131072 bytes still stays on the GUI thread.
    bool background = false;
    for (const SelectionItem& item : request.items)
        if (item.kind != 0)
            if (const Entity* entity = findEntity(snapshot, item.objectId))
                background = background || entity->geometryData.size() > kBackgroundEraseBytes;

    PreparedErase prepared;
    if (background)
        prepared = cadTask(this, QStringLiteral("刪除／合併精確幾何 · 可取消"),
                           [request, snapshot] { return eraseWithDisplays(request, snapshot); });
    else
        prepared.result = eraseSelectionGeometry(request, snapshot);

    // The computed list replaces the whole entity list below, so applying it to a document that
    // moved on meanwhile would discard those edits.
    if (document->revision() != revision)
        throw std::runtime_error("Document changed during deletion");
    // Handed to the renderer before syncDocument, so they are in place when the scene is brought
    // up to date.
    for (DisplayObject& display : prepared.displays) {
        const QString id = display.id;
        sceneRenderer.preparedObjects[id] = std::move(display);
    }
    std::vector<Entity> computed = std::move(prepared.result.entities);
    document->transact(dissolve ? QStringLiteral("Dissolve selected edges") : QStringLiteral("Delete selection"),
                       [&computed](std::vector<Entity>& entities) { entities = std::move(computed); });
    syncDocument();
    // The hovered pick may refer to geometry that was just removed.
    inputState->hoverPick = ViewportPick{};
    selectObject(QString());
    if (modelEditedCallback)
        modelEditedCallback();
    // The open-surface message takes precedence over both others, whether the command was Delete
    // or Dissolve.
    if (toolPromptChanged)
        toolPromptChanged(prepared.result.openedSurface ? QStringLiteral("已更新邊／面拓撲，保留其餘幾何；目前為開放曲面。")
                          : dissolve                    ? QStringLiteral("已合併／移除所選共面分割邊。")
                                                        : QStringLiteral("已刪除所選幾何。"));
}

} // namespace ruvo
