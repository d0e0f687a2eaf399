// The Offset tool: a face outline offset inwards (imprinted on the face) or
// outwards (a new profile), or a path of curves offset beside itself.
#include "viewport/widget/viewport.h"
#include "viewport/widget/face_press_target.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/profile_offset.h"
#include "geometry/solids/sweep.h"
#include "geometry/topology/sketch_imprint.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/carried_selection.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <stdexcept>

namespace ruvo {

// Offsets a face outline or a path of curves with two presses. The first press stores the picked
// element, its plane and its anchor point in previewState; the second updates the preview at that
// spot and commits it. In between, offsetPreview turns the cursor or a typed number into a signed
// distance and rebuilds the result from the transaction's base entities. Whether the shape has any
// face decides between the two kinds of offset, in both methods.
void Viewport::offsetPress(const QPointF& at)
{
    if (previewState->firstPoint) {
        updatePreview(at, std::nullopt);
        commitPreview();
        return;
    }
    ViewportPick hit = pick(at, false, true);
    if (hit.id.isEmpty())
        return;
    if (!faceToolMayStart(*this, hit))
        return;
    const Entity* entity = findEntity(document->data().objects, hit.id);
    if (!entity)
        throw std::runtime_error("Select a face first");
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(document->data().objects, *entity));
    if (!TopExp_Explorer(shape, TopAbs_FACE).More()) {
        // A path of curves offsets in the work plane through the press.
        previewState->pickFrame = workPlaneFrame();
        // The work plane is moved to the pressed point, while its axes stay the same and later
        // give the offset direction.
        previewState->pickFrame->origin = hit.point;
        hit.kind = 2;
        // Index 0 stands for the whole object, so the selection further down takes the object and
        // not one of its curves.
        hit.index = 0;
    } else {
        // A shape with faces needs a press on a face; an edge or another part of it is refused.
        if (hit.kind != 1)
            throw std::runtime_error("Select a face first");
        previewState->pickFrame = planarFaceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, hit.index)), hit.point);
    }
    previewState->pickedElement = hit;
    previewState->firstPoint = hit.point;
    previewState->currentPoint = hit.point;
    // An object that is already selected leaves the selection alone, so a path made of several
    // selected curves stays together.
    if (!selection.contains(hit.id)) {
        selection.select(hit.index > 0 ? SelectionItem{hit.id, hit.kind, hit.index} : SelectionItem{hit.id, 0, 0},
                         false);
        selectionChanged();
    }
    takeSelectedObjects();
    // With nothing taken from the selection, the pressed object alone is the operand.
    if (previewState->operandIds.isEmpty())
        previewState->operandIds = {hit.id};
    inputState->interactionMarker = interactionPointPicked;
    update();
}

// Runs for each cursor position or typed value. A typed distance replaces the measured one, but a
// point still has to be found under the cursor. Without a point or a first press it returns early.
void Viewport::offsetPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed)
{
    const bool hasTyped = typed && !typed->empty();
    const std::optional<Vec3> point = inferPoint(cursor, false);
    if (!point && hasTyped)
        transaction.previewValid = false; // a typed distance must not commit the offset an earlier point showed
    if (!point || !previewState->firstPoint)
        return;
    // Shapes are read from the base entities and not from the last preview, so successive offsets
    // do not build up on each other.
    const std::vector<Entity>& base = transaction.baseEntities;
    const Entity* picked = findEntity(base, previewState->pickedElement.id);
    if (!picked)
        return;
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(base, *picked));
    const FaceFrame frame = previewState->pickFrame ? *previewState->pickFrame : workPlaneFrame();
    const QString parent = selection.editContext;
    const Vec3 anchor = *previewState->firstPoint;

    if (TopExp_Explorer(shape, TopAbs_FACE).More()) {
        // Falls back to the first face when the picked element is not a numbered face.
        const int face = previewState->pickedElement.kind == 1 && previewState->pickedElement.index > 0
            ? previewState->pickedElement.index
            : 1;
        GProp_GProps properties;
        BRepGProp::SurfaceProperties(subShape(shape, TopAbs_FACE, face), properties);
        const gp_Pnt c = properties.CentreOfMass();
        Vec3 t = Vec3{c.X(), c.Y(), c.Z()} - anchor;
        // The direction runs from the press to the face's centre of mass. A press right on the
        // centre has no direction and would divide by zero, so the plane's X axis is used.
        t = length(t) < 1e-7 ? frame.xAxis : t / length(t);
        // Moving towards the centre counts as positive. With the press at (10, 0, 0), the centre
        // at the origin and the cursor at (7, 0, 0), the direction is (-1, 0, 0) and the distance
        // is 3, an inward offset.
        const double d = hasTyped ? typed->front() : dot(*point - anchor, t);
        const TopoDS_Shape outline = offsetProfile(shape, face, d);
        const QString id = picked->id;
        // A positive distance cuts the outline into the face and keeps the entity's id. Zero or a
        // negative one leaves the object alone and adds a separate profile.
        if (d > 0.0) {
            const TopoDS_Shape imprinted = imprint(shape, face, outline, false);
            transaction.preview([&](std::vector<Entity>& entities) {
                setWorldShape(entities, id, imprinted);
                previewState->previewResultIds = {id};
                // The split face's new inner edges become the selection after the commit.
                previewState->selectHighlightsOnCommit = true;
                // The shape is read back from the changed entities, so the highlighted edges are
                // numbered as in the split shape and not as in the old one.
                const TopoDS_Shape split = entityWorldShape(worldPlacedEntity(entities, *findEntity(entities, id)));
                appendCarriedItems(previewState->previewHighlights, id, split, outline, 2);
            });
        } else {
            // The entity is made outside the callback so that its id is at hand for
            // previewResultIds afterwards.
            Entity profile = makeBrepEntity(outline, QStringLiteral("Offset profile"), parent, base);
            transaction.preview([&](std::vector<Entity>& entities) { entities.push_back(profile); });
            previewState->previewResultIds = {profile.id};
        }
        previewState->dragDistance = d;
        previewState->previewLabel = QStringLiteral("Offset");
        return;
    }

    std::vector<TopoDS_Shape> pieces;
    for (const QString& id : previewState->operandIds) {
        const Entity* entity = findEntity(base, id);
        // Groups and ids no longer in the base are passed over. If nothing is left, the picked
        // shape alone forms the path.
        if (entity && entity->kind != EntityKind::Group)
            pieces.push_back(entityWorldShape(worldPlacedEntity(base, *entity)));
    }
    if (pieces.empty())
        pieces.push_back(shape);
    const TopoDS_Shape path = buildPathWire(pieces, false);
    // For a path the sign comes from the plane's Y axis: a cursor 5 units along it from the anchor
    // gives 5, and on the other side -5.
    const double d = hasTyped ? typed->front() : dot(*point - anchor, frame.yAxis);
    // Face number 0 is passed because a path has no face to offset.
    Entity offset = makeBrepEntity(offsetProfile(path, 0, d), QStringLiteral("Offset path"), parent, base);
    transaction.preview([&](std::vector<Entity>& entities) { entities.push_back(offset); });
    previewState->previewResultIds = {offset.id};
    previewState->dragDistance = d;
    previewState->previewLabel = QStringLiteral("Offset path");
}

} // namespace ruvo
