/*
 * Draws a mesh's UV layout over its texture and lets the user drag a corner of the highlighted
 * triangle. Corners are held in unit coordinates with y pointing down, and one mapping built from
 * the widget size serves both drawing and picking. A drag runs through press, move and release
 * with its own point, and on release the callback gets the new UV. The stored corners change only
 * when setMesh supplies a mesh again.
 */
#include "mesh/workbench/polygon_uv_canvas.h"

#include "mesh/workbench/uv_layout.h"
#include "model/records/polygon_mesh.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

constexpr int wireframeLimit = 20'000;
// Pick radius in widget pixels, so it does not grow or shrink with the square.
constexpr double grabPixels = 12.0;

QTransform squareMapping(const QSize& size)
{
    const QRectF square = uvSquare(size);
    // Scales, then shifts: in a square 200 wide and high at (10, 20), the point (0.5, 0.25) lands
    // on (110, 70).
    return QTransform(square.width(), 0, 0, square.height(), square.left(), square.top());
}

} // namespace

PolygonUvCanvas::PolygonUvCanvas(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(170);
}

PolygonUvCanvas::~PolygonUvCanvas() = default;

void PolygonUvCanvas::setMesh(const PolygonMesh* mesh, int triangle, const QImage& texture)
{
    // The corners may be replaced below, so a drag begun on the old ones cannot go on.
    dragCorner_ = -1;
    texture_ = texture;
    wireframe_ = QPainterPath();
    hasUv_ = mesh && !mesh->uvs.empty();
    // A negative or outdated triangle index just leaves nothing highlighted.
    highlight_ = hasUv_ && triangle >= 0 && std::size_t(triangle) < mesh->triangles.size();
    if (hasUv_)
        wireframe_ = uvWireframe(*mesh, wireframeLimit);
    if (highlight_)
        for (int c = 0; c < 3; ++c) {
            // UVs are stored per triangle corner, not per vertex: corner 2 of triangle 4 is entry
            // 14. The flip turns v = 0.25 into y = 0.75.
            const MeshUv& uv = mesh->uvs[std::size_t(triangle) * 3 + c];
            corners_[c] = QPointF(uv[0], 1.0 - uv[1]);
        }
    update();
}

void PolygonUvCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!highlight_ || event->button() != Qt::LeftButton)
        return;
    const QTransform map = squareMapping(size());
    int chosen = -1;
    // Starting from the radius instead of infinity makes a press farther away choose nothing.
    double best = grabPixels;
    for (int c = 0; c < 3; ++c) {
        const QPointF d = map.map(corners_[c]) - event->position();
        const double distance = std::hypot(d.x(), d.y());
        if (distance < best) {
            best = distance;
            chosen = c;
        }
    }
    if (chosen < 0)
        return;
    dragCorner_ = chosen;
    // Starting at the corner itself makes a click without movement a zero offset, which release
    // does not report.
    dragPoint_ = corners_[chosen];
}

void PolygonUvCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (dragCorner_ < 0)
        return;
    // Pointer positions outside the square are clamped, so a dragged corner stays between 0 and 1
    // on both axes.
    const QPointF p = squareMapping(size()).inverted().map(event->position());
    dragPoint_ = QPointF(std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0));
    update();
}

void PolygonUvCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragCorner_ < 0 || event->button() != Qt::LeftButton)
        return;
    const int corner = dragCorner_;
    // Cleared before the callback, which may lead back into setMesh or a repaint; the index was
    // copied first.
    dragCorner_ = -1;
    const QPointF d = dragPoint_ - corners_[corner];
    // The stored corner stays until the committed mesh comes back through setMesh.
    if (std::hypot(d.x(), d.y()) > 1e-5 && cornerMoved)
        cornerMoved(corner, QPointF(dragPoint_.x(), 1.0 - dragPoint_.y()));
    update();
}

void PolygonUvCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = uvSquare(size());
    const QTransform map = squareMapping(size());
    painter.fillRect(square, QColor(QStringLiteral("#19232D")));
    if (!texture_.isNull())
        painter.drawImage(square, texture_);
    // The margin leaves room for corner handles on the border, with their radius of 4, and cuts
    // off wireframe lying farther out.
    painter.setClipRect(square.adjusted(-6, -6, 6, 6));

    const QPainterPath mapped = map.map(wireframe_);
    painter.setPen(QPen(QColor(180, 205, 224, 140), 0.7, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mapped);
    // Cylinder and sphere seams reach u = 1.5: show that part at the left edge too.
    painter.translate(-square.width(), 0);
    // Shifted by one width, a point at u = 1.25 appears at 0.25. The shift is undone next so that
    // the triangle is drawn in its true place.
    painter.drawPath(mapped);
    painter.translate(square.width(), 0);

    if (!highlight_)
        return;
    QPolygonF triangle;
    // The dragged corner follows the pointer here while the wireframe still shows the old layout.
    for (int c = 0; c < 3; ++c)
        triangle << map.map(c == dragCorner_ ? dragPoint_ : corners_[c]);
    const QPen pen(QColor(QStringLiteral("#FFD47F")), 2);
    painter.setPen(pen);
    painter.setBrush(QColor(255, 182, 83, 70));
    painter.drawPolygon(triangle, Qt::OddEvenFill);
    painter.setBrush(QColor(QStringLiteral("#FFD47F")));
    for (const QPointF& p : triangle)
        painter.drawEllipse(p, 4.0, 4.0);
}

} // namespace ruvo
