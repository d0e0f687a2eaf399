// The Sphere tool: spheres and half spheres from a centre and a clicked or
// typed size, and hemispherical recesses cut into the face of a solid.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/numeric_input.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/sphere_geometry.h"

#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

// A face that bounds no solid of the shape has no outside to point to.
bool looseFace(const TopoDS_Shape& shape, const TopoDS_Shape& face)
{
    // The caller has already ruled out a null shape, whose type cannot be asked. In a shape that
    // is itself a solid no face is loose, so the walk below serves compounds and open shells.
    if (shape.ShapeType() == TopAbs_SOLID)
        return false;
    for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) {
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(solid.Current(), TopAbs_FACE, faces);
        // The map compares by underlying face and location and ignores orientation, so a reversed
        // use of the same face still counts as part of the solid.
        if (faces.Contains(face))
            return false;
    }
    return true;
}

} // namespace

// The centre comes from the first source that yields one: the inferred snap point, the hit point
// on a face with a known frame, then a plane facing the view. The face is recorded even when a
// snap gave the centre, because the hemisphere forms need its frame.
void Viewport::pickSphereCentre(const QPointF& at)
{
    // Cleared before picking, so a click that misses cannot inherit the face of an earlier one.
    previewState->firstPoint.reset();
    previewState->pickFrame.reset();
    previewState->pickedElement = ViewportPick{};
    std::optional<Vec3> centre = inferPoint(at, true);
    const ViewportPick hit = pickObject(at);
    if (!hit.id.isEmpty()) {
        for (const DisplayObject& object : sceneRenderer.objects) {
            // A hit without a face frame leaves pickFrame empty; applySphereSize then refuses the
            // two face forms but still draws a free sphere.
            if (object.id != hit.id || !object.topology || !object.topology->faceFrames.contains(hit.index))
                continue;
            FaceFrame frame = object.topology->faceFrames.value(hit.index);
            frame.origin = hit.point;
            // A positive dot product means the normal points away from the viewer. A loose face is
            // turned towards the viewer; a face of a solid keeps its normal, since there it tells
            // outside from inside.
            if (dot(frame.normal, pickRay(at).direction) > 0.0 && !object.shape.IsNull()
                && looseFace(object.shape, object.topology->faces.FindKey(hit.index))) {
                // Both axes flip to keep the frame right-handed: with x (1,0,0), y (0,1,0) and
                // normal (0,0,1), the result is y (0,-1,0) and normal (0,0,-1).
                frame.yAxis = -frame.yAxis;
                frame.normal = -frame.normal;
            }
            previewState->pickFrame = frame;
            previewState->pickedElement = hit;
            if (!centre)
                centre = hit.point;
            break;
        }
    }
    // Nothing gave a point: use the plane through the work plane's origin, turned square to the
    // cursor ray so that the two cannot be parallel.
    if (!centre) {
        FaceFrame plane = workPlaneFrame();
        plane.normal = pickRay(at).direction;
        centre = pointOnPlane(at, plane);
    }
    previewState->firstPoint = centre;
    previewState->currentPoint = centre;
    toolState->toolStage = centre ? 2 : 0;
    inputState->inputStateTool = toolState->tool;
    if (centre && toolPromptChanged)
        toolPromptChanged(QStringLiteral("點一下定半徑，或輸入直徑／R 半徑 / Click to set the radius, or type a diameter or "
                                         "R radius"));
    update();
}

// Measures from the picked centre to the cursor point and, on success, stores that point and
// distance in the preview state.
std::optional<double> Viewport::sphereRadiusAt(const QPointF& at)
{
    if (!previewState->firstPoint)
        return std::nullopt;
    std::optional<Vec3> point = inferPoint(at, false);
    if (!point) {
        // With no inferred point, the plane passes through the centre square to the cursor ray, so
        // the radius is the centre's shortest distance to that ray.
        FaceFrame plane;
        plane.origin = *previewState->firstPoint;
        plane.normal = pickRay(at).direction;
        point = pointOnPlane(at, plane);
    }
    if (!point)
        return std::nullopt;
    previewState->currentPoint = point;
    previewState->dragDistance = length(*point - *previewState->firstPoint);
    return previewState->dragDistance;
}

// The first click sets the centre, a later one the size. A radius of 1e-7 or less is ignored and
// the centre kept, so a double click on one spot makes no sphere.
void Viewport::spherePress(const QPointF& at)
{
    if (!previewState->firstPoint) {
        pickSphereCentre(at);
        return;
    }
    const std::optional<double> r = sphereRadiusAt(at);
    if (!r || *r <= 1e-7)
        return;
    // A clicked size takes the same path as a typed one. The R prefix matters: without it the
    // number would be read as a diameter and halved.
    applySphereSize(QStringLiteral("R") + QString::number(*r, 'g', 16), property("sphereForm").toInt());
    if (modelEditedCallback)
        modelEditedCallback();
}

// Reads the text as a diameter unless it starts with R: "3" and "D3" give radius 1.5, "R3" gives
// 3. Bad input is reported by exception before the document is touched, so the picked centre stays
// for another try.
void Viewport::applySphereSize(const QString& text, int formValue)
{
    const SphereForm form = static_cast<SphereForm>(formValue);
    if (!previewState->firstPoint)
        throw std::runtime_error("請先點選球心。 / Pick the sphere centre first.");
    if ((form == SphereForm::OutwardFromFace || form == SphereForm::InwardIntoFace) && !previewState->pickFrame)
        throw std::runtime_error("請喺牆身或其他平面點選球心。 / Pick the centre on a planar face.");
    QString trimmed = text.trimmed();
    const bool isRadius = trimmed.startsWith(QLatin1Char('R'), Qt::CaseInsensitive);
    if (trimmed.startsWith(QLatin1Char('D'), Qt::CaseInsensitive))
        trimmed.remove(0, 1);
    const std::vector<double> values = parseLengthInput(trimmed, false);
    if (values.size() != 1)
        throw std::runtime_error("請輸入一個直徑或半徑。 / Enter one diameter or radius.");
    const double r = isRadius ? values.front() : values.front() / 2.0;
    Entity sphere = makeSphereEntity(r, form);
    sphere.position = *previewState->firstPoint;
    if (form == SphereForm::OutwardFromFace || form == SphereForm::InwardIntoFace) {
        const FaceFrame& frame = *previewState->pickFrame;
        const Vec3 local = frame.toLocal(*previewState->firstPoint);
        // A snapped centre may lie off the face plane. Within 1e-7 it is flattened onto the plane;
        // a centre 0.2 away is replaced by the frame origin, which is the clicked point on the
        // face.
        const Vec3 base = std::abs(local.z) <= 1e-7 ? frame.toWorld({local.x, local.y, 0.0}) : frame.origin;
        const double s = form == SphereForm::OutwardFromFace ? 1.0 : -1.0;
        const Vec3 n = frame.normal * s;
        const gp_Ax3 axes(gp_Pnt(base.x, base.y, base.z), gp_Dir(n.x, n.y, n.z),
                          gp_Dir(frame.xAxis.x, frame.xAxis.y, frame.xAxis.z));
        gp_Trsf placement;
        // SetTransformation maps world coordinates into these axes, so its inverse is what carries
        // the hemisphere from its own space onto the face.
        placement.SetTransformation(axes);
        setLocalTransform(sphere, placement.Inverted());
        // The inward form adds no entity: the hemisphere, still placed in world space, only serves
        // as the cutting tool.
        if (form == SphereForm::InwardIntoFace) {
            subtractSphereRecess(sphere);
            return;
        }
    }
    sphere.parentId = selection.editContext;
    const QString label = form == SphereForm::FullSphere ? QStringLiteral("Draw sphere") : QStringLiteral("Draw hemisphere");
    document->transact(label, [&sphere](std::vector<Entity>& entities) {
        if (!sphere.parentId.isEmpty()) {
            const Entity* group = findEntity(entities, sphere.parentId);
            if (!group || group->kind != EntityKind::Group || isEffectivelyLocked(entities, group->id))
                throw std::runtime_error("請選用未鎖定嘅群組。 / Choose an unlocked group.");
            // The sphere was placed in world space, so the group's transform is taken out: in a
            // group moved by 10 along X, a centre at world X 12 is stored at 2.
            setLocalTransform(sphere, worldTransform(entities, group->id).Inverted() * localTransform(sphere));
        }
        entities.push_back(sphere);
    });
    resetToolState();
    selectObject(sphere.id);
}

// Cuts the hemisphere out of the picked solid in a background task that works on copies, then
// commits only if the document is still at the revision read beforehand.
void Viewport::subtractSphereRecess(const Entity& hemisphere)
{
    waitForDrawingJobs();
    const QString hostId = previewState->pickedElement.id;
    const std::vector<Entity>& objects = document->data().objects;
    const Entity* host = findEntity(objects, hostId);
    if (!host || isEffectivelyLocked(objects, hostId))
        throw std::runtime_error("請點選未鎖定嘅實體牆身。 / Pick an unlocked solid face.");
    // A host nested in a group that has not been entered resolves to that group instead of itself,
    // and is refused.
    if (contextChild(objects, hostId, selection.editContext) != hostId)
        throw std::runtime_error("請先雙擊進入牆身嘅群組，再點選球心。 / Enter the wall group before cutting its geometry.");
    const std::uint64_t revision = document->revision();
    // A copy, because `host` points into the document's own list. After the task only the id is
    // used to find the entity again.
    const Entity placed = worldPlacedEntity(objects, *host);
    const int face = previewState->pickedElement.index;
    const Vec3 normal = previewState->pickFrame->normal;
    const QByteArray text = cadTask(this, QStringLiteral("挖半球凹位 / Cut hemispherical recess"),
                                    [placed, hemisphere, face, normal] {
                                        return writeBrep(cutSphereRecess(entityWorldShape(placed), face, hemisphere, normal));
                                    });
    document->transact(QStringLiteral("Cut hemispherical recess"), [&](std::vector<Entity>& entities) {
        if (document->revision() != revision)
            throw std::runtime_error("模型已改動，請重新揀球心。 / The model changed. Pick the centre again.");
        // The cut was made on the world-placed shape, so the result is in world space and must be
        // stored through setWorldShape.
        setWorldShape(entities, hostId, readBrepPayload(text));
    });
    resetToolState();
    selectObject(hostId);
}

} // namespace ruvo
