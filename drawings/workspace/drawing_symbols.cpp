// Electrical symbols placed on a stored view: each edit is one undo step that
// keeps the drawing current by storing the new source signature with the view
// and patching the held drawing, never by projecting again.
#include "drawings/workspace/drawing_workspace.h"

#include "drawings/generation/electrical_drawing_symbols.h"
#include "drawings/generation/source_signature.h"
#include "import/electrical/electrical_points.h"
#include "model/document/document.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

void DrawingWorkspace::buildSymbolControls(QVBoxLayout* layout)
{
    auto* row3 = new QHBoxLayout;
    layout->addLayout(row3);
    row3->addWidget(new QLabel(QStringLiteral("電掣／插座位置")));
    symbolKindCombo = new QComboBox;
    symbolKindCombo->setObjectName(QStringLiteral("electricalKind"));
    // Rows are added in the order of the enum values, so a row's index is its kind.
    // applySymbolStyle stores currentIndex() on that basis; sorting or filtering this list would
    // give symbols the wrong kind.
    for (int kind = 0; kind <= 25; ++kind)
        symbolKindCombo->addItem(electricalKindLabel(ElectricalKind(kind)));
    row3->addWidget(symbolKindCombo);
    symbolPhaseCombo = new QComboBox;
    symbolPhaseCombo->setObjectName(QStringLiteral("electricalPhase"));
    // The item data is the symbol's existing flag: false for new work, true for existing. It is
    // read back with currentData().toBool(), so the row order does not matter here.
    symbolPhaseCombo->addItem(QStringLiteral("新造 · 紅色"), false);
    symbolPhaseCombo->addItem(QStringLiteral("原有 · 藍色"), true);
    row3->addWidget(symbolPhaseCombo);
    row3->addWidget(new QLabel(QStringLiteral("大小 mm")));
    symbolSizeSpin = new QDoubleSpinBox;
    symbolSizeSpin->setObjectName(QStringLiteral("electricalSize"));
    symbolSizeSpin->setRange(1.0, 10000.0);
    symbolSizeSpin->setDecimals(1);
    symbolSizeSpin->setValue(90.0);
    symbolSizeSpin->setToolTip(QStringLiteral("圖紙符號大小；位置使用真正毫米座標。"));
    row3->addWidget(symbolSizeSpin);
    row3->addWidget(new QLabel(QStringLiteral("角度 °")));
    symbolAngleSpin = new QDoubleSpinBox;
    symbolAngleSpin->setObjectName(QStringLiteral("electricalAngle"));
    symbolAngleSpin->setRange(-360.0, 360.0);
    symbolAngleSpin->setDecimals(1);
    symbolAngleSpin->setValue(0.0);
    row3->addWidget(symbolAngleSpin);
    placeSymbolsButton = new QPushButton(QStringLiteral("連續點放"));
    placeSymbolsButton->setObjectName(QStringLiteral("placeElectrical"));
    placeSymbolsButton->setCheckable(true);
    placeSymbolsButton->setFocusPolicy(Qt::TabFocus);
    placeSymbolsButton->setProperty("toolTitle", placeSymbolsButton->text());
    row3->addWidget(placeSymbolsButton);
    // The toggled signal also fires for setChecked in code, which is why setSymbolPlacement blocks
    // signals whenever it sets the button itself.
    connect(placeSymbolsButton, &QPushButton::toggled, this,
            [this](bool on) { runGuarded([this, on] { setSymbolPlacement(on); }); });
    addCommandButton(row3, QStringLiteral("套用至所選符號"), "applyElectricalStyle", [this] { applySymbolStyle(); });
    row3->addStretch();

    auto* row4 = new QHBoxLayout;
    layout->addLayout(row4);
    row4->addWidget(new QLabel(QStringLiteral("平面圖電位大小")));
    planSymbolScaleSpin = new QDoubleSpinBox;
    planSymbolScaleSpin->setObjectName(QStringLiteral("planElectricalScale"));
    planSymbolScaleSpin->setRange(10.0, 1000.0);
    planSymbolScaleSpin->setDecimals(0);
    planSymbolScaleSpin->setSingleStep(25.0);
    planSymbolScaleSpin->setSuffix(QStringLiteral(" %"));
    planSymbolScaleSpin->setValue(100.0);
    planSymbolScaleSpin->setKeyboardTracking(false);
    planSymbolScaleSpin->setToolTip(QStringLiteral(
        "100%＝原大小；200%＝兩倍。只改此平面圖全部電位符號（包括牆上電位），不改模型尺寸、位置或圖紙比例。儲存及 CAD "
        "匯出會保留設定。"));
    row4->addWidget(planSymbolScaleSpin);
    // The box shows percent but the view stores a factor, so 200 % is passed on as 2.0.
    applyPlanScaleButton = addCommandButton(row4, QStringLiteral("套用至此平面圖"), "applyPlanElectricalScale",
                                            [this] { setPlanElectricalScale(planSymbolScaleSpin->value() / 100.0); });
    row4->addWidget(new QLabel(QStringLiteral("100% 原大小 · 200% 兩倍 · 不改牆上實際尺寸")));
    row4->addStretch();

    // The ghost follows the controls at once; a new kind or phase needs a new ghost.
    const auto rebuildGhost = [this] {
        // Deleting the item also takes it out of its scene, and deleting a null pointer does
        // nothing when no ghost is shown.
        delete symbolPreview;
        symbolPreview = nullptr;
        if (placingSymbol)
            updateSymbolPreview();
    };
    connect(symbolKindCombo, &QComboBox::currentIndexChanged, this, rebuildGhost);
    connect(symbolPhaseCombo, &QComboBox::currentIndexChanged, this, rebuildGhost);
    const auto moveGhost = [this] {
        if (placingSymbol)
            updateSymbolPreview();
    };
    connect(symbolSizeSpin, &QDoubleSpinBox::valueChanged, this, moveGhost);
    connect(symbolAngleSpin, &QDoubleSpinBox::valueChanged, this, moveGhost);
}

// Called by the button and also from code: refresh ends placement when the view changes, and
// startAutoDimension ends it before picking. Button, flags and ghost therefore change together
// here.
void DrawingWorkspace::setSymbolPlacement(bool on)
{
    if (on) {
        if (!currentView()) {
            // The button is already down when its handler runs, so it must be released before the
            // refusal is thrown.
            const QSignalBlocker block(placeSymbolsButton);
            placeSymbolsButton->setChecked(false);
            throw std::runtime_error("請先建立或選擇平面／立面工程圖，再放電掣位置。");
        }
        // The refresh drops the held drawing when the model has changed, so placement may have to
        // bring it up to date first.
        if (!currentDocument)
            updateDrawing();
        placingSymbol = true;
        // Remembers which view placement began in, so that refresh can end it once another view is
        // shown.
        placementViewId = currentView()->id;
    } else {
        placingSymbol = false;
        placementViewId.clear();
    }
    {
        const QSignalBlocker block(placeSymbolsButton);
        placeSymbolsButton->setChecked(on);
    }
    delete symbolPreview;
    symbolPreview = nullptr;
    if (on) {
        // Placing symbols and picking a dimension source both use clicks on the canvas, so
        // starting one ends the other.
        pickingDimensionSource = false;
        scene->clearSelection();
        const QPointF centre = canvas->mapToScene(canvas->viewport()->rect().center());
        // Scene y grows downwards and drawing y upwards, hence the sign change: scene centre (120,
        // -50) becomes drawing point (120, 50).
        placementPoint = QPointF(centre.x(), -centre.y());
        updateSymbolPreview();
        statusLabel->setText(
            QStringLiteral("點一下放一個，可連續放置；端點／中點／線上磁吸。Esc／Space 結束。原有＝藍色，新造＝紅色。"));
        canvas->setFocus();
    }
    updateCursor();
}

QList<QString> DrawingWorkspace::selectedSymbolIds() const
{
    QList<QString> ids;
    for (QGraphicsItem* item : scene->selectedItems()) {
        // Items without a symbol id give an empty string and are skipped. Several selected items
        // may carry the same id, which is listed once.
        const QString id = item->data(ItemSymbolId).toString();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

void DrawingWorkspace::showPatchedSymbols()
{
    // The committed view carries the new signature; the held drawing follows it.
    const DrawingView* view = currentView();
    if (view && currentDocument) {
        currentDocument->view = *view;
        // With equal signatures the next refresh takes the branch that renders the held drawing,
        // and no projection is run. This must therefore happen before refresh is called.
        currentDocument->sourceSignature = view->generatedSignature;
        addElectricalSymbols(*currentDocument);
    }
}

// The shared path for placing, moving, restyling and deleting symbols. It makes sure the drawing
// is current, commits the edit with a new signature, patches the held drawing, then refreshes and
// restores the view position. It throws when no view is selected.
void DrawingWorkspace::editSymbols(const QString& label, const std::function<void(std::vector<DrawingSymbol>&)>& edit)
{
    const DrawingView* view = currentView();
    if (!view)
        throw std::runtime_error("請先選擇圖紙。");
    // The signature stored below marks the view as current. Writing it over geometry from an older
    // model would hide the fact that the drawing needs an update.
    if (!currentDocument || drawingIsOutdated(document.data(), *view))
        updateDrawing();
    // The view is looked up again after the possible update, and only its id is kept, since the
    // commit works on the project's own list.
    const QString id = currentView()->id;
    document.commit(label, [&](ProjectData& project) {
        for (DrawingView& each : project.drawings) {
            if (each.id != id)
                continue;
            edit(each.symbols);
            each.validate();
            // The signature is taken after the edit, from the changed view. Taken earlier, it
            // would describe the old symbols and the view would not match it.
            each.generatedSignature = drawingSourceSignature(project, each);
            each.lastGeneratedRevision = document.revision();
        }
    });
    showPatchedSymbols();
    // Zoom and position survive the rebuild.
    const QTransform zoom = canvas->transform();
    const QPointF centre = canvas->mapToScene(canvas->viewport()->rect().center());
    refresh();
    if (onProjectChanged)
        onProjectChanged();
    canvas->setTransform(zoom);
    canvas->centerOn(centre);
    canvas->setFocus();
}

QString DrawingWorkspace::addElectricalSymbol(ElectricalKind kind, bool existing, QPointF position, double size,
                                              double angle)
{
    // A symbol that does not belong in this plan is refused before anything is updated or
    // committed. With no view selected the check is passed over and editSymbols throws instead.
    if (const DrawingView* view = currentView(); view && !symbolInPlan(view->electricalPlan, int(kind)))
        throw std::runtime_error("此符號屬於另一張圖：蘇位請放電圖，燈掣／燈位請放燈圖，或使用一般平面圖。");
    // The id is made outside the edit so that it can be returned to the caller.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    editSymbols(QStringLiteral("Place electrical symbol"), [&](std::vector<DrawingSymbol>& symbols) {
        DrawingSymbol symbol;
        symbol.id = id;
        symbol.kind = int(kind);
        symbol.existing = existing;
        symbol.x = position.x();
        symbol.y = position.y();
        symbol.size = size;
        symbol.rotation = angle;
        symbols.push_back(symbol);
    });
    return id;
}

void DrawingWorkspace::moveSymbol(const QString& symbolId, QPointF displacement)
{
    // Dragging one symbol moves the whole selection by the same amount. The set holds the dragged
    // symbol once even if it is selected too, and includes it if it is not. A displacement of (10,
    // -5) takes (100, 200) to (110, 195).
    QSet<QString> ids{symbolId};
    for (const QString& each : selectedSymbolIds())
        ids.insert(each);
    editSymbols(QStringLiteral("Move electrical symbols"), [&](std::vector<DrawingSymbol>& symbols) {
        for (DrawingSymbol& symbol : symbols) {
            if (!ids.contains(symbol.id))
                continue;
            symbol.x += displacement.x();
            symbol.y += displacement.y();
        }
    });
}

void DrawingWorkspace::applySymbolStyle()
{
    // The selection is copied before editSymbols, which may update the drawing and render the
    // scene anew before the edit runs.
    const QList<QString> ids = selectedSymbolIds();
    if (ids.isEmpty())
        throw std::runtime_error("請先點選圖中的電掣／插座符號，再套用種類、原有／新造、大小及角度。");
    // All four values are written to each selected symbol, so a mixed selection ends up uniform.
    const int kind = symbolKindCombo->currentIndex();
    const bool existing = symbolPhaseCombo->currentData().toBool();
    const double size = symbolSizeSpin->value();
    const double angle = symbolAngleSpin->value();
    editSymbols(QStringLiteral("Edit electrical symbols"), [&](std::vector<DrawingSymbol>& symbols) {
        for (DrawingSymbol& symbol : symbols) {
            if (!ids.contains(symbol.id))
                continue;
            symbol.kind = kind;
            symbol.existing = existing;
            symbol.size = size;
            symbol.rotation = angle;
        }
    });
}

// The result tells whether any symbol was selected, not whether the edit went through: an error is
// shown by runGuarded and true is still returned. False means there was nothing to delete.
bool DrawingWorkspace::deleteSymbols()
{
    const QList<QString> ids = selectedSymbolIds();
    if (ids.isEmpty())
        return false;
    runGuarded([&] {
        editSymbols(QStringLiteral("Delete electrical symbols"), [&](std::vector<DrawingSymbol>& symbols) {
            symbols.erase(std::remove_if(symbols.begin(), symbols.end(),
                                         [&](const DrawingSymbol& symbol) { return ids.contains(symbol.id); }),
                          symbols.end());
        });
    });
    return true;
}

void DrawingWorkspace::setPlanElectricalScale(double factor)
{
    const DrawingView* view = currentView();
    if (!view || view->type != DrawingTop)
        throw std::runtime_error("請先選擇平面圖，再調整電位符號大小。");
    // The factor is tried on a copy, so a value that validate refuses throws before the project is
    // touched.
    DrawingView scaled = *view;
    scaled.electricalSymbolScale = factor;
    scaled.validate();
    // An unchanged factor makes no commit and so no empty undo step.
    if (factor == view->electricalSymbolScale)
        return;
    // As in editSymbols, the drawing must be current before a new signature is stored for it.
    if (!currentDocument || drawingIsOutdated(document.data(), *view))
        updateDrawing();
    const QString id = currentView()->id;
    document.commit(QStringLiteral("Resize plan electrical symbols"), [&](ProjectData& project) {
        for (DrawingView& each : project.drawings) {
            if (each.id != id)
                continue;
            each.electricalSymbolScale = factor;
            each.generatedSignature = drawingSourceSignature(project, each);
            each.lastGeneratedRevision = document.revision();
        }
    });
    showPatchedSymbols();
    const QTransform zoom = canvas->transform();
    const QPointF centre = canvas->mapToScene(canvas->viewport()->rect().center());
    // Measured before the refresh, while the canvas still shows the area the user was looking at.
    const QRectF visible = canvas->mapToScene(canvas->viewport()->rect()).boundingRect();
    refresh();
    if (onProjectChanged)
        onProjectChanged();
    // Symbols that grow past the fitted rectangle must not make the view jump.
    const double grow = 4.0 / std::max(zoom.m11(), 0.001);
    // A view cannot centre on a point too near the edge of the scene rectangle. Widening it to
    // cover the old visible area lets centerOn below reach the same centre.
    scene->setSceneRect(scene->sceneRect().united(visible.adjusted(-grow, -grow, grow, grow)));
    canvas->setTransform(zoom);
    canvas->centerOn(centre);
    if (placingSymbol)
        updateSymbolPreview();
}

} // namespace ruvo
