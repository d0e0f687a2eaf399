// The Shape page: base meshes, SubD levels and cage edits, and direct edits
// of the target mesh at one picked triangle.
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/cage/cage_branch.h"
#include "mesh/core/mesh_subdivision.h"
#include "mesh/editing/triangle_extrusion.h"
#include "mesh/subd/authored_normals.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subdivision_levels.h"
#include "mesh/operations/mesh_operation.h"
#include "mesh/workbench/polygon_uv_canvas.h"
#include "mesh/workbench/polygon_viewport_overlay.h"
#include "model/document/cad_task.h"
#include "surfaces/tools/surface_command_host.h"
#include "surfaces/tools/surface_control_editor.h"
#include "viewport/widget/viewport.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>

#include <stdexcept>

namespace ruvo {

// The box counts from 1 and uses 0 for no selection, so a mesh of 500 triangles accepts 1 to 500.
// Callers subtract 1 for the index. Testing for values below 1 first keeps a negative number from
// turning into a huge size_t.
void PolygonWorkbench::requirePickedTriangle() const
{
    const int number = faceBox_->value();
    if (!target_.mesh || number < 1 || std::size_t(number) > target_.mesh->triangles.size())
        throw std::runtime_error("Select a mesh triangle first.");
}

// Lays out the page and wires each button to its edit. The handlers read the boxes when clicked
// and copy the values into the callback given to modify, so an edit works with the settings of
// that click and does not reach back into the widgets.
void PolygonWorkbench::buildShapePage()
{
    QFormLayout* form = addPage(bilingual("造型", "Shape"));

    form->addRow(bilingual("直徑／高度（mm）", "Diameter / height (mm)"),
                 addVectorRow(sizeBoxes_, 1.0, 20000.0, {260.0, 180.0, 1700.0}, QString(), QStringLiteral("polygonSize")));

    addButton(form, bilingual("建立橢球", "Create ellipsoid"), QStringLiteral("polygonCreateEllipsoid"),
              [this] { addShape(false, QString()); });
    addButton(form, bilingual("建立人體底模", "Create human base mesh"), QStringLiteral("polygonCreateBody"),
              [this] { addShape(true, QString()); });
    addButton(form, bilingual("匯入其他人體底模…", "Import another body template…"),
        QStringLiteral("polygonImportHumanTemplate"), [this] {
            const QString path = QFileDialog::getOpenFileName(this, bilingual("揀人體 Demo 工程", "Choose body template"),
                QString(), bilingual("varno 工程 (*.ruvo)", "varno project (*.ruvo)"));
            // A cancelled dialog returns an empty path, and addShape with an empty path is what
            // the built-in body button calls. Without this test, cancelling would add a body.
            if (!path.isEmpty())
                addShape(true, path);
        });
    addButton(form, bilingual("融合兩件網格…", "Fuse two meshes…"), QStringLiteral("polygonFuseMeshes"),
              [this] { fuseMeshes(); });
    addButton(form, bilingual("修整表面…", "Refine surface…"), QStringLiteral("polygonRefineSurface"),
              [this] { refineSurface(); });

    subdLevelBox_ = new QSpinBox;
    subdLevelBox_->setObjectName(QStringLiteral("polygonSubdLevel"));
    // Level 0 is the minimum, which is where Qt shows the special text instead of the number. The
    // box serves both the loft and the apply button.
    subdLevelBox_->setRange(0, 3);
    subdLevelBox_->setValue(1);
    subdLevelBox_->setSpecialValueText(bilingual("0 · 控制網格", "0 · Control cage"));
    form->addRow(bilingual("SubD 級數", "SubD level"), subdLevelBox_);

    QPushButton* loft = addButton(form, bilingual("截面放樣成 SubD", "Loft profiles to SubD"),
        QStringLiteral("polygonLoftCage"), [this] { addProfileLoft(subdLevelBox_->value()); });
    loft->setToolTip(bilingual("選取兩個或以上封閉平面截面，例如放喺唔同高度嘅圓，再按此建立可編輯曲面。",
        "Select two or more closed planar profiles at different stations to create an editable SubD loft."));
    addButton(form, bilingual("套用 SubD 級數", "Apply SubD level"), QStringLiteral("polygonApplySubd"), [this] {
        const int level = subdLevelBox_->value();
        // The level is captured by value. makeSubdCage also receives the encoded buffer, so it can
        // hand back the geometry bytes along with the mesh; its JSON reply is dropped.
        modifyEncoded(bilingual("SubD 曲面", "SubD surface"),
                      [level](PolygonMesh& mesh, Entity& entity, QByteArray& encoded) {
                          QJsonObject reply;
                          makeSubdCage(reply, mesh, entity, level, nullptr, &encoded);
                      });
    });
    QPushButton* refineCage = addButton(form, bilingual("加密 SubD 控制網", "Refine SubD control cage"),
        QStringLiteral("polygonRefineSubdCage"), [this] {
            modify(bilingual("加密 SubD 控制網", "Refine SubD control cage"),
                   [](PolygonMesh& mesh, Entity& entity) { refineSubdCage(mesh, entity); });
        });
    refineCage->setToolTip(bilingual("SubD 2 或 3 級時加密可編輯控制點，現有曲面保持原樣。",
        "Add more editable controls to a level 2 or 3 cage while keeping the current surface."));
    addButton(form, bilingual("編輯 SubD 控制點", "Edit SubD control points"),
        QStringLiteral("polygonEditSubdControls"), [this] {
            // Control editing belongs to an action of the main window, found by its object name.
            // The first match is triggered and the loop left, so duplicates do not toggle it
            // twice. Without a window or a match the button does nothing.
            if (!host_.window)
                return;
            for (QAction* each : host_.window->findChildren<QAction*>(QStringLiteral("surfaceEditControls"))) {
                each->trigger();
                return;
            }
        });
    addButton(form, bilingual("柔移 SubD 控制點…", "Soft move SubD controls…"),
        QStringLiteral("polygonSoftSubdControls"), [this] {
            // Checked before the dialog opens, so the user is not asked for a radius on a mesh
            // that cannot be edited.
            checkEditable(targetMesh().id);
            bool accepted = false;
            const double radius = QInputDialog::getDouble(this, bilingual("柔移 SubD 控制點", "Soft move SubD controls"),
                bilingual("影響半徑（mm）", "Falloff radius (mm)"), 50.0, 0.1, 20000.0, 2, &accepted,
                Qt::WindowFlags(), 1.0);
            // On cancel getDouble returns the initial 50.0, which looks like a valid radius, so
            // the accepted flag has to decide.
            if (!accepted)
                return;
            // The surface tools take their own host structure, so the window, viewport, document
            // and callbacks of this workbench are passed on. The radius is what makes this a soft
            // move.
            SurfaceCommandHost surfaces;
            surfaces.window = host_.window;
            surfaces.viewport = viewport_.data();
            surfaces.document = host_.document;
            surfaces.refresh = host_.refresh;
            surfaces.showStatusMessage = host_.showStatusMessage;
            toggleSurfaceControls(surfaces, english_, radius);
        });

    addToolButton(form, bilingual("插入 SubD 邊環", "Insert SubD loop cut"), QStringLiteral("polygonControlLoop"), 6);
    // Read when the model is clicked, not when the tool button is pressed, so it can still be
    // adjusted while the crease tool waits. Zero clears a crease.
    creaseStrengthBox_ = makeSpinBox(QStringLiteral("polygonCreaseStrength"), 0.0, 10.0, 0.5, QString());
    form->addRow(bilingual("SubD 折線強度", "SubD crease sharpness"), creaseStrengthBox_);
    addToolButton(form, bilingual("標記折線", "Mark crease edge"), QStringLiteral("polygonCreaseEdge"), 7);
    addToolButton(form, bilingual("標記尖點", "Mark corner vertex"), QStringLiteral("polygonCreaseVertex"), 8);

    addButton(form, bilingual("固定 SubD 成網格", "Bake SubD to mesh"), QStringLiteral("polygonBakeSubd"), [this] {
        modify(bilingual("固定 SubD 成網格", "Bake SubD to mesh"), [](PolygonMesh& mesh, Entity& entity) {
            runMeshOperation(QStringLiteral("bake_subd"), mesh, entity, {}, {}, nullptr, {}, {});
        });
    });

    faceBox_ = new QSpinBox;
    faceBox_->setObjectName(QStringLiteral("polygonFace"));
    // Starts with 0 as the only value, shown as None. Qt clamps setValue to the range, so the
    // range must cover the mesh's triangles before a pick can be stored here.
    faceBox_->setRange(0, 0);
    faceBox_->setSpecialValueText(bilingual("未選取", "None"));
    form->addRow(bilingual("三角面", "Triangle"), faceBox_);
    // Keeps the UV canvas and the overlay in step with the chosen triangle, whether it was typed
    // or picked. The canvas takes a zero-based index, so None arrives there as -1. Either widget
    // may not exist yet.
    connect(faceBox_, &QSpinBox::valueChanged, this, [this](int value) {
        if (uvCanvas_)
            uvCanvas_->setMesh(target_.mesh ? &*target_.mesh : nullptr, value - 1, target_.texture);
        if (overlay_)
            overlay_->update();
    });

    addToolButton(form, bilingual("在模型選面", "Pick triangle in model"), QStringLiteral("polygonPickFace"), 1);
    cornerBox_ = new QComboBox;
    // The labels run from 1 to 3, but the handler uses the row, 0 to 2, directly as the index into
    // the triangle's corners.
    cornerBox_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    form->addRow(bilingual("面頂點", "Corner"), cornerBox_);
    form->addRow(bilingual("移動距離（mm）", "Vertex offset (mm)"),
                 addVectorRow(offsetBoxes_, -20000.0, 20000.0, {0.0, 0.0, 0.0}, QString(), QStringLiteral("polygonOffset")));
    addButton(form, bilingual("移動頂點", "Move vertex"), QStringLiteral("polygonMoveVertex"), [this] {
        requirePickedTriangle();
        const std::size_t triangle = std::size_t(faceBox_->value() - 1);
        const std::size_t corner = std::size_t(cornerBox_->currentIndex());
        const Vec3 offset{offsetBoxes_[0]->value(), offsetBoxes_[1]->value(), offsetBoxes_[2]->value()};
        // Triangle 7 with corner 2 arrives here as triangles[6][1]. The callback gets the mesh to
        // edit as an argument and must not assume it is the one checked at the click.
        modify(bilingual("移動網格頂點", "Move mesh vertex"), [triangle, corner, offset](PolygonMesh& mesh, Entity&) {
            // The offset applies to rest positions. With a posed rig the user sees a different
            // shape from the one being edited, so the move is refused.
            if (mesh.rig && mesh.rig->isPosed())
                throw std::runtime_error("Reset the pose before moving rest vertices.");
            // The old positions are copied only when the mesh has authored normals, which must be
            // carried along with the move. An empty copy later means there is nothing to carry.
            std::vector<Vec3> before;
            if (!mesh.normals.empty())
                before = mesh.vertices;
            // Tested again against this mesh before indexing; an out-of-range index would read
            // past the triangle list.
            if (triangle >= mesh.triangles.size())
                throw std::runtime_error("The picked triangle is no longer part of the mesh.");
            // Triangles refer to vertices by index, so each triangle sharing this vertex moves
            // with it.
            mesh.vertices[mesh.triangles[triangle][corner]] += offset;
            if (!before.empty())
                carryAuthoredNormals(mesh, before);
        });
    });

    extrusionBox_ = makeSpinBox(QStringLiteral("polygonExtrusion"), -20000.0, 20000.0, 12.0, QStringLiteral(" mm"));
    form->addRow(bilingual("擠出距離", "Extrude distance"), extrusionBox_);
    addButton(form, bilingual("擠出選面", "Extrude triangle"), QStringLiteral("polygonExtrude"), [this] {
        requirePickedTriangle();
        // The distance box further down is shared by the plain extrusion and the SubD branch. Its
        // sign is passed on unchanged.
        const auto triangle = std::uint32_t(faceBox_->value() - 1);
        const double distance = extrusionBox_->value();
        modify(bilingual("擠出網格面", "Extrude mesh triangle"), [triangle, distance](PolygonMesh& mesh, Entity& entity) {
            extrudeTriangle(mesh, triangle, distance, &entity);
        });
    });
    QPushButton* branch = addButton(form, bilingual("拉出／內凹 SubD", "Extrude / recess SubD"),
        QStringLiteral("polygonCageBranch"), [this] {
            requirePickedTriangle();
            const auto triangle = std::int32_t(faceBox_->value() - 1);
            const double distance = extrusionBox_->value();
            // Shared ownership keeps the cancel flag alive for as long as the callback may read
            // it, even after this click handler has returned. modify gets the same object, so a
            // cancel set there is seen inside branchCage.
            auto progress = std::make_shared<CadTaskProgress>();
            // Only the wording depends on the sign: -5 is labelled as a recess, while 12 and also
            // 0 are labelled as a branch. The signed distance itself goes to branchCage.
            const QString label = distance < 0.0 ? bilingual("內凹 SubD 選面", "Recess SubD patch")
                                                 : bilingual("拉出 SubD 分支", "Extrude SubD branch");
            modify(
                label,
                [triangle, distance, progress](PolygonMesh& mesh, Entity& entity) {
                    QJsonObject report;
                    branchCage(report, mesh, entity, triangle, {}, QString(), {}, distance, std::nullopt,
                               &progress->cancelled, false);
                },
                progress);
        });
    branch->setToolTip(bilingual("用「在模型選面」點一個面。輸入正數向外拉出，負數向內凹。",
        "Pick a triangle in the model. Enter a positive distance to extend it or a negative distance to recess it."));

    // Unlike the button above, this tool does not use the picked triangle in the box. It gathers
    // clicks on both meshes and joins them when Enter is pressed.
    QPushButton* bridge = addToolButton(form, bilingual("連接兩個 SubD 開口", "Bridge SubD patches"),
        QStringLiteral("polygonCageBridge"), 9);
    bridge->setToolTip(bilingual("先選承接嘅網格，再點兩件網格互相面向嘅面。可以點同一件網格嘅多個相連面，Enter 連接。",
        "Select the receiver, then click the facing patches on both meshes. Click multiple connected faces as needed "
        "and press Enter."));
    addButton(form, bilingual("細分並平滑", "Subdivide and smooth"), QStringLiteral("polygonSubdivide"), [this] {
        // subdivideMesh returns a new mesh that replaces the old one after it has been read in
        // full. The triangle count changes, so a number picked before this edit need not mean the
        // same face afterwards.
        modify(bilingual("細分網格", "Subdivide mesh"),
               [](PolygonMesh& mesh, Entity& entity) { mesh = subdivideMesh(mesh, true, &entity); });
    });
}

} // namespace ruvo
