/*
 * Two dialogs around a CAD import, plus the meshes that the second one draws. CadImportOptions
 * gives the millimetres per unit of the picked item. CadImportPreview builds its summary, choices
 * and report from a finished CadImportResult; showMeshes() then adds the lines of meshes such as
 * cadPreviewMeshes() makes, and keeps the hidden ones in hiddenItems_ so that the check box can
 * switch them. Neither dialog changes the result: the choices are read back through the accessors.
 */
#include "import/cad_dialogs/cad_import_dialogs.h"

#include "geometry/exact/entity_shape.h"
#include "import/cad/cad_import_report.h"
#include "import/cad_dialogs/plan_path.h"
#include "model/records/scene_hierarchy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QLabel>
#include <QPen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <TopLoc_Location.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

QString general(double value)
{
    // Six significant digits: 12345.678 gives 12345.7, and 1234567 gives 1.23457e+06.
    return QString::number(value, 'g', 6);
}

} // namespace

std::vector<std::pair<Mesh, bool>> cadPreviewMeshes(const std::vector<Entity>& entities, const Vec3& origin)
{
    const double o[3] = {origin.x, origin.y, origin.z};
    // A float near 10,000,000 has steps of 1, so 10,000,000.3 would lose its fraction; moved by
    // -10,000,000 first, it stays 0.3.
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(-o[0], -o[1], -o[2]));
    std::vector<std::pair<Mesh, bool>> shown;
    for (const Entity& e : flattened(entities)) {
        if (e.kind == EntityKind::Mesh) {
            // A mesh entity is moved vertex by vertex, face and line vertices alike, with each
            // difference taken in double and then narrowed to float.
            Mesh mesh = entityMesh(e);
            for (auto* vertices : {&mesh.vertices, &mesh.lineVertices})
                for (MeshVertex& v : *vertices)
                    for (int k = 0; k < 3; ++k)
                        v.position[k] = static_cast<float>(v.position[k] - o[k]);
            shown.emplace_back(std::move(mesh), e.visible);
            continue;
        }
        // Moved in double precision while the shape is still exact.
        const TopoDS_Shape shape = entityWorldShape(e).Moved(TopLoc_Location(shift));
        shown.emplace_back(tessellateFaces(shape, true, nullptr, nullptr, true, false), e.visible);
    }
    return shown;
}

CadImportOptions::CadImportOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("cadImportOptions"));
    setWindowTitle(QStringLiteral("CAD 匯入設定"));
    auto* form = new QFormLayout(this);
    unit_ = new QComboBox;
    unit_->setObjectName(QStringLiteral("cadImportUnit"));
    // Each factor becomes its item's data, which millimetresPerUnit() returns: with metres chosen,
    // 2.5 units stand for 2500 mm. The first entry, with factor 1, is the default.
    const std::pair<const char*, double> units[] = {
        {"毫米 mm", 1}, {"厘米 cm", 10}, {"米 m", 1000}, {"英吋 in", 25.4}, {"英尺 ft", 304.8}};
    for (const auto& [text, millimetres] : units)
        unit_->addItem(QString::fromUtf8(text), millimetres);
    form->addRow(QStringLiteral("原圖沒有單位時，使用"), unit_);
    auto* note = new QLabel(QStringLiteral("匯入 Model Space 的真實線條、曲線及 Block 線條。\n"
                                           "文字、Hatch、外部參照及 3D Solid 暫未支援；下一步會列出未轉入內容。\n"
                                           "原圖有單位時會自動轉成毫米。"));
    note->setWordWrap(true);
    form->addRow(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

double CadImportOptions::millimetresPerUnit() const
{
    return unit_->currentData().toDouble();
}

CadImportPreview::CadImportPreview(QWidget* parent, const CadImportResult& result, bool sharedOrigin)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("cadImportPreview"));
    setWindowTitle(QStringLiteral("CAD 匯入預覽 / Import preview"));
    resize(860, 700);
    auto* layout = new QVBoxLayout(this);
    const Vec3 size = result.boundsMax - result.boundsMin;
    // The two single arguments fill %1 and %2; the last call fills %3 to %6 in one pass.
    auto* summary = new QLabel(QStringLiteral("%1 個 CAD 物件 → %2 條可編輯邊線 · 原圖 1 單位 = %3 mm\n範圍：%4 × %5 × %6 mm")
                                   .arg(result.convertedEntities)
                                   .arg(result.edges)
                                   .arg(general(result.millimetersPerUnit), general(size.x), general(size.y),
                                        general(size.z)));
    summary->setObjectName(QStringLiteral("cadImportSummary"));
    layout->addWidget(summary);

    // A view does not own its scene, so the dialog is made the scene's parent and deletes it.
    view_ = new QGraphicsView(new QGraphicsScene(this));
    view_->setObjectName(QStringLiteral("cadImportPlan"));
    view_->setBackgroundBrush(QColor("#25282D"));
    layout->addWidget(view_, 1);

    move_ = new QCheckBox(QStringLiteral("移至模型原點附近（保留尺寸） / Move near origin"));
    move_->setObjectName(QStringLiteral("cadMoveNearOrigin"));
    // Proposes the move when the lower corner is more than 100,000 mm off in X or Y: (-250000,
    // 300) ticks the box, (99999, 0) does not. Z plays no part.
    move_->setChecked(std::max(std::fabs(result.boundsMin.x), std::fabs(result.boundsMin.y)) > 100'000);
    // Runs after the default above and overrides it; the box is locked, so moveNearOrigin()
    // returns true.
    if (sharedOrigin) {
        move_->setChecked(true);
        move_->setEnabled(false);
        move_->setText(QStringLiteral("沿用工程內 CAD 共同原點（電圖／燈圖對位）"));
    }
    layout->addWidget(move_);
    hidden_ = new QCheckBox(QStringLiteral("顯示原圖已關閉 / 凍結的圖層"));
    hidden_->setObjectName(QStringLiteral("cadShowHiddenLayers"));
    // The list is read at each toggle, so items that showMeshes() adds later are switched too.
    connect(hidden_, &QCheckBox::toggled, this, [this](bool on) {
        for (QGraphicsPathItem* item : hiddenItems_)
            item->setVisible(on);
    });
    layout->addWidget(hidden_);

    auto* report = new QPlainTextEdit(QString::fromUtf8(QJsonDocument(cadImportReport(result)).toJson()));
    report->setObjectName(QStringLiteral("cadImportReport"));
    report->setReadOnly(true);
    report->setMaximumHeight(170);
    layout->addWidget(report);
    if (!result.skippedTypes.isEmpty()) {
        auto* notice = new QLabel(QStringLiteral("注意：以上 skipped_types 所列物件未匯入。尺寸 Block 會作線條匯入，"
                                                 "並非原生可編輯尺寸。請核對後繼續。"));
        notice->setObjectName(QStringLiteral("cadSkippedNotice"));
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("color: #E8B96A"));
        layout->addWidget(notice);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("加入工程 / Import"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CadImportPreview::showMeshes(const std::vector<std::pair<Mesh, bool>>& meshes)
{
    QPen pen(QColor("#C9E2F0"));
    // Cosmetic keeps the line one pixel wide at any zoom.
    pen.setCosmetic(true);
    pen.setWidth(1);
    QGraphicsScene* scene = view_->scene();
    for (const auto& [mesh, visible] : meshes) {
        QGraphicsPathItem* item = scene->addPath(planPath(mesh), pen, Qt::NoBrush);
        if (!visible) {
            // Starts from the current state of the box, then joins the list that the box switches.
            item->setVisible(hidden_->isChecked());
            hiddenItems_.push_back(item);
        }
    }
    // The rectangle takes in hidden items too, so showing them later needs no new fit.
    scene->setSceneRect(scene->itemsBoundingRect());
    // Waits for the event loop, so that a dialog shown in the meantime has given the view its
    // size; view_ as context drops the call if the view is deleted first. The margin is 10 scene
    // units a side.
    QTimer::singleShot(0, view_, [this] {
        view_->fitInView(view_->sceneRect().adjusted(-10, -10, 10, 10), Qt::KeepAspectRatio);
    });
}

bool CadImportPreview::moveNearOrigin() const
{
    return move_->isChecked();
}

bool CadImportPreview::showHiddenLayers() const
{
    return hidden_->isChecked();
}

} // namespace ruvo
