/*
 * Refines a mesh in two ways: locally at a picked point, or over the whole surface with a live
 * preview. subdivideAt goes straight through modify. refineSurface opens a dialog, computes a
 * refined copy in a task, previews it in the viewport and hands it to commitEditedEntity only
 * after Apply. The dialog's callbacks share the optional result refined: changing an option clears
 * it, a successful computation fills it, and without it nothing is committed.
 */
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/editing/sculpt_detail.h"
#include "mesh/editing/surface_refinement.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/workbench/mesh_frame.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <Standard_Failure.hxx>

#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

// A mesh with exactly this many triangles may still be densified.
constexpr std::size_t densifyLimit = 262144;

QJsonArray jsonPoint(const Vec3& p) { return QJsonArray{p.x, p.y, p.z}; }

// Puts the view's appearance flag back and ends the live preview however the
// dialog is left.
class RefinePreviewGuard {
public:
    // saved must be the flag's value from before the caller switches it on, as the destructor
    // writes it back.
    RefinePreviewGuard(Viewport* view, QVariant saved) : view_(view), saved_(std::move(saved)) {}
    ~RefinePreviewGuard()
    {
        // QPointer turns null if the viewport is destroyed while the dialog is open, and then
        // there is nothing to restore.
        if (!view_)
            return;
        view_->setProperty("showPolygonAppearance", saved_);
        view_->update();
        view_->endMeshEditingPreview();
    }
    // A copy would restore the flag and end the preview a second time.
    RefinePreviewGuard(const RefinePreviewGuard&) = delete;
    RefinePreviewGuard& operator=(const RefinePreviewGuard&) = delete;

private:
    QPointer<Viewport> view_;
    QVariant saved_;
};

} // namespace

void PolygonWorkbench::subdivideAt(const SurfaceHit& hit)
{
    const Entity& entity = targetMesh();
    // A hit on any object other than the target is ignored without a message.
    if (hit.id != entity.id)
        return;
    // The hit point is in world coordinates and the mesh in its own. This point and the box values
    // are copied into locals, since the edit runs inside a task and should not touch widgets.
    const Vec3 local = transformPoint(worldTransform(document().data().objects, entity.id).Inverted(), hit.point);
    const double radius = brushRadiusBox_->value();
    const double detail = detailEdgeBox_->value();
    const int face = hit.triangle;
    modify(bilingual("增加局部雕塑細節", "Add local sculpting detail"),
           [local, radius, detail, face](PolygonMesh& mesh, Entity& edited) {
               QJsonObject region{{QStringLiteral("center_mm"), jsonPoint(local)},
                                  {QStringLiteral("radius_mm"), radius}};
               QJsonObject parameters{{QStringLiteral("center"), jsonPoint(local)},
                                      {QStringLiteral("radius"), radius},
                                      {QStringLiteral("face"), face},
                                      {QStringLiteral("detail_edge_mm"), detail},
                                      {QStringLiteral("detail_passes"), 8}};
               // Zero means nothing was refined. Throwing stops modify before it stores the mesh,
               // so no empty edit reaches the document.
               if (refineSculptDetail(mesh, edited, region, parameters) == 0)
                   throw std::runtime_error("The picked surface already meets the detail length or is masked.");
           });
}

void PolygonWorkbench::refineSurface()
{
    stopTool();
    Viewport* viewport = viewport_.data();
    if (!viewport)
        throw std::runtime_error("Select one polygon mesh in the viewport.");
    viewport->waitForDrawingJobs();
    const Entity original = targetMesh();
    checkEditable(original.id);
    if (viewport->toolState->tool != 0 && host_.activateTool)
        host_.activateTool(0);
    // Taken before the dialog opens and checked at commit, so a document change at any time in
    // between rejects the result.
    const std::size_t revision = document().revision();
    const QString projectId = document().data().projectId;
    // The preview begins before the guard exists, because the guard's destructor ends it. The
    // guard in turn is built before the flag is set to true, so that it saves the old value.
    viewport->beginMeshEditingPreview();
    std::optional<RefinePreviewGuard> guard(std::in_place, viewport, viewport->property("showPolygonAppearance"));
    viewport->setProperty("showPolygonAppearance", true);
    viewport->update();

    // Decoded once. Each computation works on its own copy, so updating repeatedly starts from the
    // original surface and does not pile up passes.
    const PolygonMesh mesh = decodePolygonMeshData(original.geometryData);
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("polygonRefineDialog"));
    dialog.setWindowTitle(bilingual("修整表面", "Refine surface"));
    dialog.setMinimumWidth(340);
    auto* form = new QFormLayout(&dialog);
    auto* strength = new QSpinBox;
    strength->setObjectName(QStringLiteral("polygonRefineStrength"));
    strength->setRange(1, 8);
    strength->setValue(4);
    form->addRow(bilingual("強度", "Strength"), strength);
    auto* hardEdges = new QCheckBox(bilingual("保留硬邊", "Preserve hard edges"));
    hardEdges->setChecked(true);
    form->addRow(hardEdges);
    auto* densify = new QCheckBox(bilingual("細化曲面網格", "Refine mesh density"));
    densify->setObjectName(QStringLiteral("polygonRefineDensify"));
    const bool canDensify = mesh.triangles.size() <= densifyLimit;
    densify->setEnabled(canDensify);
    densify->setChecked(canDensify);
    if (!canDensify)
        densify->setToolTip(bilingual("這個網格會以原有面數修整。", "This mesh will be refined at its current density."));
    form->addRow(densify);
    auto* compare = new QCheckBox(bilingual("顯示修整後", "Show refined surface"));
    compare->setObjectName(QStringLiteral("polygonRefineCompare"));
    compare->setChecked(true);
    form->addRow(compare);
    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("polygonRefineStatus"));
    status->setWordWrap(true);
    form->addRow(status);
    auto* buttons = new QDialogButtonBox;
    QPushButton* apply = buttons->addButton(bilingual("套用", "Apply"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("polygonRefineApply"));
    apply->setEnabled(false);
    buttons->addButton(bilingual("取消", "Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* update = buttons->addButton(bilingual("更新預覽", "Update preview"), QDialogButtonBox::ActionRole);
    update->setObjectName(QStringLiteral("polygonRefineRefresh"));
    form->addRow(buttons);

    std::optional<Entity> refined;
    // Shows the refined mesh if there is one and the box is ticked, otherwise the original. When
    // the viewport refuses the preview, both buttons go off, and nothing here enables Update
    // again, so the dialog has to be reopened.
    auto showPreview = [&] {
        const Entity& shown = compare->isChecked() && refined ? *refined : original;
        if (!viewport->previewPolygonMesh(shown)) {
            apply->setEnabled(false);
            update->setEnabled(false);
            status->setText(bilingual("模型已變更，請重新開啟修整表面。", "The model changed. Reopen Refine surface."));
        }
    };
    // A result computed with other options must not be applied, so it is dropped, Apply is
    // disabled and the view returns to the original.
    auto invalidate = [&] {
        refined.reset();
        apply->setEnabled(false);
        status->setText(bilingual("按更新預覽查看效果。", "Update the preview to see the changes."));
        showPreview();
    };
    auto compute = [&] {
        // Runs first because it also tests the preview: if the model has changed, showPreview
        // disables the Update button, and the next line stops the computation.
        invalidate();
        if (!update->isEnabled())
            return;
        // The task runs a nested event loop. Disabling the dialog keeps the user from changing
        // options or starting a second computation meanwhile.
        dialog.setEnabled(false);
        RefineSurfaceOptions options;
        options.passes = strength->value();
        options.protectCreases = hardEdges->isChecked();
        options.densify = densify->isChecked();
        try {
            // Entity and mesh are captured as copies. Validation comes before storing, so a mesh
            // that fails it ends in the handlers below and not in refined.
            Entity result = cadTask(this, bilingual("修整表面…", "Refining surface…"),
                                    [entity = original, working = mesh, options]() mutable {
                                        refineMeshSurface(working, options, &entity);
                                        validatePolygonMesh(working);
                                        storeMeshInEntity(entity, working);
                                        return entity;
                                    });
            const std::size_t count = decodePolygonMeshData(result.geometryData).triangles.size();
            // Must be set before the compare box is ticked, because that may trigger showPreview
            // at once.
            refined = std::move(result);
            compare->setChecked(true);
            apply->setEnabled(true);
            status->setText(bilingual("%1 個三角面。取消勾選可對照原本表面。",
                                      "%1 triangles. Uncheck to compare with the original surface.")
                                .arg(count));
            // Called explicitly because setChecked sends no signal when the box was already
            // ticked. It comes last so that a refused preview can still disable Apply and replace
            // the status text.
            showPreview();
        } catch (const std::exception& error) {
            // After a failed task refined is still empty and Apply still off, both from
            // invalidate, so the user can change the options and try again.
            status->setText(QString::fromUtf8(error.what()));
        } catch (const Standard_Failure& failure) {
            status->setText(QString::fromUtf8(failure.GetMessageString()));
        }
        dialog.setEnabled(true);
    };
    // The three options affect the result and invalidate it; the compare box only switches which
    // mesh is shown.
    connect(strength, &QSpinBox::valueChanged, &dialog, invalidate);
    connect(hardEdges, &QCheckBox::toggled, &dialog, invalidate);
    connect(densify, &QCheckBox::toggled, &dialog, invalidate);
    connect(compare, &QCheckBox::toggled, &dialog, showPreview);
    connect(update, &QPushButton::clicked, &dialog, compute);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A zero timer fires once exec has started the event loop, so the first preview is computed
    // without a click.
    QTimer::singleShot(0, &dialog, compute);
    dialog.move(mapToGlobal(QPoint(6, 25)));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Ends the preview and restores the flag before the document is edited, and on cancel too. If
    // an exception leaves the function earlier, the guard's own destruction does the same.
    guard.reset();
    if (!accepted || !refined)
        return;
    commitEditedEntity(std::move(*refined), projectId, revision, bilingual("修整表面", "Refine surface"));
}

} // namespace ruvo
