// The Rig page: bones, posing and the weight brush.
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/editing/humanoid_rig.h"
#include "mesh/editing/skin_binding.h"
#include "mesh/workbench/polygon_viewport_overlay.h"
#include "mesh/workbench/rig_page_edits.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <stdexcept>

namespace ruvo {

namespace {

// Gives x, y, z in the order that the spin box rows use; boxValues is the reverse.
std::array<double, 3> components(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

Vec3 boxValues(const std::array<QDoubleSpinBox*, 3>& boxes)
{
    return {boxes[0]->value(), boxes[1]->value(), boxes[2]->value()};
}

} // namespace

// Builds the controls and connects them. The buttons that change the rig read what they need from
// the widgets first and then go through modify, so each change is a separate document edit.
void PolygonWorkbench::buildRigPage()
{
    QFormLayout* form = addPage(bilingual("骨架", "Rig"));
    addButton(form, bilingual("建立人體骨架及自動綁定", "Bind humanoid rig"), QStringLiteral("polygonBindHumanoid"),
              [this] { bindHumanoid(); });

    boneList_ = new QComboBox;
    boneList_->setObjectName(QStringLiteral("polygonBones"));
    form->addRow(bilingual("骨骼", "Bone"), boneList_);
    // Loads the chosen bone's stored angles into the pose boxes, or zeros when there is no rig or
    // no valid index. The boxes are created further down, so the list must stay empty until then:
    // adding a first item would fire this handler. The repaint moves the highlight to the new
    // bone.
    connect(boneList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const MeshRig* rig = target_.mesh && target_.mesh->rig ? &*target_.mesh->rig : nullptr;
        const bool bone = rig && index >= 0 && std::size_t(index) < rig->bones.size();
        const std::array<double, 3> angles = bone ? components(rig->bones[std::size_t(index)].rotation)
                                                  : std::array<double, 3>{};
        for (int axis = 0; axis < 3; ++axis)
            poseBoxes_[std::size_t(axis)]->setValue(angles[std::size_t(axis)]);
        if (overlay_)
            overlay_->update();
    });

    addButton(form, bilingual("新增骨骼…", "Add bone…"), QStringLiteral("polygonAddBone"), [this] { editBone(false); });
    addButton(form, bilingual("編輯骨骼…", "Edit bone…"), QStringLiteral("polygonEditBone"), [this] { editBone(true); });
    addButton(form, bilingual("移除骨骼", "Remove bone"), QStringLiteral("polygonRemoveBone"), [this] {
        // Read here and captured by value, since the edit runs in a task. With no bone selected,
        // currentBone throws before modify is reached.
        const int bone = currentBone();
        modify(bilingual("移除骨骼", "Remove bone"),
               [bone](PolygonMesh& mesh, Entity&) { removeRestBone(mesh, bone); });
    });
    addButton(form, bilingual("重算自動權重", "Rebind automatic weights"), QStringLiteral("polygonRebind"), [this] {
        modify(bilingual("重新綁定", "Rebind mesh weights"), [](PolygonMesh& mesh, Entity&) { rebindWeights(mesh); });
    });

    form->addRow(bilingual("姿勢角度（°）", "Pose angles (°)"),
                 addVectorRow(poseBoxes_, -360.0, 360.0, {0.0, 0.0, 0.0}, QString(), QStringLiteral("polygonRotation")));
    avoidIntersectionsBox_ = new QCheckBox(bilingual("避免網格穿插", "Avoid mesh intersections"));
    avoidIntersectionsBox_->setObjectName(QStringLiteral("polygonAvoidPoseIntersections"));
    form->addRow(avoidIntersectionsBox_);
    addButton(form, bilingual("套用姿勢", "Apply pose"), QStringLiteral("polygonApplyPose"), [this] { applyPose(); });
    addButton(form, bilingual("重設全部姿勢", "Reset pose"), QStringLiteral("polygonResetPose"), [this] {
        modify(bilingual("重設姿勢", "Reset pose"), [](PolygonMesh& mesh, Entity&) { resetPose(mesh); });
    });
    addButton(form, bilingual("定格姿勢成網格", "Bake pose to mesh"), QStringLiteral("polygonBakePose"), [this] {
        modify(bilingual("定格姿勢", "Bake mesh pose"), [](PolygonMesh& mesh, Entity&) { bakeRigPose(mesh); });
    });

    weightRadiusBox_ = makeSpinBox(QStringLiteral("polygonWeightRadius"), 0.01, 20000.0, 90.0, QStringLiteral(" mm"));
    form->addRow(bilingual("權重筆刷半徑", "Weight radius"), weightRadiusBox_);
    weightStrengthBox_ = makeSpinBox(QStringLiteral("polygonWeightStrength"), -100.0, 100.0, 20.0, QStringLiteral(" %"));
    form->addRow(bilingual("加減權重", "Weight strength"), weightStrengthBox_);
    addToolButton(form, bilingual("在模型刷權重", "Paint bone weights"), QStringLiteral("polygonStartWeights"), 3);
}

// Throws instead of returning -1, so callers can use the result as an index without testing for an
// empty selection.
int PolygonWorkbench::currentBone() const
{
    const int bone = boneList_->currentIndex();
    if (bone < 0)
        throw std::runtime_error("Select a bone first.");
    return bone;
}

// Asks for confirmation only when the list already holds bones, because only then is existing work
// replaced.
void PolygonWorkbench::bindHumanoid()
{
    const QString id = targetMesh().id;
    const QString projectId = document().data().projectId;
    const std::size_t revision = document().revision();
    // Also passed on to bindHumanoidRig, to tell it whether a rig is being replaced.
    const bool rebuild = boneList_->count() > 0;
    if (rebuild) {
        const auto answer = QMessageBox::question(
            this, bilingual("重建人體骨架", "Rebuild humanoid rig"),
            bilingual("重建目前人體骨架及自動權重？現有自訂骨骼同權重會被取代，可用 Undo 復原。",
                      "Rebuild this humanoid rig and its automatic weights? This replaces custom joints and weights. "
                      "You can undo the change."),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Yes)
            return;
    }
    // The question box runs an event loop in which project, revision or selection may change.
    // modify takes its own snapshot only when it is called, so without this test a change made
    // during the question would go unnoticed.
    if (document().data().projectId != projectId || document().revision() != revision || !viewport_
        || viewport_->selectedId() != id)
        throw std::runtime_error("The selected mesh changed.");
    modify(bilingual("綁定人體骨架", "Bind humanoid rig"),
           [rebuild](PolygonMesh& mesh, Entity&) { bindHumanoidRig(mesh, rebuild); });
}

// One dialog serves both cases. Adding starts from proposedBone and editing from the bone's stored
// values; the document is changed only after OK.
void PolygonWorkbench::editBone(bool edit)
{
    // Brings target_ up to date, since the bones and the pose state below are read from it.
    syncTarget();
    checkEditable(targetMesh().id);
    if (!target_.mesh)
        throw std::runtime_error("Select one polygon mesh in the viewport.");
    const PolygonMesh& mesh = *target_.mesh;
    // Head and tail belong to the bind skeleton, so a posed rig is refused before the dialog
    // opens.
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before editing the bind skeleton.");
    // A copy, because the dialog's event loop could replace target_.mesh while the bones are still
    // needed.
    const std::vector<MeshBone> bones = mesh.rig ? mesh.rig->bones : std::vector<MeshBone>{};
    // A new bone gets the index after the last one: with 5 bones it is 5, and all five are offered
    // as parents.
    const int index = edit ? currentBone() : int(bones.size());
    const MeshBone start = edit ? bones[std::size_t(index)] : proposedBone(mesh);

    const QString title = edit ? bilingual("編輯骨骼", "Edit bone") : bilingual("新增骨骼", "Add bone");
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(start.name);
    name->setMaxLength(128);
    form->addRow(bilingual("名稱", "Name"), name);
    auto* parent = new QComboBox;
    parent->addItem(bilingual("根骨骼", "Root"));
    // Only bones with a lower index can be parents, which keeps parents ahead of their children
    // and rules out cycles. Editing bone 2 offers Root, bone 0 and bone 1.
    for (int b = 0; b < index; ++b)
        parent->addItem(bones[std::size_t(b)].name);
    // Item 0 is Root, so list positions are one higher than bone indices: parent -1 selects item 0
    // and parent 3 selects item 4. Reading the choice back subtracts 1 again.
    parent->setCurrentIndex(start.parent + 1);
    form->addRow(bilingual("父骨骼", "Parent"), parent);
    std::array<QDoubleSpinBox*, 3> head{};
    std::array<QDoubleSpinBox*, 3> tail{};
    form->addRow(bilingual("起點（mm）", "Head (mm)"),
                 addVectorRow(head, -10'000'000.0, 10'000'000.0, components(start.head), QString(), QStringLiteral("boneHead")));
    form->addRow(bilingual("終點（mm）", "Tail (mm)"),
                 addVectorRow(tail, -10'000'000.0, 10'000'000.0, components(start.tail), QString(), QStringLiteral("boneTail")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // Built from scratch, so fields that the dialog does not offer keep MeshBone's defaults
    // instead of the old bone's values.
    MeshBone bone;
    bone.name = name->text();
    bone.parent = parent->currentIndex() - 1;
    bone.head = boxValues(head);
    bone.tail = boxValues(tail);
    modify(title, [edit, index, bone](PolygonMesh& edited, Entity&) {
        if (edit)
            replaceBone(edited, index, bone);
        else
            addBone(edited, bone);
    });
    // Selects the edited or added bone, which also loads its angles through the list's handler.
    // The test skips this when the list has no such entry.
    if (index < boneList_->count())
        boneList_->setCurrentIndex(index);
}

// Reads bone, angles and checkbox before the task starts, so the worker does not touch the
// widgets.
void PolygonWorkbench::applyPose()
{
    const int bone = currentBone();
    const Vec3 angles = boxValues(poseBoxes_);
    const bool avoid = avoidIntersectionsBox_->isChecked();
    // Progress, and with it a cancel flag, exists only when intersections are to be avoided.
    // Otherwise modify and poseBone both receive null.
    std::shared_ptr<CadTaskProgress> progress = avoid ? std::make_shared<CadTaskProgress>() : nullptr;
    // Written on the worker, read once the commit has returned.
    auto report = std::make_shared<QJsonObject>();
    // Capturing by value copies the shared pointers, so the worker writes to the same report
    // object that is read below, however often the callback itself is copied.
    modify(
        bilingual("修改骨架姿勢", "Pose mesh bone"),
        [=](PolygonMesh& mesh, Entity&) {
            *report = poseBone(mesh, bone, angles, avoid, progress ? &progress->cancelled : nullptr);
        },
        progress);
    // modify has already shown its own label, so this message comes after it and is the one that
    // stays. An empty text means there is nothing to report.
    if (const QString limited = limitedPoseMessage(*report, english_); !limited.isEmpty())
        showStatus(limited);
}

} // namespace ruvo
