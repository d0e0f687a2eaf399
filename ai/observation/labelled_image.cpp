/*
 * Draws a scene in shades of grey and writes part numbers on it in three passes. The first casts a
 * ray through each pixel, shades the hit and records which object was seen there, while summing
 * pixel positions per object. The second looks through that record for the pixel of each object
 * nearest its average position. The last paints the number boxes at those pixels, so labels follow
 * what is visible in the picture, not the objects' geometry.
 */
#include "ai/observation/labelled_image.h"

#include "ai/observation/observation_scene.h"
#include "ai/observation/ray_queries.h"
#include "ai/observation/view_frame.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace ruvo::model_observation {

namespace {

// Running totals for one object. columns and rows are sums of pixel positions, turned into the
// centre after the first pass. An anchor of -1 means that no label place was found.
struct ObjectPixels {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    std::int64_t count = 0;
    std::int64_t centreColumn = 0;
    std::int64_t centreRow = 0;
    std::int64_t anchorColumn = -1;
    std::int64_t anchorRow = -1;
    std::int64_t anchorDistance = std::numeric_limits<std::int64_t>::max();
};

Vec3 unit(const Vec3& v)
{
    // A triangle with no area gets a zero normal instead of a division by zero, and is then shaded
    // at the base level of 121.
    const double l = length(v);
    return l > 1e-15 ? v / l : Vec3{};
}

} // namespace

QImage renderLabelledImage(const Scene& scene, const ViewFrame& frame, const QList<std::int32_t>& labels,
                           const std::atomic<bool>& cancel)
{
    const int width = frame.width;
    const int height = frame.height;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#272C35")));
    // One object index per pixel, row by row; -1 marks background.
    std::vector<std::int32_t> seen(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), -1);
    std::vector<ObjectPixels> objects(scene.objects.size());
    const Vec3 light = unit({-0.35, -0.5, 0.8});

    for (int row = 0; row < height; ++row) {
        // Checked in this pass alone, which does the ray casting; the passes after it run to the
        // end.
        if (cancel.load())
            throw std::runtime_error("Scene analysis was stopped.");
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < width; ++column) {
            Vec3 origin;
            Vec3 direction;
            pixelRay(frame, column, row, origin, direction);
            const RayHit hit = nearestSceneHit(scene, origin, direction, frame.nearDistance, frame.farDistance);
            if (hit.triangle < 0)
                continue;
            const SceneTriangle& tri = scene.triangles[static_cast<std::size_t>(hit.triangle)];
            const Vec3 n = unit(cross(tri.b - tri.a, tri.c - tri.a));
            // Absolute values make the shade independent of the triangle's winding. With unit
            // vectors the sum is at most 23 + 90 + 121 = 234, so it stays within a byte. A
            // horizontal face seen from straight above gives 23 + 71.55 + 121, cut to 215.
            const int level = static_cast<int>(23.0 * std::abs(dot(n, frame.back)) + 90.0 * std::abs(dot(n, light)) + 121.0);
            line[column] = qRgb(level, level, level);
            seen[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
                tri.object;
            ObjectPixels& pixels = objects[static_cast<std::size_t>(tri.object)];
            pixels.columns += column;
            pixels.rows += row;
            ++pixels.count;
        }
    }

    for (ObjectPixels& pixels : objects) {
        // Hidden or out-of-frame objects have no pixels, and skipping them avoids dividing by
        // zero.
        if (pixels.count == 0)
            continue;
        pixels.centreColumn = std::lround(static_cast<double>(pixels.columns) / static_cast<double>(pixels.count));
        pixels.centreRow = std::lround(static_cast<double>(pixels.rows) / static_cast<double>(pixels.count));
    }
    // The label sits on the object's own pixel nearest its centre, the first one in reading order.
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::int32_t object =
                seen[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)];
            if (object < 0)
                continue;
            // The centre itself can't serve as the anchor: for a ring or an L shape it may fall on
            // background or on another object.
            ObjectPixels& pixels = objects[static_cast<std::size_t>(object)];
            // Objects with 27 pixels or fewer keep their anchor at -1 and so get no label.
            if (pixels.count <= 27)
                continue;
            const std::int64_t dx = column - pixels.centreColumn;
            const std::int64_t dy = row - pixels.centreRow;
            if (dx * dx + dy * dy < pixels.anchorDistance) {
                pixels.anchorDistance = dx * dx + dy * dy;
                pixels.anchorColumn = column;
                pixels.anchorRow = row;
            }
        }
    }

    QPainter painter(&image);
    QFont font(QStringLiteral("Arial"), 10, QFont::Bold);
    painter.setFont(font);
    // Measuring for the image as paint device keeps the text width in step with what the painter
    // draws at that resolution.
    const QFontMetrics metrics(font, &image);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ObjectPixels& pixels = objects[i];
        // A list shorter than the objects counts as 0 for the rest, so those stay unlabelled.
        const std::int32_t label = i < static_cast<std::size_t>(labels.size()) ? labels[static_cast<qsizetype>(i)] : 0;
        if (pixels.anchorColumn < 0 || label <= 0)
            continue;
        const QString text = QStringLiteral("P%1").arg(label);
        const int boxWidth = metrics.horizontalAdvance(text) + 8;
        int left = static_cast<int>(pixels.anchorColumn) - boxWidth / 2;
        // Centres the box on the anchor, then pushes it back inside the picture: with width 640, a
        // box of 30 and an anchor at column 630, left goes from 615 to 610.
        left = left > width - boxWidth ? width - boxWidth : std::max(left, 0);
        // The same for the 20 pixel high box: an anchor on row 5 gives -4, which becomes 0.
        int top = static_cast<int>(pixels.anchorRow) - 9;
        top = top > height - 20 ? height - 20 : std::max(top, 0);
        const QRect box(left, top, boxWidth, 20);
        painter.fillRect(box, QColor(QStringLiteral("#123E55")));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    return image;
}

} // namespace ruvo::model_observation
