// Paste of copied geometry as a movable preview, and linear copy arrays.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/clipboard_selection.h"
#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace ruvo {

namespace {

gp_Trsf translationBy(const Vec3& v)
{
    gp_Trsf move;
    move.SetTranslation(gp_Vec(v.x, v.y, v.z));
    return move;
}

} // namespace

// A missing or foreign clipboard format throws here, before beginPastePlacement has reset the
// running tool, so a failed paste leaves the current tool as it was.
void Viewport::pasteFromClipboard()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QString format = QString::fromLatin1(clipboardSelectionFormat);
    if (!mime || !mime->hasFormat(format))
        throw std::runtime_error("Clipboard has no varno geometry");
    beginPastePlacement(readClipboardSelection(mime->data(format)));
}

// Starts the movable preview: the project is split by preparePaste into copyState, its roots
// become the operands, and previewPaste then redraws them for each cursor point. An empty project
// throws before any state changes.
void Viewport::beginPastePlacement(ProjectData project)
{
    if (project.objects.empty())
        throw std::runtime_error("No geometry to place");
    waitForDrawingJobs();
    resetToolState();
    toolState->tool = int(ruvo::Tool::Move);
    inputState->inputStateTool = toolState->tool;
    PasteSet paste = preparePaste(std::move(project), document->data().objects, selection.editContext);
    copyState->pasteMaterials = std::move(paste.materials);
    copyState->pasteTextures = std::move(paste.textures);
    copyState->pasteDefinitions = std::move(paste.definitions);
    copyState->pasteObjects = std::move(paste.objects);
    copyState->pasteAnchor = paste.anchor;

    // The operand ids are assigned after this call so that they hold the pasted roots, which
    // previewPaste hands to applyPaste, and not the objects that were selected.
    takeSelectedObjects();
    previewState->operandIds = paste.roots;
    previewState->previewResultIds = paste.roots;
    // The pasted objects are not in the document yet: no rigid display shortcut.
    previewState->wholeObjectsOnly = false;
    previewState->wholeOperandIds.clear();
    copyState->pastePlacement = true;
    updateCursor();

    // The anchor is the zero point of the move: previewPaste takes the inferred point minus the
    // anchor. With an anchor at (10, 0, 0) and a point at (15, 2, 0) the paste moves by (5, 2, 0).
    previewState->firstPoint = copyState->pasteAnchor;
    FaceFrame frame = workPlaneFrame();
    frame.origin = copyState->pasteAnchor;
    previewState->pickFrame = frame;
    transformState->translation = Vec3{};
    updatePreview(QPointF(inputState->cursorPosition), std::nullopt);
    if (toolPromptChanged)
        toolPromptChanged(QStringLiteral("Paste preview · click a snapped point to place · Enter accepts · Esc cancels"));
    setFocus(Qt::OtherFocusReason);
}

// Replaces the preview with the pasted objects moved to the inferred point. Typed values go
// through pasteOffset together with the cursor's offset, so they still need a point under the
// cursor.
void Viewport::previewPaste(const QPointF& cursor, const std::optional<std::vector<double>>& typed)
{
    const std::optional<Vec3> point = inferPoint(cursor, true);
    const bool hasTyped = typed && !typed->empty();
    if (!point) {
        // No point, no place; typed values must not commit the one an earlier point showed.
        if (hasTyped)
            transaction.previewValid = false;
        return;
    }
    const Vec3 offset = *point - copyState->pasteAnchor;
    const Vec3 d = hasTyped ? pasteOffset(offset, *typed) : offset;
    const gp_Trsf move = translationBy(d);
    QList<QString> results;
    const QList<QString> roots = previewState->operandIds;
    // The callback fills results, which is read right after this call to become the preview's
    // result ids.
    transaction.preview(
        [&](std::vector<Entity>& entities) { results = applyPaste(entities, copyState->pasteObjects, roots, move); });
    previewState->previewResultIds = results;
    transformState->translation = d;
    previewState->dragDistance = length(d);
    previewState->previewLabel = QStringLiteral("Paste geometry");
    previewState->currentPoint = point;
}

// Drops the paste data held in copyState and turns placement off. Operand and result ids live in
// previewState and are not touched here.
void clearPasteState(ViewportCopyState& copy)
{
    copy.pastePlacement = false;
    copy.pasteObjects.clear();
    copy.pasteDefinitions.clear();
    copy.pasteMaterials.clear();
    copy.pasteTextures.clear();
    copy.pasteAnchor = Vec3{};
}

// Adds count moved copies beside the originals in one transaction. Whole objects are duplicated as
// entities, while selected faces, edges and vertices become new B-rep entities of their own.
void Viewport::linearArray(const Vec3& spacing, int count)
{
    if (count < 1 || count > 1000 || length(spacing) < 1e-7)
        throw std::runtime_error("Array needs 1–1000 copies and a nonzero spacing vector");
    waitForDrawingJobs();
    const std::vector<SelectionItem> items = selection.resolved(document->data().objects);
    if (items.empty())
        throw std::runtime_error("Select geometry first");
    // Kind 0 is a whole object. Each id is kept once, so an object listed twice in the selection
    // is not duplicated twice per step.
    QList<QString> whole;
    for (const SelectionItem& item : items)
        if (item.kind == 0 && !whole.contains(item.objectId))
            whole.append(item.objectId);
    const QString context = selection.editContext;
    resetToolState();
    QList<QString> made;
    document->transact(QStringLiteral("Linear copy array"), [&](std::vector<Entity>& entities) {
        // Starts the list afresh with each run of the callback, so a repeated run cannot leave ids
        // of an earlier one behind.
        made.clear();
        for (int k = 1; k <= count; ++k) {
            // Each step is measured from the original and not from the previous copy, so rounding
            // does not add up. A spacing of (100, 0, 0) and a count of 3 give moves of 100, 200
            // and 300.
            const gp_Trsf move = translationBy(spacing * double(k));
            if (!whole.isEmpty()) {
                const QList<QString> copies = duplicateEntities(entities, whole);
                transformSelection(entities, copies, move);
                made.append(copies);
            }
            for (const SelectionItem& item : items) {
                // A face or edge of an object that is also selected whole is already part of that
                // object's copy.
                if (item.kind == 0 || whole.contains(item.objectId))
                    continue;
                // Looked up again for each item, because the push_back below may reallocate the
                // vector and leave an older pointer dangling.
                const Entity* object = findEntity(entities, item.objectId);
                if (!object)
                    throw std::runtime_error("Subgeometry no longer exists");
                const TopAbs_ShapeEnum type =
                    item.kind == 1 ? TopAbs_FACE : item.kind == 2 ? TopAbs_EDGE : TopAbs_VERTEX;
                // The part is taken from the shape in world placement, since the array's
                // translation is a world vector.
                const TopoDS_Shape part =
                    subShape(entityWorldShape(worldPlacedEntity(entities, *object)), type, item.index);
                // The last argument asks for copied geometry, so the new entity does not share
                // surfaces or curves with its source.
                const TopoDS_Shape moved = BRepBuilderAPI_Transform(part, move, true).Shape();
                Entity copy = makeBrepEntity(moved, QStringLiteral("Array geometry"), context, entities);
                // The id is read before the entity is moved into the vector.
                made.append(copy.id);
                entities.push_back(std::move(copy));
            }
        }
    });
    syncDocument();
    selectObjects(made);
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
