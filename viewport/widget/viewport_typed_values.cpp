// Typed values of the measurements box: lengths, sizes, angles, factors and
// copy counts drive the active tool's preview and commit it.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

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

// Routes text typed in the measurements box to the active tool. Tools with their own number format
// return early; the rest share one path that parses the text, fills in whatever state a mouse pick
// would have supplied, updates the preview with the numbers and commits it. That path works on the
// viewport's shared preview, transform and input state, and needs an active transaction by the
// time it reaches the preview. Input that a check refuses is reported by throwing
// std::runtime_error with a message for the user.
bool is(int tool, ruvo::Tool kind)
{
    return tool == static_cast<int>(kind);
}

// A typed length with the Tape tool: a guide edge from the start point.
void addTypedTapeGuide(Viewport& view, double distance)
{
    if (!view.previewState->firstPoint)
        throw std::runtime_error("Pick a measurement start point");
    const FaceFrame plane = view.workPlaneFrame();
    const std::optional<Vec3>& current = view.previewState->currentPoint;
    // The hovered point gives the direction, with the work plane's x axis standing in when nothing
    // is hovered or the cursor sits on the start point; without the length test the division below
    // would be by zero.
    Vec3 direction = current ? *current - *view.previewState->firstPoint : plane.xAxis;
    if (length(direction) <= 1e-7)
        direction = plane.xAxis;
    const Vec3 start = *view.previewState->firstPoint;
    // The direction is normalised first, so the typed value alone sets the length. From (0,0,0)
    // towards (3,4,0), typing 10 ends at (6,8,0), and -10 ends at (-6,-8,0).
    const Vec3 end = start + distance * (direction / length(direction));
    const TopoDS_Shape edge
        = BRepBuilderAPI_MakeEdge(gp_Pnt(start.x, start.y, start.z), gp_Pnt(end.x, end.y, end.z)).Edge();
    Entity guide
        = makeBrepEntity(edge, QStringLiteral("Guide"), view.selection.editContext, view.document->data().objects);
    guide.guide = true;
    view.document->add(std::move(guide));
    view.resetToolState();
    // Written after resetToolState so the reset cannot overwrite it; the sign is dropped because
    // it chose the side, not the length.
    view.previewState->dragDistance = std::abs(distance);
    if (view.modelEditedCallback)
        view.modelEditedCallback();
}

} // namespace

// The order of the branches matters: those that read text in their own way must come before the
// shared parseLengthInput call, and each of them returns.
void Viewport::applyNumbers(const QString& text)
{
    // Tested ahead of the interrupted-tool check, so a selected light can still be moved by
    // numbers while a tool is interrupted.
    if (is(toolState->tool, ruvo::Tool::Move) && !selectionState->selectedLightId.isEmpty()) {
        moveLightByNumbers(text);
        return;
    }
    if (toolState->interruptedTool)
        throw std::runtime_error("先按空白鍵繼續原本工具，再輸入尺寸 / Press Space to resume before entering dimensions");
    const QString trimmed = text.trimmed();
    if (is(toolState->tool, ruvo::Tool::Sphere)) {
        applySphereSize(text, 0);
        return;
    }
    if (is(toolState->tool, ruvo::Tool::Surface) || is(toolState->tool, ruvo::Tool::Pull)
        || is(toolState->tool, ruvo::Tool::TurnProfile)) {
        applyDirectSurfaceNumbers(text);
        return;
    }
    if (is(toolState->tool, ruvo::Tool::ElectricalPoint)) {
        applyElectricalNumbers(text);
        return;
    }
    if (is(toolState->tool, ruvo::Tool::Revolve)) {
        // Empty text means a full turn, so confirming without a number still finishes the tool.
        if (trimmed.isEmpty()) {
            finishRevolve(360.0);
            return;
        }
        // The second argument is true for angles, factors and counts, and false for lengths.
        const std::vector<double> angle = parseLengthInput(trimmed, true);
        if (angle.size() != 1)
            throw std::runtime_error("請輸入一個角度。 / Enter one angle.");
        finishRevolve(angle.front());
        return;
    }
    // Whether an array already exists is passed in, since it can decide if the text counts as a
    // copy command. A match must return here, before the text is parsed as a length.
    if (isCopyArrayText(trimmed, copyState->copyArray.has_value())) {
        applyCopyArray(trimmed);
        return;
    }
    // A trailing s marks a side count: "6s" loses its last character and gives 6 sides. A number
    // without the suffix falls through and is handled as a length.
    if (is(toolState->tool, ruvo::Tool::Polygon)
        && (trimmed.endsWith(QLatin1Char('s')) || trimmed.endsWith(QLatin1Char('S')))) {
        bool ok = false;
        const int sides = trimmed.chopped(1).toInt(&ok, 10);
        if (!ok || sides < 3 || sides > 128)
            throw std::runtime_error("Polygon sides must be 3–128");
        drawState->polygonSideCount = sides;
        // With no first point there is nothing to redraw, so just the count is kept. nullopt tells
        // the preview that no size was typed.
        if (previewState->firstPoint)
            updatePreview(QPointF(inputState->cursorPosition), std::nullopt);
        if (toolPromptChanged)
            toolPromptChanged(QStringLiteral("Polygon · %1 sides").arg(sides));
        return;
    }
    if (is(toolState->tool, ruvo::Tool::Divide)) {
        const std::vector<double> count = parseLengthInput(trimmed, true);
        // The floor comparison rejects fractions and NaN, and the 1e9 limit rejects infinity and
        // keeps the cast to int in range. Zero and negative whole numbers pass this test and go on
        // to setDivideSegments.
        if (count.size() != 1 || count.front() != std::floor(count.front()) || std::abs(count.front()) > 1e9)
            throw std::runtime_error("Segments 必須是整數 / Enter an integer segment count");
        setDivideSegments(static_cast<int>(count.front()));
        finishDivide();
        return;
    }
    // Rings and scale handles of the gumball, and the centre arc's sweep, take degrees or factors.
    const bool gumballAngleOrScale = transformState->activeGizmoHandle
        && int(transformState->activeGizmoHandle->kind) >= int(GizmoHandleKind::axisRing)
        && int(transformState->activeGizmoHandle->kind) <= int(GizmoHandleKind::uniformScale);
    // The handle test above is a range over enum values, so it covers each kind declared from
    // axisRing to uniformScale. Reordering GizmoHandleKind changes which handles read degrees or
    // factors instead of lengths.
    const bool angleOrScale = is(toolState->tool, ruvo::Tool::Rotate) || is(toolState->tool, ruvo::Tool::Scale)
        || gumballAngleOrScale || (is(toolState->tool, ruvo::Tool::Arc) && currentArcMode() == 2);
    std::vector<double> values = parseLengthInput(trimmed, angleOrScale);
    toolState->toolStage = 5;

    // Must precede the fallback below, which would otherwise start the shape at the work plane's
    // origin instead of on the surface.
    if (surfaceDrawingActive() && !previewState->firstPoint)
        throw std::runtime_error("先喺曲面點起點 / Pick a start point on the surface first");
    // A profile can be drawn from a typed size alone: with no picked point it starts at the work
    // plane's origin.
    if (isProfileTool(toolState->tool) && !previewState->firstPoint) {
        previewState->pickFrame = workPlaneFrame();
        previewState->firstPoint = previewState->pickFrame->origin;
        previewState->currentPoint = previewState->firstPoint;
        takeSelectedObjects();
    }
    // With a transaction already running, the pivot, frame and operands from the pick are kept;
    // this block builds them just for numbers typed before any drag.
    if (!transaction.active) {
        if (isTransformTool(toolState->tool)) {
            takeSelectedObjects();
            if (previewState->operandIds.isEmpty()) {
                // Cancelled before throwing so that refused input leaves no transaction open.
                transaction.cancel();
                throw std::runtime_error("Select visible geometry");
            }
            // Without a custom pivot the centre of the combined bounds is used: a box from (0,0,0)
            // to (200,100,50) gives (100,50,25).
            const Bounds box = visibleBounds(previewState->operandIds);
            transformState->transformPivot
                = transformState->customPivot ? *transformState->customPivot : (box.min + box.max) * 0.5;
            previewState->firstPoint = transformState->transformPivot;
            previewState->pickFrame = workPlaneFrame();
            // A second point along the frame's x axis provides a reference direction of nonzero
            // length, as a second click would.
            previewState->secondPoint = *previewState->firstPoint + previewState->pickFrame->xAxis * 100.0;
            if (is(toolState->tool, ruvo::Tool::Rotate) && previewState->operandIds.size() == 1
                && !transformState->customPivot) {
                // One object turns about its own origin and its own z axis.
                const gp_Trsf placed = worldTransform(document->data().objects, previewState->operandIds.front());
                const gp_XYZ origin = placed.TranslationPart();
                // Transforming a gp_Dir ignores the translation and yields a unit vector, so these
                // are the object's own axes in world space.
                const gp_Dir z = gp_Dir(0, 0, 1).Transformed(placed);
                const gp_Dir x = gp_Dir(1, 0, 0).Transformed(placed);
                transformState->transformPivot = Vec3{origin.X(), origin.Y(), origin.Z()};
                previewState->firstPoint = transformState->transformPivot;
                FaceFrame frame = *previewState->pickFrame;
                frame.origin = *previewState->firstPoint;
                frame.normal = Vec3{z.X(), z.Y(), z.Z()};
                // Keep the work plane's x where it lies across the new axis.
                Vec3 xAxis = frame.xAxis - dot(frame.xAxis, frame.normal) * frame.normal;
                // The projection vanishes when the work plane's x is parallel to the new normal;
                // the object's own x, perpendicular to its z, then takes over. Otherwise, x
                // (1,0,0) with normal (0.6,0,0.8) leaves (0.64,0,-0.48), normalised below to
                // (0.8,0,-0.6).
                if (length(xAxis) <= 1e-9)
                    xAxis = Vec3{x.X(), x.Y(), x.Z()};
                frame.xAxis = xAxis / length(xAxis);
                // Normal cross x, in that order, keeps the frame right-handed.
                frame.yAxis = cross(frame.normal, frame.xAxis);
                previewState->pickFrame = frame;
                // Recomputed because both the origin and the x axis have changed since it was
                // first set.
                previewState->secondPoint = *previewState->firstPoint + previewState->pickFrame->xAxis * 100.0;
            }
            inputState->inputStateTool = toolState->tool;
        } else if (isPushTool(toolState->tool)) {
            // Item kinds here are 0 for a whole object, 1 for a face, 2 for an edge and 3 for a
            // point. One point anywhere in the selection refuses the input, even if the first item
            // is a face.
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

            // For a whole rectangle or circle the number is the total height, not a signed change:
            // typing 30 makes it 30 high whatever it was before. The edit goes straight to the
            // document and returns without using the preview.
            if (is(toolState->tool, ruvo::Tool::PushPull) && selection.items.size() == 1
                && (entity->kind == EntityKind::Rectangle || entity->kind == EntityKind::Circle) && first.kind == 0) {
                // Written as a negated comparison so that NaN is refused along with zero and
                // negatives.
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
            // Taken in world placement so that the frames derived from its faces are in world
            // coordinates too.
            const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(document->data().objects, *entity));
            if (is(toolState->tool, ruvo::Tool::Fillet)) {
                bool edgeSelected = false;
                for (const SelectionItem& item : selection.items)
                    edgeSelected = edgeSelected || item.kind == 2;
                // A shape containing a solid needs at least one selected edge; a flat face or wire
                // may be filleted without one.
                if (!edgeSelected && TopExp_Explorer(shape, TopAbs_SOLID).More())
                    throw std::runtime_error("3D Fillet requires selected edges, not a face or whole solid");
            }
            const int face = first.kind == 1 ? first.index : 1;
            previewState->pickedElement = ViewportPick{entity->id, 1, face, Vec3{}, 1e100};
            const bool faces = TopExp_Explorer(shape, TopAbs_FACE).More();
            if (is(toolState->tool, ruvo::Tool::Fillet)) {
                previewState->pickFrame = workPlaneFrame();
                if (first.kind == 1) {
                    // If no planar frame can be made, the assignment never happens and the work
                    // plane frame set above stays in force. Open CASCADE's Standard_Failure has
                    // its own handler beside std::exception.
                    try {
                        previewState->pickFrame
                            = planarFaceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, face)), Vec3{});
                    } catch (const std::exception&) {
                    } catch (const Standard_Failure&) {
                    }
                }
                // A shape without faces, such as a wire, has no face to point at, so the pick is
                // turned into an edge pick.
                if (!faces) {
                    previewState->pickedElement.kind = 2;
                    previewState->pickedElement.index = 0;
                }
            } else if (is(toolState->tool, ruvo::Tool::Offset) && !faces) {
                previewState->pickedElement.kind = 2;
                previewState->pickedElement.index = 0;
                previewState->pickFrame = workPlaneFrame();
            } else if (is(toolState->tool, ruvo::Tool::Offset)) {
                previewState->pickFrame = planarFaceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, face)), Vec3{});
            } else {
                previewState->pickFrame = faceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, face)));
            }
            previewState->firstPoint = previewState->pickFrame->origin;
            takeSelectedObjects();
            // Narrowed after takeSelectedObjects has run, so Push/Pull acts on the first selected
            // entity alone; the result ids below copy the narrowed list.
            if (is(toolState->tool, ruvo::Tool::PushPull))
                previewState->operandIds = {entity->id};
            if (!is(toolState->tool, ruvo::Tool::Fillet))
                previewState->previewResultIds = previewState->operandIds;
            inputState->inputStateTool = toolState->tool;
        }
    }
    // The guide branches from here return before the transaction check, so they do not need an
    // active one. The sign of the number picks the side of the offset normal.
    if (guideState->guideOffset) {
        if (values.size() != 1 || std::abs(values.front()) <= 1e-7)
            throw std::runtime_error("請輸入一個非零偏移距離 / Enter one nonzero offset");
        offsetGuideDistance(guideState->guideOffset->offsetNormal * values.front());
        return;
    }
    if (is(toolState->tool, ruvo::Tool::TapeMeasure)) {
        addTypedTapeGuide(*this, values.front());
        return;
    }
    if (is(toolState->tool, ruvo::Tool::InfiniteGuide)) {
        if (!previewState->firstPoint || values.size() != 3)
            throw std::runtime_error("先點起點，再輸入方向 dx,dy,dz，例如 0,0,1。");
        // The three numbers are a direction relative to the start: from (10,0,0), typing 0,0,1
        // passes (10,0,1).
        finishGuideLine(*previewState->firstPoint + Vec3{values[0], values[1], values[2]});
        return;
    }
    if (!transaction.active)
        throw std::runtime_error("Start a drawing or editing operation first");
    if (is(toolState->tool, ruvo::Tool::PushPull)) {
        if (values.size() != 1)
            throw std::runtime_error("Push/Pull needs one distance");
        // An unsigned number follows the current pull direction, while an explicit sign is taken
        // literally. With positiveBasis at -1, "20" becomes -20 but "+20" stays 20. The text is
        // checked because the parsed value no longer shows a plus sign.
        if (!trimmed.startsWith(QLatin1Char('-')) && !trimmed.startsWith(QLatin1Char('+')))
            values.front() *= pushPullState->positiveBasis;
    }
    // The preview must be rebuilt from the typed values before the commit, or the last cursor
    // position would decide the result.
    updatePreview(QPointF(inputState->cursorPosition), values);
    if (is(toolState->tool, ruvo::Tool::Line))
        placeChainPoint();
    else if (is(toolState->tool, ruvo::Tool::Curve))
        finishCurve(); // the curve holds the picked points, not the hovered one
    else
        commitPreview();
}

} // namespace ruvo
