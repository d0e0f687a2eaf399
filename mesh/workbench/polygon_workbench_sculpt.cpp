/*
 * Runs a brush stroke from mouse press to document edit and builds the page that sets it up.
 * beginStroke copies the target mesh into a StrokeState and applies the first stamp, strokeTo
 * applies more as the pointer moves, and finishStroke writes the result back as one labelled edit.
 * Until then the working mesh lives in stroke_ and the viewport shows it as a preview, so the
 * document stays untouched. The revision and project id taken at the press are compared again on
 * later samples and at the release, and a mismatch drops the stroke. Weight painting takes the
 * same path under its own brush number.
 */
#include "mesh/workbench/polygon_workbench.h"
#include "mesh/workbench/polygon_stroke_state.h"

#include "mesh/editing/polygon_stroke.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/core/mesh_parts.h"
#include "mesh/workbench/mesh_frame.h"
#include "mesh/workbench/polygon_viewport_overlay.h"
#include "mesh/workbench/stroke_spacing.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

namespace {

struct BrushEntry {
    int kind;
    const char* english;
    const char* chinese;
};

// The kind is stored as item data, so it need not equal the row: Clay sits in row 6 but carries 7.
// Number 6 is absent because it is weightBrush, which tool mode 3 selects instead of this list.
constexpr BrushEntry brushes[] = {
    {0, "Draw", "塑形"},  {1, "Inflate", "膨脹"}, {2, "Crease", "刻痕"},  {3, "Smooth", "平滑"}, {4, "Flatten", "壓平"},
    {5, "Grab", "拖形"},  {7, "Clay", "堆泥"},    {8, "Pinch", "收窄"},   {9, "Scrape", "刮平"},
};

// Both numbers are cast to BrushKind in beginStroke, so they must stay in step with that enum.
constexpr int weightBrush = 6;
constexpr int grabBrush = 5;

} // namespace

void PolygonWorkbench::buildSculptPage()
{
    QFormLayout* form = addPage(bilingual("雕塑", "Sculpt"));
    brushBox_ = new QComboBox;
    brushBox_->setObjectName(QStringLiteral("polygonBrush"));
    for (const BrushEntry& entry : brushes)
        brushBox_->addItem(english_ ? QString::fromUtf8(entry.english) : QString::fromUtf8(entry.chinese), entry.kind);
    form->addRow(bilingual("筆刷", "Brush"), brushBox_);
    brushRadiusBox_ = makeSpinBox(QStringLiteral("polygonBrushRadius"), 0.01, 20000.0, 65.0, QStringLiteral(" mm"));
    form->addRow(bilingual("半徑", "Radius"), brushRadiusBox_);
    brushStrengthBox_ = makeSpinBox(QStringLiteral("polygonBrushStrength"), -100.0, 100.0, 8.0, QStringLiteral(" mm"));
    form->addRow(bilingual("強度", "Strength"), brushStrengthBox_);
    mirrorBrushBox_ = new QCheckBox(bilingual("沿物件 X 軸對稱", "Mirror across object X=0"));
    mirrorBrushBox_->setObjectName(QStringLiteral("polygonMirrorBrush"));
    form->addRow(mirrorBrushBox_);
    surfaceBrushBox_ = new QCheckBox(bilingual("只雕畫筆接觸的表面", "Sculpt only the touched surface"));
    surfaceBrushBox_->setObjectName(QStringLiteral("polygonSurfaceBrush"));
    // On by default, which makes beginStroke hand the picked triangle to the stamp. When it is off
    // the stamp's face is -1.
    surfaceBrushBox_->setChecked(true);
    form->addRow(surfaceBrushBox_);
    addToolButton(form, bilingual("在模型上雕塑", "Sculpt in model"), QStringLiteral("polygonStartSculpt"), 2);
    detailEdgeBox_ = makeSpinBox(QStringLiteral("polygonDetailEdge"), 0.05, 20000.0, 2.0, QStringLiteral(" mm"));
    form->addRow(bilingual("雕塑細分邊長", "Sculpt detail edge length"), detailEdgeBox_);
    addToolButton(form, bilingual("局部增加雕塑細節", "Add local sculpting detail"), QStringLiteral("polygonStartDetail"), 4);
    guideHeightBox_ = makeSpinBox(QStringLiteral("polygonGuideHeight"), -20000.0, 20000.0, 3.0, QStringLiteral(" mm"));
    form->addRow(bilingual("沿線起伏（負數凹入）", "Path relief (negative to recess)"), guideHeightBox_);
    addToolButton(form, bilingual("沿線雕刻眼皮、摺痕…", "Sculpt a lid or fold along a path…"),
                  QStringLiteral("polygonStartGuide"), 5);
    addButton(form, bilingual("完成沿線雕刻", "Apply sculpted path"), QStringLiteral("polygonCommitGuide"),
              [this] { commitGuide(); });
    // Connected only after the items are added and the strength box exists. Filling an empty combo
    // box already changes its index, which would call the slot before there is a box to write to.
    // The direct call that follows sets the first suffix.
    connect(brushBox_, &QComboBox::currentIndexChanged, this, [this] { updateStrengthSuffix(); });
    updateStrengthSuffix();
}

void PolygonWorkbench::updateStrengthSuffix()
{
    const int kind = brushBox_->currentData().toInt();
    // Smooth, Flatten and Grab read the strength as a percentage. Only the suffix changes, not the
    // number, so 8 mm becomes 8 % when the brush is switched.
    brushStrengthBox_->setSuffix(kind == 3 || kind == 4 || kind == 5 ? QStringLiteral(" %") : QStringLiteral(" mm"));
}

void PolygonWorkbench::beginStroke(const QPointF& widgetPoint, const SurfaceHit& hit)
{
    syncTarget();
    Entity entity = targetMesh();
    checkEditable(entity.id);
    // A press on another object is ignored silently, so no stroke starts there.
    if (hit.id != entity.id)
        return;
    Viewport* view = viewport_.data();
    if (view->walkState->walkMode)
        throw std::runtime_error("Leave walkthrough mode before sculpting.");
    if (!target_.mesh)
        throw std::runtime_error("Select one polygon mesh in the viewport.");
    const Document& document = this->document();
    // The vertices are in the object's own space while picks arrive in world space. The inverse is
    // computed once and kept for the stroke, which is sound because a changed document revision
    // ends the stroke.
    const gp_Trsf toLocal = worldTransform(document.data().objects, entity.id).Inverted();
    const bool weights = toolMode_ == 3;
    const int kind = weights ? weightBrush : brushBox_->currentData().toInt();
    const double radius = weights ? weightRadiusBox_->value() : brushRadiusBox_->value();
    const double strength = weights ? weightStrengthBox_->value() : brushStrengthBox_->value();
    // The mirror box belongs to sculpting only; weight painting ignores it even when it is ticked.
    const bool mirror = toolMode_ == 2 && mirrorBrushBox_->isChecked();
    int bone = -1;
    if (weights) {
        bone = boneList_ ? boneList_->currentIndex() : -1;
        if (bone < 0)
            throw std::runtime_error("Select a bone first.");
    }
    // -1 stands for no seed triangle. The same test decides here how PolygonStroke is built and
    // later whether strokeTo replaces the face with each new hit.
    const int seed = toolMode_ == 2 && surfaceBrushBox_->isChecked() ? hit.triangle : -1;

    auto state = std::make_unique<StrokeState>();
    state->entity = entity;
    state->mesh = *target_.mesh;
    // A mesh's blob runs to megabytes: fresh memory for it would be faulted in
    // page by page at the release, so that is done beside the stroke (on one
    // thread there is nothing beside it).
    if (!state->mesh.rig && state->mesh.normals.empty() && target_.blob.size() >= (qsizetype{1} << 20)
        && meshWorkerLaunch() == std::launch::async)
        state->blobMemory = std::async(std::launch::async, [size = target_.blob.size()] {
            QByteArray memory(size, Qt::Uninitialized);
            // One write every 4096 bytes is enough to fault the pages in without filling the
            // buffer: 1 MiB takes 256 writes.
            for (qsizetype at = 0; at < size; at += 4096)
                memory.data()[at] = 0;
            return memory;
        });
    state->stroke = std::make_unique<PolygonStroke>(static_cast<BrushKind>(kind), state->mesh, seed >= 0, mirror);
    state->brush = kind;
    state->toLocal = toLocal;
    state->stamp.centre = transformPoint(toLocal, hit.point);
    state->stamp.normal = transformDirection(toLocal, hit.normal);
    state->stamp.radius = radius;
    state->stamp.strength = strength;
    state->stamp.mirrorX = mirror;
    state->stamp.bone = bone;
    state->stamp.face = seed;
    state->revision = document.revision();
    state->projectId = document.data().projectId;
    state->grabAnchorWorld = hit.point;
    state->lastLocal = state->stamp.centre;
    state->timer.start();
    // A stored mask limits sculpting through per-vertex weights computed once from the mesh at the
    // press. Weight painting skips it.
    if (kind != weightBrush && !entity.meshEditing.isEmpty()) {
        const QJsonObject selection = currentMeshSelection(entity, *target_.mesh);
        if (selection.contains(QStringLiteral("mask"))) {
            state->weights = vertexEditWeights(*target_.mesh, selection, {});
            state->stamp.editWeights = state->weights;
        }
    }
    // The grab anchor is taken on the same screen plane that strokeTo uses for later positions, so
    // the drag is measured from zero. If the plane gives no point, the surface hit itself is the
    // anchor.
    if (kind == grabBrush) {
        const std::optional<Vec3> q = view->pointOnScreenPlane(widgetPoint, hit.point);
        state->grabAnchorLocal = transformPoint(toLocal, q.value_or(hit.point));
    }
    // The press itself stamps, so a click without a drag can already change the mesh.
    state->changed = state->stroke->apply(state->mesh, state->stamp);
    view->beginMeshEditingPreview();
    // Ownership moves to stroke_ only once the first stamp has succeeded, so an exception above
    // leaves no half-built stroke for later mouse moves. From here on state is null and stroke_
    // must be used.
    stroke_ = std::move(state);
    hoverPoint_ = widgetPoint;
    hoverValid_ = true;
    if (kind != weightBrush && stroke_->changed) {
        stroke_->previewActive = showStrokePreview(*view, *stroke_);
        stroke_->previewShowsChange = stroke_->previewActive;
    }
    // Restarted so that the time spent on the first stamp and preview does not count towards the
    // wait before the next sample.
    stroke_->timer.restart();
}

// Extends the stroke to widgetPoint. A move that comes too soon is dropped without losing path,
// since the next accepted sample starts from lastLocal. The release passes final to skip that
// wait, so the end of the drag is not cut off.
void PolygonWorkbench::strokeTo(const QPointF& widgetPoint, bool final)
{
    if (!stroke_)
        return;
    StrokeState& state = *stroke_;
    if (!final && state.timer.elapsed() < state.sampleIntervalMs)
        return;
    Viewport* view = viewport_.data();
    const Document& document = this->document();
    if (!view || document.revision() != state.revision || document.data().projectId != state.projectId) {
        discardStroke();
        return;
    }
    BrushStamp stamp = state.stamp;
    if (state.brush != grabBrush) {
        const std::optional<SurfaceHit> hit = view->pickSurfaceHit(widgetPoint);
        // Off the mesh nothing is stamped and lastLocal stays put, so the stroke resumes from its
        // last point when the pointer returns.
        if (!hit || hit->id != state.entity.id)
            return;
        if (stamp.face >= 0)
            stamp.face = hit->triangle;
        const Vec3 local = transformPoint(state.toLocal, hit->point);
        const std::vector<Vec3> centres = strokeStampCentres(state.lastLocal, local, stamp.radius);
        // lastLocal is not advanced here, so moves too small to yield a stamp add up until one is
        // due.
        if (centres.empty())
            return;
        stamp.normal = transformDirection(state.toLocal, hit->normal);
        bool moved = false;
        for (const Vec3& centre : centres) {
            stamp.centre = centre;
            // apply stands on the left of the || so that it still runs for each centre after one
            // has moved something.
            moved = state.stroke->apply(state.mesh, stamp) || moved;
        }
        state.changed = state.changed || moved;
        state.positionsShown = state.positionsShown && !moved;
        state.lastLocal = local;
    } else {
        const std::optional<Vec3> q = view->pointOnScreenPlane(widgetPoint, state.grabAnchorWorld);
        if (!q)
            return;
        const Vec3 local = transformPoint(state.toLocal, *q);
        const PolygonMesh& start = *target_.mesh;
        // Grab starts again from the untouched target each time, because its delta is the whole
        // drag and not a step. Applying it to the already moved mesh would add the drags together.
        // At strength 50, a drag of 20 gives a delta of 10.
        state.mesh.vertices = start.vertices;
        state.mesh.normals = start.normals;
        state.positionsShown = false;
        stamp.delta = (local - state.grabAnchorLocal) * (stamp.strength * 0.01);
        // Assigned rather than combined with the old value: dragging back to the start can make
        // the stroke unchanged again, and finishStroke then commits nothing.
        state.changed = state.stroke->apply(state.mesh, stamp);
    }
    // previewShowsChange forces one more refresh when a grab returns to the start, otherwise the
    // view would keep the earlier shape. The final sample skips the preview because finishStroke
    // sends the positions itself.
    if (!final && (state.changed || state.previewShowsChange) && state.previewActive && state.brush != weightBrush) {
        QElapsedTimer previewTimer;
        previewTimer.start();
        state.previewActive = showStrokePreview(*view, state);
        state.previewShowsChange = state.previewActive && state.changed;
        // The wait follows the cost of the last preview within limits: 10 ms gives 32, 80 ms gives
        // 80 and 400 ms gives 150.
        state.sampleIntervalMs = static_cast<int>(std::clamp<qint64>(previewTimer.elapsed(), 32, 150));
    }
    state.timer.restart();
    if (overlay_)
        overlay_->update();
}

void PolygonWorkbench::finishStroke()
{
    if (!stroke_)
        return;
    // Taking the state out first leaves stroke_ empty however this method ends, so the stroke
    // cannot be finished twice.
    std::unique_ptr<StrokeState> state = std::move(stroke_);
    Document& document = this->document();
    if (!state->changed || document.revision() != state->revision || document.data().projectId != state->projectId) {
        if (viewport_)
            viewport_->endMeshEditingPreview();
        return;
    }
    const QString label = state->brush == weightBrush ? bilingual("刷骨骼權重", "Paint bone weights")
                                                      : bilingual("雕塑筆劃", "Sculpt stroke");
    const std::uint64_t revision = state->revision;
    // Copied because state->entity is moved from before the id is needed for the edit and the
    // lookup after it.
    const QString id = state->entity.id;
    bool shown = false;
    try {
        // The view takes the last stamps in place, so settling it need not look for them again.
        shown = state->positionsShown || (viewport_ && viewport_->previewMeshPositions(id, state->mesh));
        // The stroke started from the target's checked mesh and moved only these.
        storeMovedMeshInEntity(state->entity, state->mesh, state->stroke->movedVertices(),
                               state->blobMemory.valid() ? state->blobMemory.get() : QByteArray());
        Entity result = std::move(state->entity);
        document.edit(
            id,
            [&document, revision, &result](Entity& entity) {
                // Checked again inside the edit, since result was built from the entity as it
                // stood at the press and replaces the whole record.
                if (document.revision() != revision)
                    throw std::runtime_error("The mesh changed during the stroke.");
                entity = std::move(result);
            },
            label);
    } catch (...) {
        if (viewport_)
            viewport_->endMeshEditingPreview();
        throw;
    }
    // The view already shows the stroke's mesh: it keeps that object as the
    // build of the committed entity instead of building it again.
    if (viewport_) {
        if (const Entity* committed = document.find(id)) {
            viewport_->settleMeshPreview(*committed, state->mesh, shown);
            // Positions and UVs are stored exactly, so the target decoded
            // from the committed blob would be the stroke's own mesh.
            if (target_.id == id && state->mesh.normals.empty() && !state->mesh.rig) {
                // Blob and mesh are replaced together so that they keep describing the same
                // geometry. The mesh is moved only after settleMeshPreview has read it.
                target_.blob = committed->geometryData;
                target_.mesh = std::move(state->mesh);
            }
        }
        viewport_->endMeshEditingPreview();
    }
    if (host_.refresh)
        host_.refresh();
    syncTarget();
    showStatus(label);
}

// Tries to update vertex positions alone, and only if the view declines encodes the mesh into a
// copy of the entity. state.entity keeps its stored geometry, and the return value tells whether
// any preview is showing.
bool PolygonWorkbench::showStrokePreview(Viewport& view, StrokeState& state)
{
    state.positionsShown = view.previewMeshPositions(state.entity.id, state.mesh);
    if (state.positionsShown)
        return true;
    Entity shown = state.entity;
    if (state.changed)
        storeMeshInEntity(shown, state.mesh);
    return view.previewPolygonMesh(shown);
}

void PolygonWorkbench::dropStroke()
{
    if (stroke_)
        discardStroke();
}

} // namespace ruvo
