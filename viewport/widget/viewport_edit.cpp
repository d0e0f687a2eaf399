// The edit commands of the menus on the selection: erase, mirror, explode and
// make unique (grouping, components and duplicate are in viewport_grouping.cpp).
// Each is one undo step; a refusal leaves the document unchanged and reaches
// the caller as the message.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/components.h"
#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <stdexcept>

namespace ruvo {

void Viewport::eraseSelection()
{
    erase(false);
}

void Viewport::mirrorSelection(int axis)
{
    if (walkState->walkMode)
        return;
    resetToolState();
    QList<QString> ids;
    for (const SelectionItem& item : selection.resolved(document->data().objects)) {
        if (item.kind != 0)
            throw std::runtime_error("請選取整件物件或群組再鏡像反轉。");
        ids.append(item.objectId);
    }
    if (ids.isEmpty())
        throw std::runtime_error("請先選取要反轉的物件或群組。");
    // Mirrored about the objects' own centre, never about a gumball pivot.
    const Bounds box = visibleBounds(ids);
    const Vec3 pivot = (box.min + box.max) * 0.5;
    document->transact(QStringLiteral("Mirror objects"), [&](std::vector<Entity>& entities) {
        ruvo::mirrorSelection(entities, ids, pivot, axis);
    });
    syncDocument();
    selectionChanged();
    if (modelEditedCallback)
        modelEditedCallback();
}

void Viewport::explodeSelection()
{
    waitForDrawingJobs();
    // The groups among the selected objects open one level; anything else is left alone.
    const QList<QString> ids = selection.selectedIds();
    QList<QString> freed;
    resetToolState();
    document->transact(QStringLiteral("Explode"),
                       [&](std::vector<Entity>& entities) { freed = explodeGroups(entities, ids); });
    syncDocument();
    selectObjects(freed);
    if (modelEditedCallback)
        modelEditedCallback();
}

void Viewport::uniqueComponent()
{
    waitForDrawingJobs();
    const QString id = selectedId();
    resetToolState();
    document->commit(QStringLiteral("Make Unique"), [&](ProjectData& project) { makeComponentUnique(project, id); });
    syncDocument();
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
