// The tab itself: its controls, the refresh that brings it in line with the
// project, the guarded runner, and the small commands of its first rows.
#include "drawings/workspace/drawing_workspace.h"

#include "app/dialogs/shell_dialogs.h"
#include "drawings/generation/source_signature.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <Standard_Failure.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace ruvo {

DrawingWorkspace::DrawingWorkspace(Document& documentToShow, QWidget* parent)
    : QWidget(parent)
    , document(documentToShow)
{
    auto* layout = new QVBoxLayout(this);
    auto* row1 = new QHBoxLayout;
    layout->addLayout(row1);

    modeCombo = new QComboBox;
    modeCombo->setObjectName(QStringLiteral("drawingMode"));
    modeCombo->setToolTip(
        QStringLiteral("選擇出圖範圍：工程圖、傢俬套圖，或合併成同一 CAD 檔案。下方可繼續編輯現有圖紙。"));
    modeCombo->addItems({QStringLiteral("工程模式"), QStringLiteral("傢俬模式"), QStringLiteral("全部（同一檔案）")});
    row1->addWidget(modeCombo);
    viewCombo = new QComboBox;
    viewCombo->setObjectName(QStringLiteral("drawingViews"));
    viewCombo->setMinimumWidth(240);
    row1->addWidget(viewCombo, 1);

    addCommandButton(row1, QStringLiteral("Auto Dimension / 自動標註"), "autoDimension", [this] { startAutoDimension(); });
    auto* include3d = new QCheckBox(QStringLiteral("Include 3D Dimensions"));
    include3d->setObjectName(QStringLiteral("include3DDimensions"));
    row1->addWidget(include3d);
    connect(include3d, &QCheckBox::toggled, this, [this, include3d](bool on) {
        // Changes made while refresh fills the controls are not the user's and must not edit the
        // project.
        if (populatingViews)
            return;
        runGuarded([this, on] { setInclude3DDimensions(on); });
        // A refused switch leaves the box showing what the view holds.
        const DrawingView* view = currentView();
        // Without the block, setting the box back would run this handler again.
        const QSignalBlocker block(include3d);
        include3d->setChecked(view && view->include3DDimensions);
    });
    addCommandButton(row1, QStringLiteral("更新 / Update"), "updateDrawing", [this] { updateDrawing(); });
    addCommandButton(row1, QStringLiteral("備註 / Note"), "addDrawingNote", [this] { addNoteCommand(); });
    addCommandButton(row1, QStringLiteral("標註樣式 / Dimension style"), "drawingDimensionStyle",
                     [this] { dimensionStyleCommand(); });
    addCommandButton(row1, QStringLiteral("DXF 匯出 / Export"), "exportDxf", [this] { exportDxfCommand(); });
    // The callback is optional; when it is not set, the dialog gets an empty list.
    addCommandButton(row1, QStringLiteral("DXF 出圖預覽"), "exportCad",
                     [this] { exportDialog(selectedModelIds ? selectedModelIds() : QList<QString>()); });
    // Hiding and deleting share setDimensionState and differ only in the last argument, false here
    // and true for the delete button.
    addCommandButton(row1, QStringLiteral("隱藏標註 / Hide dimension"), "hideDrawingDimension",
                     [this] { setDimensionState(selectedDimensionKey(scene), false, false); });
    addCommandButton(row1, QStringLiteral("顯示標註 / Show dimensions"), "showDrawingDimensions",
                     [this] { showAllDimensions(); });
    addCommandButton(row1, QStringLiteral("刪除標註 / Delete dimension"), "deleteDrawingDimension",
                     [this] { setDimensionState(selectedDimensionKey(scene), false, true); });

    // The editing commands sit on a second row under the main ones.
    auto* row2 = new QHBoxLayout;
    layout->addLayout(row2);
    // The widgets are found by the object names set above, which works because the installed
    // layout has already made them children of this tab. A renamed button must be renamed here
    // too, since findChild would return null. The list also gives their order on the row.
    for (const char* name : {"addDrawingNote", "drawingDimensionStyle", "hideDrawingDimension",
                             "showDrawingDimensions", "deleteDrawingDimension", "include3DDimensions"}) {
        QWidget* moved = findChild<QWidget*>(QString::fromLatin1(name));
        row1->removeWidget(moved);
        row2->addWidget(moved);
    }
    row2->addStretch();

    buildSymbolControls(layout);

    statusLabel = new QLabel;
    statusLabel->setWordWrap(true);
    statusLabel->setObjectName(QStringLiteral("drawingStatus"));
    layout->addWidget(statusLabel);

    scene = new QGraphicsScene(this);
    canvas = new DrawingCanvas(scene);
    canvas->setObjectName(QStringLiteral("drawingCanvas"));
    canvas->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    canvas->setBackgroundBrush(QColor(QStringLiteral("#f5f3ed")));
    canvas->setRenderHint(QPainter::Antialiasing);
    canvas->setDragMode(QGraphicsView::ScrollHandDrag);
    canvas->setMouseTracking(true);
    // Mouse events arrive at the viewport and key events at the canvas, so the event filter is
    // installed on both. Tracking makes move events arrive with no button held.
    canvas->viewport()->setMouseTracking(true);
    canvas->viewport()->installEventFilter(this);
    canvas->installEventFilter(this);
    layout->addWidget(canvas, 1);

    // Clearing and filling the combo changes its index as well. Without the flag, refresh would
    // start itself again on a half-filled list.
    connect(viewCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!populatingViews)
            runGuarded([this] { refresh(); });
    });
    connect(scene, &QGraphicsScene::selectionChanged, this, [this] {
        const QList<QGraphicsItem*> selected = scene->selectedItems();
        // An emptied selection keeps the last text. With several items selected only one source is
        // shown, the first in a list Qt does not sort.
        if (!selected.isEmpty())
            statusLabel->setText(QStringLiteral("來源 / Source: ") + selected.first()->data(ItemSource).toString()
                                 + QStringLiteral(" · Model Space mm"));
    });

    // This comes last because refresh uses the combo, the plan scale controls, the status label
    // and the scene, which must all exist by then.
    refresh();
}

DrawingWorkspace::~DrawingWorkspace()
{
    // The preview item dies with the scene; forget it before the scene goes.
    symbolPreview = nullptr;
    // The scene is deleted with the widget's children, after this object's own
    // part is gone; the selection it drops on the way must reach no handler here.
    scene->disconnect(this);
}

// The name becomes the object name, by which the constructor finds buttons again. Commands run
// through runGuarded, so they can refuse by throwing a standard exception.
QPushButton* DrawingWorkspace::addCommandButton(QLayout* row, const QString& text, const char* name,
                                                std::function<void()> command)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("toolTitle", text);
    // A click leaves the keyboard where it was: a later Space, the Select key
    // elsewhere, must not run the last command again.
    button->setFocusPolicy(Qt::TabFocus);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, command = std::move(command)] { runGuarded(command); });
    return button;
}

// Exceptions must not travel through Qt's event dispatch. OCCT failures and standard exceptions
// end here as a logged warning and a message box, and the caller carries on after the action. Work
// done before the throw is not undone here.
void DrawingWorkspace::runGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Standard_Failure& failure) {
        const QString message = QString::fromUtf8(failure.GetMessageString());
        qWarning("Drawing OCCT: %s", qPrintable(message));
        QMessageBox::warning(this, QStringLiteral("OCCT"), message, QMessageBox::Ok);
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        qWarning("Drawing: %s", qPrintable(message));
        QMessageBox::warning(this, QStringLiteral("Drawing"), message, QMessageBox::Ok);
    }
}

// Returns a pointer into the project's list, or null when nothing is chosen or the id is no longer
// stored. It holds only until that list changes, so callers copy the id or the view before they
// commit or wait.
const DrawingView* DrawingWorkspace::currentView() const
{
    const QString id = viewCombo->currentData().toString();
    if (id.isEmpty())
        return nullptr;
    for (const DrawingView& view : document.data().drawings)
        if (view.id == id)
            return &view;
    return nullptr;
}

void DrawingWorkspace::refresh()
{
    // The id is read before the combo is cleared, so the same view can be chosen again afterwards.
    const QString id = viewCombo->currentData().toString();
    const qint64 revision = qint64(document.revision());
    // Nothing is rebuilt while both the revision and the chosen view are the ones already shown.
    // updateDrawing gets past this by setting shownRevision to -1.
    if (shownRevision == revision && id == shownViewId) {
        refreshPending = false;
        return;
    }
    ScopedTimer timer("drawing_workspace_refresh");
    const ProjectData& project = document.data();

    populatingViews = true;
    viewCombo->clear();
    for (const DrawingView& view : project.drawings) {
        const QString state = drawingIsOutdated(project, view) ? QStringLiteral(" · 待更新 / Outdated")
                                                               : QStringLiteral(" · ✓");
        viewCombo->addItem(view.name + state, view.id);
    }
    // If the view has been removed, the combo keeps the first row, which Qt selects on filling an
    // empty list. With no views left it has no current row.
    const int keep = viewCombo->findData(id);
    if (keep >= 0)
        viewCombo->setCurrentIndex(keep);
    populatingViews = false;

    const DrawingView* found = currentView();
    // A copy: the projection below waits in an event loop in which commits may land.
    const std::optional<DrawingView> view = found ? std::optional<DrawingView>(*found) : std::nullopt;
    const bool plan = view && view->type == DrawingTop;
    planSymbolScaleSpin->setEnabled(plan);
    applyPlanScaleButton->setEnabled(plan);
    {
        // The box is set to the view's own factor in percent, so 1.5 shows as 150; with no view it
        // shows 100.
        const QSignalBlocker block(planSymbolScaleSpin);
        planSymbolScaleSpin->setValue(view ? view->electricalSymbolScale * 100.0 : 100.0);
    }
    // Placement belongs to the view it began in. Going on in another view would put symbols on the
    // wrong drawing.
    if (placingSymbol && (!view || view->id != placementViewId))
        setSymbolPlacement(false);
    // The scene owns the ghost, and clearing the scene deletes it. The pointer is dropped first so
    // that no later code deletes it a second time.
    symbolPreview = nullptr;

    if (!view) {
        currentDocument.reset();
        scene->clear();
        statusLabel->setText(QStringLiteral(
            "繪圖選單 → 由模型建立平面／正面／右側圖。  Drawings menu → Create a projection from the model."));
    } else {
        if (auto* include3d = findChild<QCheckBox*>(QStringLiteral("include3DDimensions"))) {
            const QSignalBlocker block(include3d);
            include3d->setChecked(view->include3DDimensions);
        }
        const bool outdated = drawingIsOutdated(project, *view);
        // An outdated view is shown empty with a request to update; it is not projected here. A
        // current view whose drawing is held is rendered from it. A current view that is not held,
        // such as one just chosen in the combo, is projected first.
        if (outdated) {
            currentDocument.reset();
            scene->clear();
        } else if (currentDocument && currentDocument->view.id == view->id
                   && currentDocument->sourceSignature == view->generatedSignature) {
            // Settings outside the signature (notes) reach the held drawing.
            currentDocument->view = *view;
            render(*currentDocument);
        } else {
            DrawingDocument projected = projectDrawing(this, project, *view);
            currentDocument = std::move(projected);
            render(*currentDocument);
        }
        QString status = outdated ? QStringLiteral("模型已改動，請更新圖紙 / Model changed — update drawing")
                                  : QStringLiteral("精確正交投影 / Exact orthographic projection");
        // The shortest exact form avoids trailing zeros: 50 gives 1:50 and 2.5 gives 1:2.5.
        status += QStringLiteral(" · Model Space 1:1 mm · 註字比例 / annotation scale 1:%1")
                      .arg(QString::number(view->scale, 'g', QLocale::FloatingPointShortest));
        if (currentDocument && !currentDocument->warnings.isEmpty())
            status += QStringLiteral("\n⚠ ") + currentDocument->warnings.join(QStringLiteral("\n"));
        statusLabel->setText(status);
    }
    shownRevision = qint64(document.revision());
    shownViewId = viewCombo->currentData().toString();
    refreshPending = false;
}

void DrawingWorkspace::deferRefresh()
{
    // The flag is set before the attempt, so if refresh throws it stays set and the next show
    // tries again. A hidden tab only keeps the flag and leaves the work to showEvent.
    refreshPending = true;
    if (isVisible()) {
        refresh();
        return;
    }
    PerformanceLog::instance().add(QStringLiteral("drawing_refresh_deferred"), 1);
}

void DrawingWorkspace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (refreshPending)
        runGuarded([this] { refresh(); });
}

void DrawingWorkspace::render(const DrawingDocument& drawing)
{
    symbolPreview = nullptr;
    const QString viewId = drawing.view.id;
    const DimensionEditCallback edited = [this, viewId](const QString& key, const DimensionPresentation& presentation) {
        // The edit waits for the next turn of the event loop, because it can rebuild the scene and
        // delete the item whose mouse release is still running. The view is checked again then,
        // since another may have been chosen. With this tab as context, the call is dropped if the
        // tab is destroyed first.
        QTimer::singleShot(0, this, [this, viewId, key, presentation] {
            runGuarded([&] {
                const DrawingView* view = currentView();
                if (view && view->id == viewId)
                    editDimensionPresentation(key, presentation);
            });
        });
    };
    const SymbolMoveCallback moved = [this, viewId](const QString& symbolId, QPointF displacement) {
        // A displacement is relative to where the symbol was when it was dragged. If any commit
        // lands before the delayed call, that position may have changed, so the move is dropped. A
        // dimension edit carries the new presentation itself and needs only the view check.
        const std::size_t revision = document.revision();
        QTimer::singleShot(0, this, [this, viewId, symbolId, displacement, revision] {
            runGuarded([&] {
                const DrawingView* view = currentView();
                if (document.revision() == revision && view && view->id == viewId)
                    moveSymbol(symbolId, displacement);
            });
        });
    };
    renderDocument(scene, canvas, drawing, edited, moved);
    if (placingSymbol)
        updateSymbolPreview();
}

void DrawingWorkspace::startAutoDimension()
{
    // Symbol placement also uses clicks on the canvas, so it ends before picking starts.
    setSymbolPlacement(false);
    if (!currentView())
        throw std::runtime_error("Create a drawing first");
    if (!currentDocument)
        updateDrawing();
    if (currentDocument->curves.empty())
        throw std::runtime_error("目前圖紙沒有可標註的投影幾何。請檢查來源、圖層及顯示狀態。");
    // Set only after the checks above, so a refused start does not leave the canvas waiting for a
    // pick.
    pickingDimensionSource = true;
    updateCursor();
    scene->clearSelection();
    statusLabel->setText(QStringLiteral("請點選圖中的傢俬／物件，再預覽自動尺寸 / Pick an object to preview dimensions"));
    // The keyboard follows the pick to the canvas, so Escape cancels it at once.
    canvas->setFocus();
}

void DrawingWorkspace::addNoteCommand()
{
    if (!currentView())
        throw std::runtime_error("Create a drawing first");
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("人工備註 / Manual annotation"),
                                               QStringLiteral("備註 / Note"), QLineEdit::Normal, QString(), &ok);
    // Cancelling and entering only spaces both leave the project unchanged.
    if (!ok || text.trimmed().isEmpty())
        return;
    const QRectF r = scene->itemsBoundingRect();
    // The note starts 30 units below the lowest item, at its left edge, in drawing coordinates
    // with y up. For a left of 0 and a scene bottom of 200 that is (0, -230).
    addNote(text, QPointF(r.left(), -r.bottom() - 30.0), QString());
}

void DrawingWorkspace::exportDxfCommand()
{
    if (!currentView())
        throw std::runtime_error("Create a drawing first");
    const QString path = askSaveFilePath(this, QStringLiteral("匯出 DXF / Export DXF"),
                                         QStringLiteral("CAD Drawing (*.dxf)"), QStringLiteral("dxf"));
    // With no path the command ends quietly and nothing is exported.
    if (path.isEmpty())
        return;
    exportCurrentDrawing(path);
}

} // namespace ruvo
