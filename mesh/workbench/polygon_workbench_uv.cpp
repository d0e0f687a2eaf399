// The UV page: projections, corner edits on the canvas and the layout export.
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/editing/mesh_uv_editing.h"
#include "mesh/workbench/polygon_uv_canvas.h"
#include "mesh/workbench/uv_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include <stdexcept>

namespace ruvo {

// Each control that changes the mesh reads its widgets first and hands modify() a lambda holding
// plain copies of those values. The edit itself therefore touches only the mesh it is given, not
// the page.
void PolygonWorkbench::buildUvPage()
{
    QFormLayout* form = addPage(bilingual("UV 貼圖", "UV mapping"));

    uvProjectionBox_ = new QComboBox;
    uvProjectionBox_->setObjectName(QStringLiteral("polygonUvProjection"));
    const QString planar = bilingual("平面", "planar");
    // The item order is the projection code: currentIndex() goes to projectMeshUvs unchanged, so 0
    // is the box atlas, 1 to 3 the X, Y and Z planes, 4 the cylinder and 5 the sphere. Moving an
    // entry here changes what the number means there.
    uvProjectionBox_->addItems({bilingual("六面分區", "Box atlas"), QStringLiteral("X ") + planar,
                                QStringLiteral("Y ") + planar, QStringLiteral("Z ") + planar,
                                bilingual("圓柱", "Cylinder"), bilingual("球面", "Sphere")});
    form->addRow(bilingual("展開方式", "Projection"), uvProjectionBox_);

    addButton(form, bilingual("展開 UV", "Generate UV mapping"), QStringLiteral("polygonGenerateUv"), [this] {
        const int projection = uvProjectionBox_->currentIndex();
        modify(bilingual("展開 UV", "Generate mesh UV"),
               [projection](PolygonMesh& mesh, Entity&) { projectMeshUvs(mesh, projection); });
    });

    textureSlotBox_ = new QComboBox;
    textureSlotBox_->addItems({bilingual("本色", "Albedo"), bilingual("法線", "Normal"), bilingual("粗糙度", "Roughness"),
                               bilingual("高度", "Height")});
    form->addRow(bilingual("貼圖通道", "Map"), textureSlotBox_);
    addButton(form, bilingual("匯入貼圖…", "Import texture…"), QStringLiteral("polygonImportTexture"),
              [this] { importTexture(); });

    addToolButton(form, bilingual("選 3D 面再拖 UV 角點", "Pick triangle and drag UV corners"),
                  QStringLiteral("polygonPickUv"), 1);

    weldUvBox_ = new QCheckBox(bilingual("一起移動相接嘅 UV 點", "Move welded UV corners together"));
    weldUvBox_->setChecked(true);
    form->addRow(weldUvBox_);

    uvCanvas_ = new PolygonUvCanvas;
    uvCanvas_->setObjectName(QStringLiteral("polygonUvCanvas"));
    uvCanvas_->cornerMoved = [this](int corner, QPointF uv) {
        runGuarded([this, corner, uv] {
            const int number = faceBox_->value();
            // faceBox_ counts triangles from 1. With 12 triangles 1 to 12 pass, and 12 becomes
            // index 11 below. A 0 must be stopped here, since number - 1 would wrap to the largest
            // 32-bit index. The null test comes first because the size is read through the same
            // pointer.
            if (!target_.mesh || number < 1 || std::size_t(number) > target_.mesh->triangles.size())
                throw std::runtime_error("Select a mesh triangle first.");
            const bool weld = weldUvBox_->isChecked();
            modify(bilingual("移動 UV 點", "Move UV corner"), [=](PolygonMesh& mesh, Entity&) {
                setUvCorner(mesh, std::uint32_t(number - 1), corner, {uv.x(), uv.y()}, weld);
            });
        });
    };
    form->addRow(uvCanvas_);

    addButton(form, bilingual("輸出 UV 展開圖…", "Export UV layout…"), QStringLiteral("polygonExportUv"),
              [this] { exportUvLayout(); });
}

void PolygonWorkbench::exportUvLayout()
{
    // This runs before target_ is read, so the test and the copy below both work on the synced
    // target.
    syncTarget();
    if (!target_.mesh || target_.mesh->uvs.empty())
        throw std::runtime_error("Generate UV mapping first.");
    // The refresh keeps running while the file dialog is up.
    const PolygonMesh mesh = *target_.mesh;
    // The layout is written under the name as given, with no suffix of its own.
    const QString path = host_.saveFileName(this, bilingual("輸出 UV 展開圖", "Export UV layout"),
                                            QStringLiteral("PNG (*.png)"), QString(), QStringLiteral("UV.png"));
    // An empty path ends the export without a file, a status text or an error.
    if (path.isEmpty())
        return;
    // A failed write throws, so the path reaches the status line only once the file is in place.
    saveUvLayout(mesh, path);
    showStatus(path);
}

} // namespace ruvo
