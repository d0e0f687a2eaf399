/*
 * Shows the sun as a point on a tilted half dome and lets the user drag or key it to a new azimuth
 * and elevation. arcPoint projects the angles to the widget, and painting, hit tests and dragging
 * build on it. A press picks dragMode, dragTo updates the angles and calls preview, and release
 * calls previewEnded and then commit if the angles differ from those at the press. cancelDrag
 * restores the press angles without a commit. Callbacks may be empty; each is checked before its
 * call.
 */
#include "render/workspace/sun_dome.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace ruvo {

namespace {

// Sine and cosine of a 23 degree tilt: arcPoint shrinks ground depth by the first and height by
// the second.
constexpr double tiltSin = 0.39073112848927377;
constexpr double tiltCos = 0.9205048534524404;
constexpr double degree = std::numbers::pi / 180.0;

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

struct Nearest {
    double parameter;
    double distance;
};

// Coarse 3-degree scan, then a ternary search around the best sample.
template <typename Curve>
Nearest nearestOn(const Curve& point, double end, const QPointF& q, std::optional<double> preferred)
{
    const auto score = [&](double t) {
        const QPointF p = point(t);
        const double dx = p.x() - q.x();
        const double dy = p.y() - q.y();
        // A preferred angle only settles near ties: 100 degrees away costs as much as one square
        // pixel.
        const double pull = preferred ? 0.0001 * (t - *preferred) * (t - *preferred) : 0.0;
        return dx * dx + dy * dy + pull;
    };
    double best = preferred.value_or(0.0);
    double bestScore = score(best);
    for (double t = 0.0; t <= end; t += 3.0) {
        const double s = score(t);
        if (s < bestScore) {
            best = t;
            bestScore = s;
        }
    }
    double lo = std::max(0.0, best - 3.0);
    double hi = std::min(end, best + 3.0);
    // Each round keeps two thirds, so 14 rounds shrink 6 degrees to about 0.02, finer than the
    // tenths used by dragTo.
    for (int i = 0; i < 14; ++i) {
        const double m1 = (2.0 * lo + hi) / 3.0;
        const double m2 = (lo + 2.0 * hi) / 3.0;
        if (score(m1) > score(m2))
            lo = m1;
        else
            hi = m2;
    }
    const double t = (lo + hi) / 2.0;
    if (score(t) < bestScore)
        best = t;
    return {best, distance(point(best), q)};
}

// Steps of at most 3 degrees, so 180 degrees give 60 segments; a span of zero still gets one.
int segmentsFor(double span)
{
    return std::max(1, static_cast<int>(std::ceil(span / 3.0)));
}

} // namespace

double wrapDegrees(double degrees)
{
    // The result lies from -180 to 180, so 190 becomes -170 and 180 stays as it is.
    return std::remainder(degrees, 360.0);
}

SunDome::SunDome(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("renderSunDome"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(170);
    setMaximumHeight(190);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SunDome::~SunDome() = default;

void SunDome::setSun(double az, double el, bool on)
{
    // During a drag the pointer owns the angles; values set from outside are dropped, while the
    // enabled state is still taken.
    if (dragMode == None) {
        azimuth = az;
        elevation = el;
    }
    sunEnabled = on;
    update();
}

QSize SunDome::sizeHint() const
{
    return {290, 182};
}

SunDome::Geometry SunDome::geometry() const
{
    const double w = width();
    const double h = height();
    // Dome top and ring front span about 1.39 radii, hence 1.4, and the shift of 0.3 centres them.
    // At 290 by 182 the height allows 108.6 and the width 104, so the radius is 104.
    const double r = std::max(1.0, std::min((h - 30.0) / 1.4, w / 2.0 - 41.0));
    return {r, QPointF(w / 2.0, h / 2.0 + 0.3 * r)};
}

// Projects without perspective. Azimuth 20 lies to the right on screen, and y is subtracted
// because widget y grows downwards. Beyond 90 degrees the cosine turns negative and the point
// comes down on the far side, so azimuth 0 at elevation 120 equals azimuth 180 at 60.
QPointF SunDome::arcPoint(double az, double el) const
{
    const Geometry g = geometry();
    const double phi = (az - 20.0) * degree;
    const double theta = el * degree;
    return {g.centre.x() + g.radius * std::cos(theta) * std::cos(phi),
            g.centre.y() - g.radius * (std::cos(theta) * std::sin(phi) * tiltSin + std::sin(theta) * tiltCos)};
}

QPointF SunDome::ringPoint(double az) const
{
    return arcPoint(az, 0.0);
}

QPointF SunDome::sunPoint() const
{
    return arcPoint(azimuth, elevation);
}

QPointF SunDome::directionHandle() const
{
    // Past the zenith the sun stands over the opposite side, so the handle moves there with it.
    return ringPoint(elevation > 90.0 ? azimuth + 180.0 : azimuth);
}

// The sun itself is tested first, then the nearer of ring and arc, each within 11 pixels. A miss
// is ignored, so the parent can get the event.
void SunDome::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF q = event->position();
    const QPointF s = sunPoint();
    const double dSun = distance(q, s);
    const Nearest ring = nearestOn([this](double t) { return ringPoint(t); }, 360.0, q, std::nullopt);
    const Nearest arc = nearestOn([this](double t) { return arcPoint(azimuth, t); }, 180.0, q, std::nullopt);
    if (dSun <= 12.0) {
        dragMode = Arc;
        // Keeps the sun from jumping to the pointer when it is grabbed off its middle.
        grabOffset = q - s;
    } else if (ring.distance <= 11.0 && ring.distance <= arc.distance) {
        dragMode = Direction;
        grabOffset = {};
        const QPointF f = directionHandle();
        // Near the handle the grab offset is kept; elsewhere on the ring the handle jumps to the
        // pointer.
        if (distance(q, f) <= 7.0)
            grabOffset = q - f;
    } else if (arc.distance <= 11.0) {
        dragMode = Arc;
        grabOffset = {};
    } else {
        event->ignore();
        return;
    }
    // Saved before dragTo changes the angles, since release compares with them and cancelDrag
    // restores them.
    pressAzimuth = azimuth;
    pressElevation = elevation;
    setFocus(Qt::MouseFocusReason);
    dragTo(q);
    event->accept();
}

void SunDome::dragTo(const QPointF& position)
{
    const QPointF q = position - grabOffset;
    if (dragMode == Direction) {
        const QPointF d = q - geometry().centre;
        // Close to the centre a tiny movement would swing the angle widely, so the old azimuth
        // stays.
        if (std::hypot(d.x(), d.y()) > 2.0) {
            // Undoes ringPoint: dividing by tiltSin removes the squash, and 20 puts back the view
            // shift. Straight right of the centre gives azimuth 20, or -160 when the elevation is
            // past 90, as the handle then shows the opposite side.
            const double a = std::atan2(-d.y() / tiltSin, d.x()) / degree;
            const double flip = elevation > 90.0 ? 180.0 : 0.0;
            azimuth = wrapDegrees(std::round((a + 20.0 - flip) * 10.0) / 10.0);
        }
    } else if (dragMode == Arc) {
        const double az = pressAzimuth;
        // The current elevation is preferred so that the sun does not leap to another part of the
        // arc that the projection brings equally close.
        const Nearest arc = nearestOn([this, az](double t) { return arcPoint(az, t); }, 180.0, q, elevation);
        elevation = std::round(arc.parameter * 10.0) / 10.0;
    }
    if (preview)
        preview(azimuth, elevation);
    update();
}

void SunDome::mouseMoveEvent(QMouseEvent* event)
{
    if (dragMode == None) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragTo(event->position());
    event->accept();
}

void SunDome::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragMode == None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragTo(event->position());
    // Copied, and dragMode cleared, before the callbacks run: a setSun call from previewEnded then
    // takes effect without changing what is committed.
    const double az = azimuth;
    const double el = elevation;
    const bool changed = az != pressAzimuth || el != pressElevation;
    dragMode = None;
    if (previewEnded)
        previewEnded();
    if (changed && commit)
        commit(az, el);
    event->accept();
}

void SunDome::cancelDrag()
{
    azimuth = pressAzimuth;
    elevation = pressElevation;
    dragMode = None;
    if (previewEnded)
        previewEnded();
    update();
}

bool SunDome::event(QEvent* event)
{
    // A lost mouse grab or hiding may bring no release event, so the drag is undone here. After a
    // normal release dragMode is already None.
    if (dragMode != None && (event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide))
        cancelDrag();
    return QWidget::event(event);
}

void SunDome::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys are swallowed during a drag, so they cannot commit half-finished angles; Escape
    // ends the drag and also goes on to the base class.
    if (dragMode != None) {
        if (event->key() == Qt::Key_Escape) {
            cancelDrag();
            QWidget::keyPressEvent(event);
        } else {
            event->accept();
        }
        return;
    }
    const double step = event->modifiers() & Qt::ShiftModifier ? 10.0 : 1.0;
    switch (event->key()) {
    case Qt::Key_Left: azimuth -= step; break;
    case Qt::Key_Right: azimuth += step; break;
    case Qt::Key_Up: elevation += step; break;
    case Qt::Key_Down: elevation -= step; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Azimuth wraps, 175 plus 10 becoming -175, while elevation stops at 0 and 180.
    azimuth = wrapDegrees(azimuth);
    elevation = std::clamp(elevation, 0.0, 180.0);
    if (commit)
        commit(azimuth, elevation);
    update();
    event->accept();
}

// Painted from back to front: frame, ground, sky, guide lines, ring, the current arc with its
// labels, the direction handle, and the sun last so that nothing covers it.
void SunDome::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry();
    const double w = width();
    const double h = height();
    const QColor sunColour(sunEnabled ? QStringLiteral("#ffca72") : QStringLiteral("#9aaec2"));
    const auto pen = [](const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
        QPen p(colour, width, style, Qt::SquareCap, Qt::BevelJoin);
        return p;
    };
    const auto polyline = [&](auto point, double from, double to) {
        const int n = segmentsFor(to - from);
        QPainterPath path(point(from));
        for (int i = 1; i <= n; ++i)
            path.lineTo(point(from + (to - from) * i / n));
        return path;
    };
    // Adding 20 cancels the shift in arcPoint, so 0 is the right end, 180 the left end and 180 to
    // 360 the front half.
    const auto ringAt = [this](double display) { return ringPoint(display + 20.0); };

    // Frame.
    QLinearGradient frame(0, 1, 0, h - 1);
    frame.setColorAt(0, QColor(QStringLiteral("#15253b")));
    frame.setColorAt(1, QColor(QStringLiteral("#0b121e")));
    painter.setPen(pen(QColor(hasFocus() ? QStringLiteral("#769ac2") : QStringLiteral("#2c425b")), 1));
    painter.setBrush(frame);
    painter.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 9, 9);

    // Ground.
    const QRectF groundBox(g.centre.x() - g.radius, g.centre.y() - g.radius * tiltSin, 2 * g.radius, 2 * g.radius * tiltSin);
    QLinearGradient ground(groundBox.topLeft(), groundBox.bottomLeft());
    ground.setColorAt(0, QColor(QStringLiteral("#203852")));
    ground.setColorAt(1, QColor(QStringLiteral("#111e2e")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawEllipse(groundBox);

    // Sky: the upper half circle joined to the front half of the ring.
    QPainterPath halfCircle(QPointF(g.centre.x() + g.radius, g.centre.y()));
    for (int i = 1; i <= 60; ++i) {
        const double a = i * 3.0 * degree;
        halfCircle.lineTo(g.centre.x() + g.radius * std::cos(a), g.centre.y() - g.radius * std::sin(a));
    }
    QPainterPath sky = halfCircle;
    // Starts at the left end, where the half circle stopped, so the outline joins without a gap.
    const QPainterPath front = polyline(ringAt, 180.0, 360.0);
    for (int i = 0; i < front.elementCount(); ++i)
        sky.lineTo(front.elementAt(i).x, front.elementAt(i).y);
    sky.closeSubpath();
    QLinearGradient skyFill(1, 1, 0, g.centre.y());
    skyFill.setColorAt(0, QColor(86, 143, 201, 62));
    skyFill.setColorAt(1, QColor(31, 62, 95, 21));
    painter.setBrush(skyFill);
    painter.drawPath(sky);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(QColor(QStringLiteral("#46617d")), 1));
    painter.drawPath(halfCircle);

    // Circles of constant elevation and a few dotted arcs.
    painter.setPen(pen(QColor(104, 144, 183, 77), 1));
    for (double el : {30.0, 60.0}) {
        QPainterPath circle(arcPoint(0, el));
        for (int i = 1; i <= 120; ++i)
            circle.lineTo(arcPoint(i * 3.0, el));
        painter.drawPath(circle);
    }
    painter.setPen(pen(QColor(111, 150, 191, 63), 1, Qt::DotLine));
    for (double az : {20.0, 65.0, 155.0})
        painter.drawPath(polyline([this, az](double t) { return arcPoint(az, t); }, 0.0, 180.0));

    // Ring, back then front.
    painter.setPen(pen(QColor(QStringLiteral("#52718f")), 1.1));
    painter.drawPath(polyline(ringAt, 0.0, 180.0));
    painter.setPen(pen(QColor(QStringLiteral("#91aec7")), 1.7));
    painter.drawPath(front);

    const QPointF s = sunPoint();
    const QPointF f = directionHandle();
    QColor dashed = sunColour;
    dashed.setAlpha(120);
    painter.setPen(pen(dashed, 1, Qt::DashLine));
    painter.drawLine(g.centre, f);
    painter.drawLine(g.centre, s);
    QPen arcPen(sunColour, 2.1, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    painter.setPen(arcPen);
    const double az = azimuth;
    painter.drawPath(polyline([this, az](double t) { return arcPoint(az, t); }, 0.0, 180.0));

    // Ticks and labels along the arc.
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    // Ticks point away from the centre. The arc changes sides past the zenith, so the direction
    // flips there.
    const int side0 = g.centre.x() > ringPoint(azimuth).x() ? -1 : 1;
    for (int el = 0; el <= 180; el += 15) {
        const int side = el <= 90 ? side0 : -side0;
        const QPointF p = arcPoint(azimuth, el);
        const double len = el % 30 == 0 ? 6.0 : 3.0;
        painter.setPen(pen(sunColour, 1));
        painter.drawLine(p, p + QPointF(side * len, 0));
        // Labels near the sun are left out, since the disc would crowd them; the ends at 0 and 180
        // get ticks only.
        if (el >= 30 && el <= 150 && el % 30 == 0 && distance(p, s) > 13.0) {
            const QPointF c = p + QPointF(20.0 * side, el == 90 ? -4.0 : 0.0);
            painter.setPen(QColor(QStringLiteral("#f0d6a5")));
            painter.drawText(QRectF(c.x() - 13.5, c.y() - 7, 27, 14), Qt::AlignCenter,
                             QString::number(el) + QChar(0x00B0));
        }
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#a6bdd4")));
    painter.drawEllipse(g.centre, 2.5, 2.5);

    QPolygonF diamond{f + QPointF(0, -6), f + QPointF(6, 0), f + QPointF(0, 6), f + QPointF(-6, 0)};
    painter.setPen(pen(QColor(QStringLiteral("#0c1523")), 1.4));
    painter.setBrush(sunColour);
    painter.drawPolygon(diamond);

    painter.setPen(QColor(QStringLiteral("#afc5d8")));
    const std::pair<double, QString> axes[] = {{0.0, QStringLiteral("+X")}, {90.0, QStringLiteral("+Y")},
                                               {180.0, QString(QChar(0x2212)) + QLatin1Char('X')},
                                               {270.0, QString(QChar(0x2212)) + QLatin1Char('Y')}};
    for (const auto& [angle, text] : axes) {
        const QPointF q = ringPoint(angle);
        const QPointF c = q + QPointF(q.x() < g.centre.x() ? -17 : 17, q.y() < g.centre.y() ? -9 : 9);
        painter.drawText(QRectF(c.x() - 12, c.y() - 7, 24, 14), Qt::AlignCenter, text);
    }

    QColor glowIn = sunColour;
    glowIn.setAlpha(125);
    QColor glowOut = sunColour;
    glowOut.setAlpha(0);
    QRadialGradient glow(s, 20);
    glow.setColorAt(0, glowIn);
    glow.setColorAt(1, glowOut);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(s, 20, 20);

    QRadialGradient disc(s + QPointF(-2.4, -3), 12);
    disc.setColorAt(0, QColor(sunEnabled ? QStringLiteral("#fffbed") : QStringLiteral("#e2e9ef")));
    disc.setColorAt(0.52, sunColour);
    disc.setColorAt(1, QColor(sunEnabled ? QStringLiteral("#c47327") : QStringLiteral("#6d8399")));
    painter.setPen(pen(QColor(sunEnabled ? QStringLiteral("#ffdd9f") : QStringLiteral("#b1bdc9")), 1));
    painter.setBrush(disc);
    // The disc is 8 pixels in radius, while a press within 12 still grabs it.
    painter.drawEllipse(s, 8, 8);
}

} // namespace ruvo
