// The Fillet tool: selected edges (or a picked face) rounded by the radius
// dragged from the press point or typed, as an exact live preview.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/solids/solid_fillet.h"
#include "geometry/solids/sweep.h"
#include "model/document/document.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <TopAbs_ShapeEnum.hxx>

#include <QHash>

#include <stdexcept>

namespace ruvo {

// Records the press that filletPreview later measures from and reads the pressed element out of.
// Nothing is rounded yet, since both points start at the hit and the drag length is zero.
void Viewport::startFilletPreview(const ViewportPick& hit, const QPointF& at)
{
    // The radius is dragged in the plane of the face pressed on (or beside the edge), through the press.
    pickDrawingPlane(at);
    // The plane must pass through the press point, and it has to be moved before workPlaneFrame is
    // read for the pick frame below.
    if (snapState->drawingFaceFrame)
        snapState->drawingFaceFrame->origin = hit.point;
    takeSelectedObjects();
    previewState->pickedElement = hit;
    previewState->pickFrame = workPlaneFrame();
    previewState->firstPoint = hit.point;
    previewState->currentPoint = hit.point;
    inputState->inputStateTool = toolState->tool;
    if (messageCallback)
        messageCallback(QStringLiteral("移動滑鼠預覽圓角 · 輸入 R50 · 點擊或 Enter 確認"));
    update();
}

// Rounds the operands with a typed radius or, without one, the dragged distance. Shapes are read
// from the transaction's base entities, not from the last preview, so going from radius 10 to 20
// gives a plain 20 and not a fillet on top of a fillet.
void Viewport::filletPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed)
{
    const std::vector<Entity>& base = transaction.baseEntities;
    const QString pickedId = previewState->pickedElement.id;
    // Stays null when the pressed id is not among the base entities. It is used further down just
    // for the operand with that same id.
    TopoDS_Shape pickedShape;
    if (const Entity* picked = findEntity(base, pickedId))
        pickedShape = entityWorldShape(worldPlacedEntity(base, *picked));

    // A typed entry must hold exactly one value and overrides the cursor. Otherwise the radius is
    // the straight distance from the press: an offset of (30, 40, 0) gives 50. When no point can
    // be inferred, the method returns and leaves the current preview as it is.
    double radius = 0.0;
    if (typed) {
        if (typed->size() != 1)
            throw std::runtime_error("請輸入一個圓角半徑，例如 R20。");
        radius = typed->front();
    } else {
        const std::optional<Vec3> point = inferPoint(cursor, false);
        if (!point || !previewState->firstPoint)
            return;
        radius = length(*point - *previewState->firstPoint);
    }
    const QList<QString> operands = previewState->operandIds;
    // Picked indices are grouped by object, because each index counts within its own object's
    // shape. Kind 2 is an edge and kind 1 a face; a whole object, kind 0, adds no index.
    QHash<QString, std::vector<int>> edges;
    QHash<QString, std::vector<int>> faces;
    bool subElements = false;
    for (const SelectionItem& item : selection.items) {
        // An item of an object outside the operands, or inside a closed group, is refused rather than left out.
        if (!operands.contains(item.objectId)
            || contextChild(base, item.objectId, selection.editContext) != item.objectId)
            throw std::runtime_error("請先進入群組，再選取要圓角的邊線。");
        if (item.kind == 3)
            throw std::runtime_error("圓角需要選擇邊線。");
        if (item.kind == 2)
            edges[item.objectId].push_back(item.index);
        if (item.kind == 1)
            faces[item.objectId].push_back(item.index);
        subElements = subElements || item.kind != 0;
    }
    // With a single operand and no picked edges or faces, a press on a face stands for choosing
    // that face.
    if (operands.size() == 1 && previewState->pickedElement.kind == 1 && edges.isEmpty() && faces.isEmpty())
        faces[pickedId].push_back(previewState->pickedElement.index);

    QList<QString> results = operands;
    transaction.preview([&](std::vector<Entity>& entities) {
        std::vector<TopoDS_Shape> loose;
        QList<QString> looseIds;
        for (const QString& id : operands) {
            const Entity* entity = findEntity(base, id);
            if (!entity || entity->kind == EntityKind::Group || isEffectivelyLocked(base, id))
                throw std::runtime_error("請先進入群組或解鎖要圓角的物件。");
            const TopoDS_Shape shape
                = id == pickedId ? pickedShape : entityWorldShape(worldPlacedEntity(base, *entity));
            // A lone edge has no corner to round, so when there are several operands the
            // single-edge ones are set aside and joined into one path first. With one operand the
            // edge goes straight to filletGeometry.
            if (operands.size() > 1 && shape.ShapeType() == TopAbs_EDGE) {
                loose.push_back(shape);
                looseIds.append(id);
                continue;
            }
            // An object without picked edges or faces passes empty lists here, as value() returns
            // an empty vector for a missing key.
            setWorldShape(entities, id, filletGeometry(shape, radius, edges.value(id), faces.value(id)));
        }
        // The rounded path is stored in the first loose object and the others are erased from the
        // preview. Lines A, B and C become one path held by A.
        if (!loose.empty()) {
            const TopoDS_Shape path = buildPathWire(loose, false);
            setWorldShape(entities, looseIds.front(), filletGeometry(path, radius, {}, {}));
            const QList<QString> merged = looseIds.mid(1);
            results.append(merged);
            eraseEntities(entities, merged);
        }
    });
    previewState->previewResultIds = results;
    previewState->selectHighlightsOnCommit = subElements;
    previewState->dragDistance = radius;
    previewState->previewLabel = QStringLiteral("Fillet");
}

} // namespace ruvo
