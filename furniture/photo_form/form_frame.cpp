/*
 * Maps between pixels of a reference photo and points in the model. A pixel and a depth towards
 * the eye give a point, and projecting that point gives the pixel back; both directions share
 * scaleAt, which shrinks the millimetres per pixel as depth grows. Call validate before the
 * mapping methods, because they divide by the image width and count on perpendicular unit axes. A
 * separate helper keeps traced widths from twisting between neighbours.
 */
#include "furniture/photo_form/form_frame.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double coordinateLimit = 10'000'000.0;

// Each component is tested for being finite first, as a NaN inside std::max can go unnoticed.
bool finiteWithin(const Vec3& v, double limit)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)
        && std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}) <= limit;
}

bool fuzzyEqual(double a, double b)
{
    // A relative tolerance against zero would accept only an exact match, so zero gets a small
    // absolute one.
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// Whether the closed segments p0–p1 and q0–q1 meet (parallel ones never do).
bool segmentsMeet(const QPointF& p0, const QPointF& p1, const QPointF& q0, const QPointF& q1)
{
    const QPointF r = p1 - p0;
    const QPointF s = q1 - q0;
    const double denominator = r.x() * s.y() - r.y() * s.x();
    if (denominator == 0.0)
        return false;
    const QPointF d = q0 - p0;
    // t and u are the fractions along the first and second segment where their lines cross. Both
    // must lie in 0 to 1 for the segments themselves to meet; touching ends count.
    const double t = (d.x() * s.y() - d.y() * s.x()) / denominator;
    const double u = (d.x() * r.y() - d.y() * r.x()) / denominator;
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

double FormFrame::validate() const
{
    // The axes may miss unit length and a right angle by 1e-5, which leaves room for rounding. A
    // default-constructed frame fails because its image size is -1 by -1.
    const bool valid = finiteWithin(origin, coordinateLimit) && finiteWithin(rightAxis, coordinateLimit)
        && finiteWithin(upAxis, coordinateLimit) && std::abs(length(rightAxis) - 1.0) <= 1e-5
        && std::abs(length(upAxis) - 1.0) <= 1e-5 && std::abs(dot(rightAxis, upAxis)) <= 1e-5
        && imageSize.width() > 0 && imageSize.height() > 0 && std::isfinite(originPixel.x())
        && std::isfinite(originPixel.y()) && std::isfinite(fullImageWidth) && fullImageWidth > 0.0
        && fullImageWidth <= coordinateLimit && std::isfinite(eyeDistance) && eyeDistance >= 0.0
        && eyeDistance <= 100'000'000.0;
    if (!valid)
        throw std::runtime_error("Invalid image dimensions, modelling scale or reference axes.");
    return eyeDistance;
}

double FormFrame::scaleAt(double depth) const
{
    // With 1000 mm over 2000 pixels the base is 0.5 mm per pixel. For an eye at 1000, depth 200
    // gives 0.5 * 0.8 = 0.4; a parallel view stays at 0.5.
    const double base = fullImageWidth / imageSize.width();
    return eyeDistance > 0.0 ? base * (1.0 - depth / eyeDistance) : base;
}

Vec3 FormFrame::pointAt(const QPointF& pixel, double depth) const
{
    const double k = scaleAt(depth);
    // Pixel rows count downwards, so the vertical offset is subtracted along the up axis.
    return origin + k * (pixel.x() - originPixel.x()) * rightAxis - k * (pixel.y() - originPixel.y()) * upAxis
        + depth * normal();
}

QPointF FormFrame::project(const Vec3& point) const
{
    const Vec3 r = point - origin;
    // The scale is taken at the point's own depth, which makes this the inverse of pointAt. Near
    // the eye it approaches zero and would turn negative beyond it, so the limit is checked before
    // dividing.
    const double k = scaleAt(dot(normal(), r));
    if (eyeDistance > 0.0 && k <= 0.001 * fullImageWidth / imageSize.width())
        throw std::runtime_error("The part reaches the reference camera. Reduce its depth or move the camera back.");
    return {originPixel.x() + dot(rightAxis, r) / k, originPixel.y() - dot(upAxis, r) / k};
}

bool operator==(const FormFrame& a, const FormFrame& b)
{
    return a.origin == b.origin && a.rightAxis == b.rightAxis && a.upAxis == b.upAxis
        && a.fullImageWidth == b.fullImageWidth && a.eyeDistance == b.eyeDistance && a.imageSize == b.imageSize
        && fuzzyEqual(a.originPixel.x(), b.originPixel.x()) && fuzzyEqual(a.originPixel.y(), b.originPixel.y());
}

void orderSectionEdges(const FormSection& previous, FormSection& current)
{
    // For ends (0,0), (10,0) followed by (10,5), (0,5) the connections cross. Swapped they total
    // 10 instead of about 22.4, so the ends are exchanged. When the previous width is a single
    // point both totals are equal and the order stays.
    if (!segmentsMeet(previous.start, current.start, previous.end, current.end))
        return;
    const double crossed = distance(previous.start, current.end) + distance(previous.end, current.start);
    const double straight = distance(previous.start, current.start) + distance(previous.end, current.end);
    if (crossed < straight)
        std::swap(current.start, current.end);
}

} // namespace ruvo
