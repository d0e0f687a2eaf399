// The furniture export dialog: which pieces and views make one drawing set,
// its preview sheet generated on the CAD worker, and the set stored in the
// project or written as one CAD file. Every change of a setting drops the
// preview, so what is stored or written is always what was last shown.
#include "drawings/workspace/drawing_workspace.h"

#include "app/dialogs/shell_dialogs.h"
#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/oda_converter.h"
#include "drawings/generation/furniture_drawing_set.h"
#include "drawings/generation/source_signature.h"
#include "drawings/workspace/cad_export_task.h"
#include "drawings/workspace/failure_text.h"
#include "drawings/workspace/furniture_angle_dialog.h"
#include "drawings/workspace/oda_controls.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/furniture_assembly.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

// Collects furniture pieces and view options in one modal dialog and turns them into a drawing
// sheet, held in a local optional that is empty while no valid preview exists. The handlers are
// lambdas that share the widgets, the hidden-part list and that optional by reference, which works
// because exec blocks until the dialog closes. A changed setting runs invalidatePreview,
// generateFurniturePreview fills the sheet again, and only then can storeFurnitureSet or
// exportFurnitureSet use it; both return at once when it is empty.
QCheckBox* optionBox(QVBoxLayout* column, const char* name, const QString& text, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    column->addWidget(box);
    return box;
}

} // namespace

// Sets up the data, then the widgets, then the handlers, and connects them last, so filling in the
// start values triggers nothing. The scope is applied once by hand before the dialog runs.
void DrawingWorkspace::furnitureExportDialog(const QList<QString>& selectedIds)
{
    // Used only while the list is being filled. The handlers read document.data() afresh, because
    // storing the set changes the project.
    const std::vector<Entity>& objects = document.data().objects;
    QList<QString> allFurnitureIds = furnitureAssemblyIds(objects);
    const QList<QString> selectedFurnitureIds = selectedFurnitureAssemblies(objects, selectedIds);
    // A selected group that is missing from the general furniture list is still offered, and no id
    // is listed twice.
    for (const QString& id : selectedFurnitureIds)
        if (!allFurnitureIds.contains(id))
            allFurnitureIds.append(id);
    // Starts from what the stored interior views already exclude, so earlier choices come back.
    // The list spans the whole project, and the angle dialog edits it in place through a pointer.
    QList<QString> interiorHiddenIds;
    for (const DrawingView& view : document.data().drawings)
        if (view.interior)
            for (const QString& id : view.excludedIds)
                if (!interiorHiddenIds.contains(id))
                    interiorHiddenIds.append(id);
    std::optional<DrawingSheet> generatedSet;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("furnitureExportDialog"));
    dialog.setWindowTitle(QStringLiteral("傢俬整套出圖 · 同一 DWG / DXF 檔案"));
    dialog.resize(1180, 820);
    auto* layout = new QVBoxLayout(&dialog);
    auto* intro = new QLabel(QStringLiteral(
        "可直接選取群組出圖，或在「傢俬」選單標記常用組件。每件傢俬按自己的群組方向出圖，整套圖紙以 1:1 毫米排在同一 Model Space。"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* splitter = new QSplitter;
    layout->addWidget(splitter, 1);
    auto* options = new QWidget;
    options->setMaximumWidth(350);
    auto* column = new QVBoxLayout(options);
    splitter->addWidget(options);

    auto* scope = new QComboBox;
    scope->setObjectName(QStringLiteral("furnitureScope"));
    // applyFurnitureScope relies on this order: 0 is the selection, 1 is everything, 2 leaves the
    // ticks to the user.
    scope->addItems({QStringLiteral("目前選取的傢俬"), QStringLiteral("所有傢俬"), QStringLiteral("自行勾選傢俬")});
    column->addWidget(scope);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("furnitureList"));
    column->addWidget(list, 1);
    for (const QString& id : allFurnitureIds) {
        const Entity* entity = findEntity(objects, id);
        // The row shows the name, or the id when the entity is not found; the code reads the id
        // back from the user data.
        auto* item = new QListWidgetItem(entity ? entity->name : id, list);
        item->setData(Qt::UserRole, id);
        item->setToolTip(id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(selectedFurnitureIds.contains(id) ? Qt::Checked : Qt::Unchecked);
    }
    // With no furniture selected the dialog starts on all pieces instead of an empty set.
    scope->setCurrentIndex(selectedFurnitureIds.isEmpty() ? 1 : 0);

    QCheckBox* orthographic =
        optionBox(column, "furnitureOrthographic", QStringLiteral("四面圖＋頂視圖（前、後、左、右、頂）"), true);
    QCheckBox* iso = optionBox(column, "furnitureIso", QStringLiteral("ISO 等角立體圖"), true);
    QCheckBox* custom = optionBox(column, "furnitureCustom", QStringLiteral("自訂角度立體圖"), false);
    QCheckBox* colors = optionBox(column, "furnitureColors", QStringLiteral("輸出已上色的面（ISO／自訂／內籠）"), true);
    colors->setToolTip(QStringLiteral(
        "勾選：輸出你塗上的面色或匯入材質顏色；未上色的預設底色不出圖。取消：不輸出面填色，只保留輪廓線。"));
    QCheckBox* interior =
        optionBox(column, "furnitureInterior", QStringLiteral("加一張內籠正面圖（隱藏選定門／前板）"), false);
    auto* adjust = new QPushButton(QStringLiteral("點選門板／調整自訂角度…"));
    adjust->setObjectName(QStringLiteral("furnitureAdjustView"));
    column->addWidget(adjust);
    auto* angleRow = new QWidget;
    auto* angleLayout = new QHBoxLayout(angleRow);
    angleLayout->setContentsMargins(0, 0, 0, 0);
    angleLayout->addWidget(new QLabel(QStringLiteral("水平°")));
    auto* azimuth = new QDoubleSpinBox;
    azimuth->setObjectName(QStringLiteral("furnitureAzimuth"));
    azimuth->setRange(-360.0, 360.0);
    azimuth->setValue(45.0);
    angleLayout->addWidget(azimuth);
    angleLayout->addWidget(new QLabel(QStringLiteral("仰角°")));
    auto* elevation = new QDoubleSpinBox;
    elevation->setObjectName(QStringLiteral("furnitureElevation"));
    elevation->setRange(-89.0, 89.0);
    elevation->setValue(30.0);
    angleLayout->addWidget(elevation);
    // Matches the custom box, which starts unticked; optionChanged keeps the two in step
    // afterwards.
    angleRow->setEnabled(false);
    column->addWidget(angleRow);
    auto* help = new QLabel(QStringLiteral("水平 0°＝正面，90°＝右面。\n左鍵拖動轉角度、Shift 拖動平移、滾輪縮放。\n"
                                           "彩色圖保留 CAD 線及填色；內籠固定為傢俬正面，隱藏勾選部件。"));
    help->setWordWrap(true);
    column->addWidget(help);
    column->addWidget(new QLabel(QStringLiteral("透視線／隱藏線")));
    auto* hiddenLines = new QComboBox;
    hiddenLines->setObjectName(QStringLiteral("furnitureHiddenLines"));
    // The flag travels as item data, so generation and the saved setting read it without depending
    // on the row order.
    hiddenLines->addItem(QStringLiteral("輸出：顯示被遮住的內部線（虛線）"), true);
    hiddenLines->addItem(QStringLiteral("不輸出：只顯示外露線條"), false);
    hiddenLines->setToolTip(
        QStringLiteral("控制板件後方的線條，適用於整套視圖、預覽及 DWG／DXF；不會取消 ISO 或自訂角度圖。"));
    // The last choice is remembered between runs; with nothing stored, hidden lines are on.
    hiddenLines->setCurrentIndex(QSettings().value(QStringLiteral("drawing/furnitureHiddenLines"), true).toBool() ? 0 : 1);
    column->addWidget(hiddenLines);
    QCheckBox* dimensions = optionBox(column, "furnitureDimensions", QStringLiteral("五面圖加入總尺寸"), true);
    auto* generate = new QPushButton(QStringLiteral("產生整套預覽"));
    generate->setObjectName(QStringLiteral("generateFurnitureDrawings"));
    column->addWidget(generate);
    auto* fit = new QPushButton(QStringLiteral("顯示整張圖紙 / Fit"));
    column->addWidget(fit);
    auto* focus = new QComboBox;
    focus->setObjectName(QStringLiteral("furniturePreviewFocus"));
    focus->addItem(QStringLiteral("整張圖紙 / All views"));
    column->addWidget(focus);

    auto* previewScene = new QGraphicsScene(&dialog);
    auto* preview = new DrawingCanvas(previewScene);
    preview->setObjectName(QStringLiteral("furniturePreviewCanvas"));
    preview->setBackgroundBrush(QColor(QStringLiteral("#f5f3ed")));
    preview->setRenderHint(QPainter::Antialiasing);
    preview->setDragMode(QGraphicsView::ScrollHandDrag);
    preview->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    preview->setProperty("viewCount", 0);
    preview->setProperty("hiddenLineCount", 0);
    preview->setProperty("cadEntities", 0);
    splitter->addWidget(preview);
    splitter->setStretchFactor(1, 1);

    auto* formatRow = new QHBoxLayout;
    layout->addLayout(formatRow);
    auto* format = new QComboBox;
    format->setObjectName(QStringLiteral("furnitureFormat"));
    // The index is the format: 0 is DXF and 1 is DWG, as tested in updateExportButtons and
    // exportFurnitureSet.
    format->addItems({QStringLiteral("DXF 2013"), QStringLiteral("DWG（已暫停）")});
    // The entry stays visible but cannot be chosen from the list.
    if (auto* model = qobject_cast<QStandardItemModel*>(format->model()))
        model->item(1)->setEnabled(false);
    formatRow->addWidget(format);
    auto* odaPath = new QLineEdit;
    odaPath->setObjectName(QStringLiteral("furnitureOdaPath"));
    odaPath->setText(probeOdaConverter(QString(), {}).executable);
    odaPath->setPlaceholderText(QStringLiteral("DWG 需要已安裝的 ODA File Converter"));
    odaPath->hide();
    formatRow->addWidget(odaPath, 1);
    auto* choose = new QPushButton(QStringLiteral("選擇 ODA…"));
    choose->hide();
    formatRow->addWidget(choose);

    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("furnitureExportStatus"));
    status->setWordWrap(true);
    layout->addWidget(status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close);
    // Save is only relabelled. Its accepted signal leads to exportFurnitureSet and not to
    // QDialog::accept, so the dialog stays open after an export.
    QPushButton* exportButton = buttons->button(QDialogButtonBox::Save);
    exportButton->setText(QStringLiteral("匯出一個 CAD 檔案…"));
    // With the action role a click emits neither accepted nor rejected, so storing has its own
    // connection.
    QPushButton* store = buttons->addButton(QStringLiteral("加入／更新專案工程圖"), QDialogButtonBox::ActionRole);
    store->setObjectName(QStringLiteral("storeFurnitureDrawings"));
    layout->addWidget(buttons);

    const auto updateExportButtons = [&] {
        // The converter is inspected only when DWG is chosen; DXF needs none.
        const bool usable = format->currentIndex() == 0 || inspectOdaConverter(odaPath->text()).usable;
        exportButton->setEnabled(usable && generatedSet.has_value());
        store->setEnabled(generatedSet.has_value());
        exportButton->setToolTip(usable ? QString() : QStringLiteral("DWG 需先指定可用 ODA File Converter，或改選 DXF。"));
    };
    // For messages that follow a changed state: the buttons are worked out again together with the
    // text.
    const auto showFurnitureStatus = [&](const QString& text) {
        status->setText(text);
        updateExportButtons();
    };
    // Empties the sheet first, so that updateExportButtons sees no set and disables both storing
    // and exporting. The status then says whether there is no furniture at all or only a preview
    // to generate.
    const auto invalidatePreview = [&] {
        ScopedTimer timer("furniture_invalidate");
        generatedSet.reset();
        previewScene->clear();
        {
            // Clearing and refilling would otherwise report two index changes to focusPreviewView.
            const QSignalBlocker block(focus);
            focus->clear();
            focus->addItem(QStringLiteral("整張圖紙 / All views"));
        }
        preview->setProperty("viewCount", 0);
        preview->setProperty("hiddenLineCount", 0);
        updateExportButtons();
        status->setText(allFurnitureIds.isEmpty()
                            ? QStringLiteral("未找到傢俬組件。請關閉視窗，選取群組，再用「傢俬 → 將選取群組組成一件傢俬」。")
                            : QStringLiteral("設定已更新，請按「產生整套預覽」。隱藏物件、關閉圖層及排除的施工階段不會出圖。"));
    };
    const auto applyFurnitureScope = [&] {
        const int index = scope->currentIndex();
        // Hand-picked ticks are the user's own, so this choice alone changes nothing and keeps the
        // preview.
        if (index == 2)
            return;
        {
            // Each changed tick would otherwise reach the list's handler, which sets the scope to
            // hand-picked and drops the preview again and again.
            const QSignalBlocker block(list);
            for (int row = 0; row < list->count(); ++row) {
                QListWidgetItem* item = list->item(row);
                const bool on = index == 1 || selectedFurnitureIds.contains(item->data(Qt::UserRole).toString());
                item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
        }
        invalidatePreview();
    };
    const auto fitPreview = [&] { preview->fitInView(previewScene->sceneRect(), Qt::KeepAspectRatio); };
    // Entry 0 is the whole sheet and entry n is placement n-1, the order in which
    // generateFurniturePreview adds the names.
    const auto focusPreviewView = [&](int index) {
        if (!generatedSet)
            return;
        if (index <= 0) {
            fitPreview();
            return;
        }
        if (index > int(generatedSet->placements.size()))
            return;
        const QRectF cell = generatedSet->placements[std::size_t(index - 1)].cell;
        // Drawing y points up and scene y points down, so the cell's top edge becomes the negative
        // y of the rectangle. A cell at y 100 with height 300 covers 100 to 400 in the drawing and
        // -400 to -100 in the scene.
        preview->fitInView(QRectF(cell.x(), -(cell.y() + cell.height()), cell.width(), cell.height()),
                           Qt::KeepAspectRatio);
    };
    const auto checkedIds = [&] {
        QList<QString> ids;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->checkState() == Qt::Checked)
                ids.append(list->item(row)->data(Qt::UserRole).toString());
        return ids;
    };

    // Reads the settings on the GUI thread, generates the sheet through cadTask, then prepares,
    // draws and counts it here. The old preview goes first, so a failure cannot leave it on show
    // beside new settings.
    const auto generateFurniturePreview = [&] {
        invalidatePreview();
        const QString failure = failureText([&] {
            const QList<QString> ids = checkedIds();
            FurnitureDrawingOptions chosen;
            chosen.fiveViews = orthographic->isChecked();
            chosen.iso = iso->isChecked();
            chosen.customAngle = custom->isChecked();
            chosen.hiddenLines = hiddenLines->currentData().toBool();
            chosen.overallDimensions = dimensions->isChecked();
            chosen.azimuth = azimuth->value();
            chosen.elevation = elevation->value();
            chosen.faceColors = colors->isChecked();
            chosen.interiorFront = interior->isChecked();
            chosen.interiorHiddenIds = interiorHiddenIds;
            // A copy, because the task must not read the live project while it works.
            const ProjectData project = document.data();
            // Shared by this function and the task: the task stores how many views are done and
            // checks the cancel flag, and the shared pointer keeps the object alive for both.
            auto progress = std::make_shared<CadTaskProgress>();
            // The views are listed once here just to know the total, which is why the progress
            // callback ignores its second argument.
            progress->total = std::int32_t(furnitureDrawingViews(project, ids, chosen).size());
            DrawingSheet sheet = cadTask(
                &dialog, QStringLiteral("產生傢俬工程圖…"),
                [project, ids, chosen, progress] {
                    return generateFurnitureDrawingSet(
                        project, ids, chosen, [progress] { return progress->cancelled.load(); },
                        [progress](int done, int) { progress->current.store(done); });
                },
                progress);
            generatedSet = std::move(sheet);
            // The names go in behind the whole-sheet entry, which stays current, and keep the
            // order of the placements.
            for (const SheetPlacement& placement : generatedSet->placements)
                focus->addItem(placement.name);
            // The prepared drawing replaces the generated one, so the preview, the counts and the
            // exported file start from the same geometry.
            generatedSet->drawing = prepareCadDocument(generatedSet->drawing);
            const DrawingDocument& drawing = generatedSet->drawing;
            // Empty callbacks make this a picture only: dimensions and symbols cannot be dragged
            // here.
            renderDocument(previewScene, preview, drawing, {}, {});
            // Built for the figures in the status and in the canvas properties; the export is
            // given the drawing, not this model.
            const CadModel model = buildCadModel(drawing);
            const int hiddenCount = int(std::count_if(drawing.curves.begin(), drawing.curves.end(),
                                                      [](const DrawingCurve& curve) { return curve.hidden; }));
            preview->setProperty("viewCount", int(generatedSet->views.size()));
            preview->setProperty("cadEntities", model.exportedEntityCount);
            preview->setProperty("hiddenLineCount", hiddenCount);
            // The warnings are inserted last, so a percent sign followed by a digit in their text
            // is not taken for a placeholder by a later arg call.
            status->setText(QStringLiteral("%1 件傢俬 · %2 個視圖 · %3 個 CAD 實體 · %4 個真實來源物件\n"
                                           "同一 Model Space · 1:1 mm · 範圍 %5 × %6 mm\n%7")
                                .arg(ids.size())
                                .arg(generatedSet->views.size())
                                .arg(model.exportedEntityCount)
                                .arg(model.sourceGeometryCount)
                                .arg(model.drawingBounds.width(), 0, 'f', 1)
                                .arg(model.drawingBounds.height(), 0, 'f', 1)
                                .arg(drawing.warnings.join(QStringLiteral("; "))));
            updateExportButtons();
            // Fitting waits for the next turn of the event loop, when the longer status text has
            // had a chance to change the canvas height. With the dialog as context, the call is
            // dropped if the dialog is gone by then.
            QTimer::singleShot(0, &dialog, fitPreview);
        });
        if (!failure.isEmpty()) {
            // The failure may come after the set was assigned, for example while drawing it;
            // without the reset a half-shown set could be stored or exported.
            generatedSet.reset();
            showFurnitureStatus(failure);
        }
    };

    // Stores the views in the project, then refreshes the workspace and tells the window. The set
    // is kept, so it can still be exported afterwards.
    const auto storeFurnitureSet = [&] {
        if (!generatedSet)
            return;
        const QString failure = failureText([&] {
            storeFurnitureViews(document, *generatedSet);
            refresh();
            if (onProjectChanged)
                onProjectChanged();
            showFurnitureStatus(QStringLiteral("已加入／更新專案工程圖。可在 2D 工作區逐張調整尺寸／備註，再選「全部工程圖」匯出同一檔案。請儲存專案。"));
        });
        if (!failure.isEmpty())
            showFurnitureStatus(failure);
    };

    const auto exportFurnitureSet = [&] {
        if (!generatedSet)
            return;
        // Compares the signature recorded with each view against one computed from the project as
        // it is now. The first difference ends the export before a file name is asked for, so a
        // set made from an older model is not written.
        for (const DrawingDocument& drawing : generatedSet->views) {
            if (drawingSourceSignature(document.data(), drawing.view) != drawing.sourceSignature) {
                showFurnitureStatus(QStringLiteral("模型已改動，請重新產生預覽。"));
                return;
            }
        }
        const QString failure = failureText([&] {
            const bool dwg = format->currentIndex() == 1;
            const QString path = askSaveFilePath(&dialog, QStringLiteral("傢俬整套圖紙（同一檔案）"),
                                                 dwg ? QStringLiteral("DWG (*.dwg)") : QStringLiteral("DXF (*.dxf)"),
                                                 dwg ? QStringLiteral("dwg") : QStringLiteral("dxf"),
                                                 QStringLiteral("Furniture_Drawings"));
            // A cancelled file dialog leaves only the inner step, with no failure text, so the
            // status stays as it was.
            if (path.isEmpty())
                return;
            const QString converter = odaPath->text().trimmed();
            const bool usable = inspectOdaConverter(odaPath->text()).usable;
            // Remembered once a file has been chosen, before writing, so the path is kept even
            // when the export fails.
            QSettings().setValue(QStringLiteral("export/odaConverter"), converter);
            // An unusable converter is passed on as an empty path.
            const ExportReport report =
                writeCadTask(&dialog, path, generatedSet->drawing, usable ? converter : QString(), dwg, {});
            showFurnitureStatus(QStringLiteral("已匯出 %1 個視圖至同一檔案：%2\n%3 個 CAD 實體。%4")
                                    .arg(generatedSet->views.size())
                                    .arg(path)
                                    .arg(report.verification.exportedEntityCount)
                                    .arg(furnitureExportVerdict(report)));
        });
        if (!failure.isEmpty())
            showFurnitureStatus(failure);
    };

    // Shared by the six option boxes; setting the angle row again is harmless when another box was
    // toggled.
    const auto optionChanged = [&] {
        angleRow->setEnabled(custom->isChecked());
        invalidatePreview();
    };
    connect(scope, &QComboBox::currentIndexChanged, &dialog, applyFurnitureScope);
    connect(list, &QListWidget::itemChanged, &dialog, [&] {
        {
            // Ticking a piece by hand moves the scope to hand-picked; blocked, this does not call
            // applyFurnitureScope in turn.
            const QSignalBlocker block(scope);
            scope->setCurrentIndex(2);
        }
        invalidatePreview();
    });
    for (QCheckBox* box : {orthographic, iso, custom, dimensions, colors, interior})
        connect(box, &QCheckBox::toggled, &dialog, optionChanged);
    connect(hiddenLines, &QComboBox::currentIndexChanged, &dialog, [&] {
        QSettings().setValue(QStringLiteral("drawing/furnitureHiddenLines"), hiddenLines->currentData().toBool());
        invalidatePreview();
    });
    connect(azimuth, &QDoubleSpinBox::valueChanged, &dialog, invalidatePreview);
    connect(elevation, &QDoubleSpinBox::valueChanged, &dialog, invalidatePreview);
    // Changing the format or the converter path keeps the preview, because the sheet does not
    // depend on them; only the buttons are worked out again.
    connect(format, &QComboBox::currentIndexChanged, &dialog, updateExportButtons);
    connect(odaPath, &QLineEdit::textChanged, &dialog, updateExportButtons);
    connect(choose, &QPushButton::clicked, &dialog, [&] { chooseOdaConverter(&dialog, odaPath); });
    connect(generate, &QPushButton::clicked, &dialog, generateFurniturePreview);
    connect(adjust, &QPushButton::clicked, &dialog, [&] {
        // The values fill FurnitureAngleTargets by position, so their order has to match its
        // fields.
        openFurnitureAngleDialog(&dialog, document.data(),
                                 {list, &interiorHiddenIds, azimuth, elevation, interior, custom, angleRow, status,
                                  invalidatePreview});
    });

    connect(fit, &QPushButton::clicked, &dialog, fitPreview);
    connect(focus, &QComboBox::currentIndexChanged, &dialog, focusPreviewView);
    connect(store, &QPushButton::clicked, &dialog, storeFurnitureSet);
    // Export keeps the dialog open; only the rejected signal below closes it.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, exportFurnitureSet);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // The start index was set before the scope's signal was connected, so this call ticks the list
    // and brings status and buttons to their first state.
    applyFurnitureScope();
    // The result is ignored, since storing and exporting have already done their work in the
    // handlers.
    dialog.exec();
}

} // namespace ruvo
