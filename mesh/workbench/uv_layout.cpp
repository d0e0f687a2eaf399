/*
 * Turns a mesh's UV corners into a wireframe path, paints that path into a picture and stores it
 * as PNG. Saving runs through all three steps, and v is flipped once, in the path, because image
 * rows count downwards.
 */
#include "mesh/workbench/uv_layout.h"

#include "model/records/polygon_mesh.h"
#include "platform/atomic_write.h"

#include <QBuffer>
#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

QPainterPath uvWireframe(const PolygonMesh& mesh, int limit)
{
    QPainterPath path;
    const std::size_t count = mesh.triangles.size();
    // The corners of triangle t are read at t * 3 onwards, so any other UV count yields an empty
    // path.
    if (mesh.uvs.size() != count * 3 || count == 0)
        return path;
    // Rounding up keeps the count within the limit: 10 triangles with limit 4 give step 3, drawing
    // 0, 3, 6 and 9.
    const std::size_t step = limit > 0 ? std::max<std::size_t>(1, (count + limit - 1) / limit) : 1;
    for (std::size_t t = 0; t < count; t += step) {
        const MeshUv* c = &mesh.uvs[t * 3];
        path.moveTo(c[0][0], 1.0 - c[0][1]);
        path.lineTo(c[1][0], 1.0 - c[1][1]);
        path.lineTo(c[2][0], 1.0 - c[2][1]);
        path.closeSubpath();
    }
    return path;
}

QRectF uvSquare(const QSize& size)
{
    const int smaller = std::min(size.width(), size.height());
    const double side = smaller >= 18 ? smaller - 16 : 1;
    return {(size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side};
}

QImage uvLayoutImage(const PolygonMesh& mesh)
{
    QImage image(2048, 2048, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(QStringLiteral("#151515")), 0.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    QTransform scale = QTransform::fromScale(2047, 2047);
    const QPainterPath path = scale.map(uvWireframe(mesh, 0));
    painter.drawPath(path);
    // One UV unit is 2047 pixels, so this shift brings u = 1.2 to where 0.2 was drawn.
    painter.translate(-2047, 0);
    painter.drawPath(path);
    return image;
}

void saveUvLayout(const PolygonMesh& mesh, const QString& path)
{
    const QImage image = uvLayoutImage(mesh);
    QByteArray png;
    QBuffer buffer(&png);
    // Encoding into memory first means a failed encode never touches the target file.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw std::runtime_error("Could not save the UV layout.");
    if (QString error; !writeFileAtomically(path, png, error)) {
        qWarning("UV layout not saved to %s: %s", qPrintable(path), qPrintable(error));
        throw std::runtime_error("Could not save the UV layout.");
    }
}

} // namespace ruvo
