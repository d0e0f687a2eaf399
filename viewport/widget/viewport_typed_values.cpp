// Typed values of the measurements box: lengths, sizes, angles, factors and
// copy counts drive the active tool's preview and commit it.
#include "viewport/widget/viewport.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/document.h"
#include "model/records/numeric_input.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/copy_array.h"
#include "viewport/tools/tool_kind.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

bool is(int tool, ruvo::Tool kind)
{
    return tool == static_cast<int>(kind);
}

} // namespace

void Viewport::applyNumbers(const QString& text)
{
    if (is(tool, ruvo::Tool::Move) && !selectedLightId.isEmpty()) {
        moveLightByNumbers(text);
        return;
    }
    if (interruptedTool)
        throw std::runtime_error("先按空白鍵繼續原本工具，再輸入尺寸 / Press Space to resume before entering dimensions");
    const QString trimmed = text.trimmed();
    if (is(tool, ruvo::Tool::Sphere)) {
        applySphereSize(text, 0);
        return;
    }
    if (is(tool, ruvo::Tool::Surface) || is(tool, ruvo::Tool::Pull) || is(tool, ruvo::Tool::TurnProfile)) {
        applyDirectSurfaceNumbers(text);
        return;
    }
    if (is(tool, ruvo::Tool::ElectricalPoint)) {
        applyElectricalNumbers(text);
        return;
    }
    if (is(tool, ruvo::Tool::Revolve)) {
        if (trimmed.isEmpty()) {
            finishRevolve(360.0);
            return;
        }
        const std::vector<double> angle = parseLengthInput(trimmed, true);
        if (angle.size() != 1)
            throw std::runtime_error("請輸入一個角度。 / Enter one angle.");
        finishRevolve(angle.front());
        return;
    }
    if (isCopyArrayText(trimmed, copyArray.has_value())) {
        applyCopyArray(trimmed);
        return;
    }
    if (is(tool, ruvo::Tool::Polygon) && (trimmed.endsWith(QLatin1Char('s')) || trimmed.endsWith(QLatin1Char('S')))) {
        bool ok = false;
        const int sides = trimmed.chopped(1).toInt(&ok, 10);
        if (!ok || sides < 3 || sides > 128)
            throw std::runtime_error("Polygon sides must be 3–128");
        polygonSideCount = sides;
        if (firstPoint)
            updatePreview(QPointF(cursorPosition), std::nullopt);
        const QString prompt = QStringLiteral("Polygon · %1 sides").arg(sides);
        if (toolPromptChanged)
            toolPromptChanged(prompt);
        if (messageCallback)
            messageCallback(prompt);
        return;
    }
    if (is(tool, ruvo::Tool::Divide)) {
        const std::vector<double> count = parseLengthInput(trimmed, true);
        if (count.size() != 1 || count.front() != std::floor(count.front()) || std::abs(count.front()) > 1e9)
            throw std::runtime_error("Segments 必須是整數 / Enter an integer segment count");
        setDivideSegments(static_cast<int>(count.front()));
        finishDivide();
        return;
    }
    // Rings and scale handles of the gumball, and the centre arc's sweep, take degrees or factors.
    const bool gumballAngleOrScale = activeGizmoHandle && int(activeGizmoHandle->kind) >= int(GizmoHandleKind::axisRing)
        && int(activeGizmoHandle->kind) <= int(GizmoHandleKind::uniformScale);
    const bool angleOrScale = is(tool, ruvo::Tool::Rotate) || is(tool, ruvo::Tool::Scale) || gumballAngleOrScale
        || (is(tool, ruvo::Tool::Arc) && currentArcMode() == 2);
    std::vector<double> values = parseLengthInput(trimmed, angleOrScale);
    toolStage = 5;

    if (surfaceDrawingActive() && !firstPoint)
        throw std::runtime_error("先喺曲面點起點 / Pick a start point on the surface first");
    if (isProfileTool(tool) && !firstPoint) {
        pickFrame = workPlaneFrame();
        firstPoint = pickFrame->origin;
        currentPoint = firstPoint;
        takeSelectedObjects();
    }
    if (!transaction.active) {
        if (isTransformTool(tool)) {
            takeSelectedObjects();
            if (operandIds.isEmpty()) {
                transaction.cancel();
                throw std::runtime_error("Select visible geometry");
            }
            const Bounds box = visibleBounds(operandIds);
            transformPivot = customPivot ? *customPivot : (box.min + box.max) * 0.5;
            firstPoint = transformPivot;
            pickFrame = workPlaneFrame();
            secondPoint = *firstPoint + pickFrame->xAxis * 100.0;
            if (is(tool, ruvo::Tool::Rotate) && operandIds.size() == 1 && !customPivot) {
                // One object turns about its own origin and its own z axis.
                const gp_Trsf placed = worldTransform(document->data().objects, operandIds.front());
                const gp_XYZ origin = placed.TranslationPart();
                const gp_Dir z = gp_Dir(0, 0, 1).Transformed(placed);
                const gp_Dir x = gp_Dir(1, 0, 0).Transformed(placed);
                transformPivot = Vec3{origin.X(), origin.Y(), origin.Z()};
                firstPoint = transformPivot;
                FaceFrame frame = *pickFrame;
                frame.origin = *firstPoint;
                frame.normal = Vec3{z.X(), z.Y(), z.Z()};
                // Keep the work plane's x where it lies across the new axis.
                Vec3 xAxis = frame.xAxis - dot(frame.xAxis, frame.normal) * frame.normal;
                if (length(xAxis) <= 1e-9)
                    xAxis = Vec3{x.X(), x.Y(), x.Z()};
                frame.xAxis = xAxis / length(xAxis);
                frame.yAxis = cross(frame.normal, frame.xAxis);
                pickFrame = frame;
                secondPoint = *firstPoint + pickFrame->xAxis * 100.0;
            }
            inputStateTool = tool;
        } else if (isPushTool(tool)) {
            for (const SelectionItem& item : selection.items)
                if (item.kind == 3)
                    throw std::runtime_error(
                        "這個工具需要線或面；請先點選目標幾何，不能對單點推拉、偏移或圓角。");
            if (selection.items.empty())
                throw std::runtime_error("Select a face first");
            const SelectionItem first = selection.items.front();
            const Entity* entity = findEntity(document->data().objects, first.objectId);
            if (!entity || entity->kind == EntityKind::Group)
                throw std::runtime_error("Select a face first");

            if (is(tool, ruvo::Tool::PushPull) && selection.items.size() == 1
                && (entity->kind == EntityKind::Rectangle || entity->kind == EntityKind::Circle) && first.kind == 0) {
                if (values.size() != 1 || !(values.front() > 0.0))
                    throw std::runtime_error(
                        "Pick a face for signed Push/Pull; total primitive thickness must be positive");
                const double height = values.front();
                document->edit(entity->id, [height](Entity& e) { e.height = height; }, QStringLiteral("Push/Pull"));
                resetToolState();
                if (modelEditedCallback)
                    modelEditedCallback();
                return;
            }
            const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(document->data().objects, *entity));
            if (is(tool, ruvo::Tool::Fillet)) {
                bool edgeSelected = false;
                for (const SelectionItem& item : selection.items)
                    edgeSelected = edgeSelected || item.kind == 2;
                if (!edgeSelected && TopExp_Explorer(shape, TopAbs_SOLID).More())
                    throw std::runtime_error("3D Fillet requires selected edges, not a face or whole solid");
            }
            const int face = first.kind == 1 ? first.index : 1;
            pickedElement = ViewportPick{entity->id, 1, face, Vec3{}, 1e100};
            const bool faces = TopExp_Explorer(shape, TopAbs_FACE).More();
            if (is(tool, ruvo::Tool::Fillet)) {
                pickFrame = workPlaneFrame();
                if (first.kind == 1) {
                    try {
                        pickFrame = planarFaceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, face)), Vec3{});
                    } catch (const std::exception&) {
                    } catch (const Standard_Failure&) {
                    }
                }
                if (!faces) {
                    pickedElement.kind = 2;
                    pickedElement.index = 0;
                }
            } else if (is(tool, ruvo::Tool::Offset) && !faces) {
                pickedElement.kind = 2;
                pickedElement.index = 0;
                pickFrame = workPlaneFrame();
            } else if (is(tool, ruvo::Tool::Offset)) {
                pickFrame = planarFaceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, face)), Vec3{});
            } else {
                pickFrame = faceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, face)));
            }
            firstPoint = pickFrame->origin;
            takeSelectedObjects();
            if (is(tool, ruvo::Tool::PushPull))
                operandIds = {entity->id};
            if (!is(tool, ruvo::Tool::Fillet))
                previewResultIds = operandIds;
            inputStateTool = tool;
        }
    }
    if (guideOffset) {
        if (values.size() != 1 || std::abs(values.front()) <= 1e-7)
            throw std::runtime_error("請輸入一個非零偏移距離 / Enter one nonzero offset");
        offsetGuideDistance(guideOffset->offsetNormal * values.front());
        return;
    }
    if (is(tool, ruvo::Tool::TapeMeasure)) {
        addTypedTapeGuide(values.front());
        return;
    }
    if (is(tool, ruvo::Tool::InfiniteGuide)) {
        if (!firstPoint || values.size() != 3)
            throw std::runtime_error("先點起點，再輸入方向 dx,dy,dz，例如 0,0,1。");
        finishGuideLine(*firstPoint + Vec3{values[0], values[1], values[2]});
        return;
    }
    if (!transaction.active)
        throw std::runtime_error("Start a drawing or editing operation first");
    if (is(tool, ruvo::Tool::PushPull)) {
        if (values.size() != 1)
            throw std::runtime_error("Push/Pull needs one distance");
        if (!trimmed.startsWith(QLatin1Char('-')) && !trimmed.startsWith(QLatin1Char('+')))
            values.front() *= positiveBasis;
    }
    updatePreview(QPointF(cursorPosition), values);
    if (is(tool, ruvo::Tool::Line))
        placeChainPoint();
    else
        commitPreview();
}

void Viewport::addTypedTapeGuide(double distance)
{
    if (!firstPoint)
        throw std::runtime_error("Pick a measurement start point");
    // A zero length would make no edge; the tape stays waiting for a usable length.
    if (std::abs(distance) <= 1e-7)
        throw std::runtime_error("Guide length must be nonzero");
    const FaceFrame plane = workPlaneFrame();
    Vec3 direction = currentPoint ? *currentPoint - *firstPoint : plane.xAxis;
    if (length(direction) <= 1e-7)
        direction = plane.xAxis;
    const Vec3 start = *firstPoint;
    const Vec3 end = start + distance * (direction / length(direction));
    const TopoDS_Shape edge
        = BRepBuilderAPI_MakeEdge(gp_Pnt(start.x, start.y, start.z), gp_Pnt(end.x, end.y, end.z)).Edge();
    Entity guide = makeBrepEntity(edge, QStringLiteral("Guide"), selection.editContext, document->data().objects);
    guide.guide = true;
    document->add(std::move(guide));
    resetToolState();
    dragDistance = std::abs(distance);
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
