// Press steps of the Trim and Extend tools and of Restore fillets: picking a
// boundary and the edge to cut or lengthen, and collecting fillet edges and
// faces for the restore.
#include "viewport/widget/viewport.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sketch_boundary.h"
#include "geometry/solids/trim_extend.h"
#include "geometry/topology/sketch_integration.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAdaptor_Surface.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>

#include <stdexcept>

namespace ruvo {

void Viewport::trimExtendPress(const QPointF& at)
{
    const ViewportPick hit = pick(at, true, true);
    if (hit.id.isEmpty() || hit.kind != 2)
        return;
    const std::vector<Entity>& objects = document->data().objects;
    if (contextChild(objects, hit.id, selection.editContext) != hit.id)
        throw std::runtime_error("請先雙擊進入群組，再選邊線。");
    toolMessage.clear();
    const bool extend = tool == 22;
    if (referencePick.id.isEmpty() || !findEntity(objects, referencePick.id)) {
        referencePick = hit;
        selection.select(SelectionItem{hit.id, 2, hit.index}, false);
        selectionChanged();
        if (messageCallback)
            messageCallback(extend ? QStringLiteral("已選界線 · 點要拉長的線，靠近要延伸的一端")
                                   : QStringLiteral("已選界線 · 點要剪走的一段"));
        return;
    }
    if (hit.id == referencePick.id && hit.index == referencePick.index)
        throw std::runtime_error("這是已選界線，請點另一條線。按 Esc 可重選界線。");
    if (isEffectivelyLocked(objects, hit.id))
        throw std::runtime_error("要修改的線已鎖定。");

    const Entity* target = findEntity(objects, hit.id);
    const Entity* boundary = findEntity(objects, referencePick.id);
    const TopoDS_Shape targetShape = entityWorldShape(worldPlacedEntity(objects, *target));
    const TopoDS_Shape boundaryShape = entityWorldShape(worldPlacedEntity(objects, *boundary));
    const TopoDS_Shape boundaryEdge = subShape(boundaryShape, TopAbs_EDGE, referencePick.index);
    const TopoDS_Shape targetEdge = subShape(targetShape, TopAbs_EDGE, hit.index);
    const TopoDS_Shape edited =
        trimOrExtendEdge(targetEdge, boundaryEdge, gp_Pnt(hit.point.x, hit.point.y, hit.point.z), extend);

    const QString id = hit.id;
    const int index = hit.index;
    document->transact(QStringLiteral("Trim / extend edge"), [&](std::vector<Entity>& entities) {
        const Entity* entity = findEntity(entities, id);
        if (!entity)
            throw std::runtime_error("Subgeometry no longer exists");
        const TopoDS_Shape shape = editSketchBoundary(entityWorldShape(worldPlacedEntity(entities, *entity)), {index}, edited);
        setWorldShape(entities, id, shape);
        integrateLooseSketch(entities, id, {});
    });
    referencePick = ViewportPick{};
    selectObject(QString());
    if (modelEditedCallback)
        modelEditedCallback();
    if (messageCallback)
        messageCallback(QStringLiteral("已完成 · 點下一條界線，或按空白鍵返回選取"));
    syncDocument();
}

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
        if (BRepAdaptor_Surface(TopoDS::Face(face), Standard_False).GetType() != GeomAbs_Cylinder)
            throw std::runtime_error("請點圓弧或圓角曲面，避免還原整個平面。");
    } else if (hit.kind != 2) {
        return;
    }
    toolMessage.clear();
    selection.select(SelectionItem{hit.id, hit.kind, hit.index}, true);
    selectionChanged();
}

} // namespace ruvo
