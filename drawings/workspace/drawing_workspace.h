#pragma once

#include "drawings/workspace/drawing_canvas.h"
#include "model/records/drawing_document.h"
#include "model/records/electrical_kind.h"

#include <QCursor>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGraphicsItemGroup;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ruvo {

class Document;
struct ProjectData;

// The 2D drawing tab: one stored drawing view at a time, its generated drawing
// on the canvas, and the commands that create, update, dimension, annotate,
// place symbols on and export views. It owns no project data: every change is
// one undo step through the document. GUI thread only.
class DrawingWorkspace : public QWidget {
public:
    DrawingWorkspace(Document& document, QWidget* parent = nullptr);
    ~DrawingWorkspace() override;

    // Brings the tab in line with the project; may throw what the projection throws.
    void refresh();
    // Refreshes at once while the tab is visible, else on its next show.
    void deferRefresh();
    // The stored view of the view list's current entry; valid until the next commit.
    const DrawingView* currentView() const;
    // Runs a command; a failure is logged and shown in a warning box ("OCCT" / "Drawing").
    void runGuarded(const std::function<void()>& action);

    // Clears the scene, draws the drawing into it and fits the view; with
    // callbacks, dimensions and placed symbols can be dragged.
    static void renderDocument(QGraphicsScene* scene, QGraphicsView* view, const DrawingDocument& document,
                               const DimensionEditCallback& dimensionEdited, const SymbolMoveCallback& symbolMoved);

    // Drawing creation and update.
    QString createView(int kind, const QList<QString>& sources);
    QString createConfiguredView(DrawingView view);
    void createServicesPlans();
    void updateDrawing();

    // Electrical symbols placed on the drawing.
    void setSymbolPlacement(bool on);
    QString addElectricalSymbol(ElectricalKind kind, bool existing, QPointF position, double size, double angle);
    void setPlanElectricalScale(double factor);

    // Canvas interaction and dimension edits.
    void updateCursor();
    QPointF snapSymbolPoint(QPointF scenePoint) const;
    void updateSymbolPreview();
    void pickDimensionSource(QPointF scenePoint);
    void setDimensionState(const QString& key, bool visible, bool deleted);
    void editDimensionPresentation(const QString& key, const DimensionPresentation& presentation);
    void showAllDimensions();
    void addNote(const QString& text, QPointF position, const QString& objectId);

    // Automatic dimensions.
    void autoDimensionDialog(const QString& sourceId, const QStringList& edgeTokens);
    void autoDimension(const QString& sourceId, const QStringList& kinds);
    void setInclude3DDimensions(bool on);

    // CAD export: views projected, combined and written as one verified file;
    // the JSON is the agent-facing summary. The reports go beside
    // `reportTarget` when the caller publishes `path` there itself.
    QJsonObject exportCadViews(const QString& path, const std::vector<DrawingView>& views,
                               const std::function<void()>& beforePublish, const QString& reportTarget = {});
    void exportCurrentDrawing(const QString& path);
    void exportDialog(const QList<QString>& selectedIds);
    void furnitureExportDialog(const QList<QString>& selectedIds);

    std::function<void()> onProjectChanged;
    std::function<QList<QString>()> selectedModelIds;
    // The code-drawn tool cursor of a kind at a device pixel ratio, set by the
    // window that owns the icons; the pick cursor falls back to a cross.
    std::function<QCursor(int kind, double devicePixelRatio)> cursorFactory;

    Document& document;
    QComboBox* viewCombo = nullptr;
    QComboBox* modeCombo = nullptr;
    DrawingCanvas* canvas = nullptr;
    QGraphicsScene* scene = nullptr;
    QLabel* statusLabel = nullptr;
    bool populatingViews = false;
    bool pickingDimensionSource = false;
    bool refreshPending = true;
    qint64 shownRevision = -1;
    QString shownViewId;
    QComboBox* symbolKindCombo = nullptr;
    QComboBox* symbolPhaseCombo = nullptr;
    QDoubleSpinBox* symbolSizeSpin = nullptr;
    QDoubleSpinBox* symbolAngleSpin = nullptr;
    QPushButton* placeSymbolsButton = nullptr;
    QDoubleSpinBox* planSymbolScaleSpin = nullptr;
    QPushButton* applyPlanScaleButton = nullptr;
    QGraphicsItemGroup* symbolPreview = nullptr;
    QString placementViewId;
    QPointF placementPoint;
    bool placingSymbol = false;
    std::optional<DrawingDocument> currentDocument;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render(const DrawingDocument& document);
    QPushButton* addCommandButton(QLayout* row, const QString& text, const char* name, std::function<void()> command);
    void startAutoDimension();
    void addNoteCommand();
    void exportDxfCommand();
    void dimensionStyleCommand();

    void buildSymbolControls(QVBoxLayout* layout);
    void editSymbols(const QString& label, const std::function<void(std::vector<DrawingSymbol>&)>& edit);
    void moveSymbol(const QString& symbolId, QPointF displacement);
    void applySymbolStyle();
    bool deleteSymbols();
    // Patches the held drawing to the committed view and shows it again.
    void showPatchedSymbols();
    QList<QString> selectedSymbolIds() const;

    // Commits a change of the current view that needs a new projection: the
    // view is projected outside the commit on an edited copy, and the commit
    // is refused when the document moved meanwhile.
    void commitReprojected(const QString& label, const std::function<void(DrawingView&)>& change,
                           bool stampRevision);
    void openAutoDimensionDialogForPick(const QString& viewId, const QString& sourceId, const QStringList& edges);
};

// The exact projection of one view on the CAD worker, on copies, with the
// delayed progress dialog; throws the generation's failure or the cancel.
DrawingDocument projectDrawing(QWidget* parent, const ProjectData& project, const DrawingView& view);

// The dimension key of the first selected item that carries one; throws when none does.
QString selectedDimensionKey(QGraphicsScene* scene);

} // namespace ruvo
