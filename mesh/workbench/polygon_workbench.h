#pragma once

#include "mesh/editing/guide_path.h"
#include "mesh/workbench/polygon_workbench_host.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QDockWidget>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QColor;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPainter;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace ruvo {

struct CadTaskProgress;
struct CagePatchPick;
struct SurfaceHit;
class Document;
class PolygonUvCanvas;
class PolygonViewportOverlay;
class Viewport;

// The dock where the designer builds and shapes polygon meshes. It works on
// one mesh, the single selected mesh of the 3D view, and holds no project
// data between operations: every edit looks its entity up again and commits
// through the document as one undo step. GUI thread only.
class PolygonWorkbench : public QDockWidget {
    Q_OBJECT // for qobject_cast and findChild; no signals or slots of its own

public:
    // The target as last read: what the pages show and check picks against.
    struct Target {
        QString id;
        QByteArray blob;
        QString albedo;
        QImage texture; // at most 512 px on its longer side
        std::optional<PolygonMesh> mesh;
    };
    // One side of a SubD bridge: its mesh and picked triangles (evaluated
    // mesh) with the world point of each click.
    struct BridgeSide {
        QString id;
        std::map<int, Vec3> picks;
    };
    // What a multi-click tool remembers when it starts, to refuse a stale result.
    struct ToolSnapshot {
        QString projectId;
        QString editContext;
        std::uint64_t revision = 0;
    };
    // The brush stroke in progress (polygon_stroke_state.h).
    struct StrokeState;

    PolygonWorkbench(PolygonWorkbenchHost host, bool english);
    ~PolygonWorkbench() override;

    // Re-reads the target and refreshes everything that shows it.
    void syncTarget();
    // Ends the active workbench tool.
    void stopTool();
    // The entity the workbench edits; throws when there is none.
    const Entity& targetMesh() const;
    // Throws when that entity may not be edited now.
    void checkEditable(const QString& id) const;
    // Runs an action; its failure becomes the status text.
    void runGuarded(const std::function<void()>& action);
    // The one road by which a page action changes the target mesh: decode,
    // edit and encode on the CAD worker, then one undo step with `label`.
    void modify(const QString& label, const std::function<void(PolygonMesh&, Entity&)>& edit,
                std::shared_ptr<CadTaskProgress> progress = {});
    // The same for an edit that may hand back the blob it already encoded of
    // the mesh, which then is not encoded again.
    void modifyEncoded(const QString& label, const std::function<void(PolygonMesh&, Entity&, QByteArray&)>& edit,
                       std::shared_ptr<CadTaskProgress> progress = {});

    // The modal "Refine surface" dialog with its live compare preview; commits on Apply.
    void refineSurface();

    // Page building, shared by the four pages.
    QFormLayout* addPage(const QString& title);
    QPushButton* addButton(QFormLayout* form, const QString& text, const QString& name, std::function<void()> action);
    QDoubleSpinBox* makeSpinBox(const QString& name, double minimum, double maximum, double value,
                                const QString& suffix);
    QWidget* addVectorRow(std::array<QDoubleSpinBox*, 3>& boxes, double minimum, double maximum,
                          const std::array<double, 3>& values, const QString& suffix, const QString& baseName);

    // The text of a Chinese/English pair by the dock's language.
    QString bilingual(const char* chinese, const char* english) const;
    bool english() const { return english_; }
    const Target& target() const { return target_; }
    int toolMode() const { return toolMode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pages, each built once by the constructor in this order.
    void buildShapePage();
    void buildSculptPage();
    void buildUvPage();
    void buildRigPage();

    // UV and Rig page operations.
    void importTexture();
    void exportUvLayout();
    void bindHumanoid();
    void editBone(bool edit);
    void applyPose();
    int currentBone() const; // the Rig page's bone, or "Select a bone first."

    // Shape page operations.
    void addShape(bool human, const QString& templatePath);
    void addProfileLoft(int level);
    void fuseMeshes();
    // Selects a mesh just added, frames the view when asked, and reports it.
    void finishAddedMesh(const Entity& entity, bool frame);
    void requirePickedTriangle() const;

    // Tools and overlay.
    void startTool(QPushButton* button, int mode);
    void paintOverlay(QPainter& painter);
    void paintBridgePicks(QPainter& painter, const std::map<int, Vec3>& picks, const QColor& fill);
    // A checkable page button that starts (or, checked, ends) a tool mode.
    QPushButton* addToolButton(QFormLayout* form, const QString& text, const QString& name, int mode);
    void toolPress(const QPointF& position);
    void toolMove(const QPointF& position);
    void editControlCage(const SurfaceHit& hit);

    // Brush strokes of the Sculpt page and of weight painting.
    void updateStrengthSuffix();
    void beginStroke(const QPointF& widgetPoint, const SurfaceHit& hit);
    void strokeTo(const QPointF& widgetPoint, bool final);
    void finishStroke();
    void dropStroke();
    // Shows the stroke's mesh in the view: in place when it can, else as a new entity.
    bool showStrokePreview(Viewport& view, StrokeState& state);

    // Sculpt along a path, SubD patch bridges and local detail.
    void addGuidePoint(const SurfaceHit& hit);
    void commitGuide();
    void pickBridgeTriangle(const SurfaceHit& hit);
    bool bridgeInputsCurrent() const;
    void commitBridge();
    static CagePatchPick bridgePatchFromPicks(PolygonMesh mesh, Entity entity, const std::map<int, Vec3>& picks);
    void subdivideAt(const SurfaceHit& hit);

    // Handlers of the dock's own signals and timer.
    void pageChanged();
    void visibilityChanged(bool visible);
    void refreshTick();
    // Drops a held stroke and ends the view's live mesh preview.
    void discardStroke();
    // The status label's text.
    void showStatus(const QString& text);
    // Stores an edited copy of the target as one undo step, refused when a
    // commit reached the document after the copy was taken.
    void commitEditedEntity(Entity result, const QString& projectId, std::size_t revision, const QString& label);
    Document& document() const { return *host_.document; }

    PolygonWorkbenchHost host_;
    QPointer<Viewport> viewport_;
    QPointer<PolygonViewportOverlay> overlay_;
    bool english_ = true;

    QTabWidget* tabs_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer refreshTimer_;

    // Shape page controls read by other parts.
    std::array<QDoubleSpinBox*, 3> sizeBoxes_{};
    QSpinBox* subdLevelBox_ = nullptr;
    QSpinBox* faceBox_ = nullptr;
    QComboBox* cornerBox_ = nullptr;
    std::array<QDoubleSpinBox*, 3> offsetBoxes_{};
    QDoubleSpinBox* extrusionBox_ = nullptr;
    QDoubleSpinBox* creaseStrengthBox_ = nullptr;
    // Sculpt page.
    QComboBox* brushBox_ = nullptr;
    QDoubleSpinBox* brushRadiusBox_ = nullptr;
    QDoubleSpinBox* brushStrengthBox_ = nullptr;
    QCheckBox* mirrorBrushBox_ = nullptr;
    QCheckBox* surfaceBrushBox_ = nullptr;
    QDoubleSpinBox* detailEdgeBox_ = nullptr;
    QDoubleSpinBox* guideHeightBox_ = nullptr;
    // UV page.
    QPointer<PolygonUvCanvas> uvCanvas_;
    QComboBox* uvProjectionBox_ = nullptr;
    QComboBox* textureSlotBox_ = nullptr;
    QCheckBox* weldUvBox_ = nullptr;
    // Rig page.
    QComboBox* boneList_ = nullptr;
    std::array<QDoubleSpinBox*, 3> poseBoxes_{};
    QCheckBox* avoidIntersectionsBox_ = nullptr;
    QDoubleSpinBox* weightRadiusBox_ = nullptr;
    QDoubleSpinBox* weightStrengthBox_ = nullptr;

    // Tool state: mode 0 none, 1 to 9 the viewport tools.
    int toolMode_ = 0;
    QPointer<QPushButton> toolButton_;
    BridgeSide bridgeReceiver_;
    BridgeSide bridgeDonor_;
    ToolSnapshot bridgeSnapshot_;
    GuidePath guidePath_;
    QString guideMeshId_;
    ToolSnapshot guideSnapshot_;
    std::unique_ptr<StrokeState> stroke_;
    QPointF hoverPoint_;
    bool hoverValid_ = false;
    double brushCircleRadius_ = 0.0; // pixels

    Target target_;
};

} // namespace ruvo
