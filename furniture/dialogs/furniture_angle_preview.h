#pragma once

#include "furniture/dialogs/angle_raster.h"
#include "geometry/exact/display_mesh.h"
#include "model/records/entity.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QMatrix4x4>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector3D>
#include <QWidget>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

// One drawable entity of the preview, meshed in the root group's frame.
struct AnglePreviewPart {
    QString id;
    // Parent, grandparent and so on, nearest first.
    QStringList ancestorIds;
    Mesh mesh;
    QColor color;
    QMap<int, QColor> faceColors;
};

// The display-mesh vertices of one face of one part, for picking.
struct AnglePickRange {
    QString id;
    std::size_t first = 0;
    std::size_t count = 0;
    int faceIndex = 0;
};

// An item is drawn unless it or one of its ancestors is hidden, so hiding a
// group hides everything below it.
bool isPreviewItemShown(const QString& id, const QStringList& ancestorIds, const QStringList& hiddenIds);

// A small orbiting view of a group of entities for dialogs, drawn in flat
// colours with outlines by a software rasteriser on a worker of its own.
// Drag orbits, Shift-drag or the right button pans, the wheel zooms and a
// click reports the part and face under the pointer. GUI thread only.
class FurnitureAnglePreview : public QWidget {
public:
    explicit FurnitureAnglePreview(QWidget* parent = nullptr);
    ~FurnitureAnglePreview() override;

    // Shows the visible parts under `rootId` in the root's own frame and fits
    // the camera to them; geometry errors pass through.
    void setModel(const std::vector<Entity>& objects, const QString& rootId);
    void setHiddenIds(QStringList ids);
    // Ends the preview's life as a view: no more frames, no more callbacks.
    void close();
    // Marks the view stale and starts the frame timer.
    void requestFrame();
    // The frame timer's slot: adopts a finished frame and launches the next.
    void advanceFrame();
    // A frame is requested or still being drawn: the image on screen is not
    // the view's current state yet.
    bool framePending() const { return dirty || frameJob.valid(); }

    struct Pick {
        QString id;
        int faceIndex = 0;
    };
    // The nearest part under a widget point in the shown frame.
    std::optional<Pick> pickAt(const QPointF& point) const;

    // The frame on screen; null until the first one arrives.
    const QImage& shownImage() const { return image; }

    std::function<void(double yaw, double pitch)> angleChanged;
    std::function<void(const QString& id)> partClicked;
    std::function<void(int face)> faceClicked;

    // Orbit angles in degrees; owners may set them and request a frame.
    double yaw = 45.0;
    double pitch = 30.0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void prepare();
    void launchFrame();
    QMatrix4x4 viewProjection() const;

    std::vector<AnglePreviewPart> parts;
    std::shared_ptr<const AngleDisplayMesh> mesh;
    std::vector<AnglePickRange> pickRanges;
    std::vector<AnglePickRange> pendingPickRanges;
    std::vector<AnglePickRange> shownPickRanges;
    std::shared_ptr<const AngleDisplayMesh> pendingMesh;
    std::shared_ptr<const AngleDisplayMesh> shownMesh;
    QMatrix4x4 pendingMatrix;
    QMatrix4x4 shownMatrix;
    QStringList hiddenIds;
    QVector3D target{0.0f, 0.0f, 0.0f};
    double radius = 1000.0;
    double zoom = 1.0;
    QPointF lastPosition;
    QPointF pan{0.0, 0.0};
    QImage image;
    QTimer frameTimer;
    std::future<QImage> frameJob;
    std::shared_ptr<std::atomic<bool>> cancel;
    bool dirty = true;
    bool closed = false;
    bool dragged = false;
    QPointF pressPosition;
};

} // namespace ruvo
