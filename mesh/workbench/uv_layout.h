#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>

namespace ruvo {

struct PolygonMesh;

// The UV layout as one path in the unit square, a closed sub-path per drawn
// triangle with each corner (u, v) at (u, 1 - v). With a limit, every
// step-th triangle is drawn so that at most about `limit` appear; 0 draws all.
QPainterPath uvWireframe(const PolygonMesh& mesh, int limit);

// The pixel square a widget of `size` shows the unit UV square in: 8 px
// margins, centred, one pixel when the widget is too small.
QRectF uvSquare(const QSize& size);

// The 2048 px transparent layout picture, with seam triangles that reach
// past u = 1 drawn again one square to the left.
QImage uvLayoutImage(const PolygonMesh& mesh);

// Writes the layout picture as PNG, replacing the file only when every step
// succeeds. Throws "Could not save the UV layout." otherwise.
void saveUvLayout(const PolygonMesh& mesh, const QString& path);

} // namespace ruvo
