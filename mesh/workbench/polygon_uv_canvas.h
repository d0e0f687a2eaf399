#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>

namespace ruvo {

struct PolygonMesh;

// The UV layout of the target mesh over its texture, in a square that maps
// u = 0..1 left to right and v = 0..1 bottom to top.
class PolygonUvCanvas : public QWidget {
public:
    explicit PolygonUvCanvas(QWidget* parent = nullptr);

    // Feeds the canvas: the texture, the UV wireframe of `mesh` (none clears
    // it) and the corners of `triangle` when it is a triangle of the mesh.
    void setMesh(const PolygonMesh* mesh, int triangle, const QImage& texture);

    // Set by the UV page: a corner index and its new (u, v).
    std::function<void(int, QPointF)> cornerMoved;

    const QPainterPath& wireframe() const { return wireframe_; }
    bool hasUvs() const { return hasUvs_; }
    bool hasSelectedTriangle() const { return highlighted_; }
    const std::array<QPointF, 3>& corners() const { return corners_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath wireframe_;
    std::array<QPointF, 3> corners_{};
    bool hasUvs_ = false;
    bool highlighted_ = false;
    QImage image_;
    int dragCorner_ = -1;
    QPointF dragPoint_;
};

} // namespace ruvo
