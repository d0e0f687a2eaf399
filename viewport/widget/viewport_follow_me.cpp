// Follow Me: a planar section swept along picked path edges into a solid,
// computed on the CAD worker and shown as the preview until a click or Enter.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sweep.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <TopExp_Explorer.hxx>

#include <stdexcept>

namespace ruvo {

// One click of the tool. A plain click on a valid preview finishes it; otherwise the pick goes
// into the selection and prepareSweep works out the sweep anew from there. With Shift the commit
// is skipped, so a finished preview can still take another path edge.
void Viewport::followMeStep(const QPointF& at, bool shift)
{
    if (!shift && transaction.active && transaction.previewValid) {
        commitPreview();
        return;
    }
    const ViewportPick hit = pick(at, true, false);
    if (hit.id.isEmpty())
        return;
    // A hit inside a group that is not open resolves to the group and not to itself, and is
    // refused.
    if (contextChild(document->data().objects, hit.id, selection.editContext) != hit.id)
        throw std::runtime_error("雙擊進入群組後再揀路線同截面。 / Enter the group to pick the path and section.");
    if (shift && hit.kind != 2) {
        if (toolPromptChanged)
            toolPromptChanged(QStringLiteral("按住 Shift 點要加入嘅路線邊。 / Shift-click a path edge."));
        return;
    }
    // A plain click may pick a face (kind 1) or an edge (kind 2); other hits are ignored.
    if (hit.kind != 1 && hit.kind != 2)
        return;
    selection.select(SelectionItem{hit.id, hit.kind, hit.index}, true);
    selectionChanged();
    prepareSweep();
}

// Sorts the selection into one planar section and a list of path pieces, sweeps them on the worker
// and shows the solid as a preview. It keeps no partial result between calls: the previous preview
// is cancelled and the selection read again. Until both a section and a path exist it just prompts
// for what is lacking.
void Viewport::prepareSweep()
{
    if (transaction.active) {
        transaction.cancel();
        refreshScene();
        update();
    }
    // The entity is held by value, so its colour, material and layer remain at hand after the
    // worker task even if the document's list has changed. The flag tells whether the solid takes
    // over the section's own object.
    struct Section {
        TopoDS_Shape shape;
        Entity entity;
        bool replace = false;
    };
    std::optional<Section> section;
    // An edge picked on an object that is a single face is unclear: it may belong to the path or
    // point at the section. It is put in the path, and its object is remembered here with its
    // position in case no section is picked outright.
    std::optional<Section> candidate;
    int candidatePosition = -1;
    bool ambiguous = false;
    std::vector<TopoDS_Shape> path;
    const std::vector<Entity>& objects = document->data().objects;
    for (const SelectionItem& item : selection.items) {
        const Entity* entity = findEntity(objects, item.objectId);
        if (!entity || entity->kind == EntityKind::Group || entity->guide || entity->parentId != selection.editContext)
            throw std::runtime_error("請喺同一編輯範圍揀路線同截面。 / Pick the path and section in one editing context.");
        const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(objects, *entity));
        const bool singleFace = shape.ShapeType() == TopAbs_FACE;
        const bool locked = isEffectivelyLocked(objects, entity->id);
        if (item.kind == 2) {
            if (singleFace && !locked) {
                // A second such edge makes the guess unreliable, even when it lies on the same
                // face, so no section is derived then.
                ambiguous = ambiguous || candidate.has_value();
                candidate = Section{shape, *entity, true};
                candidatePosition = static_cast<int>(path.size());
            }
            path.push_back(subShape(shape, TopAbs_EDGE, item.index));
        } else if (singleFace || item.kind == 1) {
            if (section)
                throw std::runtime_error("Follow Me 只用一塊平面截面。 / Follow Me uses one planar section.");
            // An unlocked object that is just this face is replaced by the solid. A face of a
            // larger body, or a locked face, is left alone and the solid becomes a new object.
            section = Section{item.kind == 1 ? subShape(shape, TopAbs_FACE, item.index) : shape, *entity,
                              singleFace && !locked};
        } else {
            // A whole object serves as path when it contains no face at all, such as a line or
            // wire.
            if (item.kind != 0 || TopExp_Explorer(shape, TopAbs_FACE).More())
                throw std::runtime_error("請點路線嘅邊同截面嘅平面。 / Pick path edges and one planar face.");
            path.push_back(shape);
        }
    }
    // Picking a rectangle's edge and then two lines gives three path pieces with the candidate at
    // position 0; the rectangle becomes the section and the two lines remain. At least two pieces
    // are required so that the path is not left empty.
    if (!section && candidate && !ambiguous && path.size() >= 2) {
        section = candidate;
        path.erase(path.begin() + candidatePosition);
    }
    if (!section || path.empty()) {
        if (toolPromptChanged)
            toolPromptChanged(path.empty()
                                  ? QStringLiteral("點路線，再點平面截面。 / Pick the path and a planar section.")
                                  : QStringLiteral("已揀 %1 段路線 · 可繼續點線，或點平面截面。 / %1 path picks · "
                                                   "Add an edge or pick a planar section.")
                                        .arg(path.size()));
        return;
    }
    // These copies describe what the sweep was computed for and are compared once the worker is
    // done.
    const std::uint64_t revision = document->revision();
    const QString context = selection.editContext;
    const std::vector<SelectionItem> items = selection.items;
    // Shapes cross to the worker as BREP text, so it builds its own and shares no shape data with
    // the GUI thread. The solid returns the same way.
    const QByteArray sectionText = writeBrep(section->shape);
    QList<QByteArray> pathTexts;
    for (const TopoDS_Shape& piece : path)
        pathTexts.append(writeBrep(piece));
    const QByteArray solidText = cadTask(this, QStringLiteral("沿路掃掠 / Follow Me"), [sectionText, pathTexts] {
        std::vector<TopoDS_Shape> pieces;
        for (const QByteArray& text : pathTexts)
            pieces.push_back(readBrepPayload(text));
        return writeBrep(sweepAlongPath(readBrepPayload(sectionText), pieces));
    });
    // If the tool, document, editing context or selection changed in the meantime, the solid
    // answers an outdated question and is dropped without a message.
    if (toolState->tool != int(ruvo::Tool::FollowMe) || document->revision() != revision
        || selection.editContext != context || !(selection.items == items))
        return;
    const TopoDS_Shape solid = readBrepPayload(solidText);
    takeSelectedObjects();
    const Section chosen = *section;
    QString resultId;
    transaction.preview([&](std::vector<Entity>& entities) {
        // Replacing keeps the section object's id. The other branch creates a new entity in the
        // editing context that takes its look and layer from the section's object.
        if (chosen.replace) {
            setWorldShape(entities, chosen.entity.id, solid);
            resultId = chosen.entity.id;
            return;
        }
        Entity swept = makeBrepEntity(solid, QStringLiteral("Follow Me"), context, entities);
        swept.color = chosen.entity.color;
        swept.renderMaterial = chosen.entity.renderMaterial;
        swept.layer = chosen.entity.layer;
        // Read before the entity is moved into the list.
        resultId = swept.id;
        entities.push_back(std::move(swept));
    });
    // A new solid's id is not yet listed, while a replaced section's id may be; the check prevents
    // a duplicate.
    if (!previewState->previewResultIds.contains(resultId))
        previewState->previewResultIds.append(resultId);
    previewState->previewLabel = QStringLiteral("Follow Me");
    toolState->toolStage = 4;
    refreshScene();
    update();
    if (toolPromptChanged)
        toolPromptChanged(QStringLiteral("點一下或 Enter 完成 · Shift 點線繼續加路線。 / Click or Enter to finish · "
                                         "Shift-click to add a path edge."));
}

} // namespace ruvo
