/*
 * Turns mouse and key events of the viewport into mesh tools. startTool puts a mode from 1 to 9 in
 * toolMode_, eventFilter takes over the events that mode needs, and toolPress sends each click on
 * a surface to the matching edit. Brush modes keep a stroke in stroke_ between press and release,
 * while the path and bridge modes collect clicks until Enter commits them. With toolMode_ at 0,
 * input passes through to the viewport.
 */
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/cage/cage_loop_cut.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_cage_edit.h"
#include "mesh/subd/subd_crease_edit.h"
#include "mesh/subd/subd_creases.h"
#include "mesh/workbench/control_pick.h"
#include "mesh/workbench/mesh_frame.h"
#include "mesh/workbench/polygon_viewport_overlay.h"
#include "mesh/workbench/stroke_spacing.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace ruvo {
namespace {

// Chinese comes first, in the argument order of bilingual. BrushEntry on the sculpt page has the
// two the other way round.
struct ModeText {
    const char* chinese;
    const char* english;
};

// Status prompts of modes 1 to 9.
constexpr ModeText modeTexts[] = {
    {"喺模型點三角面。", "Click a mesh triangle."},
    {"拖動滑鼠畫筆刷，Esc 退出。", "Drag on the mesh to brush. Esc exits."},
    {"拖動滑鼠畫筆刷，Esc 退出。", "Drag on the mesh to brush. Esc exits."},
    {"點一下要細雕嘅位置，按 Esc 退出。", "Click the area where you need more sculpting detail. Esc exits."},
    {"沿同一片網格點出路徑，Enter 完成，退格移除上一點，Esc 取消。",
     "Click along the mesh. Enter applies, Backspace removes a point, Esc cancels."},
    {"靠近要切嘅四邊面邊緣點一下，喺中間插入邊環。",
     "Pick near an edge of a quad face to insert a midpoint control ring."},
    {"靠近要改嘅控制邊點一下。強度 0 可清除。", "Pick near a control edge. Set sharpness to zero to clear it."},
    {"靠近要改嘅控制點點一下。強度 0 可清除。", "Pick near a control vertex. Set sharpness to zero to clear it."},
    {"先點已選網格嘅接合面，再點另一件網格嘅相對面。Enter 連接，Esc 取消。",
     "Click the receiver patch, then the facing patch on the donor. Enter joins them. Esc cancels."},
};

// Qt reports the main key as Return and the keypad key as Enter.
bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

QPushButton* PolygonWorkbench::addToolButton(QFormLayout* form, const QString& label, const QString& name, int mode)
{
    // The click handler needs the button, but addButton returns it only after taking the handler.
    // The shared holder is filled in afterwards, and its QPointer turns null if the button is
    // deleted.
    auto button = std::make_shared<QPointer<QPushButton>>();
    *button = addButton(form, label, name, [this, button, mode] {
        if (*button)
            startTool(button->data(), mode);
    });
    (*button)->setCheckable(true);
    return *button;
}

// A checkable button has already toggled when its click is handled, so checked here means the user
// wants the tool on. Unchecked means a second click, which just stops it.
void PolygonWorkbench::startTool(QPushButton* button, int mode)
{
    const bool wasChecked = button->isChecked();
    stopTool();
    // Cleared until the checks below have passed, so an exception does not leave a button pressed
    // for a tool that never started.
    button->setChecked(false);
    if (!wasChecked)
        return;
    syncTarget();
    const Entity& entity = targetMesh();
    const QString id = entity.id;
    checkEditable(id);
    if (mode == 3 && (!boneList_ || boneList_->currentIndex() < 0))
        throw std::runtime_error("Select a bone first.");
    // eventFilter ignores clicks unless the viewport's own tool is 0, so that one is put away
    // first.
    if (host_.activateTool)
        host_.activateTool(0);
    toolMode_ = mode;
    toolButton_ = button;
    button->setChecked(true);
    // Enter, Backspace and Esc are caught from the viewport's events, so it needs the keyboard
    // focus that the button has just taken.
    if (viewport_)
        viewport_->setFocus(Qt::OtherFocusReason);
    const Document& document = this->document();
    // These two modes gather several clicks before they edit anything, so the project and revision
    // they started from are recorded with the mesh.
    if (mode == 5) {
        guideMeshId_ = id;
        guideSnapshot_ = {document.data().projectId, {}, document.revision()};
    } else if (mode == 9) {
        bridgeReceiver_.id = id;
        bridgeSnapshot_ = {document.data().projectId, viewport_ ? viewport_->selection.editContext : QString(),
                           document.revision()};
    }
    // Mode 1 uses entry 0, so a new mode needs its own entry in the table.
    const ModeText& prompt = modeTexts[mode - 1];
    showStatus(bilingual(prompt.chinese, prompt.english));
}

// Returning true keeps an event from the viewport, false lets it through. Resize and Leave are
// handled even with no tool active, because the overlay must keep its size and the hover mark must
// go away.
bool PolygonWorkbench::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport still sends events while it is destroyed, when it is no
    // longer a Viewport: the checked cast leaves those alone.
    auto* view = dynamic_cast<Viewport*>(watched);
    if (!view || view != viewport_ || !isVisible())
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        if (overlay_)
            overlay_->setGeometry(0, 0, view->width(), view->height());
        return false;
    case QEvent::Leave:
        hoverValid_ = false;
        if (overlay_)
            overlay_->update();
        return false;
    default:
        break;
    }
    if (toolMode_ == 0 || view->toolState->tool != 0 || view->walkState->walkMode)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPointF position = mouse->position();
        // The edit methods report problems by throwing, and exceptions must not travel through
        // Qt's event loop, so such calls go through runGuarded.
        runGuarded([this, position] { toolPress(position); });
        event->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (stroke_) {
            const QPointF position = mouse->position();
            runGuarded([this, position] {
                strokeTo(position, true);
                finishStroke();
            });
            // If strokeTo throws, finishStroke is skipped and the stroke would stay open. After a
            // normal finish stroke_ is already empty and this does nothing.
            dropStroke();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only modes 2 to 5 follow the pointer. Moves with the middle or right button held are
        // left to the viewport.
        if (toolMode_ < 2 || toolMode_ > 5 || (mouse->buttons() & (Qt::MiddleButton | Qt::RightButton)))
            return false;
        const QPointF position = mouse->position();
        runGuarded([this, position] { toolMove(position); });
        if (overlay_)
            overlay_->update();
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            stopTool();
            return true;
        }
        if (toolMode_ == 5 && isEnter(key)) {
            runGuarded([this] { commitGuide(); });
            return true;
        }
        if (toolMode_ == 5 && key == Qt::Key_Backspace) {
            if (!guidePath_.points.empty())
                guidePath_.points.pop_back();
            if (overlay_)
                overlay_->update();
            return true;
        }
        if (toolMode_ == 9 && isEnter(key)) {
            runGuarded([this] { commitBridge(); });
            return true;
        }
        return false;
    }
    // Qt sends this before it looks for a matching shortcut, and accepting it makes the key arrive
    // as a normal KeyPress. The keys listed must match those handled in the KeyPress case, or a
    // window shortcut could take them first.
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool taken = key == Qt::Key_Escape || ((toolMode_ == 5 || toolMode_ == 9) && isEnter(key))
                           || (toolMode_ == 5 && key == Qt::Key_Backspace);
        if (taken)
            event->accept();
        return taken;
    }
    default:
        return false;
    }
}

void PolygonWorkbench::toolPress(const QPointF& position)
{
    Viewport* view = viewport_.data();
    const std::optional<SurfaceHit> hit = view->pickSurfaceHit(position);
    if (!hit)
        return;
    switch (toolMode_) {
    case 1:
        if (hit->id == view->selectedId()) {
            syncTarget();
            // Hits count triangles from 0 and the box from 1, so triangle 41 is stored as 42. The
            // value change then refreshes the UV canvas and the overlay.
            faceBox_->setValue(hit->triangle + 1);
        }
        return;
    case 2:
    case 3:
        beginStroke(position, *hit);
        return;
    case 4:
        subdivideAt(*hit);
        return;
    case 5:
        addGuidePoint(*hit);
        return;
    case 6:
    case 7:
    case 8:
        if (hit->id == view->selectedId())
            editControlCage(*hit);
        return;
    case 9:
        pickBridgeTriangle(*hit);
        return;
    default:
        return;
    }
}

void PolygonWorkbench::editControlCage(const SurfaceHit& hit)
{
    const gp_Trsf toLocal = worldTransform(document().data().objects, hit.id).Inverted();
    const Vec3 local = transformPoint(toLocal, hit.point);
    const double sharpness = creaseStrengthBox_->value();
    const std::int64_t triangle = hit.triangle;
    // Mode and click data are copied before stopTool, which ends the mode; each click therefore
    // makes one edit and the tool must be started again for the next.
    const int mode = toolMode_;
    auto progress = std::make_shared<CadTaskProgress>();
    stopTool();
    const QString label = mode == 6 ? bilingual("插入 SubD 邊環", "Insert SubD loop cut") : bilingual("修改 SubD 折線", "Change SubD crease");
    modify(
        label,
        [local, sharpness, triangle, mode, progress](PolygonMesh& mesh, Entity& entity) {
            const SubdCageEdit cage = controlCageForEditing(mesh, entity, true);
            if (mode == 6) {
                // The edge comes back as two vertex indices packed in 64 bits, the first in the
                // low half: 9 * 2^32 + 5 unpacks to 5 and 9. The 0.5 places the cut halfway along
                // it.
                const std::uint64_t edge = nearestControlEdge(mesh, cage, triangle, local, true);
                QJsonObject report;
                loopCutCage(report, mesh, entity, cage, static_cast<std::uint32_t>(edge & 0xffffffffu),
                            static_cast<std::uint32_t>(edge >> 32), 0.5, &progress->cancelled);
                return;
            }
            SubdCreases creases;
            if (mode == 7) {
                const std::uint64_t edge = nearestControlEdge(mesh, cage, triangle, local, false);
                creases.edges[edgeKey(static_cast<std::uint32_t>(edge & 0xffffffffu),
                                      static_cast<std::uint32_t>(edge >> 32))] = sharpness;
            } else {
                creases.vertices[nearestControlVertex(mesh, cage, triangle, local)] = sharpness;
            }
            setSubdCreases(mesh, entity, cage, creases, &progress->cancelled);
        },
        progress);
}

void PolygonWorkbench::toolMove(const QPointF& position)
{
    // The stroke advances first, as it accepts positions by its own rules. The hover circle below
    // is updated even when that sample was dropped.
    if (stroke_)
        strokeTo(position, false);
    Viewport* view = viewport_.data();
    const std::optional<SurfaceHit> hit = view->pickSurfaceHit(position);
    if (!hit || hit->id != target_.id) {
        hoverValid_ = false;
        return;
    }
    hoverPoint_ = position;
    hoverValid_ = true;
    const double radius = toolMode_ == 3 ? weightRadiusBox_->value() : brushRadiusBox_->value();
    // Measures how much world length 25 pixels cover at the depth of the hit, from which the brush
    // radius is turned into a screen radius. If they cover 10 mm, one millimetre is 2.5 pixels.
    // Without a point on the plane the circle falls back to 25 pixels.
    const std::optional<Vec3> q = view->pointOnScreenPlane(position + QPointF(25.0, 0.0), hit->point);
    brushCircleRadius_ = q ? brushCircleRadius(radius, length(*q - hit->point), 25.0) : 25.0;
}

} // namespace ruvo
