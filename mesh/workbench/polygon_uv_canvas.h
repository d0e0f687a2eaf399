#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>

namespace ruvo {

struct PolygonMesh;

// The unit UV square with the mesh's texture, its UV wireframe and the
// selected triangle, whose corners can be dragged. It never edits the mesh:
// a finished drag is handed to `cornerMoved` as (corner, (u, v)).
class PolygonUvCanvas : public QWidget {
public:
    explicit PolygonUvCanvas(QWidget* parent = nullptr);
    ~PolygonUvCanvas() override;

    // New data for the canvas (no mesh: nothing drawn); ends any drag.
    void setMesh(const PolygonMesh* mesh, int triangle, const QImage& texture);

    std::function<void(int corner, QPointF uv)> cornerMoved;

    const QPainterPath& wireframe() const { return wireframe_; }
    bool hasUvs() const { return hasUv_; }
    bool hasSelectedTriangle() const { return highlight_; }
    const std::array<QPointF, 3>& corners() const { return corners_; }
    int dragCorner() const { return dragCorner_; }
    const QImage& texture() const { return texture_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath wireframe_;
    std::array<QPointF, 3> corners_;
    bool hasUv_ = false;
    bool highlight_ = false;
    QImage texture_;
    int dragCorner_ = -1;
    QPointF dragPoint_;
};

} // namespace ruvo
