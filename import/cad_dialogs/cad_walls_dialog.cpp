/*
 * Runs one modal dialog that turns an imported drawing into walls and electrical points. The
 * widgets are read into a CadWallOptions value, a background task builds a CadWallResult from it,
 * and the result is shown in 3D beside the project's existing walls. previewResult_ is the state
 * that ties this together: it is filled only by a successful build, emptied by a change to an
 * option, and needed before OK does anything. The caller's import result and the stored settings
 * stay untouched until the dialog has closed with an accepted preview; accept() then writes both.
 */
#include "import/cad_dialogs/cad_walls_dialog.h"

#include "drawings/generation/electrical_drawing_symbols.h"
#include "geometry/exact/display_mesh.h"
#include "import/cad/cad_walls.h"
#include "import/cad_dialogs/plan_path.h"
#include "import/cad_dialogs/wall_preview.h"
#include "import/electrical/electrical_points.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/drawing_view.h"
#include "model/records/scene_hierarchy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <Standard_Failure.hxx>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace ruvo {
namespace {

const char* const kHelp =
    "選牆身圖層及輪廓方式，將 Block 名稱對應至蘇位／燈掣／燈位，再按「產生預覽」。\n"
    "兩張 CAD 必須使用相同原點及單位；第二張可取消起牆，沿用工程內現有牆。\n"
    "封閉輪廓保留內圈空間；門窗缺口須已在輪廓內畫好。未封閉輪廓／未對應符號會列出，不會猜測。";

// The project's walls of an earlier run, placed in the world.
std::vector<Entity> existingWalls(const std::vector<Entity>& objects)
{
    std::vector<Entity> walls;
    for (const Entity& e : objects) {
        // Objects already marked as reference are skipped along with groups and other layers, so a
        // source drawing from an earlier run is not taken for a wall.
        if (e.kind == EntityKind::Group || e.layer != QLatin1String("CAD_WALLS")
            || e.phase == QLatin1String("Hidden / Reference") || !isEffectivelyVisible(objects, e.id))
            continue;
        // The copy carries its world placement itself. Groups are not collected, so a parent link
        // kept here could name an object that the preview document does not hold.
        Entity placed = worldPlacedEntity(objects, e);
        placed.parentId.clear();
        walls.push_back(std::move(placed));
    }
    return walls;
}

bool looksLikeWalls(const QString& layer)
{
    // Matches anywhere in the name, so "A-WALL-01" and "Drywall" both count. It decides the first
    // tick in the layer list and nothing else.
    return layer.contains(QLatin1String("wall"), Qt::CaseInsensitive) || layer.contains(QStringLiteral("牆"));
}

QPen sourcePen(bool chosen)
{
    QPen pen(QColor(chosen ? "#00D9FF" : "#98A9B9"));
    // Widths are in pixels at any zoom, so chosen layers stand out equally in a small room and a
    // whole floor.
    pen.setCosmetic(true);
    pen.setWidthF(chosen ? 2 : 1);
    return pen;
}

// One dialog run: its widgets, the preview and the last good result.
class WallsDialog {
public:
    // The import result is held by reference and must outlive this object, while the existing
    // walls are copied once. The widget pointers get their null initialisers before the body runs,
    // so build() can fill them.
    WallsDialog(QWidget* parent, CadImportResult& result, const std::vector<Entity>& objects)
        : result_(result), existing_(existingWalls(objects)), dialog_(parent)
    {
        build();
    }

    bool run()
    {
        // Delayed until the event loop of exec() runs, when the view has its final size to fit
        // into.
        QTimer::singleShot(0, source_, [this] {
            source_->fitInView(source_->scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
        });
        const bool accepted = dialog_.exec() == QDialog::Accepted && previewResult_.has_value();
        // The view goes before its document and before the result changes.
        delete preview_;
        // Deleting the view also took it out of its tab, so the destruction of dialog_ does not
        // meet it a second time.
        preview_ = nullptr;
        // The dialog is closed by now, but its widgets live as long as dialog_, so accept() can
        // still read them.
        if (accepted)
            accept();
        return accepted;
    }

private:
    void build()
    {
        dialog_.setObjectName(QStringLiteral("cadWallsDialog"));
        dialog_.setWindowTitle(QStringLiteral("CAD 起牆及電位 · 預覽確認"));
        dialog_.resize(1280, 880);
        auto* main = new QVBoxLayout(&dialog_);
        auto* help = new QLabel(QString::fromUtf8(kHelp));
        help->setWordWrap(true);
        main->addWidget(help);

        auto* row = new QHBoxLayout;
        auto* column = new QVBoxLayout;
        buildWalls_ = new QCheckBox(QStringLiteral("從選定圖層自動起牆"));
        buildWalls_->setObjectName(QStringLiteral("cadBuildWalls"));
        // Off when the project already shows walls from an earlier run, so a second drawing adds
        // its electrical points without building the walls twice.
        buildWalls_->setChecked(existing_.empty());
        column->addWidget(buildWalls_);
        buildLayerList();
        column->addWidget(layers_);
        column->addLayout(buildForm());
        buildMappingTable();
        column->addWidget(mapping_, 1);
        hideSource_ = new QCheckBox(QStringLiteral("隱藏原 CAD 底圖（保留工程內，可隨時顯示）"));
        hideSource_->setObjectName(QStringLiteral("cadHideSource"));
        hideSource_->setChecked(true);
        column->addWidget(hideSource_);
        row->addLayout(column, 0);

        tabs_ = new QTabWidget;
        source_ = new QGraphicsView(new QGraphicsScene(&dialog_));
        source_->setObjectName(QStringLiteral("cadWallSourcePreview"));
        source_->setBackgroundBrush(QColor("#25282D"));
        tabs_->addTab(source_, QStringLiteral("CAD 底圖"));
        preview_ = new WallPreview(previewDocument_);
        tabs_->addTab(preview_, QStringLiteral("3D 牆身及電位"));
        row->addWidget(tabs_, 1);
        main->addLayout(row, 1);

        // Needs both source_ for the paths and layers_ for their colours, so it comes after the
        // two are made.
        drawSourceLines();

        report_ = new QPlainTextEdit;
        report_->setObjectName(QStringLiteral("cadWallReport"));
        report_->setReadOnly(true);
        report_->setMaximumHeight(120);
        main->addWidget(report_);

        buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        ok_ = buttons_->button(QDialogButtonBox::Ok);
        ok_->setText(QStringLiteral("確認加入工程"));
        // Stays off until generatePreview() succeeds, so nothing can be confirmed unseen.
        ok_->setEnabled(false);
        // A button with the apply role neither accepts nor rejects, so the dialog stays open while
        // previews are made.
        generate_ = buttons_->addButton(QStringLiteral("產生／更新預覽"), QDialogButtonBox::ApplyRole);
        generate_->setObjectName(QStringLiteral("generateCadWalls"));
        main->addWidget(buttons_);
        // Comes last for two reasons: the handlers write to report_ and ok_, which must exist, and
        // the starting values set above must not count as changes.
        connectControls();
    }

    void buildLayerList()
    {
        layers_ = new QListWidget;
        layers_->setObjectName(QStringLiteral("cadWallLayers"));
        layers_->setMaximumHeight(130);
        // The set drops repeats and sorts, so each layer gets one row however many entities it
        // holds.
        std::set<QString> names;
        for (const Entity& e : result_.entities)
            if (e.kind != EntityKind::Group)
                names.insert(e.layer);
        for (const QString& name : names) {
            auto* item = new QListWidgetItem(name, layers_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(looksLikeWalls(name) ? Qt::Checked : Qt::Unchecked);
        }
    }

    QFormLayout* buildForm()
    {
        auto* form = new QFormLayout;
        mode_ = new QComboBox;
        mode_->setObjectName(QStringLiteral("cadWallMode"));
        mode_->addItems({QStringLiteral("封閉牆輪廓／雙線（保留內圈）"), QStringLiteral("直線中心線（按厚度加厚）")});
        form->addRow(QStringLiteral("牆線方式"), mode_);
        // Reads the value saved by the last accepted run; the fallback serves a first run.
        const auto stored = [this](const char* key, double fallback) {
            return settings_.value(QString::fromLatin1(key), fallback).toDouble();
        };
        height_ = millimetreSpinBox(QStringLiteral("cadWallHeight"), stored("cad/wallHeight", 2700), 1, 20000);
        form->addRow(QStringLiteral("牆高"), height_);
        thickness_ =
            millimetreSpinBox(QStringLiteral("cadWallThickness"), stored("cad/wallThickness", 100), 1, 2000);
        // Matches the starting mode, index 0, where the thickness field is not used for input; the
        // mode handler enables it at index 1.
        thickness_->setEnabled(false);
        form->addRow(QStringLiteral("中心線牆厚"), thickness_);
        // Starts at 0 in each run, unlike the other heights, which are remembered.
        floor_ = millimetreSpinBox(QStringLiteral("cadFloorHeight"), 0, -10'000'000, 10'000'000);
        form->addRow(QStringLiteral("完成地面 Z"), floor_);
        socket_ = millimetreSpinBox(QStringLiteral("cadSocketHeight"), stored("electrical/socketHeight", 200), 0,
                                    20000);
        form->addRow(QStringLiteral("蘇位離地高度"), socket_);
        switch_ = millimetreSpinBox(QStringLiteral("cadSwitchHeight"), stored("electrical/switchHeight", 1300), 0,
                                    20000);
        form->addRow(QStringLiteral("燈掣離地高度"), switch_);
        light_ = millimetreSpinBox(QStringLiteral("cadLightHeight"), stored("electrical/lightHeight", 2700), 0,
                                   20000);
        form->addRow(QStringLiteral("燈位離地高度"), light_);
        return form;
    }

    void buildMappingTable()
    {
        // Only visible placements are counted, so a block that is hidden everywhere gets no row
        // and therefore no mapping. The map also fixes the row order by name.
        std::map<QString, int> counts;
        for (const CadBlockPlacement& placement : result_.blockPlacements)
            if (placement.visible)
                ++counts[placement.block];
        mapping_ = new QTableWidget(int(counts.size()), 4);
        mapping_->setObjectName(QStringLiteral("cadElectricalMapping"));
        mapping_->setHorizontalHeaderLabels(
            {QStringLiteral("Block（數量）"), QStringLiteral("對應種類"), QStringLiteral("狀態"), QStringLiteral("轉向 °")});
        mapping_->setMinimumWidth(520);
        mapping_->setMaximumWidth(580);
        mapping_->setMinimumHeight(180);
        int row = 0;
        for (const auto& [name, count] : counts) {
            auto* label = new QTableWidgetItem(QStringLiteral("%1 (%2)").arg(name).arg(count));
            label->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // The label reads "name (count)", so the bare name is kept apart for rowBlock() to use
            // as mapping and settings key.
            label->setData(Qt::UserRole, name);
            mapping_->setItem(row, 0, label);
            auto* kind = new QComboBox;
            // This extra first item, with data -1, shifts the rest by one: kind k sits at index k
            // + 1, so kind 3 is index 4. The code below relies on that.
            kind->addItem(QStringLiteral("不轉換／保留底圖"), -1);
            for (int k = 0; k <= 25; ++k)
                kind->addItem(electricalKindLabel(ElectricalKind(k)), k);
            auto* status = new QComboBox;
            status->addItems({QStringLiteral("新造（紅）"), QStringLiteral("原有（藍）")});
            auto* turn = new QDoubleSpinBox;
            turn->setRange(-360, 360);
            turn->setDecimals(2);
            // The program's own symbol blocks map to their kind at once.
            for (int k = 0; k <= 25; ++k) {
                // Compares the block with the name of each kind in both states, 26 * 2 = 52 names,
                // because the state is part of what the name is made from.
                for (bool existing : {false, true}) {
                    DrawingSymbol symbol;
                    symbol.kind = k;
                    symbol.existing = existing;
                    if (electricalBlockName(symbol) == name) {
                        kind->setCurrentIndex(k + 1);
                        status->setCurrentIndex(existing ? 1 : 0);
                    }
                }
            }
            // A stored choice overrides that.
            const QString key = blockMappingKey(name);
            if (settings_.contains(key + QStringLiteral("/kind"))) {
                const int stored = settings_.value(key + QStringLiteral("/kind"), -1).toInt();
                // A stored -1 is valid and gives index 0, so a block left unconverted last time
                // stays so even if its name matched above. A number outside the list leaves the
                // kind as it was.
                if (stored >= -1 && stored <= 25)
                    kind->setCurrentIndex(stored + 1);
                status->setCurrentIndex(settings_.value(key + QStringLiteral("/existing"), false).toBool() ? 1 : 0);
                turn->setValue(settings_.value(key + QStringLiteral("/angle"), 0.0).toDouble());
            }
            // rowCombo() and rowTurn() cast by column without a check, so columns 1 and 2 must
            // hold combo boxes and column 3 a spin box.
            mapping_->setCellWidget(row, 1, kind);
            mapping_->setCellWidget(row, 2, status);
            mapping_->setCellWidget(row, 3, turn);
            ++row;
        }
        mapping_->resizeColumnsToContents();
    }

    // The visible source entities' edge lines, one path item each, off the GUI thread.
    void drawSourceLines()
    {
        std::vector<Entity> copy = result_.entities;
        // The task owns its copy of the entities and hands back plain meshes. The scene items are
        // made after it returns, because they belong to the GUI thread.
        const auto lines = cadTask(&dialog_, QStringLiteral("讀取牆線預覽…"), [copy = std::move(copy)] {
            std::vector<std::pair<QString, Mesh>> meshes;
            for (const Entity& e : flattened(copy))
                if (e.visible)
                    meshes.emplace_back(e.layer, entityMesh(e));
            return meshes;
        });
        for (const auto& [layer, mesh] : lines) {
            auto* item = source_->scene()->addPath(planPath(mesh), sourcePen(false), Qt::NoBrush);
            // Grouped by layer name so that a tick recolours just the paths of that layer.
            layerPaths_[layer].push_back(item);
        }
        updateLayerPens();
    }

    void updateLayerPens()
    {
        // A layer whose entities are all hidden has a row but no paths; the map lookup then adds
        // an empty list and the loop does nothing.
        for (int i = 0; i < layers_->count(); ++i) {
            const QListWidgetItem* item = layers_->item(i);
            const QPen pen = sourcePen(item->checkState() == Qt::Checked);
            for (QGraphicsPathItem* path : layerPaths_[item->text()])
                path->setPen(pen);
        }
    }

    void connectControls()
    {
        // Each control that options() reads is wired to invalidate(), and a new one must be too,
        // or OK would confirm a result built from older values. hideSource_ is left out because it
        // takes effect in accept() and does not alter the walls.
        QObject::connect(layers_, &QListWidget::itemChanged, &dialog_, [this] {
            updateLayerPens();
            invalidate();
        });
        QObject::connect(buildWalls_, &QCheckBox::toggled, &dialog_, [this] { invalidate(); });
        // Index 1 is the centreline mode, the same test that options() makes.
        QObject::connect(mode_, &QComboBox::currentIndexChanged, &dialog_, [this](int index) {
            thickness_->setEnabled(index == 1);
            invalidate();
        });
        for (QDoubleSpinBox* box : {height_, thickness_, floor_, socket_, switch_, light_})
            QObject::connect(box, &QDoubleSpinBox::valueChanged, &dialog_, [this] { invalidate(); });
        // The rows are fixed once buildMappingTable() has run, so connecting them once is enough.
        for (int row = 0; row < mapping_->rowCount(); ++row) {
            for (int column : {1, 2}) {
                QObject::connect(static_cast<QComboBox*>(mapping_->cellWidget(row, column)),
                                 &QComboBox::currentIndexChanged, &dialog_, [this] { invalidate(); });
            }
            QObject::connect(static_cast<QDoubleSpinBox*>(mapping_->cellWidget(row, 3)),
                             &QDoubleSpinBox::valueChanged, &dialog_, [this] { invalidate(); });
        }
        QObject::connect(generate_, &QPushButton::clicked, &dialog_, [this] { generatePreview(); });
        QObject::connect(buttons_, &QDialogButtonBox::accepted, &dialog_, [this] {
            // Repeats the condition behind the enabled state of OK, so the dialog cannot be
            // accepted without a result.
            if (previewResult_)
                dialog_.accept();
        });
        QObject::connect(buttons_, &QDialogButtonBox::rejected, &dialog_, &QDialog::reject);
    }

    void invalidate()
    {
        // Drops the result but leaves the 3D view as it is, so the last picture stays visible
        // while the report says that it is out of date.
        previewResult_.reset();
        ok_->setEnabled(false);
        report_->setPlainText(QStringLiteral("設定已改動，請重新產生預覽。"));
    }

    QComboBox* rowCombo(int row, int column) const { return static_cast<QComboBox*>(mapping_->cellWidget(row, column)); }
    QDoubleSpinBox* rowTurn(int row) const { return static_cast<QDoubleSpinBox*>(mapping_->cellWidget(row, 3)); }
    // Takes the stored name, not the label text, which also holds the count.
    QString rowBlock(int row) const { return mapping_->item(row, 0)->data(Qt::UserRole).toString(); }

    CadWallOptions options() const
    {
        // Gathers the widgets into a plain value, so the background task never has to touch the
        // GUI.
        CadWallOptions o;
        for (int i = 0; i < layers_->count(); ++i)
            if (layers_->item(i)->checkState() == Qt::Checked)
                o.wallLayers.append(layers_->item(i)->text());
        o.centrelineMode = mode_->currentIndex() == 1;
        o.buildWalls = buildWalls_->isChecked();
        o.wallHeight = height_->value();
        o.wallThickness = thickness_->value();
        o.floorZ = floor_->value();
        o.socketHeight = socket_->value();
        o.switchHeight = switch_->value();
        o.lightHeight = light_->value();
        for (int row = 0; row < mapping_->rowCount(); ++row) {
            // A row set to -1 gets no entry in the mapping at all.
            const int kind = rowCombo(row, 1)->currentData().toInt();
            if (kind >= 0)
                o.blockMapping[rowBlock(row)] =
                    CadBlockMapping{ElectricalKind(kind), rowCombo(row, 2)->currentIndex() == 1, rowTurn(row)->value()};
        }
        return o;
    }

    void generatePreview()
    {
        // Clears the old result first, so a failed or cancelled build leaves OK disabled instead
        // of offering the previous walls.
        invalidate();
        try {
            const CadWallOptions chosen = options();
            // Shared between the task and the cancel test inside it, so the flag exists for as
            // long as either holds it.
            auto progress = std::make_shared<CadTaskProgress>();
            CadWallResult walls = cadTask(
                &dialog_, QStringLiteral("建立精確牆身及電位…"),
                [import = result_, chosen, progress] {
                    return buildWallsFromCad(import, chosen, [progress] { return progress->cancelled.load(); });
                },
                progress);
            // The existing walls are there for comparison only. They go into the preview document
            // and not into the result, so accepting does not add them again.
            std::vector<Entity> shown = existing_;
            shown.insert(shown.end(), walls.entities.begin(), walls.entities.end());
            // The document gets its new contents before the view is synchronised, and the view is
            // fitted last, when the new walls are in it.
            previewDocument_.reset(std::move(shown));
            preview_->syncDocument();
            preview_->fitAll();
            tabs_->setCurrentIndex(1);
            report_->setPlainText(QStringLiteral("已建立 %1 個牆體、%2 個電位。\n未封閉牆輪廓：%3；未對應 Block：%4。\n%5")
                                      .arg(walls.wallCount)
                                      .arg(walls.electricalCount)
                                      .arg(walls.openOutlineCount)
                                      .arg(walls.unmappedBlockCount)
                                      .arg(walls.warnings.join(QLatin1Char('\n'))));
            // Moved only after the report has read its counts and warnings, and after the steps
            // that may throw, so a stored result is one that has been shown.
            previewResult_ = std::move(walls);
            ok_->setEnabled(true);
        } catch (const std::runtime_error& error) {
            failed(QString::fromUtf8(error.what()));
        } catch (const Standard_Failure& failure) {
            failed(QString::fromUtf8(failure.GetMessageString()));
        }
    }

    void failed(const QString& message)
    {
        // Leaves the same state as invalidate(), but with the reason in the report.
        previewResult_.reset();
        ok_->setEnabled(false);
        report_->setPlainText(QStringLiteral("未加入工程：%1").arg(message));
    }

    void accept()
    {
        // Runs before the walls are appended, so just the source drawing is marked.
        // existingWalls() skips this phase in later runs.
        for (Entity& e : result_.entities)
            e.phase = QStringLiteral("Hidden / Reference");
        // Saves rows left at -1 as well, so a decision not to convert a block is remembered like
        // any other.
        for (int row = 0; row < mapping_->rowCount(); ++row) {
            const QString key = blockMappingKey(rowBlock(row));
            settings_.setValue(key + QStringLiteral("/kind"), rowCombo(row, 1)->currentData().toInt());
            settings_.setValue(key + QStringLiteral("/existing"), rowCombo(row, 2)->currentIndex() == 1);
            settings_.setValue(key + QStringLiteral("/angle"), rowTurn(row)->value());
        }
        // Must come before groupId is replaced below, as it still names the source drawing here.
        // One flag on the top object is changed; the objects under it keep their own.
        if (hideSource_->isChecked())
            if (Entity* top = findEntity(result_.entities, result_.groupId))
                top->visible = false;
        // Has a value here, because run() calls this method only after checking for one.
        const CadWallResult& walls = *previewResult_;
        result_.entities.insert(result_.entities.end(), walls.entities.begin(), walls.entities.end());
        result_.groupId = walls.groupId;
        result_.warnings.append(walls.warnings);
        result_.warnings.append(
            QStringLiteral("CAD auto walls: %1; electrical placements: %2").arg(walls.wallCount).arg(walls.electricalCount));
        // Saved on acceptance only, so trying out values and cancelling leaves the next run's
        // defaults alone.
        settings_.setValue(QStringLiteral("cad/wallHeight"), height_->value());
        settings_.setValue(QStringLiteral("cad/wallThickness"), thickness_->value());
        settings_.setValue(QStringLiteral("electrical/socketHeight"), socket_->value());
        settings_.setValue(QStringLiteral("electrical/switchHeight"), switch_->value());
        settings_.setValue(QStringLiteral("electrical/lightHeight"), light_->value());
    }

    CadImportResult& result_;
    const std::vector<Entity> existing_;
    QSettings settings_;
    // preview_ is built on this document, which is why run() deletes the view itself before the
    // members go.
    Document previewDocument_;
    // Empty means that no preview matches the current settings.
    std::optional<CadWallResult> previewResult_;
    // The scene owns the items; these pointers serve for recolouring.
    std::map<QString, std::vector<QGraphicsPathItem*>> layerPaths_;
    // Declared after the data, so it is destroyed first and its widgets and their handlers go
    // while that data still exists. It owns the widgets that the pointers below refer to.
    QDialog dialog_;
    QCheckBox* buildWalls_ = nullptr;
    QListWidget* layers_ = nullptr;
    QComboBox* mode_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QDoubleSpinBox* thickness_ = nullptr;
    QDoubleSpinBox* floor_ = nullptr;
    QDoubleSpinBox* socket_ = nullptr;
    QDoubleSpinBox* switch_ = nullptr;
    QDoubleSpinBox* light_ = nullptr;
    QTableWidget* mapping_ = nullptr;
    QCheckBox* hideSource_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QGraphicsView* source_ = nullptr;
    WallPreview* preview_ = nullptr;
    QPlainTextEdit* report_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* generate_ = nullptr;
};

} // namespace

QDoubleSpinBox* millimetreSpinBox(const QString& objectName, double value, double minimum, double maximum)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(objectName);
    // Must precede setValue(): a new spin box stops at 99.99, so 2700 would be cut to that. A
    // stored value outside the range is pulled to the nearer limit, for instance 50000 to 20000.
    box->setRange(minimum, maximum);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    // Reports a typed number when editing ends, so entering 2700 discards the preview once and not
    // at each digit.
    box->setKeyboardTracking(false);
    return box;
}

QString blockMappingKey(const QString& blockName)
{
    // Hex digits keep a slash in a block name from being read as a settings group: "A/1" becomes
    // 412f31. They also keep names that differ only in case apart where settings keys ignore case.
    return QStringLiteral("cad/blockMapping/") + QString::fromLatin1(blockName.toUtf8().toHex());
}

// On false the import result is as it was passed in; on true it holds the walls as well, and its
// groupId names their group.
bool cadWallsDialog(QWidget* parent, CadImportResult& result, const std::vector<Entity>& projectObjects)
{
    WallsDialog dialog(parent, result, projectObjects);
    return dialog.run();
}

} // namespace ruvo
