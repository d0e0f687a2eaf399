// Selection commands: one object, one face, a list of objects or items,
// everything in the open group; the group edit context; re-validation after
// outside edits; and the common tail every selection change ends with.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_selection_state.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <stdexcept>

namespace ruvo {

// Changes what is selected and which group is open for editing. The select commands first drop any
// selected light or dimension, then edit the selection's items, and end in selectionChanged, which
// refreshes the gizmo and tells the listener. The group commands also sync the document, after the
// new context is set. pruneSelection repairs the context and the items after edits made elsewhere.
void Viewport::clearOtherSelections()
{
    selectionState->selectedLightId.clear();
    selectionState->lightDrag.reset();
    dimensionState->selectedDimensionId.clear();
}

void Viewport::selectObject(const QString& id)
{
    clearOtherSelections();
    selection.select(SelectionItem{id, 0, 0}, false); // an empty id clears
    selectionChanged();
}

void Viewport::selectFace(const QString& id, int face)
{
    clearOtherSelections();
    selection.select(SelectionItem{id, 1, face}, false);
    selectionChanged();
}

void Viewport::selectObjects(const QList<QString>& ids)
{
    clearOtherSelections();
    selection.items.clear();
    for (const QString& id : ids)
        selection.select(SelectionItem{id, 0, 0}, true); // an id given twice ends unselected
    selectionChanged();
}

void Viewport::setSelection(const std::vector<SelectionItem>& items)
{
    clearOtherSelections();
    selection.items = items;
    selectionChanged();
}

void Viewport::selectAll()
{
    // Runs before the children are listed, so that the list reflects any change the reset makes to
    // the document.
    resetToolState();
    selectObjects(visibleChildren(document->data().objects, selection.editContext));
}

void Viewport::pruneSelection()
{
    const auto& objects = document->data().objects;
    // A copy, because the loop below rewrites the context and a reference would always compare
    // equal at the end.
    const QString context = selection.editContext;
    const std::size_t count = selection.items.size();
    while (!selection.editContext.isEmpty()) {
        const Entity* group = findEntity(objects, selection.editContext);
        if (group && group->kind == EntityKind::Group && isEffectivelyVisible(objects, group->id))
            break;
        // A hidden group hands over to its parent, which is tested in turn. A group that no longer
        // exists has no known parent, so the context falls straight back to the top level.
        selection.editContext = group ? group->parentId : QString();
    }
    selection.removeMissing(objects);
    std::erase_if(selection.items,
                  [&](const SelectionItem& item) { return !isEffectivelyVisible(objects, item.objectId); });
    inputState->hoverPick = ViewportPick{};
    // If the context and the item count are as before, no callback runs, so an edit that leaves
    // the selection whole goes unnoticed by the listener.
    if (selection.editContext != context || selection.items.size() != count)
        selectionChanged();
}

void Viewport::enterGroup(const QString& groupId)
{
    const Entity* group = findEntity(document->data().objects, groupId);
    if (!group || group->kind != EntityKind::Group)
        throw std::runtime_error("Choose a group or component ID to enter.");
    resetToolState();
    // Looked up again because the reset can change the document. The pointer found earlier must
    // not be used past this point.
    if (!findEntity(document->data().objects, groupId))
        throw std::runtime_error("The group changed before entering its edit context.");
    selection.editContext = groupId;
    selection.items.clear();
    inputState->clickTimer.invalidate(); // the click that entered must not start a double click
    syncDocument();
    selectionChanged();
    if (messageCallback)
        messageCallback(QStringLiteral("Editing group · Esc exits"));
}

void Viewport::exitGroup()
{
    const Entity* group = findEntity(document->data().objects, selection.editContext);
    // Goes up one level only; a missing group leads to the top level.
    selection.editContext = group ? group->parentId : QString();
    selection.items.clear();
    syncDocument();
    selectionChanged();
}

void Viewport::selectionChanged()
{
    // Objects and a light are not selected together. An empty object selection leaves the light
    // selected.
    if (!selection.items.empty() && !selectionState->selectedLightId.isEmpty()) {
        selectionState->selectedLightId.clear();
        selectionState->lightDrag.reset();
        if (lightSelectionCallback)
            lightSelectionCallback();
    }
    // The remembered copy lasts only while its copies are exactly the selection.
    if (copyState->copyArray
        && (copyState->copyArray->editContext != selection.editContext
            || copyState->copyArray->copySelection != selection.items))
        dropCopyArray();
    updateGizmo();
    update();
    // Called last, so the listener sees the gizmo and the remembered copy already settled. It gets
    // the first item's id, or an empty string when nothing is selected.
    if (selectionCallback)
        selectionCallback(selectedId());
}

void Viewport::dropCopyArray()
{
    copyState->copyArray.reset();
    copyState->lastCopyRevision.reset();
}

QString Viewport::selectedId() const
{
    return selection.items.empty() ? QString() : selection.items.front().objectId;
}

} // namespace ruvo
