// Selection commands beyond single objects: one face, an item list, and
// keeping the selection and edit context valid after outside edits.
#include "viewport/widget/viewport.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

namespace ruvo {

void Viewport::clearOtherSelections()
{
    selectedDimensionId.clear();
}

void Viewport::selectFace(const QString& id, int face)
{
    clearOtherSelections();
    selection.select(SelectionItem{id, 1, face}, false);
    selectionChanged();
}

void Viewport::setSelection(const std::vector<SelectionItem>& items)
{
    clearOtherSelections();
    selection.items = items;
    selectionChanged();
}

void Viewport::pruneSelection()
{
    const auto& objects = document->data().objects;
    const QString context = selection.editContext;
    const std::size_t count = selection.items.size();
    while (!selection.editContext.isEmpty()) {
        const Entity* group = findEntity(objects, selection.editContext);
        if (group && group->kind == EntityKind::Group && isEffectivelyVisible(objects, group->id))
            break;
        selection.editContext = group ? group->parentId : QString();
    }
    selection.removeMissing(objects);
    std::erase_if(selection.items,
                  [&](const SelectionItem& item) { return !isEffectivelyVisible(objects, item.objectId); });
    hoverPick = ViewportPick{};
    if (selection.editContext != context || selection.items.size() != count)
        selectionChanged();
}

} // namespace ruvo
