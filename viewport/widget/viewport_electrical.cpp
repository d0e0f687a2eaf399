// The electrical point tool: symbols placed by height and lateral distance
// from a clicked wall corner, or directly on the face under the cursor.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_electrical_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "import/electrical/electrical_points.h"
#include "import/electrical/electrical_symbols.h"
#include "model/document/document.h"
#include "model/records/drawing_document.h"
#include "model/records/numeric_input.h"
#include "model/records/scene_hierarchy.h"

#include <QSet>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr int electricalTool = 27;

// A zero vector comes back unchanged, which avoids a division by zero.
Vec3 unit(const Vec3& v)
{
    const double l = length(v);
    return l > 0.0 ? v * (1.0 / l) : v;
}

// The first group carrying electrical metadata at the object or above it.
const Entity* electricalGroupAbove(const std::vector<Entity>& entities, const QString& id)
{
    // Remembers the visited ids, so parent links that form a loop end the search instead of
    // running for ever.
    QSet<QString> seen;
    const Entity* e = findEntity(entities, id);
    while (e && !seen.contains(e->id)) {
        if (e->kind == EntityKind::Group && e->electrical)
            return e;
        seen.insert(e->id);
        e = e->parentId.isEmpty() ? nullptr : findEntity(entities, e->parentId);
    }
    return nullptr;
}

double defaultHeight(const ViewportElectricalState& electrical)
{
    return isSwitchKind(electrical.electricalMetadata.kind) ? electrical.electricalSwitchHeight
                                                            : electrical.electricalSocketHeight;
}

} // namespace

void Viewport::startElectricalPlacement(const ElectricalMetadata& metadata)
{
    // The metadata is tried on a throwaway group first; if that throws, the stored metadata keeps
    // its old value.
    Entity scratch(EntityKind::Group);
    applyElectricalSymbol(scratch, metadata);
    electricalState->electricalMetadata = metadata;
    electricalState->electricalExisting = metadata.existing;
    if (toolState->tool == electricalTool)
        electricalPlacementPreview(QPointF(inputState->cursorPosition));
}

// Drops the corner, the target and the preview but keeps the chosen symbol and the default
// heights, so the next placement starts with the same settings.
void resetElectricalPlacement(ViewportElectricalState& electrical)
{
    electrical.cornerFrame.reset();
    electrical.lateralSign = 1;
    electrical.lateralSideChosen = false;
    electrical.electricalTargetId.clear();
    electrical.electricalParentId.clear();
    electrical.placementFrame.reset();
    electrical.electricalPreviewLines.clear();
    electrical.electricalPreview.clear();
}

// Works out where a symbol would land for a cursor position and leaves the answer in
// placementFrame, which the click and commit methods read. Without a corner the frame follows the
// face under the cursor; with one, the symbol slides along the wall at the default height.
void Viewport::electricalPlacementPreview(const QPointF& at)
{
    // Cleared first, so that the early return below leaves no old placement that a click could
    // commit.
    electricalState->placementFrame.reset();
    electricalState->electricalPreviewLines.clear();
    electricalState->electricalPreview.clear();
    FaceFrame frame = workPlaneFrame();

    const auto faceFrameOf = [this](const ViewportPick& hit) -> std::optional<FaceFrame> {
        for (const DisplayObject& object : sceneRenderer.objects) {
            if (object.id == hit.id && object.topology && object.topology->faceFrames.contains(hit.index))
                return object.topology->faceFrames.value(hit.index);
        }
        return std::nullopt;
    };
    // The symbol is to become a sibling of the object it is placed on, in that object's group.
    const auto parentOf = [this](const QString& id) {
        const Entity* e = findEntity(document->data().objects, id);
        return e ? e->parentId : QString();
    };

    if (electricalState->cornerFrame) {
        frame = *electricalState->cornerFrame;
        const ViewportPick hit = pick(at, false, false);
        const QPointF cornerOnScreen = projectToScreen(electricalState->cornerFrame->origin);
        // Within 6 pixels of the corner the wall is left as it is, since the pick there could
        // easily jump between the walls that meet in it.
        if (!hit.id.isEmpty() && std::hypot(at.x() - cornerOnScreen.x(), at.y() - cornerOnScreen.y()) > 6.0) {
            if (const std::optional<FaceFrame> face = faceFrameOf(hit)) {
                const Vec3 n = face->normal;
                const double planeDistance = std::abs(dot(electricalState->cornerFrame->origin - face->origin, n));
                // Only a vertical face whose plane passes through the corner may take over. The
                // user can thus turn from one wall to the adjoining one without picking the corner
                // again.
                if (std::abs(n.z) < 1e-4 && planeDistance < 0.001) {
                    // The horizontal direction in the wall, equal to Z cross n: a normal of (0,
                    // -1, 0) gives (1, 0, 0). With Z as yAxis this makes a right-handed frame.
                    electricalState->cornerFrame->xAxis = unit(Vec3{-n.y, n.x, 0.0});
                    electricalState->cornerFrame->yAxis = Vec3{0.0, 0.0, 1.0};
                    electricalState->cornerFrame->normal = n;
                    frame = *electricalState->cornerFrame;
                    electricalState->electricalTargetId = hit.id;
                    electricalState->electricalParentId = parentOf(hit.id);
                }
            }
        }
    } else {
        electricalState->electricalParentId = selection.editContext;
        electricalState->electricalTargetId.clear();
        // The exact position is tried first, then four points 3 pixels away, so a near miss still
        // finds the object. The first hit ends the search, even if it has no face frame.
        static const QPointF nudges[] = {{0, 0}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}};
        for (const QPointF& nudge : nudges) {
            const ViewportPick hit = pick(at + nudge, false, false);
            if (hit.id.isEmpty())
                continue;
            if (const std::optional<FaceFrame> face = faceFrameOf(hit)) {
                const Vec3 n = face->normal;
                // World up projected into the face, so symbols stand upright on walls and slopes.
                // On a floor with n = (0, 0, 1) nothing is left of it, and world Y takes its
                // place.
                Vec3 up = Vec3{0, 0, 1} - n * n.z;
                if (length(up) < 1e-6)
                    up = Vec3{0, 1, 0} - n * n.y;
                frame.origin = hit.point;
                frame.yAxis = unit(up);
                frame.xAxis = cross(frame.yAxis, n);
                frame.normal = n;
                electricalState->electricalTargetId = hit.id;
                electricalState->electricalParentId = parentOf(hit.id);
            }
            break;
        }
    }

    std::optional<SnapResult> snap = snapPoint(at, frame, false);
    std::optional<Vec3> point = pointOnPlane(at, frame);
    // A snap counts only if it lies within 0.001 of the placement plane. Otherwise the cursor's
    // own point on the plane is used and the snap is dropped, so no marker shows a point that was
    // not taken.
    if (snap && std::abs(dot(snap->point - frame.origin, frame.normal)) <= 0.001)
        point = snap->point;
    else
        snap.reset();
    setCurrentSnap(snap);
    if (!point) {
        previewState->currentPoint.reset();
        update();
        return;
    }

    double lateral = 0.0;
    if (electricalState->cornerFrame) {
        // Signed distance from the corner along the wall. The side is updated only beyond 1 mm:
        // -250 sets the sign to -1, while 0.4 keeps the last choice, so small movements at the
        // corner do not flip it.
        lateral = dot(*point - electricalState->cornerFrame->origin, electricalState->cornerFrame->xAxis);
        if (std::abs(lateral) > 1.0) {
            electricalState->lateralSign = lateral < 0.0 ? -1 : 1;
            electricalState->lateralSideChosen = true;
        }
        // The cursor decides only the distance along the wall. At 500 along and 900 up, with a
        // default height of 300, the point is 500 along and 300 up.
        point = electricalState->cornerFrame->origin + electricalState->cornerFrame->xAxis * lateral
            + electricalState->cornerFrame->yAxis * defaultHeight(*electricalState);
    }
    previewState->currentPoint = point;
    frame.origin = *point;
    electricalState->placementFrame = frame;
    inputState->hoverPick = ViewportPick{};

    const double a = electricalState->electricalMetadata.angle * std::numbers::pi / 180.0;
    const double s = electricalState->electricalMetadata.size;
    // Turns a symbol point by the angle, scales it by the size and lifts it into the world: (1, 0)
    // at 90 degrees and size 100 becomes (0, 100) in the frame.
    const auto place = [&](const QPointF& p) {
        const double x = s * (p.x() * std::cos(a) - p.y() * std::sin(a));
        const double y = s * (p.x() * std::sin(a) + p.y() * std::cos(a));
        return frame.toWorld({x, y, 0.0});
    };
    for (const DrawingCurve& curve : electricalSymbolCurves(electricalState->electricalMetadata.kind,
                                                            electricalState->electricalMetadata.existing)) {
        // Flattened in symbol units, before place() applies the size. A polyline of n points gives
        // n - 1 segments.
        const std::vector<QPointF> points = flattenCurve(curve, 0.002);
        for (std::size_t i = 1; i < points.size(); ++i)
            electricalState->electricalPreviewLines.push_back({place(points[i - 1]), place(points[i])});
    }
    if (electricalState->cornerFrame) {
        // The foot is the symbol's position brought down to the corner's height. The two guide
        // lines run from the corner to the foot and from there up to the symbol.
        const Vec3 foot = electricalState->cornerFrame->origin
            + frame.xAxis * dot(*point - electricalState->cornerFrame->origin, frame.xAxis);
        electricalState->electricalPreviewLines.push_back({electricalState->cornerFrame->origin, foot});
        electricalState->electricalPreviewLines.push_back({foot, *point});
        if (toolPromptChanged) {
            // Measured from the picked corner, not from the floor, just like the height that is
            // typed in.
            const double height
                = dot(*point - electricalState->cornerFrame->origin, electricalState->cornerFrame->yAxis);
            toolPromptChanged(QStringLiteral("電位定位 · 高度 %1 mm · 橫向 %2 mm · 輸入距離（使用預設高度）或 高度,距離；亦可再點一下；Esc 重新選角")
                                  .arg(QString::number(height, 'f', 1), QString::number(std::abs(lateral), 'f', 1)));
        }
    }
    // The renderer's vertices are taken from the finished line list in pairs, so symbol strokes
    // and guide lines go through the same path.
    for (const auto& [from, to] : electricalState->electricalPreviewLines) {
        MeshVertex v;
        v.position = {float(from.x), float(from.y), float(from.z)};
        electricalState->electricalPreview.push_back(v);
        v.position = {float(to.x), float(to.y), float(to.z)};
        electricalState->electricalPreview.push_back(v);
    }
    toolState->toolStage = 4;
    update();
}

void Viewport::placeElectricalClick(const QPointF& at)
{
    // Recomputed at the click itself, so the placement does not depend on where the last mouse
    // move ended.
    electricalPlacementPreview(at);
    if (!electricalState->placementFrame)
        return;
    // In corner mode the first click only fixes the reference and returns; a second click or typed
    // numbers then place the symbol.
    if (electricalState->wallCornerMode && !electricalState->cornerFrame) {
        if (electricalState->electricalTargetId.isEmpty() || std::abs(electricalState->placementFrame->normal.z) > 1e-4)
            throw std::runtime_error("牆角定位請先點垂直牆面上的參考角；地面電位可選「直接點放」。");
        if (isEffectivelyLocked(document->data().objects, electricalState->electricalTargetId))
            throw std::runtime_error("所指向物件已鎖定；請先解鎖。");
        electricalState->cornerFrame = electricalState->placementFrame;
        previewState->firstPoint = electricalState->placementFrame->origin;
        // The new corner has no side yet. Until the cursor moves along the wall,
        // applyElectricalNumbers refuses a distance other than zero.
        electricalState->lateralSideChosen = false;
        if (toolPromptChanged)
            toolPromptChanged(QStringLiteral("參考角已定。沿牆向左／右移鼠標，輸入 高度,橫向距離，例如 200,1500，再按 Enter。"));
        update();
        return;
    }
    commitElectrical();
}

void Viewport::applyElectricalNumbers(const QString& text)
{
    if (!electricalState->cornerFrame)
        throw std::runtime_error("請先點牆角作參考，再移鼠標定方向，輸入 高度,橫向距離。");
    std::vector<double> values = parseLengthInput(text, false);
    // A single number is the distance, and the default height is put in front of it: "1500" means
    // default height and 1500 along the wall, "200,1500" means height 200.
    if (values.size() == 1)
        values.insert(values.begin(), defaultHeight(*electricalState));
    // Written as a negated comparison so that NaN is refused as well as negative values.
    if (values.size() != 2 || !(values[0] >= 0.0) || !(values[1] >= 0.0))
        throw std::runtime_error("請輸入 高度,橫向距離（非負毫米），例如 200,1500。");
    if (values[1] > 0.0 && !electricalState->lateralSideChosen)
        throw std::runtime_error("請先沿牆向左或右移動鼠標，選擇電位方向。");
    FaceFrame frame = *electricalState->cornerFrame;
    // The typed distance has no sign; the side comes from the last cursor movement. "200,1500"
    // with sign -1 goes 1500 against xAxis and 200 up from the corner.
    frame.origin = electricalState->cornerFrame->origin
        + electricalState->cornerFrame->xAxis * (values[1] * electricalState->lateralSign)
        + electricalState->cornerFrame->yAxis * values[0];
    electricalState->placementFrame = frame;
    commitElectrical();
}

// Both ways of placing end here, by click and by numbers, so the lock test covers typed input too.
void Viewport::commitElectrical()
{
    if (!electricalState->placementFrame)
        return;
    if (!electricalState->electricalTargetId.isEmpty()
        && isEffectivelyLocked(document->data().objects, electricalState->electricalTargetId))
        throw std::runtime_error("所指向物件已鎖定；請先解鎖。");
    const FaceFrame frame = *electricalState->placementFrame;
    const QString parent = electricalState->electricalParentId;
    const ElectricalMetadata metadata = electricalState->electricalMetadata;
    document->transact(QStringLiteral("Place 3D electrical symbol"), [&](std::vector<Entity>& entities) {
        placeElectricalPoints(entities, parent, frame, metadata);
    });
    // Reset only after the transaction: if it throws, the corner stays and the user can try again.
    // After a success the next symbol needs a new corner, while the metadata stays for repeated
    // placing.
    electricalState->cornerFrame.reset();
    previewState->firstPoint.reset();
    electricalState->lateralSideChosen = false;
    electricalState->electricalPreviewLines.clear();
    electricalState->electricalPreview.clear();
    electricalState->placementFrame.reset();
    selection.items.clear();
    syncDocument();
    if (modelEditedCallback)
        modelEditedCallback();
    selectionChanged();
    if (toolPromptChanged) {
        toolPromptChanged(electricalKindLabel(metadata.kind)
                          + (metadata.existing ? QStringLiteral(" · 原有／藍色") : QStringLiteral(" · 新造／紅色"))
                          + (electricalState->wallCornerMode
                                 ? QStringLiteral(" · 已放置。再點牆角定位下一個電位；Space 返回選取。")
                                 : QStringLiteral(" · 可繼續點放；Space 返回選取。")));
    }
}

// Applies the current settings to each electrical group the selection touches. Several selected
// parts of one group count once, and all groups change in a single undo step.
void Viewport::applyElectricalToSelection()
{
    const std::vector<Entity>& objects = document->data().objects;
    QList<QString> groups;
    for (const SelectionItem& item : selection.items) {
        const Entity* group = electricalGroupAbove(objects, item.objectId);
        if (group && !groups.contains(group->id))
            groups.push_back(group->id);
    }
    if (groups.isEmpty())
        throw std::runtime_error("請先選擇 3D 電掣／插座群組。");
    const ElectricalMetadata metadata = electricalState->electricalMetadata;
    document->transact(QStringLiteral("Edit 3D electrical symbols"), [&](std::vector<Entity>& entities) {
        for (const QString& id : groups)
            updateElectricalGroup(entities, id, metadata);
    });
    syncDocument();
    if (modelEditedCallback)
        modelEditedCallback();
}

// The first selected item that belongs to an electrical group decides; differing values in further
// groups are not reported.
std::optional<ElectricalMetadata> Viewport::selectedElectricalMetadata() const
{
    if (!document)
        return std::nullopt;
    const std::vector<Entity>& objects = document->data().objects;
    for (const SelectionItem& item : selection.items) {
        if (const Entity* group = electricalGroupAbove(objects, item.objectId))
            return group->electrical;
    }
    return std::nullopt;
}

} // namespace ruvo
