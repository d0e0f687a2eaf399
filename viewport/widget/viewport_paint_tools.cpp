// The paint bucket and the eyedropper: colours and render materials of faces
// and whole objects, each paint one undoable step.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_paint_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <QSettings>

#include <TopAbs_ShapeEnum.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

// Counts the faces of the entity's world shape. When the shape cannot be built the answer is 0, so
// the range check in paintFaces rejects every face number of that entity instead of letting the
// geometry error escape.
int faceCountOf(const Entity& entity)
{
    try {
        return subShapeCount(entityWorldShape(entity), TopAbs_FACE);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// Makes a plain colour the bucket's source by switching material mode off; currentRenderMaterial
// is left as it is. An invalid colour returns early, so the mode and the saved setting stay
// unchanged too.
void Viewport::setPaintColor(const QColor& colour)
{
    if (!colour.isValid())
        return;
    paintState->materialPaintMode = false;
    // QColor comparison includes alpha, and the setting is saved as RGB only, so both rely on an
    // opaque colour: half-transparent red is kept as solid #ff0000.
    QColor opaque = colour;
    opaque.setAlpha(255);
    paintState->paintColor = opaque;
    QSettings().setValue(QStringLiteral("paint/color"), opaque.name(QColor::HexRgb));
    paintSourceChanged();
}

// Paints the expanded selection and returns the number of items handled, even when they already
// had the colour; 0 means there was nothing to paint. Stale or locked items throw, so callers must
// expect an exception.
int Viewport::paintFaces(const std::vector<SelectionItem>& requested)
{
    const std::vector<SelectionItem> items = expandSelectionToFaces(requested);
    if (items.empty())
        return 0;
    if (paintState->materialPaintMode && paintState->currentRenderMaterial)
        return applyRenderMaterial(*paintState->currentRenderMaterial, paintState->currentRenderTextures, items);
    const int handled = static_cast<int>(items.size());
    const auto& objects = document->data().objects;
    QHash<QString, int> faceCounts;
    // All items are checked before the transaction starts, so one bad item stops the whole paint
    // with no face coloured.
    for (const SelectionItem& item : items) {
        const Entity* entity = findEntity(objects, item.objectId);
        if (!entity)
            throw std::runtime_error("所選面已不存在，請重新選取。");
        if (isEffectivelyLocked(objects, item.objectId))
            throw std::runtime_error("物件或所屬群組已鎖定；沒有套用顏色。");
        // Kind 1 is a single face, numbered from 1; any other kind is painted as a whole object.
        // The count is cached per object, so 200 faces of one body build its shape once.
        if (item.kind == 1) {
            if (!faceCounts.contains(item.objectId))
                faceCounts.insert(item.objectId, faceCountOf(*entity));
            if (item.index < 1 || item.index > faceCounts.value(item.objectId))
                throw std::runtime_error("面編號已過期，請重新選取。");
        }
    }
    // Painting what already looks right must not open a transaction, so the loop first looks for
    // one real difference.
    bool changes = false;
    for (const SelectionItem& item : items) {
        const Entity& e = *findEntity(objects, item.objectId);
        if (item.kind == 1) {
            const QColor current = e.faceColors.value(item.index, e.color);
            // A face entry overrides the object's material even when it is an empty string, which
            // means no material on that face.
            const QString material = e.renderFaceMaterials.contains(item.index) ? e.renderFaceMaterials.value(item.index)
                                                                                : e.renderMaterial;
            // A material counts as a difference even if the colour beneath it already matches,
            // because painting has to remove it.
            changes = changes || current != paintState->paintColor || !material.isEmpty();
        } else {
            bool faceDiffers = false;
            for (const QColor& c : e.faceColors)
                faceDiffers = faceDiffers || c != paintState->paintColor;
            bool faceMaterial = false;
            for (const QString& m : e.renderFaceMaterials)
                faceMaterial = faceMaterial || !m.isEmpty();
            changes = changes || e.color != paintState->paintColor || !e.renderMaterial.isEmpty() || faceDiffers
                || faceMaterial;
        }
    }
    if (!changes)
        return handled;
    const QColor colour = paintState->paintColor;
    document->transact(QStringLiteral("Paint selection"), [&](std::vector<Entity>& entities) {
        for (const SelectionItem& item : items) {
            // The entity is looked up again because the transaction hands over its own editable
            // list; the earlier pointers were read-only.
            Entity* e = findEntity(entities, item.objectId);
            if (!e)
                continue;
            if (item.kind == 1) {
                e->faceColors[item.index] = colour;
                // The empty entry masks the object's material on this face alone. With material
                // "oak" on the object, painting face 3 stores 3 → "" and the other faces keep oak.
                // With no material involved, no entry is added.
                if (!e->renderMaterial.isEmpty() || e->renderFaceMaterials.contains(item.index))
                    e->renderFaceMaterials[item.index] = QString();
            } else {
                e->color = colour;
                // Face entries take precedence over the object's values, so any left behind would
                // hide the new colour.
                e->faceColors.clear();
                e->renderMaterial.clear();
                e->renderFaceMaterials.clear();
            }
        }
    });
    if (modelEditedCallback)
        modelEditedCallback();
    if (messageCallback)
        messageCallback(QStringLiteral("已填色 %1 個面／物件 · %2；選取保留，可繼續更改。")
                            .arg(items.size())
                            .arg(colour.name(QColor::HexRgb)));
    return handled;
}

// Only arms the tool; pickPaintSample does the reading and disarms it after a successful sample.
void Viewport::startEyedropper(bool baseColourOnly)
{
    paintState->eyedropperBaseOnly = baseColourOnly;
    paintState->eyedropperArmed = true;
    updateCursor();
    setFocus(Qt::OtherFocusReason);
    if (messageCallback)
        messageCallback(baseColourOnly
                            ? QStringLiteral("只吸顏色：點一下模型表面讀取本色 · Esc 取消 / Click a surface to sample its base colour")
                            : QStringLiteral("吸色管：點一下模型表面讀取顏色／材質 · Esc 取消 / Click a surface to sample · Esc cancels"));
}

void Viewport::pickPaintSample(const QPointF& point)
{
    const ViewportPick hit = pick(point, false, false);
    const Entity* entity = hit.id.isEmpty() ? nullptr : findEntity(document->data().objects, hit.id);
    // A miss returns with the eyedropper still armed, so the user can simply click again.
    if (!entity || hit.kind != 1 || hit.index < 1) {
        if (messageCallback)
            messageCallback(QStringLiteral("請點一下可見的模型表面 / Click a visible model surface"));
        return;
    }
    const QString key = entity->renderFaceMaterials.contains(hit.index) ? entity->renderFaceMaterials.value(hit.index)
                                                                         : entity->renderMaterial;
    const auto& materials = document->data().renderMaterials;
    QString text;
    // A key with no matching material in the document is treated like no material, and the face's
    // colour is sampled, or the object's if the face has none.
    if (key.isEmpty() || !materials.contains(key)) {
        const QColor colour = entity->faceColors.value(hit.index, entity->color);
        setPaintColor(colour);
        text = paintState->paintColor.name(QColor::HexRgb);
    } else if (paintState->eyedropperBaseOnly) {
        setPaintColor(materials.value(key).tint);
        text = paintState->paintColor.name(QColor::HexRgb);
    } else {
        // The images the material needs travel with it, so painting it into
        // another project keeps its textures.
        const RenderMaterial& material = materials.value(key);
        const auto& textures = document->data().renderTextures;
        QMap<QString, QByteArray> store;
        for (const QString& reference : {material.albedo, material.normal, material.roughnessMap, material.heightMap})
            if (const auto image = textures.constFind(reference); !reference.isEmpty() && image != textures.cend())
                store.insert(reference, *image);
        setCurrentRenderMaterial(material, store);
        text = material.name;
    }
    paintState->eyedropperArmed = false;
    updateCursor();
    // The second argument carries the material key only in material mode; an empty string tells
    // the receiver that a colour was taken.
    if (paintSampleCallback)
        paintSampleCallback(paintState->paintColor, paintState->materialPaintMode ? key : QString());
    if (messageCallback)
        messageCallback(QStringLiteral("已吸取 / Sampled · ") + text + QStringLiteral(" · 可直接上色 / Ready to paint"));
}

void Viewport::paintClickedFaces(const QPointF& point)
{
    const ViewportPick hit = pick(point, false, false);
    if (hit.id.isEmpty() || hit.kind != 1 || hit.index < 1)
        return;
    // With a face or object selected, the click paints the whole selection, and the face under the
    // cursor only has to exist. Otherwise just the clicked face is painted.
    const bool paintSelection = std::any_of(selection.items.begin(), selection.items.end(),
                                            [](const SelectionItem& i) { return i.kind == 0 || i.kind == 1; });
    if (paintSelection)
        paintFaces(selection.items);
    else
        paintFaces({SelectionItem{hit.id, 1, hit.index}});
    inputState->hoverPick = ViewportPick{};
    selectionChanged();
    update();
}

} // namespace ruvo
