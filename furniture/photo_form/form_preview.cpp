/*
 * Draws a polygon mesh in software and lets the mouse turn, pan and zoom it. setMesh stores the
 * mesh and its fit, the mouse handlers change yaw, pitch, zoom and pan and request a repaint, and
 * paintEvent renders an image from that state. The renderer builds view axes from the photo frame,
 * projects the vertices in parallel and fills triangles against a depth buffer. Pan is kept in
 * widget pixels, while rendering works in device pixels.
 */
#include "furniture/photo_form/form_preview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ruvo {
namespace {

const QColor background(QStringLiteral("#242B32"));

// A surface facing the viewer has a dot product of 0.78 with render's light and gets about 0.90.
// The lower clamp keeps surfaces turned away from the light from going black.
double shade(const Vec3& n, const Vec3& light)
{
    return std::clamp(0.46 * dot(n, light) + 0.54, 0.24, 1.0);
}

} // namespace

FormPreview::FormPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("formPreview"));
    setMinimumSize(145, 115);
    frame.imageSize = QSize(-1, -1);
}

FormPreview::~FormPreview() = default;

void FormPreview::setMesh(PolygonMesh next)
{
    mesh_ = std::move(next);
    // The lower limit on the size matters because render divides by it, and a mesh with a single
    // point has a zero diagonal.
    if (!mesh_.vertices.empty()) {
        const Bounds box = polygonMeshBounds(mesh_, gp_Trsf());
        fitCentre_ = (box.min + box.max) * 0.5;
        fitSize_ = std::max(length(box.max - box.min), 0.001);
    }
    update();
}

QImage FormPreview::render(QSize size, double ratio) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    if (mesh_.vertices.empty() || size.isEmpty())
        return image;
    const int w = size.width();
    const int h = size.height();
    // Larger values are nearer the viewer, so starting at minus infinity lets the first surface at
    // a pixel through.
    std::vector<float> depth(static_cast<std::size_t>(w) * h, -std::numeric_limits<float>::infinity());
    const Vec3 r = frame.rightAxis;
    const Vec3 u = frame.upAxis;
    const Vec3 n = cross(r, u);
    // Yaw turns the view about the frame's up axis, then pitch tilts it about the new right axis.
    // With both at zero the view looks straight at the picture plane.
    const Vec3 right = r * std::cos(yaw) + n * std::sin(yaw);
    const Vec3 up = u * std::cos(pitch) + (n * std::cos(yaw) - r * std::sin(yaw)) * std::sin(pitch);
    const Vec3 towards = cross(right, up);
    const Vec3 light = 0.78 * towards + 0.45 * up - 0.35 * right;
    // Pixels per millimetre. Fitting the box diagonal to 90 % of the shorter side keeps the part
    // in view at any rotation: 100 pixels and a diagonal of 450 mm give 0.2 at zoom 1.
    const double k = std::min(w, h) * 0.9 * zoom / fitSize_;
    const double cx = ratio * pan.x() + w / 2.0;
    const double cy = ratio * pan.y() + h / 2.0;

    const std::size_t count = mesh_.vertices.size();
    std::vector<double> sx(count), sy(count), sz(count), vertexShade;
    // Shading is interpolated only with one normal per vertex; otherwise each triangle gets one
    // flat value.
    const bool smooth = mesh_.normals.size() == count;
    if (smooth)
        vertexShade.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 d = mesh_.vertices[i] - fitCentre_;
        sx[i] = cx + k * dot(d, right);
        sy[i] = cy - k * dot(d, up);
        sz[i] = dot(d, towards);
        if (smooth)
            vertexShade[i] = shade(mesh_.normals[i], light);
    }
    for (const auto& t : mesh_.triangles) {
        const double x0 = sx[t[0]], y0 = sy[t[0]];
        const double e1x = sx[t[1]] - x0, e1y = sy[t[1]] - y0;
        const double e2x = sx[t[2]] - x0, e2y = sy[t[2]] - y0;
        // Twice the signed screen area. Screen y points down, so triangles wound counter-clockwise
        // towards the viewer come out negative. The test below drops back faces and edge-on
        // triangles, and so keeps the later divisions by area away from zero.
        const double area = e1x * e2y - e1y * e2x;
        if (!(area < -1e-12))
            continue;
        double flat = 0.0;
        if (!smooth) {
            const Vec3& a = mesh_.vertices[t[0]];
            const Vec3 c = cross(mesh_.vertices[t[1]] - a, mesh_.vertices[t[2]] - a);
            flat = shade(c / std::max(length(c), 1e-15), light);
        }
        // The pixel box is clamped to the image, with the upper ends exclusive, so the loops
        // cannot write outside the image or the depth buffer.
        const int minX = std::clamp(static_cast<int>(std::floor(std::min({x0, sx[t[1]], sx[t[2]]}))), 0, w);
        const int maxX = std::clamp(static_cast<int>(std::ceil(std::max({x0, sx[t[1]], sx[t[2]]}))), 0, w);
        const int minY = std::clamp(static_cast<int>(std::floor(std::min({y0, sy[t[1]], sy[t[2]]}))), 0, h);
        const int maxY = std::clamp(static_cast<int>(std::ceil(std::max({y0, sy[t[1]], sy[t[2]]}))), 0, h);
        const double z0 = sz[t[0]], z1 = sz[t[1]], z2 = sz[t[2]];
        for (int y = minY; y < maxY; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = minX; x < maxX; ++x) {
                // Sampling is at pixel centres. s and tt are the weights of the second and third
                // corner, and the first has what remains.
                const double px = x + 0.5 - x0;
                const double py = y + 0.5 - y0;
                const double s = (px * e2y - py * e2x) / area;
                const double tt = (e1x * py - e1y * px) / area;
                // The small tolerance keeps rounding from opening gaps along an edge shared by two
                // triangles.
                if (s < -1e-9 || tt < -1e-9 || s + tt > 1.000000001)
                    continue;
                // Plain linear interpolation is exact here because the projection is parallel. On
                // equal depth the triangle drawn first stays.
                const auto z = static_cast<float>(z0 + s * (z1 - z0) + tt * (z2 - z0));
                float& stored = depth[static_cast<std::size_t>(y) * w + x];
                if (!(z > stored))
                    continue;
                stored = z;
                const double value = smooth ? vertexShade[t[0]] + s * (vertexShade[t[1]] - vertexShade[t[0]])
                        + tt * (vertexShade[t[2]] - vertexShade[t[0]])
                                            : flat;
                line[x] = qRgb(static_cast<int>(std::lround(partColour.red() * value)),
                               static_cast<int>(std::lround(partColour.green() * value)),
                               static_cast<int>(std::lround(partColour.blue() * value)));
            }
        }
    }
    return image;
}

void FormPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background);
    if (mesh_.vertices.empty())
        return;
    // Caps the pixel work: at a device ratio of 3 a 300 by 200 widget is rendered at 600 by 400
    // and stretched to fit.
    const double ratio = std::min(devicePixelRatioF(), 2.0);
    const QSize size(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
    QImage image = render(size, ratio);
    image.setDevicePixelRatio(ratio);
    painter.drawImage(rect(), image);
}

void FormPreview::mousePressEvent(QMouseEvent* event)
{
    lastPointer_ = event->position();
}

void FormPreview::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pointer = event->position();
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & (Qt::RightButton | Qt::MiddleButton)) {
        pan += pointer - lastPointer_;
    } else if (buttons & Qt::LeftButton) {
        // Angles are in radians, so a drag of 100 pixels turns the view by 1.2, about 69 degrees.
        // Pitch stops just short of a right angle, so the view cannot tip over the top.
        yaw += 0.012 * (pointer.x() - lastPointer_.x());
        pitch = std::clamp(pitch + 0.012 * (pointer.y() - lastPointer_.y()), -1.5, 1.5);
    } else {
        return;
    }
    lastPointer_ = pointer;
    update();
}

void FormPreview::wheelEvent(QWheelEvent* event)
{
    const double before = zoom;
    // One wheel step of 120 units changes the zoom by a factor of 1.2.
    zoom = std::clamp(zoom * std::pow(1.2, event->angleDelta().y() / 120.0), 0.2, 32.0);
    const QPointF d = event->position() - QPointF(width() / 2.0, height() / 2.0);
    // Keeps the model point under the pointer in place. With pan 0, the pointer 50 right of centre
    // and a factor of 1.2, pan becomes -10 and the point lands at 60 - 10 = 50. Using the clamped
    // zoom leaves pan alone once a limit is reached.
    pan = (zoom / before) * (pan - d) + d;
    update();
    event->accept();
}

void FormPreview::mouseDoubleClickEvent(QMouseEvent*)
{
    // These repeat the initial values of the members and must change together with them.
    yaw = -0.4;
    pitch = 0.16;
    zoom = 1.0;
    pan = {};
    update();
}

} // namespace ruvo
