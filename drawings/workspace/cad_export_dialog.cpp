// The CAD export dialog: every view of an export choice projected, made
// CAD-ready and checked, shown one per tab and combined on one sheet, which
// Save writes as one verified DXF file.
#include "drawings/workspace/drawing_workspace.h"

#include "app/dialogs/shell_dialogs.h"
#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/oda_converter.h"
#include "drawings/generation/drawing_sheet.h"
#include "drawings/generation/furniture_drawing_views.h"
#include "drawings/workspace/cad_export_task.h"
#include "drawings/workspace/failure_text.h"
#include "drawings/workspace/oda_controls.h"
#include "model/document/document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace ruvo {
namespace {

// Builds an empty preview canvas with its own scene. The canvas has no parent yet, so the caller
// must hand it to a tab at once. The scene belongs to the canvas, so deleting the canvas deletes
// the scene and its items too.
DrawingCanvas* previewCanvas(const QString& name)
{
    auto* canvas = new DrawingCanvas(nullptr);
    auto* scene = new QGraphicsScene(canvas);
    canvas->setScene(scene);
    canvas->setObjectName(name);
    canvas->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    canvas->setBackgroundBrush(QColor(QStringLiteral("#f5f3ed")));
    canvas->setRenderHint(QPainter::Antialiasing);
    return canvas;
}

// Does nothing for a null view, which fitCurrentPreview passes when there is no current tab or the
// page is not a graphics view.
void fitToScene(QGraphicsView* view)
{
    if (view && view->scene())
        view->fitInView(view->sceneRect(), Qt::KeepAspectRatio);
}

// Writes the fewest digits that still read back as the same double, so 1200.0 becomes "1200" and
// 0.1 stays "0.1", without padding zeros in the bounds line.
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Runs the dialog modally. The lambdas below capture locals by reference; that holds because
// exec() does not return until the dialog is closed, and the dialog, which is the context of each
// connection, lives in this same frame.
void DrawingWorkspace::exportDialog(const QList<QString>& selectedIds)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("cadExportDialog"));
    dialog.setWindowTitle(QStringLiteral("DXF · 工程圖預覽及驗證"));
    dialog.resize(1050, 780);
    auto* layout = new QVBoxLayout(&dialog);

    auto* row1 = new QHBoxLayout;
    layout->addLayout(row1);
    auto* mode = new QComboBox;
    mode->setObjectName(QStringLiteral("exportDrawingMode"));
    mode->addItems({QStringLiteral("工程模式"), QStringLiteral("傢俬模式"), QStringLiteral("全部（工程＋傢俬）")});
    // Initial values are set before the signals are connected further down, so filling the
    // controls starts no rebuild.
    mode->setCurrentIndex(modeCombo->currentIndex());
    row1->addWidget(mode);
    auto* choice = new QComboBox;
    choice->setObjectName(QStringLiteral("exportViewMode"));
    // The order of the entries matters: the bare index goes to prepareFurnitureDrawingSet, index 7
    // is preselected below, and index 3 turns the section depth on. A new entry belongs at the
    // end.
    choice->addItems({QStringLiteral("平面圖 / Plan"), QStringLiteral("立面圖 / Front"), QStringLiteral("側面圖 / Side"),
                      QStringLiteral("剖面圖 / Section"), QStringLiteral("全部工程圖 / All drawings"),
                      QStringLiteral("左側面圖 / Left"), QStringLiteral("選取傢俬 / Selected furniture"),
                      QStringLiteral("目前工程圖 / Current drawing"), QStringLiteral("電圖 / Power plan"),
                      QStringLiteral("燈圖 / Lighting plan"), QStringLiteral("電圖＋燈圖（分開兩張）")});
    const DrawingView* current = currentView();
    // Starts on the current drawing when one is open, and on the plan otherwise.
    choice->setCurrentIndex(current ? 7 : 0);
    row1->addWidget(choice);
    auto* format = new QComboBox;
    format->setObjectName(QStringLiteral("exportFormat"));
    format->addItems({QStringLiteral("DWG 2018 (ODA)"), QStringLiteral("DXF 2013")});
    format->setItemText(0, QStringLiteral("DWG（已暫停）"));
    // The DWG entry is greyed out rather than removed, so that index 0 keeps meaning DWG and index
    // 1 DXF for the test in exportCombinedDrawing. The cast works because a combo box uses a
    // standard item model by default.
    if (auto* model = qobject_cast<QStandardItemModel*>(format->model()))
        model->item(0)->setEnabled(false);
    format->setCurrentIndex(1);
    row1->addWidget(format);
    row1->addWidget(new QLabel(QStringLiteral("剖切 Y (mm)")));
    auto* depth = new QDoubleSpinBox;
    depth->setObjectName(QStringLiteral("exportSectionDepth"));
    // The range has to come before the value: a spin box clamps to its range, and with the default
    // upper limit of 99.99 the 300 below would be cut down to that.
    depth->setRange(-10000000.0, 10000000.0);
    // Only a section view lends its own depth; other views, or none, start at 300.
    depth->setValue(current && current->type == DrawingSection ? current->sectionDepth : 300.0);
    row1->addWidget(depth);
    auto* scope = new QLabel(QStringLiteral(
        "工程：全場可見模型及電位；傢俬：選取的已命名傢俬，未選則全部。全部模式合併在同一檔案。"));
    scope->setWordWrap(true);
    layout->addWidget(scope);

    auto* row2 = new QHBoxLayout;
    layout->addLayout(row2);
    auto* iso = new QCheckBox(QStringLiteral("傢俬加 ISO 圖"));
    iso->setObjectName(QStringLiteral("modeFurnitureIso"));
    iso->setChecked(true);
    row2->addWidget(iso);
    auto* hidden = new QCheckBox(QStringLiteral("顯示被遮住的線"));
    hidden->setObjectName(QStringLiteral("modeHiddenLines"));
    row2->addWidget(hidden);
    auto* furnitureButton = new QPushButton(QStringLiteral("傢俬自訂角度／內籠／勾選個別傢俬…"));
    row2->addWidget(furnitureButton);
    row2->addStretch();

    auto* row3 = new QHBoxLayout;
    layout->addLayout(row3);
    auto* odaPath = new QLineEdit;
    odaPath->setObjectName(QStringLiteral("odaConverterPath"));
    odaPath->setPlaceholderText(QStringLiteral("指定已安裝 ODA File Converter；未設定時 DWG 功能不可用"));
    odaPath->setText(probeOdaConverter(QString(), {}).executable);
    row3->addWidget(odaPath, 1);
    auto* choose = new QPushButton(QStringLiteral("選擇 ODA…"));
    row3->addWidget(choose);
    auto* detect = new QPushButton(QStringLiteral("自動尋找 ODA"));
    detect->setObjectName(QStringLiteral("detectOda"));
    row3->addWidget(detect);
    auto* test = new QPushButton(QStringLiteral("測試 DWG 開檔"));
    test->setObjectName(QStringLiteral("testOda"));
    row3->addWidget(test);
    // DWG is paused: the converter controls stay out of sight.
    for (QWidget* each : {static_cast<QWidget*>(odaPath), static_cast<QWidget*>(choose),
                          static_cast<QWidget*>(detect), static_cast<QWidget*>(test)})
        each->hide();
    auto* odaStatus = new QLabel;
    odaStatus->setObjectName(QStringLiteral("odaStatus"));
    odaStatus->setWordWrap(true);
    layout->addWidget(odaStatus);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("cadPreviewTabs"));
    layout->addWidget(tabs, 1);
    auto* validation = new QLabel;
    validation->setObjectName(QStringLiteral("exportValidationStatus"));
    validation->setWordWrap(true);
    validation->setMinimumHeight(100);
    validation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(validation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    // Save starts disabled because there is no drawing to write yet. This function never enables
    // it directly; the button travels in OdaControls together with the combined drawing.
    save->setEnabled(false);

    // Holds one prepared document for each view tab, in tab order. It feeds the combined sheet and
    // the view counts in the messages.
    std::vector<DrawingDocument> perViewDocuments;
    // Filled only when every view of a rebuild succeeded. Empty means there is nothing to export,
    // and exportCombinedDrawing refuses to run.
    std::optional<DrawingDocument> combinedDocument;
    bool previewBusy = false;
    bool openFurnitureDialogAfterClose = false;
    // Carries a pointer to combinedDocument, not a copy, so the ODA helpers see the state after
    // each rebuild. The optional must therefore be declared first and stay in place.
    const OdaControls oda{&dialog, odaPath, format, test, odaStatus, save, &combinedDocument};

    const auto fitCurrentPreview = [tabs] { fitToScene(qobject_cast<QGraphicsView*>(tabs->currentWidget())); };
    const auto fitAllPreviews = [tabs] {
        for (QGraphicsView* view : tabs->findChildren<QGraphicsView*>())
            fitToScene(view);
    };

    // Rebuilds everything from the present control values: it locks the controls, drops the old
    // pages and documents, projects and checks each view, joins the results, and unlocks the
    // controls. It is both the first fill and the handler of each control that changes the views.
    const auto rebuildCadPreview = [&] {
        // Projection waits in an event loop, so another signal can arrive while a rebuild is under
        // way. Such a nested call is dropped, because it would clear the documents and pages that
        // the outer call is still filling.
        if (previewBusy)
            return;
        previewBusy = true;
        // The inputs are locked for the same wait, so that all views of one rebuild are made from
        // the same settings, and Save is locked so that no export starts from a half-built set.
        for (QWidget* each : {static_cast<QWidget*>(mode), static_cast<QWidget*>(choice), static_cast<QWidget*>(iso),
                              static_cast<QWidget*>(hidden), static_cast<QWidget*>(depth),
                              static_cast<QWidget*>(furnitureButton), static_cast<QWidget*>(save)})
            each->setEnabled(false);
        // The old results go before any new work, so a failure later on cannot leave the previous
        // drawing ready for export.
        perViewDocuments.clear();
        combinedDocument.reset();
        // removeTab only detaches a page, so the canvas has to be deleted by hand. Index 0 is used
        // each time because the remaining pages move down.
        while (tabs->count() > 0) {
            QWidget* page = tabs->widget(0);
            tabs->removeTab(0);
            delete page;
        }
        // The work runs inside failureText, which turns an exception into text for the result
        // line. An empty string means that the rebuild went through.
        const QString failure = failureText([&] {
            FurnitureDrawingOptions options;
            // Only ISO and hidden lines come from this dialog; the rest is fixed. Custom angles,
            // interiors and picking single pieces are left to the furniture dialog behind the
            // button.
            options.fiveViews = true;
            options.iso = iso->isChecked();
            options.customAngle = false;
            options.hiddenLines = hidden->isChecked();
            options.overallDimensions = true;
            options.azimuth = 45.0;
            options.elevation = 30.0;
            options.faceColors = false;
            options.interiorFront = false;
            const ProjectData& project = document.data();
            const DrawingView* shown = currentView();
            std::vector<DrawingView> views = prepareFurnitureDrawingSet(
                project, mode->currentIndex(), choice->currentIndex(), selectedIds, shown, depth->value(), options);
            // Hidden lines reach the views by two ways: through the options for the set being
            // prepared, and here for views without a frame group. Views that have a frame group
            // keep what the preparation gave them.
            for (DrawingView& view : views)
                if (view.frameGroupId.isEmpty())
                    view.hiddenLines = hidden->isChecked();
            QStringList lines;
            for (const DrawingView& view : views) {
                const DrawingDocument drawing = projectDrawing(this, document.data(), view);
                // The same prepared document is checked, drawn in the tab and later combined, so
                // the preview shows the geometry that goes on to the export and not a separate
                // rendering of the model.
                DrawingDocument prepared = prepareCadDocument(drawing);
                const CadModel model = buildCadModel(prepared);
                // The error is thrown again with the view's name in front, since the bare message
                // would not tell which of several views failed. One invalid view ends the whole
                // rebuild.
                try {
                    model.validate();
                } catch (const std::exception& error) {
                    throw std::runtime_error((view.name + QStringLiteral(": ") + QString::fromUtf8(error.what()))
                                                 .toStdString());
                }
                DrawingCanvas* canvas = previewCanvas(QStringLiteral("cadPreviewCanvas"));
                // The tab widget takes ownership of the canvas here, before rendering, so a throw
                // from renderDocument does not leak it.
                tabs->addTab(canvas, view.name);
                renderDocument(canvas->scene(), canvas, prepared, {}, {});
                // These properties attach the figures to the canvas itself. Nothing in this
                // function reads them back.
                canvas->setProperty("cadEntities", model.exportedEntityCount);
                canvas->setProperty("drawingId", view.id);
                canvas->setProperty("sectionDepth", view.sectionDepth);
                // The bounds are printed as two opposite corners rather than as a size: x 0, y
                // -50, width 1200 and height 650 give [0, -50]—[1200, 600].
                const QRectF& b = model.drawingBounds;
                QString line = QStringLiteral("%1 · source %2 → projected %3 → CAD %4 · bounds [%5, %6]—[%7, %8] mm · %9 layers")
                                   .arg(view.name)
                                   .arg(model.sourceGeometryCount)
                                   .arg(model.projectedEntityCount)
                                   .arg(model.exportedEntityCount)
                                   .arg(shortest(b.x()), shortest(b.y()), shortest(b.x() + b.width()),
                                        shortest(b.y() + b.height()))
                                   .arg(model.layerVisibility.size());
                if (!prepared.warnings.isEmpty())
                    line += QStringLiteral("\n⚠ ") + prepared.warnings.join(QStringLiteral("; "));
                lines.append(line);
                // The move comes last because the warnings of the prepared document are still read
                // just above.
                perViewDocuments.push_back(std::move(prepared));
            }
            // A single view is exported as it stands; any other number of views goes through
            // combineDrawings.
            DrawingDocument combined = perViewDocuments.size() == 1 ? perViewDocuments.front()
                                                                    : combineDrawings(perViewDocuments, 3).drawing;
            if (perViewDocuments.size() >= 2) {
                DrawingCanvas* canvas = previewCanvas(QStringLiteral("combinedCadPreviewCanvas"));
                // The combined sheet goes in front of the view tabs. Inserting a page leaves the
                // earlier page current, hence the explicit switch to index 0.
                tabs->insertTab(0, canvas, QStringLiteral("整張圖紙 / One file"));
                renderDocument(canvas->scene(), canvas, combined, {}, {});
                tabs->setCurrentIndex(0);
            }
            // Assigned only after all views were validated and the sheet was rendered, so a throw
            // on the way leaves the optional empty. The render above must stay first, as this
            // moves the drawing away.
            combinedDocument = std::move(combined);
            validation->setText(QStringLiteral("%1 個視圖合併為一個 CAD 檔案 · 1:1 mm\n").arg(perViewDocuments.size())
                                + lines.join(QStringLiteral("\n")));
            // Has to follow the assignment of combinedDocument, which the ODA controls look at
            // through their pointer.
            updateOdaStatus(oda);
        });
        // A failure part of the way through leaves some views already stored, so both results are
        // emptied and a partial set is never exported. Tabs finished before the failure stay on
        // show.
        if (!failure.isEmpty()) {
            perViewDocuments.clear();
            combinedDocument.reset();
            validation->setText(failure);
        }
        // Fitting waits for the next turn of the event loop, when the new page has had a chance to
        // get its size from the layout; fitting earlier would use a stale viewport size.
        QTimer::singleShot(0, &dialog, fitCurrentPreview);
        previewBusy = false;
        // Mode 0 is engineering, 1 furniture and 2 both. Furniture alone has no use for the view
        // choice, engineering alone none for ISO, and the depth counts only for the section entry.
        // With mode 2 and choice 3 all three are enabled; with mode 1 only ISO is.
        const int scopeIndex = mode->currentIndex();
        mode->setEnabled(true);
        hidden->setEnabled(true);
        furnitureButton->setEnabled(true);
        choice->setEnabled(scopeIndex != 1);
        iso->setEnabled(scopeIndex != 0);
        depth->setEnabled(scopeIndex != 1 && choice->currentIndex() == 3);
    };

    // Writes the combined drawing to a file the user picks. Failures are thrown, for the Save
    // handler to show; cancelling the file dialog is no failure and leaves the result line as it
    // was.
    const auto exportCombinedDrawing = [&] {
        if (!combinedDocument)
            throw std::runtime_error("DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。");
        const bool dwg = format->currentIndex() == 0;
        const QString converterPath = odaPath->text().trimmed();
        // Asked for DXF as well, where a converter is optional: an unusable one is passed on as an
        // empty path instead of stopping the export. Only DWG insists on it.
        const bool usable = inspectOdaConverter(converterPath).usable;
        if (dwg && !usable)
            throw std::runtime_error("DWG 尚未設定：請先指定已安裝的 ODA File Converter。");
        // Stored before the file dialog opens, so the converter path is remembered even when the
        // user then cancels.
        QSettings().setValue(QStringLiteral("export/odaConverter"), converterPath);
        const QString path = askSaveFilePath(&dialog, QStringLiteral("匯出整張圖紙（單一檔案）"),
                                             dwg ? QStringLiteral("DWG (*.dwg)") : QStringLiteral("DXF (*.dxf)"),
                                             dwg ? QStringLiteral("dwg") : QStringLiteral("dxf"));
        if (path.isEmpty())
            return;
        const ExportReport report =
            writeCadTask(&dialog, path, *combinedDocument, usable ? converterPath : QString(), dwg, {});
        validation->setText(cadExportHeadline(report)
                            + QStringLiteral("%1 · %2 views · %3 entities · %4 visible geometry · mm")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(perViewDocuments.size())
                                  .arg(report.verification.exportedEntityCount)
                                  .arg(report.verification.visibleGeometryCount));
    };

    connect(mode, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        // The workspace's own mode follows the dialog's, and the change stays after Cancel.
        modeCombo->setCurrentIndex(index);
        rebuildCadPreview();
    });
    connect(choice, &QComboBox::currentIndexChanged, &dialog, rebuildCadPreview);
    connect(iso, &QCheckBox::toggled, &dialog, rebuildCadPreview);
    connect(hidden, &QCheckBox::toggled, &dialog, rebuildCadPreview);
    connect(depth, &QDoubleSpinBox::valueChanged, &dialog, rebuildCadPreview);
    // The format and the converter path do not alter the projected views, so a status update is
    // enough and no rebuild is started.
    connect(format, &QComboBox::currentIndexChanged, &dialog, [&] { updateOdaStatus(oda); });
    connect(odaPath, &QLineEdit::textChanged, &dialog, [&] { updateOdaStatus(oda); });
    connect(choose, &QPushButton::clicked, &dialog, [&] { chooseOdaConverter(&dialog, odaPath); });
    connect(detect, &QPushButton::clicked, &dialog, [&] { detectOdaConverter(oda); });
    connect(test, &QPushButton::clicked, &dialog, [&] { runGuarded([&] { testOdaConverter(oda); }); });
    connect(furnitureButton, &QPushButton::clicked, &dialog, [&] {
        // Only a flag is set here; the furniture dialog opens once exec() has returned, so the two
        // modal dialogs are not stacked.
        openFurnitureDialogAfterClose = true;
        dialog.reject();
    });
    // Each tab is fitted when it becomes current, as a page that was hidden may not have had its
    // final size before.
    connect(tabs, &QTabWidget::currentChanged, &dialog, [&] { QTimer::singleShot(0, &dialog, fitCurrentPreview); });
    // A failed export puts its reason on the result line, in place of an
    // earlier export's word that a file was written.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Save does not accept the dialog: it stays open, so the result line can be read and
        // another export made. Only a rejection closes it from here.
        runGuarded([&] {
            tellingFailure(exportCombinedDrawing, [&](const QString& failure) { validation->setText(failure); });
        });
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // No signal has fired so far, so the first preview has to be built explicitly.
    rebuildCadPreview();
    QTimer::singleShot(0, &dialog, fitAllPreviews);
    dialog.exec();
    if (openFurnitureDialogAfterClose)
        furnitureExportDialog(selectedIds);
}

} // namespace ruvo
