/*
 * Declares the dialog that guides one surface operation, together with the pick record and the
 * overlay it draws over the view. Clicks become entries in picks or corners, options and picks
 * feed a background calculation held in future, and its outcome is kept as a preview until commit
 * or cancel. Project id, revision and edit context mark the state the dialog was opened on. The
 * view is watched through a QPointer because it can vanish first, while the document is a plain
 * pointer that has to outlive the dialog.
 */
#pragma once

#include "model/document/selection_manager.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"
#include "surfaces/operations/surface_operation.h"
#include "surfaces/operations/surface_preview.h"
#include "surfaces/operations/workbench_geometry.h"
#include "surfaces/tools/gumball_switch.h"
#include "viewport/display/display_object.h"

#include <QDialog>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ruvo {

class Document;
class Viewport;

// The guided, non-modal tool window of one surface operation: picks in the
// view, options, a background preview and one undo step on Apply.
class SurfaceWorkbench : public QDialog {
public:
    // What a pick must be at a step.
    enum class PickRole : std::int32_t { Curve = 0, Profile, Target, Surface, Edge, Boundary, Any };

    struct Pick {
        QString objectId;
        std::uint32_t kind = 0; // 0 whole object, 1 face, 2 edge
        // Position within the object's faces or edges, counted from 1 as in the OCCT shape maps.
        // It is 0 for a whole object.
        std::int32_t index = 0;
        // Where the view was hit. Picks taken over from the selection at opening have no point.
        std::optional<Vec3> point;
        bool path = false; // a piece of the sweep rail

        // Ignores point and path, so clicking the same edge at two different places counts as the
        // same pick.
        bool samePick(const Pick& other) const
        {
            return objectId == other.objectId && kind == other.kind && index == other.index;
        }
    };

    using PreciseCut = ruvo::PreciseCut;
    using Source = SurfaceSource;
    using PreviewRequest = SurfacePreviewRequest;
    using PreviewItem = SurfacePreviewItem;
    using Computed = SurfacePreviewComputed;

    // Transparent overlay over the view: a cut line, a snap crosshair or the
    // numbered corner polygon of a corner patch.
    class SurfaceGuide : public QWidget {
    public:
        explicit SurfaceGuide(QWidget* parent);
        ~SurfaceGuide() override;

        void showLine(const QLineF& cut);
        void showMarker(const QPointF& at);
        void showCorners(const std::vector<Vec3>& points, const std::optional<Vec3>& hoverPoint);

        // Cut line and marker are in widget pixels and do not follow the camera, whereas corners
        // and hover are model points projected at each paint.
        QLineF line;
        QPointF marker;
        bool markerShown = false;
        std::vector<Vec3> corners;
        std::optional<Vec3> hover;
        // Takes precedence over markerShown, which in turn takes precedence over the line.
        bool cornerMode = false;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        void cover();
    };

    SurfaceWorkbench(QWidget* parent, Viewport* viewport, Document* document, SurfaceOperation operation,
                     const QString& title, const QString& intro, bool english, bool finishMode);
    ~SurfaceWorkbench() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

    // Picking, status and calculation.
    QString text(const char* chinese, const char* english) const;
    int maxPicks() const;
    // False means the item was not taken. It can also throw, so callers catch std::exception and
    // Standard_Failure, and they call picksChanged themselves afterwards.
    bool addPick(const SelectionItem& item, const std::optional<Vec3>& point, bool shift);
    void picksChanged();
    bool addCorner(const Vec3& point);
    void addTypedCorner();
    bool isCurrent() const;
    void setStatus(const QString& text);
    QString stepPrompt() const;
    void clearPreview();
    void showPicksAsSelection();
    void resetCut();
    void pickReference();
    void exactPreview();
    void calculate();
    void cancelCalculation();

    // Preview and commit.
    void pollCalculation();
    QString summaryText(const ShapeStatistics& statistics) const;
    QList<QString> inputsToHide() const;
    void commit();
    void back();
    void startOver();
    void scheduleCalculation();

    // Guide and clicks in the view.
    void updateGuide(const std::optional<Vec3>& hoverPoint);
    void pickAt(const QPointF& position, bool shift);
    // Empty means refused. The returned item can differ from the one passed in, for example a
    // clicked face widened to its whole object, so callers should store the result.
    std::optional<SelectionItem> acceptPick(const SelectionItem& item, PickRole role) const;
    std::optional<Vec3> snapReference(const QPointF& position);
    void setCutLine(const QPointF& release);

    QPointer<Viewport> viewport;
    Document* document = nullptr;
    SurfaceOperation operation;
    // Also identifies an open workbench when another one is requested.
    QString title;
    QString editContext;
    QString projectId;
    std::uint64_t revision = 0;
    bool english = false;
    GumballHold gumball;
    bool busy = false;
    bool previewShown = false;
    bool committed = false;
    bool autoPreview = false;
    bool finishMode = false;
    // Put back by done when the dialog closes without a commit and the project is unchanged.
    std::vector<SelectionItem> initialSelection;
    std::vector<Pick> picks;
    // While set, the corner guide is hidden and Trim ignores further picks.
    std::optional<Entity> previewEntity;
    std::vector<Entity> pieces;
    std::vector<DisplayObject> pieceDisplays;
    // Plane of a cut dragged in the view. Drawing one clears preciseCut, so the two do not
    // compete.
    std::optional<CuttingPlane> cutPlane;
    std::optional<PreciseCut> preciseCut;
    std::optional<Vec3> referencePoint;
    // Null except for Split and Trim, like the cut controls that follow it.
    QGroupBox* cutGroup = nullptr;
    QComboBox* cutAxis = nullptr;
    QComboBox* cutAxes = nullptr;
    QComboBox* cutReference = nullptr;
    QDoubleSpinBox* cutOffset = nullptr;
    QDoubleSpinBox* cutTurn = nullptr;
    QDoubleSpinBox* cutTilt = nullptr;
    QPushButton* cutSnap = nullptr;
    QPushButton* cutExactPreview = nullptr;
    QLabel* cutReferenceLabel = nullptr;
    // While true, the next click in the view looks for a snap point instead of adding a pick.
    bool pickingReference = false;
    // Child of the view, created when first needed and deleted by this dialog.
    QPointer<SurfaceGuide> guide;
    std::vector<Vec3> corners;
    // Null except for CornerPatch, as is the button after it.
    QLineEdit* pointCoordinates = nullptr;
    QPushButton* addCornerButton = nullptr;
    // Null except for Extrude, as are the XYZ field and its label.
    QComboBox* extrusionDirection = nullptr;
    QLineEdit* extrusionXYZ = nullptr;
    bool dragCut = false;
    // Start of a cut line drag, in view pixels; setCutLine joins it to the release point.
    QPointF pressPosition;
    QTimer previewTimer;
    QTimer pollTimer;
    std::future<Computed> future;
    // Atomic and shared, so another thread can read the flag and keep it alive independently of
    // the dialog.
    std::shared_ptr<std::atomic<bool>> cancel;
    QLabel* stepLabel = nullptr;
    QLabel* pickedLabel = nullptr;
    QLabel* resultLabel = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* applyButton = nullptr;
    QDoubleSpinBox* distance = nullptr;
    QComboBox* projectionDirection = nullptr;
    QCheckBox* solid = nullptr;
    QCheckBox* ruled = nullptr;
    QCheckBox* blend = nullptr;
    QCheckBox* hideInputs = nullptr;
    QCheckBox* flip = nullptr;
    QCheckBox* pickOrder = nullptr;
    QCheckBox* placeProfile = nullptr;

private:
    void buildControls(const QString& intro);
    void repaintGuideLater(bool withoutHover);
    QWidget* distanceLabel = nullptr;
    QWidget* extrusionXYZLabel = nullptr;
    QWidget* distanceRowLabel = nullptr;
};

// Opens the workbench for an operation over the main window, or raises the
// open one of the same title; another open workbench is asked to close first.
void openSurfaceWorkbench(QWidget* mainWindow, Viewport* viewport, Document* document, SurfaceOperation operation,
                          const QString& title, const QString& intro, bool english, bool finishMode);

} // namespace ruvo
