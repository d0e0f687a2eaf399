/*
 * Runs the tool that turns widths traced on a photo into a mesh part. The canvas holds the traced
 * sections, reliefs, tip and anchor, while the panel's boxes hold the sizes and the camera pose is
 * a stored snapshot. Edits restart a short timer, whose timeout rebuilds the preview from
 * formFrame, formOptions and, if attached, the support surface. Creating the part gathers the same
 * inputs again, builds it in a task and commits it only if the project, revision and edit group
 * are still those it started from. Errors end up as text in the status line.
 */
#include "furniture/photo_form/photo_form_dialog.h"

#include "furniture/photo_form/form_preview.h"
#include "furniture/photo_form/photo_form_mesh.h"
#include "furniture/photo_form/photo_form_part.h"
#include "furniture/photo_form/reference_image.h"
#include "furniture/photo_form/section_canvas.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <Standard_Failure.hxx>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double degrees = std::numbers::pi / 180.0;

// Whether the open group, or a group above it, is locked or part of a shared component.
bool groupClosedToEdits(const std::vector<Entity>& objects, const QString& group)
{
    // A lock is tested once for the whole chain, while shared components are looked for group by
    // group below.
    if (isEffectivelyLocked(objects, group))
        return true;
    QString id = group;
    // The climb is bounded so that a loop in the parent links cannot hang it. With 3 objects it
    // takes at most 4 steps, one more than the longest valid chain needs.
    for (std::size_t guard = 0; !id.isEmpty() && guard <= objects.size(); ++guard) {
        const Entity* entity = findEntity(objects, id);
        // A parent id that leads to no object counts as closed, so nothing is added under a broken
        // chain.
        if (!entity)
            return true;
        if (!entity->componentId.isEmpty() || !entity->memberId.isEmpty())
            return true;
        id = entity->parentId;
    }
    // An id still left here means the bound ran out, which happens only when the parents form a
    // loop.
    return !id.isEmpty();
}

} // namespace

// Builds the widgets in dependency order: the canvas and preview come before the panel because the
// panel's slots use them, and the first pose is read once the anchor boxes exist. The project id
// is remembered so that create can refuse to add a part after another project has been opened.
PhotoFormDialog::PhotoFormDialog(QWidget* parent, Document& document, Viewport& viewport,
                                 std::function<void()> refresh, bool english)
    : QDialog(parent), document_(document), viewport_(viewport), refresh_(std::move(refresh)), english_(english),
      projectId_(document.data().projectId)
{
    setObjectName(QStringLiteral("photoFormDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text("Model from photo", "按圖建形"));
    resize(900, 650);
    // Single shot, so one burst of edits leads to one rebuild rather than a repeating one.
    previewTimer.setSingleShot(true);
    previewTimer.setInterval(40);

    auto* outer = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QSplitter(Qt::Vertical, split);
    canvas = new SectionCanvas(english_, left);
    preview = new FormPreview(left);
    preview->setToolTip(text("Drag to orbit, scroll to zoom, right-drag to pan, double-click to fit.",
                             "拖動轉視角，滾輪放大，右鍵平移，雙擊顯示整件。"));
    left->addWidget(canvas);
    left->addWidget(preview);
    left->setStretchFactor(0, 2);
    left->setStretchFactor(1, 1);
    left->setSizes({365, 175});
    auto* scroll = new QScrollArea(split);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(255);
    // The spin and button helpers parent their widgets to this panel, so it has to exist before
    // they are first called.
    panel_ = new QWidget(scroll);
    auto* form = new QFormLayout(panel_);
    scroll->setWidget(panel_);
    split->addWidget(left);
    split->addWidget(scroll);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({595, 280});
    outer->addWidget(split, 1);

    form->addRow(button("formOpen", text("Open reference image…", "開啟參考圖…"), [this] { openReferenceImage(); }));
    form->addRow(button("formFit", text("Fit photo", "顯示整張圖"), [this] {
        canvas->zoom = 1.0;
        canvas->pan = {};
        canvas->update();
    }));
    width_ = spin("formWidth", 0.001, 10'000'000.0, 1000.0, QStringLiteral(" mm"));
    form->addRow(text("Full image width", "整張圖闊度"), width_);
    name_ = new QLineEdit(panel_);
    name_->setObjectName(QStringLiteral("formName"));
    form->addRow(text("Part name", "部件名稱"), name_);
    profile_ = new QComboBox(panel_);
    profile_->setObjectName(QStringLiteral("formProfile"));
    // The position of an entry is the profile number that formOptions passes on and updatePreview
    // compares, so reordering these labels changes which shape each one builds. They are added
    // before the signal is connected, so filling the box starts no rebuild.
    profile_->addItems({text("Rounded · facial forms", "圓滑起伏 · 五官"), text("Fluted · hair locks", "縱紋 · 髮束"),
                        text("Pleated sheet · fabric", "薄片摺紋 · 衣料"), text("Faceted · ornaments", "切面 · 飾件")});
    connect(profile_, &QComboBox::currentIndexChanged, this, [this] { restartPreview(); });
    form->addRow(text("Profile", "截面"), profile_);
    supportBox_ = new QCheckBox(text("Fit to selected mesh surface", "貼合已選網格表面"), panel_);
    supportBox_->setObjectName(QStringLiteral("formSupport"));
    connect(supportBox_, &QCheckBox::toggled, this, [this](bool checked) { attachSupport(checked); });
    form->addRow(supportBox_);
    height_ = spin("formHeight", 0.1, 300.0, 30.0, QStringLiteral(" %"));
    form->addRow(text("Height / width", "拱高／段闊"), height_);
    thickness_ = spin("formThickness", 0.001, 100'000.0, 1.0, QStringLiteral(" mm"));
    form->addRow(text("Surface thickness", "表面厚度"), thickness_);
    ridges_ = new QSpinBox(panel_);
    ridges_->setObjectName(QStringLiteral("formRidges"));
    ridges_->setRange(1, 32);
    ridges_->setValue(5);
    connect(ridges_, &QSpinBox::valueChanged, this, [this] { restartPreview(); });
    form->addRow(text("Ridges", "紋數"), ridges_);
    reliefMode_ = new QCheckBox(text("Sculpt relief · drag on the photo", "點塑起伏 · 拖圖定範圍"), panel_);
    reliefMode_->setObjectName(QStringLiteral("formReliefMode"));
    // Switching relief mode either way also ends anchor picking, so a click on the photo is not
    // claimed by both. The final sync unchecks the anchor button to match.
    connect(reliefMode_, &QCheckBox::toggled, this, [this](bool checked) {
        canvas->reliefMode = checked;
        canvas->anchorPick = false;
        canvas->update();
        syncControls();
    });
    form->addRow(reliefMode_);
    reliefHeight_ = spin("formReliefHeight", -1'000'000.0, 1'000'000.0, 2.0, QStringLiteral(" mm"));
    // The value is kept as the canvas's current relief height and also written to the selected
    // relief, if there is one. The spin helper connected the restart earlier, but that only starts
    // the timer, so the new height is stored before the rebuild reads it.
    connect(reliefHeight_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        canvas->reliefHeight = value;
        const int r = canvas->selectedRelief;
        if (canvas->reliefMode && r >= 0 && r < static_cast<int>(canvas->reliefs.size()))
            canvas->reliefs[static_cast<std::size_t>(r)].height = value;
        canvas->update();
    });
    form->addRow(text("Raise (+) / recess (−)", "隆起 (+)／壓入 (−)"), reliefHeight_);
    removeRelief_ = button("formRemoveRelief", text("Remove selected relief", "移除選中起伏"), [this] {
        const int r = canvas->selectedRelief;
        if (r < 0 || r >= static_cast<int>(canvas->reliefs.size()))
            return;
        canvas->reliefs.erase(canvas->reliefs.begin() + r);
        // The old index would now point at the following relief, or past the end, so the selection
        // is dropped.
        canvas->selectedRelief = -1;
        canvas->update();
        syncControls();
    });
    form->addRow(removeRelief_);
    form->addRow(button("formColour", text("Part colour…", "部件顏色…"), [this] {
        const QColor chosen = QColorDialog::getColor(preview->partColour, this, QString());
        // A cancelled dialog returns an invalid colour, which leaves the present one. The colour
        // does not affect the shape, so a repaint is enough, and create reads it from the preview.
        if (chosen.isValid())
            preview->partColour = chosen;
        preview->update();
    }));
    photoColour_ = new QCheckBox(text("Transfer visible pattern from photo", "取圖中正面花紋"), panel_);
    photoColour_->setObjectName(QStringLiteral("formPhotoColour"));
    // Stays disabled until applyReferenceImage has loaded a photo to take colours from.
    photoColour_->setEnabled(false);
    form->addRow(photoColour_);
    current_ = new QLabel(panel_);
    current_->setObjectName(QStringLiteral("formCurrent"));
    form->addRow(text("Current input", "目前筆畫"), current_);
    depth_ = spin("formDepth", -10'000'000.0, 10'000'000.0, 0.0, QStringLiteral(" mm"));
    // Writes to the selected section only. The index may be -1 or out of date, so it is checked
    // against the list each time.
    connect(depth_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        const int s = canvas->selectedSection;
        if (s >= 0 && s < static_cast<int>(canvas->sections.size()))
            canvas->sections[static_cast<std::size_t>(s)].depth = value;
    });
    form->addRow(text("Depth towards camera", "向鏡頭移動"), depth_);
    crown_ = spin("formCrown", 0.1, 1000.0, 100.0, QStringLiteral(" %"));
    connect(crown_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        const int s = canvas->selectedSection;
        // The box shows percent and the section stores a factor: 150 % is kept as 1.5.
        // syncControls multiplies by 100 on the way back.
        if (s >= 0 && s < static_cast<int>(canvas->sections.size()))
            canvas->sections[static_cast<std::size_t>(s)].crown = value / 100.0;
    });
    form->addRow(text("Section height", "該段拱高"), crown_);
    form->addRow(button("formRemove", text("Remove width", "移除這段"), [this] { removeSection(); }));
    removeTip_ = button("formRemoveTip", text("Remove pointed tip", "取消收尖"), [this] {
        canvas->tipSet = false;
        canvas->update();
        syncControls();
    });
    form->addRow(removeTip_);
    // This listens to clicked, which only the user's press emits. The setChecked call in
    // syncControls therefore does not come back here.
    pickOrigin_ = button("formPickOrigin", text("Pick image anchor", "點圖設定定位點"), [this] {
        canvas->anchorPick = pickOrigin_->isChecked();
    });
    pickOrigin_->setCheckable(true);
    form->addRow(pickOrigin_);
    for (int axis = 0; axis < 3; ++axis) {
        origin_[axis] = spin("formOrigin", -10'000'000.0, 10'000'000.0, 0.0, QStringLiteral(" mm"));
        form->addRow(text("Anchor ", "定位點 ") + QChar(u'X' + axis), origin_[axis]);
    }
    form->addRow(button("formUseCamera", text("Use current model view and centre", "用目前模型視角及中心"),
                        [this] { useCurrentView(); }));

    // Parented to the dialog rather than the scrolling panel, so messages and the create button
    // stay in view.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("formStatus"));
    status_->setWordWrap(true);
    outer->addWidget(status_);
    create_ = new QPushButton(text("Create editable part", "建立可編輯部件"), this);
    create_->setObjectName(QStringLiteral("formCreate"));
    // Without this, pressing Enter in a field could trigger the button, as Qt makes dialog buttons
    // auto-default.
    create_->setAutoDefault(false);
    connect(create_, &QPushButton::clicked, this, [this] { create(); });
    outer->addWidget(create_);

    connect(&previewTimer, &QTimer::timeout, this, [this] { updatePreview(); });
    // Canvas edits come back through syncControls, which refreshes the boxes and also schedules
    // the rebuild.
    canvas->changed = [this] { syncControls(); };

    // The pose is a snapshot. Orbiting the model afterwards does not move the frame until
    // useCurrentView takes a new one.
    pose = viewport_.cameraPose();
    origin_[0]->setValue(pose.target.x);
    origin_[1]->setValue(pose.target.y);
    origin_[2]->setValue(pose.target.z);

    previewTimer.start();
    syncControls();
    // The direct call shows the first instructions and disables creation at once, without waiting
    // for the timer.
    updatePreview();
}

PhotoFormDialog::~PhotoFormDialog() = default;

QString PhotoFormDialog::text(const char* english, const char* chinese) const
{
    return QString::fromUtf8(english_ ? english : chinese);
}

// Makes a number box whose changes restart the preview. The start value is set before the signal
// is connected, so building the panel triggers no slots.
QDoubleSpinBox* PhotoFormDialog::spin(const char* name, double low, double high, double value, const QString& suffix)
{
    auto* box = new QDoubleSpinBox(panel_);
    box->setObjectName(QString::fromLatin1(name));
    // Decimals come before the range because Qt rounds the limits to them: with its default of
    // two, a minimum of 0.001 would become 0.
    box->setDecimals(3);
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(suffix);
    // Typed digits take effect on Enter or when focus leaves, so typing 1200 does not build shapes
    // for 1, 12 and 120.
    box->setKeyboardTracking(false);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { restartPreview(); });
    return box;
}

QPushButton* PhotoFormDialog::button(const char* name, const QString& label, std::function<void()> click)
{
    auto* push = new QPushButton(label, panel_);
    push->setObjectName(QString::fromLatin1(name));
    push->setAutoDefault(false);
    connect(push, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
    return push;
}

void PhotoFormDialog::restartPreview()
{
    // Starting a running timer resets its countdown, so the rebuild waits until 40 ms pass without
    // a further edit.
    previewTimer.start(40);
}

void PhotoFormDialog::showStatus(const QString& message)
{
    status_->setText(message);
}

// Copies the canvas state into the controls and schedules a rebuild. Call it after any change to
// the selection, sections, reliefs, tip or mode, because the canvas is the source and the boxes
// only mirror it.
void PhotoFormDialog::syncControls()
{
    const int s = canvas->selectedSection;
    const bool section = s >= 0 && s < static_cast<int>(canvas->sections.size());
    current_->setText(section ? text("Width %1", "第 %1 段").arg(s + 1) : QStringLiteral("—"));
    depth_->setEnabled(section);
    crown_->setEnabled(section);
    if (section) {
        // Unblocked, setValue would send the box's rounded or clamped value back into the section:
        // a depth of 1.23456 would turn into 1.235 just by being selected.
        const QSignalBlocker blockDepth(depth_);
        const QSignalBlocker blockCrown(crown_);
        depth_->setValue(canvas->sections[static_cast<std::size_t>(s)].depth);
        crown_->setValue(canvas->sections[static_cast<std::size_t>(s)].crown * 100.0);
    }
    {
        // The toggled slot clears anchor picking and calls this method again, so a mere refresh
        // must not set it off.
        const QSignalBlocker block(reliefMode_);
        reliefMode_->setChecked(canvas->reliefMode);
    }
    const int r = canvas->selectedRelief;
    const bool relief = canvas->reliefMode && r >= 0 && r < static_cast<int>(canvas->reliefs.size());
    removeRelief_->setVisible(relief);
    reliefHeight_->setEnabled(canvas->reliefMode);
    if (relief) {
        const QSignalBlocker block(reliefHeight_);
        reliefHeight_->setValue(canvas->reliefs[static_cast<std::size_t>(r)].height);
    }
    removeTip_->setVisible(canvas->tipSet);
    pickOrigin_->setChecked(canvas->anchorPick);
    restartPreview();
}

// Combines the stored pose, the anchor boxes and the canvas image into the projection used for
// both the preview and the final part.
FormFrame PhotoFormDialog::formFrame() const
{
    FormFrame frame;
    frame.origin = {origin_[0]->value(), origin_[1]->value(), origin_[2]->value()};
    const double yaw = pose.yaw * degrees;
    const double pitch = pose.pitch * degrees;
    // The two axes are perpendicular unit vectors. At yaw 0 and pitch 0, right is +X and up is +Z;
    // raising the pitch to 90 degrees turns up to +Y.
    frame.rightAxis = {std::cos(yaw), std::sin(yaw), 0.0};
    frame.upAxis = {-std::sin(yaw) * std::sin(pitch), std::cos(yaw) * std::sin(pitch), std::cos(pitch)};
    frame.fullImageWidth = width_->value();
    // Zero stands for a parallel view, which has no eye point; transferPhotoColour tests for the
    // same value.
    frame.eyeDistance = pose.perspective ? pose.distance : 0.0;
    frame.imageSize = canvas->image.size();
    frame.originPixel = canvas->anchor;
    return frame;
}

FormOptions PhotoFormDialog::formOptions() const
{
    FormOptions options;
    options.profile = profile_->currentIndex();
    // The panel's 30 % becomes a ratio of 0.3.
    options.heightRatio = height_->value() / 100.0;
    options.thickness = thickness_->value();
    options.ridges = ridges_->value();
    options.reliefs = canvas->reliefs;
    // Without a tip the option stays at its default, and any old tip position on the canvas is
    // ignored.
    if (canvas->tipSet)
        options.tip = canvas->tip;
    return options;
}

void PhotoFormDialog::updatePreview()
{
    const int profile = profile_->currentIndex();
    ridges_->setEnabled(profile == formFluted || profile == formPleated);
    thickness_->setEnabled(profile == formPleated);
    // Creation is switched off first and back on only after a full build, so each early return or
    // error leaves it disabled.
    create_->setEnabled(false);
    // One width gives nothing to span, so the build starts at two and the instructions are shown
    // until then.
    if (canvas->sections.size() < 2) {
        preview->setMesh({});
        showStatus(text("Drag across the part at two or more positions, starting from either side. Scroll to zoom, "
                        "right-drag to pan.",
                        "沿部件由頭到尾拖出兩段或以上闊度，可以左右交替拖。滾輪放大，右鍵拖圖。"));
        return;
    }
    try {
        const FormFrame frame = formFrame();
        PolygonMesh mesh = buildPhotoFormMesh(frame, canvas->sections, formOptions(), true);
        // Fitting comes after the build because it moves finished vertices. It throws when a
        // vertex misses the support, and that message goes to the status line.
        if (const std::shared_ptr<const FormSupport> support = supportFor(frame))
            placeOnSupport(*support, mesh);
        preview->frame = frame;
        preview->setMesh(std::move(mesh));
        create_->setEnabled(true);
    } catch (const std::exception& error) {
        // The old shape is cleared so that it is not taken for the result of the failing inputs.
        preview->setMesh({});
        showStatus(QString::fromUtf8(error.what()));
        return;
    }
    showStatus(canvas->reliefMode
                   ? text("Drag from the centre to size the relief. Positive raises, negative recesses. Drag its "
                          "centre to move it.",
                          "由起伏中心拖到外圍定範圍。正數隆起，負數壓入。可以拖中心移位。")
                   : text("Click beyond the last width for a pointed tip. Drag the preview to orbit. Select a width "
                          "endpoint to change depth.",
                          "再點一下末端可收尖。拖動立體預覽可轉側面，選寬線端點可改深度。"));
}

void PhotoFormDialog::openReferenceImage()
{
    const QString path = QFileDialog::getOpenFileName(this, text("Reference image", "參考圖"), QString(),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
    if (!path.isEmpty())
        applyReferenceImage(path);
}

void PhotoFormDialog::applyReferenceImage(const QString& path)
{
    try {
        // Loading comes before any change to the canvas, so an unreadable file leaves the current
        // photo and tracing in place.
        QImage image = loadReferenceImage(path);
        canvas->setImage(std::move(image));
        photoColour_->setEnabled(true);
        syncControls();
    } catch (const std::exception& error) {
        showStatus(QString::fromUtf8(error.what()));
    }
}

// Remembers which mesh to attach to, by id only; the surface itself is read later in supportFor.
// Any earlier support is dropped first, whether attachment is going on or off.
void PhotoFormDialog::attachSupport(bool checked)
{
    support_.reset();
    supportId_.clear();
    supportBox_->setToolTip(QString());
    if (checked) {
        const QString id = viewport_.selectedId();
        const Entity* entity = id.isEmpty() ? nullptr : document_.find(id);
        if (!entity || entity->kind != EntityKind::Mesh) {
            // Unblocked, unchecking would call this method again and restart the preview, which
            // would replace the message below after 40 ms.
            const QSignalBlocker block(supportBox_);
            supportBox_->setChecked(false);
            showStatus(text("Select a supporting mesh in the model, then enable attachment.",
                            "先在模型點選承托細節的網格，再勾選貼合。"));
            return;
        }
        supportId_ = id;
        supportBox_->setToolTip(entity->name);
    }
    restartPreview();
}

// Returns the cached surface while the document revision and the frame both match, and otherwise
// reads it again. The frame matters because the support stores its triangles as pixels and depths
// seen through it, so moving the anchor or changing the image width also forces a new read.
std::shared_ptr<const FormSupport> PhotoFormDialog::supportFor(const FormFrame& frame)
{
    if (!supportBox_->isChecked())
        return nullptr;
    const Entity* entity = document_.find(supportId_);
    if (!entity || entity->kind != EntityKind::Mesh)
        throw std::runtime_error("Select a polygon mesh and enable attachment again.");
    const std::size_t revision = document_.revision();
    if (support_ && revision == supportRevision_ && support_->frame() == frame)
        return support_;
    // The task gets its own copies of the mesh bytes, transform and frame, so it does not depend
    // on the entity pointer staying valid while it runs.
    const QByteArray bytes = entity->geometryData;
    const gp_Trsf world = worldTransform(document_.data().objects, supportId_);
    support_ = cadTask(this, text("Read supporting surface", "讀取承托表面"),
                       [frame, bytes, world]() -> std::shared_ptr<const FormSupport> {
                           return std::make_shared<const FormSupport>(frame, decodePolygonMeshData(bytes), world);
                       });
    // A surface read at revision 7 is refused if the document has reached 8 by the time the task
    // ends. supportRevision_ is recorded only after this check.
    if (document_.revision() != revision)
        throw std::runtime_error("The supporting mesh changed. Reopen its preview.");
    supportRevision_ = revision;
    return support_;
}

void PhotoFormDialog::useCurrentView()
{
    pose = viewport_.cameraPose();
    origin_[0]->setValue(pose.target.x);
    origin_[1]->setValue(pose.target.y);
    origin_[2]->setValue(pose.target.z);
    // Needed even after the three setValue calls: if only the angles changed, the target is the
    // same and the boxes emit nothing.
    restartPreview();
}

void PhotoFormDialog::removeSection()
{
    const int s = canvas->selectedSection;
    const int n = static_cast<int>(canvas->sections.size());
    if (s < 0 || s >= n)
        return;
    canvas->sections.erase(canvas->sections.begin() + s);
    // n is the count before the removal, so n - 2 is the new last index. Removing the last of 3
    // selects index 1, removing the first keeps 0, and removing the only one gives -1, meaning no
    // selection.
    canvas->selectedSection = std::min(s, n - 2);
    canvas->update();
    syncControls();
}

// Builds the part from the current inputs and adds it in one commit. All checks and the build come
// before the document is touched, and a failure leaves the tracing in place for another try.
void PhotoFormDialog::create()
{
    try {
        // An active transaction blocks creation unless the viewport marks it as a mesh editing
        // preview. A started first point or walk mode blocks it as well.
        const bool busy = (viewport_.transaction.active && !viewport_.property("meshEditingPreview").toBool())
            || viewport_.previewState->firstPoint.has_value() || viewport_.walkState->walkMode;
        if (document_.data().projectId != projectId_ || busy)
            throw std::runtime_error("Reopen this tool in the current project and finish any active edit.");
        viewport_.waitForDrawingJobs();
        // Read after the wait, so that work finished by the drawing jobs does not look like a
        // later change to the document.
        const std::size_t revision = document_.revision();
        const QString group = viewport_.selection.editContext;
        const std::vector<Entity>& objects = document_.data().objects;
        if (!group.isEmpty() && groupClosedToEdits(objects, group))
            throw std::runtime_error("Exit the locked or shared group first.");

        PhotoFormRequest request;
        request.frame = formFrame();
        request.sections = canvas->sections;
        request.options = formOptions();
        request.support = supportFor(request.frame);
        // An unticked box leaves the request's photo null, so the image travels with the request
        // only when colour is wanted.
        if (photoColour_->isChecked())
            request.photo = canvas->image;
        Entity entity(EntityKind::Mesh);
        const QString name = name_->text().trimmed().left(100);
        // A name of nothing but spaces is empty after trimming, so the part takes the profile's
        // label instead.
        entity.name = name.isEmpty() ? profile_->currentText() : name;
        entity.color = preview->partColour;
        entity.parentId = group;
        if (!group.isEmpty())
            setLocalTransform(entity, worldTransform(objects, group).Inverted());
        request.entity = entity;

        PhotoFormPart part = cadTask(this, entity.name, [request] { return buildPhotoFormPart(request); });
        // Has to be noted before the commit, which adds an object and would make this false every
        // time.
        const bool wasEmpty = document_.data().objects.empty();
        const QString id = part.first.id;
        document_.commit(text("Model part from widths", "按圖建立立體部件"), [&](ProjectData& project) {
            // The build takes time, so project, revision and edit group are compared again here,
            // before the first change to the project data. Throwing at this point adds neither the
            // part nor its material.
            if (project.projectId != projectId_ || document_.revision() != revision
                || viewport_.selection.editContext != group)
                throw std::runtime_error("The document or edit context changed.");
            project.objects.push_back(part.first);
            if (part.second) {
                // The key is the hash stored in the entity, which is how the part finds its
                // material; the textures go in under their own content hashes.
                project.renderMaterials.insert(part.first.renderMaterial, part.second->material);
                for (auto it = part.second->textures.cbegin(); it != part.second->textures.cend(); ++it)
                    project.renderTextures.insert(it.key(), it.value());
            }
        });
        viewport_.selectObject(id);
        if (refresh_)
            refresh_();
        // The camera is moved only for the first object in a model; otherwise the user's view is
        // kept.
        if (wasEmpty)
            viewport_.fitAll();
        // Reached only after a successful commit, so the next part starts from a blank tracing.
        canvas->clearTracing();
        syncControls();
    } catch (const std::exception& error) {
        showStatus(QString::fromUtf8(error.what()));
    } catch (const Standard_Failure& failure) {
        // Open CASCADE failures become status text too, since Qt does not support exceptions
        // leaving a slot.
        showStatus(QString::fromUtf8(failure.GetMessageString()));
    }
}

} // namespace ruvo
