// Press steps that pick edges: Trim and Extend against a boundary, Restore
// fillets, Fillet edge picking and the Eraser.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sketch_boundary.h"
#include "geometry/solids/trim_extend.h"
#include "geometry/topology/sketch_integration.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/fillet_press.h"

#include <BRepAdaptor_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

// These are the mouse press steps of the tools that pick edges, and each turns a cursor position
// into a pick before it selects or edits. The trim and extend step works over two presses: the
// first stores a boundary in snapState->referencePick, the second rewrites the picked edge in one
// document transaction and clears that boundary again. The restore step gathers picks into the
// selection, while the fillet and eraser steps set the selection first and then hand over to
// startFilletPreview or erase. Picks inside a group that has not been entered are refused by an
// exception.
void Viewport::trimExtendPress(const QPointF& at)
{
    const ViewportPick hit = pick(at, true, true);
    if (hit.id.isEmpty() || hit.kind != 2)
        return;
    const std::vector<Entity>& objects = document->data().objects;
    // contextChild gives back the hit's own id when the object lies directly in the group being
    // edited; another id means the edge sits deeper, so its group must be entered first.
    if (contextChild(objects, hit.id, selection.editContext) != hit.id)
        throw std::runtime_error("請先雙擊進入群組，再選邊線。");
    toolState->toolMessage.clear();
    const bool extend = toolState->tool == 22;
    // A stored boundary whose object has since gone from the document counts as none, so this
    // press picks a new boundary rather than looking up a missing entity below.
    if (snapState->referencePick.id.isEmpty() || !findEntity(objects, snapState->referencePick.id)) {
        snapState->referencePick = hit;
        selection.select(SelectionItem{hit.id, 2, hit.index}, false);
        selectionChanged();
        if (messageCallback)
            messageCallback(extend ? QStringLiteral("已選界線 · 點要拉長的線，靠近要延伸的一端")
                                   : QStringLiteral("已選界線 · 點要剪走的一段"));
        return;
    }
    // Both id and index must match, so another edge of the same object can still be cut against
    // this boundary.
    if (hit.id == snapState->referencePick.id && hit.index == snapState->referencePick.index)
        throw std::runtime_error("這是已選界線，請點另一條線。按 Esc 可重選界線。");
    // The lock is tested on the line to be changed, not on the boundary, which is merely read.
    if (isEffectivelyLocked(objects, hit.id))
        throw std::runtime_error("要修改的線已鎖定。");

    const Entity* target = findEntity(objects, hit.id);
    const Entity* boundary = findEntity(objects, snapState->referencePick.id);
    // Both shapes are taken in world placement, so that edges of differently placed objects meet
    // in one coordinate space.
    const TopoDS_Shape targetShape = entityWorldShape(worldPlacedEntity(objects, *target));
    const TopoDS_Shape boundaryShape = entityWorldShape(worldPlacedEntity(objects, *boundary));
    const TopoDS_Shape boundaryEdge = subShape(boundaryShape, TopAbs_EDGE, snapState->referencePick.index);
    const TopoDS_Shape targetEdge = subShape(targetShape, TopAbs_EDGE, hit.index);
    // The picked point goes along with the edge because it tells which piece to cut away, or which
    // end to lengthen.
    const TopoDS_Shape edited =
        trimOrExtendEdge(targetEdge, boundaryEdge, gp_Pnt(hit.point.x, hit.point.y, hit.point.z), extend);

    const QString id = hit.id;
    const int index = hit.index;
    // The entity is looked up again by id because the transaction edits the list it is handed, and
    // the pointers found above belong to the list read earlier.
    document->transact(QStringLiteral("Trim / extend edge"), [&](std::vector<Entity>& entities) {
        const Entity* entity = findEntity(entities, id);
        if (!entity)
            throw std::runtime_error("Subgeometry no longer exists");
        const TopoDS_Shape shape = editSketchBoundary(entityWorldShape(worldPlacedEntity(entities, *entity)), {index}, edited);
        setWorldShape(entities, id, shape);
        integrateLooseSketch(entities, id, {});
    });
    // Reached after a successful edit, so the next press chooses a new boundary. If a step above
    // throws, the boundary stays picked and another line can be tried.
    snapState->referencePick = ViewportPick{};
    selectObject(QString());
    if (modelEditedCallback)
        modelEditedCallback();
    if (messageCallback)
        messageCallback(QStringLiteral("已完成 · 點下一條界線，或按空白鍵返回選取"));
    syncDocument();
}

// Collects rounded faces and edges in the selection for a later restore and leaves the document
// unchanged. Faces must be cylindrical; edges are accepted without a test of their curve.
void Viewport::restoreFilletsPress(const QPointF& at)
{
    const ViewportPick hit = pick(at, true, true);
    if (hit.id.isEmpty())
        return;
    const std::vector<Entity>& objects = document->data().objects;
    if (contextChild(objects, hit.id, selection.editContext) != hit.id)
        throw std::runtime_error("請先雙擊進入群組，再選圓角。");
    if (hit.kind == 1) {
        const Entity* entity = findEntity(objects, hit.id);
        const TopoDS_Shape face = subShape(entityWorldShape(worldPlacedEntity(objects, *entity)), TopAbs_FACE, hit.index);
        // Standard_False skips working out the face's parameter bounds, which the surface type
        // does not depend on.
        if (BRepAdaptor_Surface(TopoDS::Face(face), Standard_False).GetType() != GeomAbs_Cylinder)
            throw std::runtime_error("請點圓弧或圓角曲面，避免還原整個平面。");
    } else if (hit.kind != 2) {
        return;
    }
    toolState->toolMessage.clear();
    selection.select(SelectionItem{hit.id, hit.kind, hit.index}, true);
    selectionChanged();
}

namespace {

// Whether the edge belongs to a shell of the shape (a solid or surface edge,
// as opposed to a loose line).
bool shellEdge(const TopoDS_Shape& shape, const TopoDS_Shape& edge)
{
    // The edge map compares shape and location but not orientation, so the edge must come from
    // this same placed shape, though its direction may differ.
    for (TopExp_Explorer shell(shape, TopAbs_SHELL); shell.More(); shell.Next()) {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(shell.Current(), TopAbs_EDGE, edges);
        if (edges.Contains(edge))
            return true;
    }
    return false;
}

} // namespace

// With shift, edges are gathered and nothing starts. Without it, the preview starts at once for a
// shell edge or a wholly selected object, while loose lines wait until two edges are selected.
void filletPress(Viewport& view, const QPointF& at, bool shift)
{
    if (shift) {
        // This comes before the pick, so a shift press that misses also ends the running preview.
        if (view.transaction.active) {
            view.resetToolState();
            view.clearInputToolState();
        }
        const ViewportPick hit = view.pick(at, true, true);
        if (hit.id.isEmpty() || hit.kind != 2)
            return;
        if (contextChild(view.document->data().objects, hit.id, view.selection.editContext) != hit.id)
            throw std::runtime_error("請先雙擊進入群組，再選邊線。");
        // Whole objects and faces are dropped so that the count in the message below is a count of
        // edges.
        std::erase_if(view.selection.items, [](const SelectionItem& item) { return item.kind != 2; });
        view.selection.select(SelectionItem{hit.id, 2, hit.index}, true);
        view.toolState->toolMessage.clear();
        view.selectionChanged();
        if (view.messageCallback)
            view.messageCallback(QStringLiteral("已選 %1 條邊 · Shift 增減 · 點已選邊預覽，或輸入 R20 按 Enter")
                                     .arg(view.selection.items.size()));
        return;
    }
    const ViewportPick hit = view.pick(at, true, true);
    if (hit.id.isEmpty())
        return;
    const std::vector<Entity>& objects = view.document->data().objects;
    if (contextChild(objects, hit.id, view.selection.editContext) != hit.id)
        throw std::runtime_error("Enter the group before editing its edges");
    const Entity* entity = findEntity(objects, hit.id);
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(objects, *entity));
    // The kind is tested first because hit.index numbers an edge only when the hit is an edge.
    const bool onShell = hit.kind == 2 && shellEdge(shape, subShape(shape, TopAbs_EDGE, hit.index));
    auto startFillet = [&view, hit, at] { view.startFilletPreview(hit, at); };
    const auto& items = view.selection.items;
    // This must be worked out before the erase_if below, which removes the whole-object item it
    // looks for.
    const bool wholeSelected = items.size() == 1 && items.front().objectId == hit.id && items.front().kind == 0;
    // A face or a loose line of the one selected object is enough here; a shell edge goes on, so
    // that the edge itself becomes selected.
    if (!onShell && wholeSelected) {
        startFillet();
        return;
    }
    if (hit.kind != 2)
        throw std::runtime_error("Fillet needs an Edge, not a Face · 請選擇有效邊線");
    std::erase_if(view.selection.items, [](const SelectionItem& item) { return item.kind != 2; });
    // Loose lines are rounded in pairs: a second click adds the other line.
    const SelectionItem edge{hit.id, 2, hit.index};
    // Clicking the same loose line twice leaves one item, so the count stays at 1 and the second
    // line is still asked for.
    if (std::find(view.selection.items.begin(), view.selection.items.end(), edge) == view.selection.items.end())
        view.selection.items.push_back(edge);
    view.selectionChanged();
    if (onShell || view.selection.items.size() >= 2) {
        startFillet();
        return;
    }
    if (view.messageCallback)
        view.messageCallback(QStringLiteral("已選 1 條邊 · 請選擇第二條邊線"));
}

// Deletes by way of the selection: the picked line replaces whatever was selected, then erase acts
// on it.
void eraserPress(Viewport& view, const QPointF& at)
{
    const ViewportPick hit = view.pick(at, true, true);
    if (hit.id.isEmpty() || hit.kind != 2) {
        if (view.messageCallback)
            view.messageCallback(QStringLiteral("請指向要刪除的線條；共面分割邊會合併，外輪廓刪除會打開相關面。"));
        return;
    }
    const std::vector<Entity>& objects = view.document->data().objects;
    // The group test looks at the child of the current edit context, so a line inside an unopened
    // group is refused instead of the whole group being deleted.
    const Entity* child = findEntity(objects, contextChild(objects, hit.id, view.selection.editContext));
    if (child && child->kind == EntityKind::Group)
        throw std::runtime_error("請先雙擊進入群組，再刪除內部線條。");
    const ViewportPick target = view.selectionTarget(hit);
    if (target.id.isEmpty())
        return;
    // The dimension selection is held apart from the object selection and has to be cleared
    // separately before erasing.
    view.dimensionState->selectedDimensionId.clear();
    view.selection.select(SelectionItem{target.id, target.kind, target.index}, false);
    view.selectionChanged();
    view.erase(false);
}

} // namespace ruvo
