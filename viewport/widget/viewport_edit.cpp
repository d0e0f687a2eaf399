// The edit commands of the menus on the selection: erase, group, component,
// duplicate, mirror and explode. Each is one undo step; a refusal leaves the
// document unchanged and reaches the caller as the message.
#include "viewport/widget/viewport.h"

#include "model/document/components.h"
#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <stdexcept>

namespace ruvo {

namespace {

// Whole objects of the selection that can be edited in the current context.
QList<QString> editableRoots(const Document& document, const SelectionManager& selection, const char* emptyMessage)
{
    if (selection.items.empty())
        throw std::runtime_error(emptyMessage);
    const std::vector<Entity>& entities = document.data().objects;
    for (const SelectionItem& item : selection.items)
        if (item.kind != 0)
            throw std::runtime_error("選取子元素的群組未在此版本提供 / Grouping faces, edges or points is not "
                                     "available in this build");
    const QList<QString> roots = selectionRoots(entities, selection.selectedIds());
    for (const QString& id : roots)
        if (!findEntity(entities, id) || isEffectivelyLocked(entities, id)
            || contextChild(entities, id, selection.editContext) != id)
            throw std::runtime_error("請在目前群組內選取未鎖定的幾何。 / Select unlocked geometry in the current edit "
                                     "context");
    return roots;
}

} // namespace

void Viewport::eraseSelection()
{
    erase(false);
}

void Viewport::groupSelection()
{
    waitForDrawingJobs();
    if (selection.items.size() == 1 && selection.items.front().kind == 0) {
        const Entity* only = findEntity(document->data().objects, selection.items.front().objectId);
        if (only && only->kind == EntityKind::Group && !only->componentId.isEmpty()) {
            if (isEffectivelyLocked(document->data().objects, only->id))
                throw std::runtime_error("群組已鎖定，請先解鎖。 / Group is locked");
            const QString id = only->id;
            document->transact(QStringLiteral("Group"),
                               [&id](std::vector<Entity>& entities) { detachComponents(entities, {id}); });
            syncDocument();
            selectObject(id);
            if (modelEditedCallback)
                modelEditedCallback();
            return;
        }
    }
    const QList<QString> roots =
        editableRoots(*document, selection, "請先選取要建立群組／元件的幾何。 / Select geometry first");
    const QString context = selection.editContext;
    QString group;
    resetToolState();
    document->transact(QStringLiteral("Group"), [&](std::vector<Entity>& entities) {
        group = groupEntities(entities, roots, context);
    });
    syncDocument();
    selectObject(group);
    if (modelEditedCallback)
        modelEditedCallback();
}

void Viewport::makeComponentOfSelection()
{
    waitForDrawingJobs();
    if (selection.items.empty())
        throw std::runtime_error("請先選取要建立元件的幾何。 / Select geometry first");
    QString group;
    bool existing = false;
    if (selection.items.size() == 1 && selection.items.front().kind == 0) {
        const Entity* only = findEntity(document->data().objects, selection.items.front().objectId);
        if (only && only->kind == EntityKind::Group && only->componentId.isEmpty()) {
            if (isEffectivelyLocked(document->data().objects, only->id))
                throw std::runtime_error("請在目前群組內選取未鎖定的群組。 / Select an unlocked group in the current "
                                         "edit context");
            group = only->id;
            existing = true;
        }
    }
    QList<QString> roots;
    if (!existing)
        roots = editableRoots(*document, selection, "請先選取要建立元件的幾何。 / Select geometry first");
    const QString context = selection.editContext;
    resetToolState();
    document->commit(QStringLiteral("Make component"), [&](ProjectData& project) {
        if (!existing)
            group = groupEntities(project.objects, roots, context);
        makeComponent(project, group);
    });
    syncDocument();
    selectObject(group);
    if (modelEditedCallback)
        modelEditedCallback();
}

void Viewport::duplicateSelection()
{
    waitForDrawingJobs();
    const QList<QString> roots = editableRoots(*document, selection, "Select objects to duplicate first");
    QList<QString> copies;
    resetToolState();
    document->transact(QStringLiteral("Duplicate geometry"),
                       [&](std::vector<Entity>& entities) { copies = duplicateEntities(entities, roots); });
    syncDocument();
    selectObjects(copies);
    setTool(int(ruvo::Tool::Move));
    if (modelEditedCallback)
        modelEditedCallback();
}

void Viewport::mirrorSelection(int axis)
{
    waitForDrawingJobs();
    if (selection.items.empty())
        throw std::runtime_error("請先選取要反轉的物件或群組。");
    for (const SelectionItem& item : selection.items)
        if (item.kind != 0)
            throw std::runtime_error("請選取整件物件或群組再鏡像反轉。");
    const QList<QString> roots = editableRoots(*document, selection, "請先選取要反轉的物件或群組。");
    const Bounds box = visibleBounds(roots);
    const Vec3 pivot = customPivot ? *customPivot : (box.min + box.max) * 0.5;
    resetToolState();
    document->transact(QStringLiteral("Mirror objects"), [&](std::vector<Entity>& entities) {
        ruvo::mirrorSelection(entities, roots, pivot, axis);
    });
    syncDocument();
    selectObjects(roots);
    if (modelEditedCallback)
        modelEditedCallback();
}

void Viewport::explodeSelection()
{
    waitForDrawingJobs();
    const QList<QString> roots = editableRoots(*document, selection, "Select a group to explode first");
    QList<QString> freed;
    resetToolState();
    document->transact(QStringLiteral("Explode"),
                       [&](std::vector<Entity>& entities) { freed = explodeGroups(entities, roots); });
    syncDocument();
    selectObjects(freed);
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
