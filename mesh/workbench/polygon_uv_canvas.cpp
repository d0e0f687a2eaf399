#include "mesh/workbench/polygon_uv_canvas.h"

#include "model/records/polygon_mesh.h"

#include <QPainter>

#include <algorithm>

namespace ruvo {

namespace {

// The wireframe of a large mesh is thinned to about this many triangles.
constexpr std::size_t wireframeTriangles = 20'000;

QPointF canvasPoint(const MeshUv& uv)
{
    return {uv[0], 1.0 - uv[1]};
}

} // namespace

PolygonUvCanvas::PolygonUvCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("polygonUvCanvas"));
    setMinimumHeight(170);
}

void PolygonUvCanvas::setMesh(const PolygonMesh* mesh, int triangle, const QImage& texture)
{
    dragCorner_ = -1;
    image_ = texture;
    wireframe_ = QPainterPath();
    hasUvs_ = mesh && !mesh->uvs.empty();
    highlighted_ = false;
    if (hasUvs_) {
        const std::size_t count = mesh->triangles.size();
        highlighted_ = triangle >= 0 && std::size_t(triangle) < count;
        const std::size_t step = std::max<std::size_t>(1, (count + wireframeTriangles - 1) / wireframeTriangles);
        for (std::size_t t = 0; t < count; t += step) {
            wireframe_.moveTo(canvasPoint(mesh->uvs[3 * t]));
            wireframe_.lineTo(canvasPoint(mesh->uvs[3 * t + 1]));
            wireframe_.lineTo(canvasPoint(mesh->uvs[3 * t + 2]));
            wireframe_.closeSubpath();
        }
        if (highlighted_)
            for (int corner = 0; corner < 3; ++corner)
                corners_[corner] = canvasPoint(mesh->uvs[3 * std::size_t(triangle) + corner]);
    }
    update();
}

void PolygonUvCanvas::paintEvent(QPaintEvent*)
{
    const int side = std::min(width(), height());
    const double s = side >= 18 ? side - 16 : 1;
    const QPointF origin((width() - s) / 2.0, (height() - s) / 2.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(origin, QSizeF(s, s));
    if (!image_.isNull())
        painter.drawImage(square, image_);
    painter.translate(origin);
    painter.scale(s, s);
    QPen pen(QColor(120, 190, 230));
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawPath(wireframe_);
    if (highlighted_) {
        QPen chosen(QColor(0xFF, 0xD1, 0x7D));
        chosen.setCosmetic(true);
        chosen.setWidthF(2.0);
        painter.setPen(chosen);
        painter.drawPolygon(corners_.data(), 3);
    }
}

} // namespace ruvo
