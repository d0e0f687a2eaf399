// Divide a chain of edges into equal arc-length parts, and weld free lines into one chain.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_divide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/solids/divide_weld.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

const char* needEdges = "Divide 需要 Edge，不是 Face 或 Solid。";

std::runtime_error failure(const char* text) { return std::runtime_error(text); }

// Counts distinct subshapes: an edge shared by two faces is met twice but counted once. The count
// is also the highest index, as numbering starts at 1.
int countOf(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    return map.Extent();
}

} // namespace

bool divideUnderWay(const ViewportDivideState& divide)
{
    return divide.divideChainActive && !divide.divideShape.IsNull();
}

// Checks the selection completely before it touches the tool, so a refusal leaves the current tool
// and its state as they were.
void Viewport::startDivide()
{
    if (selection.items.empty())
        throw failure("請選一條 Edge，或同一物件的連續線段。 / Select an edge or connected chain");
    const auto& objects = document->data().objects;
    const QString id = selection.items.front().objectId;
    const Entity* entity = findEntity(objects, id);
    // The last test requires the object to be its own child in the open group, so something nested
    // deeper is refused until its group is entered.
    if (!entity || isEffectivelyLocked(objects, id) || entity->kind == EntityKind::Group
        || contextChild(objects, id, selection.editContext) != id)
        throw failure("請先進入群組，並選取未鎖定的邊線。 / Enter the group and select unlocked edges");
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(objects, *entity));
    std::vector<int> edges;
    for (const SelectionItem& item : selection.items) {
        if (item.objectId != id)
            throw failure("Divide 請一次選取同一物件的相連邊線。");
        // Kind 2 is a single edge. A whole object, kind 0, is accepted only if it has no faces,
        // and then contributes all its edges: a wire of 4 edges gives 1, 2, 3, 4.
        if (item.kind == 2) {
            edges.push_back(item.index);
        } else if (item.kind == 0 && countOf(shape, TopAbs_FACE) == 0) {
            for (int e = 1; e <= countOf(shape, TopAbs_EDGE); ++e)
                edges.push_back(e);
        } else {
            throw failure(needEdges);
        }
    }
    ruvo::divisionPoints(shape, edges, 6); // refuses chains that cannot be divided, before anything changes
    resetToolState();
    toolState->tool = 23;
    toolState->toolStage = 0;
    inputState->inputStateTool = 23; // the divide state below belongs to this tool
    updateCursor();
    divideState->divideShape = shape;
    divideState->divideObjectId = id;
    divideState->divideEdgeNumbers = edges;
    // finishDivide compares this with the document, because the edge numbers are valid only for
    // the shape as it is now.
    divideState->divideRevision = document->revision();
    divideState->divideStartX = inputState->cursorPosition.x();
    divideState->divideChainActive = true;
    setFocus(Qt::OtherFocusReason);
    // Must come after the shape and the active flag are set, or setDivideSegments refuses. The 6
    // agrees with divideCountForCursor, which gives 6 for an unmoved cursor.
    setDivideSegments(6);
}

void Viewport::setDivideSegments(int count)
{
    if (!divideUnderWay(*divideState))
        throw failure("請先選取線條並啟動 Divide。");
    if (count < 2 || count > 1000)
        throw failure("Segments 範圍為 2–1000。");
    // Computed before any field changes, so if it throws, the previous count, points and length
    // still belong together.
    const DivisionPreview preview
        = ruvo::divisionPoints(divideState->divideShape, divideState->divideEdgeNumbers, count);
    divideState->divideSegments = count;
    this->divideState->divisionPoints = preview.points;
    divideState->divideSegmentLength = preview.partLength;
    toolState->toolStage = 4;
    if (messageCallback)
        messageCallback(QStringLiteral("Divide · Segments: %1 · 每段 %2 mm · 移動滑鼠／輸入數目；點擊或 Enter 確認，Esc 取消")
                            .arg(count)
                            .arg(QString::number(preview.partLength, 'f', 6)));
    update();
}

int divideCountForCursor(const ViewportDivideState& divide, int x)
{
    // Every 20 pixels to the right add one part and every 20 to the left remove one. Moving 60
    // right gives k = 3 and 9 parts, 60 left gives 3, and 80 left gives k = -4 and the minimum of
    // 2. Anything within 19 pixels of the start stays at 6.
    const int k = (x - divide.divideStartX) / 20; // truncates toward zero
    if (k < -3)
        return 2;
    // 6 + 994 is already 1000, so from 995 on the count is held at the limit setDivideSegments
    // accepts.
    if (k >= 995)
        return 1000;
    return 6 + k;
}

void Viewport::finishDivide()
{
    if (!divideUnderWay(*divideState))
        return;
    if (document->revision() != divideState->divideRevision)
        throw failure("模型已改變，請重新選取線條後 Divide。");
    const auto& objects = document->data().objects;
    const Entity* entity = findEntity(objects, divideState->divideObjectId);
    if (!entity)
        throw failure("模型已改變，請重新選取線條後 Divide。");
    // The task gets its own copies of the entity, the edges and the count, so it does not depend
    // on the document or the tool state while it runs.
    const Entity placed = worldPlacedEntity(objects, *entity);
    const std::vector<int> edges = divideState->divideEdgeNumbers;
    const int count = divideState->divideSegments;
    const TopoDS_Shape divided = cadTask(this, QStringLiteral("平分精確邊線…"),
                                         [placed, edges, count] { return divideEdges(entityWorldShape(placed), edges, count); });
    // Checked a second time after the task, so a division computed from an older model is not
    // written over a newer one.
    if (document->revision() != divideState->divideRevision)
        throw failure("模型已改變，平分結果未提交。");
    const QString id = divideState->divideObjectId;
    document->transact(QStringLiteral("Divide edge"),
                       [&](std::vector<Entity>& entities) { setWorldShape(entities, id, divided); });
    resetToolState();
    toolState->tool = 0;
    toolState->toolStage = 0;
    updateCursor();
    selectObject(QString());
    if (modelEditedCallback)
        modelEditedCallback();
    if (messageCallback)
        messageCallback(QStringLiteral("已建立 %1 個等弧長區段；分割點可作 Endpoint 磁吸。").arg(count));
}

// Joins the chosen edges of one object in one undo step. Unlike startDivide it takes edges only,
// so a whole wire has to be selected edge by edge.
void Viewport::weldSelectedEdges()
{
    if (selection.items.empty())
        throw failure("請選取同一物件的相連 Edge。");
    const QString id = selection.items.front().objectId;
    std::vector<int> edges;
    for (const SelectionItem& item : selection.items) {
        if (item.kind != 2 || item.objectId != id)
            throw failure("Weld 需要同一物件的相連 Edge。");
        edges.push_back(item.index);
    }
    const auto& objects = document->data().objects;
    if (!findEntity(objects, id) || isEffectivelyLocked(objects, id)
        || contextChild(objects, id, selection.editContext) != id)
        throw failure("此幾何未能在目前群組編輯。");
    resetToolState();
    document->transact(QStringLiteral("Weld edges"), [&](std::vector<Entity>& entities) {
        // Found again in the transaction's own list, since that is the one setWorldShape changes.
        const Entity* entity = findEntity(entities, id);
        if (!entity)
            throw failure("此幾何未能在目前群組編輯。");
        const TopoDS_Shape welded = weldEdges(entityWorldShape(worldPlacedEntity(entities, *entity)), edges);
        setWorldShape(entities, id, welded);
    });
    // The old edge numbers mean nothing on the welded shape, so the selection is emptied.
    selectObject(QString());
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
