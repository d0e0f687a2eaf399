/*
 * Carries world points to widget pixels and back for snapping, and answers small questions about
 * labels, planes and edge ends. A world point passes through the view-projection matrix to a pixel
 * plus its clip w, and that w is kept because equal steps on screen are not equal steps along a
 * segment seen in perspective. The nearest-point search chains the helpers: project both ends,
 * find the foot in pixels, then use the two w values to recover the world position. The matrix and
 * the viewport size come from the caller, so both must describe the same view.
 */
#include "viewport/snapping/snap_geometry.h"

#include "viewport/snapping/snap_result.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo {

QString SnapResult::kind() const
{
    // The separator includes its spaces: "Endpoint · x" is cut at 8 and gives "Endpoint", while a
    // label without it is returned whole.
    const qsizetype cut = label.indexOf(QStringLiteral(" · "));
    return cut < 0 ? label : label.left(cut);
}

bool SnapResult::isPointKind() const
{
    static const QStringList pointKinds{QStringLiteral("Endpoint"), QStringLiteral("Midpoint"),
        QStringLiteral("Intersection"), QStringLiteral("Center"), QStringLiteral("Quadrant"),
        QStringLiteral("Guide Point")};
    return pointKinds.contains(kind());
}

std::optional<ClippedLine> clipLineToFrustum(const Vec3& point, Vec3& direction, const QMatrix4x4& m,
                                             const QSize& size)
{
    const double len = length(direction);
    // Written as a negation so that a NaN length is refused too; `direction` is still untouched on
    // this exit.
    if (!(len > 1e-7))
        return std::nullopt;
    // With unit length, t below is a signed world distance from `point`.
    direction = direction / len;
    // Clip coordinates are linear in the line parameter: c(t) = a + t b.
    double a[4];
    double b[4];
    for (int row = 0; row < 4; ++row) {
        a[row] = m(row, 0) * point.x + m(row, 1) * point.y + m(row, 2) * point.z + m(row, 3);
        // No fourth column here: a direction has no position, so translation enters only a.
        b[row] = m(row, 0) * direction.x + m(row, 1) * direction.y + m(row, 2) * direction.z;
    }
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // Each pass keeps the half-space w + sign * c >= 0. With w fixed at 1 and x = 0.5 t, sign
        // +1 gives t = -2 as the low bound and sign -1 gives t = 2 as the high one.
        for (const double sign : {1.0, -1.0}) {
            const double fa = a[3] + sign * a[axis];
            const double fb = b[3] + sign * b[axis];
            // The line runs parallel to this plane, so it is either outside for its whole length
            // or not limited by it.
            if (std::fabs(fb) < 1e-15) {
                if (fa < 0.0)
                    return std::nullopt;
                continue;
            }
            const double t = -fa / fb;
            if (fb > 0.0)
                low = std::max(low, t);
            else
                high = std::min(high, t);
        }
    }
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high))
        return std::nullopt;
    const double w0 = a[3] + low * b[3];
    const double w1 = a[3] + high * b[3];
    // w is linear in t, so positive values at both ends keep the whole piece in front of the eye
    // and make the divisions below valid.
    if (!(w0 > 1e-9) || !(w1 > 1e-9))
        return std::nullopt;
    auto toScreen = [&](double t, double w) {
        const double ndcX = (a[0] + t * b[0]) / w;
        const double ndcY = (a[1] + t * b[1]) / w;
        // Widget y grows downwards, hence the flip: ndcY 1 maps to pixel 0 and -1 to the full
        // height.
        return QPointF((ndcX + 1.0) * size.width() / 2.0, (1.0 - ndcY) * size.height() / 2.0);
    };
    ClippedLine line;
    line.start = point + direction * low;
    line.end = point + direction * high;
    line.screenStart = toScreen(low, w0);
    line.screenEnd = toScreen(high, w1);
    line.startW = w0;
    line.endW = w1;
    return line;
}

FaceFrame axisPlaneFrame(const SnapGrid& grid)
{
    FaceFrame frame;
    frame.origin = grid.origin;
    if (grid.plane == 2) {
        frame.xAxis = {0, 1, 0};
        frame.yAxis = {0, 0, 1};
        frame.normal = {1, 0, 0};
    } else if (grid.plane == 1) {
        frame.xAxis = {1, 0, 0};
        frame.yAxis = {0, 0, 1};
        // Minus Y is xAxis cross yAxis, which keeps this frame right-handed like the other two.
        frame.normal = {0, -1, 0};
    } else {
        frame.xAxis = {1, 0, 0};
        frame.yAxis = {0, 1, 0};
        frame.normal = {0, 0, 1};
    }
    return frame;
}

bool isEdgeEndpoint(const Vec3& point, const TopoDS_Edge& edge)
{
    if (edge.IsNull() || BRep_Tool::Degenerated(edge))
        return false;
    const BRepAdaptor_Curve curve(edge);
    for (const double t : {curve.FirstParameter(), curve.LastParameter()}) {
        const gp_Pnt p = curve.Value(t);
        if (length(Vec3{p.X(), p.Y(), p.Z()} - point) <= 1e-7)
            return true;
    }
    return false;
}

ScreenPoint projectWithW(const QMatrix4x4& m, const QSize& size, const Vec3& p)
{
    const double x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    const double y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    const double w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    // Too close to the eye plane to divide, so the pixel is put far off screen. A negative w is
    // still divided, so callers must read w to tell what lies behind the eye.
    if (std::fabs(w) < 1e-12)
        return {QPointF(-1e9, -1e9), w};
    return {QPointF((x / w + 1.0) * size.width() / 2.0, (1.0 - y / w) * size.height() / 2.0), w};
}

double segmentParameter(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double lengthSquared = QPointF::dotProduct(d, d);
    // For a = (0,0), b = (10,0), p = (4,3) this is 40 / 100 = 0.4; a p beyond b clamps to 1.
    return lengthSquared > 0.0 ? std::clamp(QPointF::dotProduct(p - a, d) / lengthSquared, 0.0, 1.0) : 0.0;
}

double segmentPixels(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF q = a + segmentParameter(p, a, b) * (b - a) - p;
    return std::hypot(q.x(), q.y());
}

double worldParameter(double s, double w1, double w2)
{
    // With s = 0.5, w1 = 1 and w2 = 3 the denominator is 2 and the result 0.25: the middle on
    // screen is only a quarter of the way from the nearer end.
    const double denominator = (1.0 - s) * w2 + s * w1;
    return std::abs(denominator) > 1e-12 ? s * w1 / denominator : s;
}

ScreenSegmentFoot nearestOnScreen(const QMatrix4x4& viewProjection, const QSize& viewportSize, const QPointF& p,
                                  const Vec3& a, const Vec3& b)
{
    const ScreenPoint sa = projectWithW(viewProjection, viewportSize, a);
    const ScreenPoint sb = projectWithW(viewProjection, viewportSize, b);
    const double s = segmentParameter(p, sa.position, sb.position);
    const QPointF foot = sa.position + (sb.position - sa.position) * s;
    // Ends with w of opposite sign can push the parameter outside the segment: s = 0.5, w1 = 3, w2
    // = -1 gives 1.5, held at 1.
    const double t = std::clamp(worldParameter(s, sa.w, sb.w), 0.0, 1.0);
    return {std::hypot(foot.x() - p.x(), foot.y() - p.y()), a + (b - a) * t};
}

} // namespace ruvo
