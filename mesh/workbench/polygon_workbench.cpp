/*
 * Builds the mesh editing dock and keeps its contents in step with the single mesh selected in the
 * 3D view. While the dock is visible, a timer calls refreshTick, which drops a stroke or tool that
 * no longer fits the view; syncTarget then compares the selection with target_ and, on a
 * difference, refreshes the controls, UV canvas and overlay. Buttons made by addButton run through
 * runGuarded, so a refusal thrown by targetMesh or checkEditable ends as status text. stopTool is
 * the shared reset for page changes, hiding and a new target.
 */
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/workbench/polygon_stroke_state.h"
#include "mesh/workbench/polygon_uv_canvas.h"
#include "mesh/workbench/polygon_viewport_overlay.h"
#include "model/document/document.h"
#include "model/records/render_material.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/texture_store.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <Standard_Failure.hxx>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr int refreshIntervalMs = 180;
constexpr int textureSide = 512;

void resetGuide(GuidePath& path)
{
    path = GuidePath{};
    path.radius = 8.0;
    path.height = 2.0;
}

// Decides cheaply whether the geometry changed. Implicitly shared copies point at the same buffer,
// so an unchanged mesh is recognised without reading its bytes; the full comparison runs only for
// equal sizes in different buffers.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    return a.constData() == b.constData() || a == b;
}

} // namespace

// The base class is initialised before the members, so host.window is read before host is moved
// into host_. After that only host_ may be used in the body.
PolygonWorkbench::PolygonWorkbench(PolygonWorkbenchHost host, bool english)
    : QDockWidget(host.window), host_(std::move(host)), english_(english)
{
    setWindowTitle(bilingual("網格建模", "Polygon modelling"));
    setObjectName(QStringLiteral("polygonWorkbench"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    viewport_ = host_.viewport;
    resetGuide(guidePath_);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    targetLabel_ = new QLabel(bilingual("請選取一件網格，或建立底模。", "Select a mesh or create a base mesh."), body);
    targetLabel_->setWordWrap(true);
    column->addWidget(targetLabel_, 0);
    tabs_ = new QTabWidget(body);
    tabs_->setObjectName(QStringLiteral("polygonTabs"));
    column->addWidget(tabs_, 1);
    status_ = new QLabel(body);
    status_->setObjectName(QStringLiteral("polygonStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_, 0);
    setWidget(body);

    buildShapePage();
    buildSculptPage();
    buildUvPage();
    buildRigPage();
    // Connected after the pages exist, because adding the first tab already emits currentChanged
    // and pageChanged would then run on a half-built dock.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) { pageChanged(); });

    overlay_ = new PolygonViewportOverlay(viewport_.data());
    if (viewport_)
        overlay_->setGeometry(0, 0, viewport_->width(), viewport_->height());
    overlay_->painter = [this](QPainter& painter) { paintOverlay(painter); };
    overlay_->hide();
    if (viewport_) {
        viewport_->installEventFilter(this);
        // The overlay is a separate widget above the GL view, so it is repainted after each
        // swapped frame to keep its drawing in line with the camera.
        connect(viewport_.data(), &QOpenGLWidget::frameSwapped, this, [this] {
            if (overlay_ && isVisible())
                overlay_->update();
        });
    }
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { runGuarded([this] { refreshTick(); }); });
    connect(this, &QDockWidget::visibilityChanged, this, &PolygonWorkbench::visibilityChanged);
}

PolygonWorkbench::~PolygonWorkbench()
{
    // The handler is cut off first so that hiding during teardown cannot restart the timer or
    // touch members that are being destroyed.
    disconnect(this, &QDockWidget::visibilityChanged, this, nullptr);
    refreshTimer_.stop();
    if (viewport_)
        viewport_->removeEventFilter(this);
    // The overlay's parent is the viewport, not the dock, so it must be deleted here. Its callback
    // captures this and is cleared before the dock goes away.
    if (overlay_) {
        overlay_->painter = nullptr;
        delete overlay_.data();
    }
    stroke_.reset();
    target_ = {};
}

QString PolygonWorkbench::bilingual(const char* chinese, const char* english) const
{
    return QString::fromUtf8(english_ ? english : chinese);
}

void PolygonWorkbench::showStatus(const QString& text)
{
    status_->setText(text);
}

// Exceptions must not escape into Qt's event loop, so button actions and the timer pass through
// here. Standard_Failure has its own branch because its text comes from GetMessageString;
// exceptions of other types are not caught.
void PolygonWorkbench::runGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Standard_Failure& failure) {
        showStatus(QString::fromUtf8(failure.GetMessageString()));
    } catch (const std::exception& error) {
        showStatus(QString::fromUtf8(error.what()));
    }
}

void PolygonWorkbench::discardStroke()
{
    if (!stroke_)
        return;
    // The stroke is released before the preview ends, so code run by endMeshEditingPreview finds
    // no stroke still held.
    stroke_.reset();
    if (viewport_)
        viewport_->endMeshEditingPreview();
}

void PolygonWorkbench::pageChanged()
{
    stopTool();
    if (viewport_) {
        viewport_->setProperty("showPolygonAppearance", isVisible());
        viewport_->update();
    }
    if (overlay_)
        overlay_->update();
}

// Qt also emits this signal when the dock's tab is covered or uncovered by another dock, so
// polling and tools stop then too, not only when the dock is closed.
void PolygonWorkbench::visibilityChanged(bool visible)
{
    if (!viewport_)
        return;
    if (visible) {
        refreshTimer_.start(refreshIntervalMs);
        if (overlay_) {
            overlay_->setGeometry(0, 0, viewport_->width(), viewport_->height());
            overlay_->show();
            overlay_->raise();
        }
        runGuarded([this] { syncTarget(); });
    } else {
        refreshTimer_.stop();
        stopTool();
        if (overlay_)
            overlay_->hide();
    }
    viewport_->setProperty("showPolygonAppearance", visible);
    viewport_->update();
}

void PolygonWorkbench::refreshTick()
{
    // A stroke survives only while the document revision, the selected entity and the view's
    // preview are the ones it relies on and the view has no tool of its own. It is dropped before
    // syncTarget, which does nothing while a stroke is held.
    if (stroke_) {
        const bool holds = viewport_ && stroke_->revision == document().revision() && viewport_->toolState->tool == 0
            && viewport_->selectedId() == stroke_->entity.id && viewport_->property("meshEditingPreview").toBool();
        if (!holds)
            discardStroke();
    }
    if (toolMode_ != 0 && (!viewport_ || viewport_->toolState->tool != 0))
        stopTool();
    syncTarget();
}

// Reads the selection into target_ and returns early when id, geometry, albedo and presence of a
// mesh all match, which keeps the repeated timer call cheap. An empty or multiple selection, or an
// entity that is not a mesh, counts as no target. Decoding can throw, so callers need runGuarded
// or their own handling.
void PolygonWorkbench::syncTarget()
{
    if (!viewport_ || stroke_)
        return;
    const Entity* found = nullptr;
    if (viewport_->selection.items.size() == 1) {
        found = document().find(viewport_->selectedId());
        if (found && found->kind != EntityKind::Mesh)
            found = nullptr;
    }
    QString id;
    QByteArray blob;
    RenderMaterial material;
    if (found) {
        id = found->id;
        blob = found->geometryData;
        const auto& materials = document().data().renderMaterials;
        const auto stored = materials.constFind(found->renderMaterial);
        if (stored != materials.constEnd())
            material = stored.value();
    }
    const QString albedo = material.albedo;
    if (id == target_.id && sameBytes(blob, target_.blob) && albedo == target_.albedo
        && target_.mesh.has_value() == (found != nullptr))
        return;

    const bool sameTarget = id == target_.id;
    // An edit to the same mesh keeps the active tool; only a change of id ends it, since its picks
    // belong to the previous mesh.
    if (!sameTarget && toolMode_ != 0)
        stopTool();
    target_.id = id;
    target_.blob = blob;
    if (found)
        target_.mesh = decodePolygonMeshData(blob);
    else
        target_.mesh.reset();

    const int triangles = target_.mesh ? int(target_.mesh->triangles.size()) : 0;
    // Face numbers start at 1 and 0 means no face, so the canvas later receives value - 1: 5
    // selects triangle 4 and 0 gives -1. The number is kept for the same mesh but capped; 900
    // becomes 500 if only 500 triangles remain. Signals are blocked because this is a display
    // update, not a user's choice.
    if (faceBox_) {
        const QSignalBlocker blocker(faceBox_);
        const int previous = sameTarget ? faceBox_->value() : 0;
        faceBox_->setRange(0, triangles);
        faceBox_->setValue(std::min(previous, triangles));
    }
    const MeshRig* rig = target_.mesh && target_.mesh->rig ? &*target_.mesh->rig : nullptr;
    int bone = -1;
    if (boneList_) {
        const QSignalBlocker blocker(boneList_);
        const int previous = sameTarget ? boneList_->currentIndex() : 0;
        boneList_->clear();
        if (rig)
            for (const MeshBone& each : rig->bones)
                boneList_->addItem(each.name);
        if (boneList_->count() > 0) {
            // An empty list reports index -1, which the clamp turns into the first bone. If bones
            // were removed, an index past the end falls back to the last one.
            bone = std::clamp(previous, 0, boneList_->count() - 1);
            boneList_->setCurrentIndex(bone);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!poseBoxes_[axis])
            continue;
        const QSignalBlocker blocker(poseBoxes_[axis]);
        double angle = 0.0;
        if (rig && bone >= 0) {
            const Vec3& pose = rig->bones[std::size_t(bone)].rotation;
            angle = axis == 0 ? pose.x : axis == 1 ? pose.y : pose.z;
        }
        poseBoxes_[axis]->setValue(angle);
    }

    if (found)
        targetLabel_->setText(found->name
            + QStringLiteral(" · %1 %2").arg(triangles).arg(bilingual("三角面", "triangles")));
    else
        targetLabel_->setText(bilingual("請選取一件網格，或建立底模。", "Select a mesh or create a base mesh."));

    if (albedo != target_.albedo) {
        target_.albedo = albedo;
        // The old image is cleared before loading, so a load that throws cannot leave the previous
        // material's texture under the new albedo.
        target_.texture = QImage();
        target_.texture = loadMaterialTexture(albedo, document().data().renderTextures, textureSide);
    }
    if (uvCanvas_)
        uvCanvas_->setMesh(target_.mesh ? &*target_.mesh : nullptr, faceBox_ ? faceBox_->value() - 1 : -1,
                           target_.texture);
    if (overlay_)
        overlay_->update();
}

// Returns the workbench to mode 0 and forgets picks, guide points and hover. Callers that still
// need the picks must copy them or finish using them first.
void PolygonWorkbench::stopTool()
{
    discardStroke();
    if (toolButton_)
        toolButton_->setChecked(false);
    toolButton_ = nullptr;
    toolMode_ = 0;
    bridgeReceiver_ = {};
    bridgeDonor_ = {};
    resetGuide(guidePath_);
    guideMeshId_.clear();
    hoverValid_ = false;
    if (overlay_)
        overlay_->update();
}

// Looks the mesh up in the document on each call instead of trusting target_, which may lag by a
// timer interval. The result is a reference, not a copy, so take a copy before changing the
// document.
const Entity& PolygonWorkbench::targetMesh() const
{
    if (viewport_ && viewport_->selection.items.size() == 1)
        if (const Entity* found = document().find(viewport_->selectedId()); found && found->kind == EntityKind::Mesh)
            return *found;
    throw std::runtime_error("Select one polygon mesh in the viewport.");
}

void PolygonWorkbench::checkEditable(const QString& id) const
{
    if (isEffectivelyLocked(document().data().objects, id))
        throw std::runtime_error("Unlock the mesh before editing.");
    // A drawing tool holding picked points, or a press-and-drag edit, owns the view.
    const bool drawing = viewport_ && viewport_->previewState->firstPoint.has_value();
    // An active transaction flagged as a mesh editing preview is let through, so a live mesh
    // preview does not block the edit it belongs to.
    const bool dragging = viewport_ && viewport_->transaction.active
        && !viewport_->property("meshEditingPreview").toBool();
    if (!viewport_ || drawing || dragging)
        throw std::runtime_error("Finish the active drawing or drag first.");
}

QFormLayout* PolygonWorkbench::addPage(const QString& title)
{
    auto* scroll = new QScrollArea(tabs_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    scroll->setWidget(page);
    tabs_->addTab(scroll, title);
    return form;
}

// The form must already sit on a widget, as forms from addPage do, because that widget becomes the
// button's parent. The action is stored in the connection and lives as long as the button.
QPushButton* PolygonWorkbench::addButton(QFormLayout* form, const QString& text, const QString& name,
                                         std::function<void()> action)
{
    auto* button = new QPushButton(text, form->parentWidget());
    button->setObjectName(name);
    form->addRow(button);
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { runGuarded(action); });
    return button;
}

QDoubleSpinBox* PolygonWorkbench::makeSpinBox(const QString& name, double minimum, double maximum, double value,
                                              const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    // Decimals and range come before the value, because setValue rounds and clamps to the current
    // settings. With Qt's defaults, 0.127 would become 0.13 and 250 would become 99.99.
    box->setDecimals(3);
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    // Without keyboard tracking, a typed number is reported once it is finished, not after each
    // digit.
    box->setKeyboardTracking(false);
    return box;
}

// Fills boxes in X, Y, Z order so the caller can read them later. The axis letter is appended to
// the object name, so a baseName of "pose" gives "poseX", "poseY" and "poseZ". Row and boxes get
// their final parent when the caller places the row in a layout.
QWidget* PolygonWorkbench::addVectorRow(std::array<QDoubleSpinBox*, 3>& boxes, double minimum, double maximum,
                                        const std::array<double, 3>& values, const QString& suffix,
                                        const QString& baseName)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    static const char* const axes[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        const QString letter = QString::fromLatin1(axes[axis]);
        QDoubleSpinBox* box = makeSpinBox(baseName + letter, minimum, maximum, values[std::size_t(axis)], suffix);
        box->setPrefix(letter + QLatin1Char(' '));
        box->setToolTip(letter);
        layout->addWidget(box);
        boxes[std::size_t(axis)] = box;
    }
    return row;
}

} // namespace ruvo
