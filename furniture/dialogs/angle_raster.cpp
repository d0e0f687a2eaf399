/*
 * Renders a triangle mesh with outlines into an image on the CPU, using its own depth buffers.
 * Vertices are projected to pixels first; opaque triangles then fill the image and the depths,
 * translucent ones go into a separate layer that is blended over the result, and outlines come
 * last, tested against the opaque depths. That order matters, because each stage reads what the
 * earlier ones left. A shared cancel flag is polled along the way, and a cancelled render returns
 * a null image.
 */
#include "furniture/dialogs/angle_raster.h"

#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <QColor>
#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

constexpr QRgb background = 0xfff5f2ed;
constexpr int outlineRed = 48, outlineGreen = 53, outlineBlue = 58;

// A vertex in image space: x and y in pixels with y downwards, z from 0 at the near plane to 1 at
// the far plane.
struct Projected {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Holds the depth buffers and draws into an image it does not own. The image and the cancel flag
// are kept by reference and must outlive it. Members are initialised in declaration order, so
// depth has to stay declared before lineDepth, which takes its size.
class Frame {
public:
    Frame(QImage& image, const std::atomic<bool>& cancel, double ratio)
        : image(image)
        , cancel(cancel)
        , width(image.width())
        , height(image.height())
        , ratio(ratio)
        , depth(std::size_t(width) * std::size_t(height), 1.0f)
        , lineDepth(depth.size(), 1.0f)
    {
    }

    // Relaxed order is enough because the flag carries no other data; a late read just delays the
    // stop.
    bool cancelled() const { return cancel.load(std::memory_order_relaxed); }

    // Fills the triangle into the image (opaque) or into the translucent
    // layer; returns false when the cancel flag ended it.
    bool triangle(const Projected& a, const Projected& b, const Projected& c, QRgb colour, bool opaque)
    {
        // Twice the signed area. Dividing the weights by it cancels the sign, so both windings are
        // drawn. Slivers seen edge-on are skipped, since the division would blow up.
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(area) < 1e-10)
            return true;
        const int x0 = std::clamp(int(std::floor(std::min({a.x, b.x, c.x}))), 0, width);
        const int x1 = std::clamp(int(std::ceil(std::max({a.x, b.x, c.x}))), 0, width);
        const int y0 = std::clamp(int(std::floor(std::min({a.y, b.y, c.y}))), 0, height);
        const int y1 = std::clamp(int(std::ceil(std::max({a.y, b.y, c.y}))), 0, height);
        // Barycentric weights of b and c are linear in the pixel centre.
        const double w1x = (c.y - a.y) / area, w1y = -(c.x - a.x) / area;
        const double w2x = -(b.y - a.y) / area, w2y = (b.x - a.x) / area;
        const double dz1 = b.z - a.z, dz2 = c.z - a.z;
        // The steeper depth change per pixel in x or y, scaled by the pixel ratio, plus a small
        // floor. An outline also covers pixels beside its edge, where a tilted face may be nearer
        // than the line; pushing the face back by this much for lines keeps it from hiding its own
        // outline. A slope of 0.001 at ratio 2 gives about 0.0016.
        const double bias = std::max(std::fabs(dz1 * w1x + dz2 * w2x), std::fabs(dz1 * w1y + dz2 * w2y)) * ratio * 0.8
            + 2e-7;
        // Translucent triangles test against their own copy of the depths, so beginTranslucent()
        // must have run before the first of them.
        float* depths = opaque ? depth.data() : translucentDepth.data();
        for (int row = y0; row < y1; ++row) {
            // Polled on rows divisible by 32, which keeps the cost low while large triangles can
            // still be stopped.
            if ((row & 31) == 0 && cancelled())
                return false;
            const double py = row + 0.5 - a.y;
            QRgb* pixels = opaque ? reinterpret_cast<QRgb*>(image.scanLine(row)) : &translucent[std::size_t(row) * width];
            const std::size_t offset = std::size_t(row) * std::size_t(width);
            // The columns where the three weight conditions can hold, one
            // wider on each side; the exact test below decides each pixel.
            double lo = -1e300, hi = 1e300;
            // Solves constant + slope * x against the bound for x measured from a.x, and narrows
            // lo or hi. With slope zero the condition holds for the whole row or for none of it,
            // and then hi is dropped below lo to empty the range.
            auto limit = [&](double constant, double slope, double bound, bool atLeast) {
                if (slope == 0.0) {
                    if (atLeast ? constant < bound : constant > bound)
                        hi = -1e300;
                    return;
                }
                const double at = (bound - constant) / slope;
                // Dividing by a negative slope reverses the comparison, so a lower limit on the
                // weight becomes an upper limit on x.
                if ((slope > 0.0) == atLeast)
                    lo = std::max(lo, at);
                else
                    hi = std::min(hi, at);
            };
            const double c1 = py * w1y, c2 = py * w2y;
            limit(c1, w1x, -1e-9, true);
            limit(c2, w2x, -1e-9, true);
            limit(c1 + c2, w1x + w2x, 1.000000001, false);
            if (lo > hi)
                continue;
            // The half pixel turns a pixel centre into a column index, and the clamps tame the
            // huge starting limits. With a.x at 0, lo 0 and hi 6.5, columns 0 to 7 are tried in a
            // wide enough box.
            const int first = int(std::max<double>(x0, std::floor(std::max(lo + a.x - 0.5, -1e9)) - 1.0));
            const int last = int(std::min<double>(x1, std::ceil(std::min(hi + a.x - 0.5, 1e9)) + 2.0));
            for (int column = first; column < last; ++column) {
                const double px = column + 0.5 - a.x;
                // For a = (0, 0), b = (10, 0), c = (0, 10), the pixel at column 2, row 3 has its
                // centre at (2.5, 3.5), giving weights 0.25 and 0.35. In that row column 6 just
                // passes with a sum of 1.0, and column 7 fails with 1.1.
                const double w1 = px * w1x + py * w1y;
                const double w2 = px * w2x + py * w2y;
                // The small tolerance lets pixels on a shared edge count for both triangles, so
                // rounding leaves no gap between neighbours.
                if (w1 < -1e-9 || w2 < -1e-9 || w1 + w2 > 1.000000001)
                    continue;
                const double z = a.z + w1 * dz1 + w2 * dz2;
                // Drops what lies before the near plane or behind the stored surface. Depths start
                // at 1, so the same test cuts at the far plane. Equal depth passes, letting a
                // later triangle replace an earlier one.
                if (z < 0.0 || z > depths[offset + column])
                    continue;
                depths[offset + column] = float(z);
                pixels[column] = colour;
                if (opaque)
                    lineDepth[offset + column] = float(z + bias);
            }
        }
        return true;
    }

    void beginTranslucent()
    {
        // Starting from the opaque depths hides translucent faces behind solid ones, while the
        // original buffer stays untouched. The layer starts with alpha 0, which blendTranslucent()
        // reads as nothing to blend.
        translucentDepth = depth;
        translucent.assign(depth.size(), 0u);
    }

    // Blends the nearest translucent surface of every pixel over the image.
    bool blendTranslucent()
    {
        for (int row = 0; row < height; ++row) {
            if (cancelled())
                return false;
            QRgb* pixels = reinterpret_cast<QRgb*>(image.scanLine(row));
            const QRgb* source = &translucent[std::size_t(row) * width];
            for (int column = 0; column < width; ++column) {
                const int alpha = qAlpha(source[column]);
                if (alpha == 0)
                    continue;
                const QRgb old = pixels[column];
                // Plain integer mixing of colours that are not premultiplied: alpha 128 with
                // source 200 over 100 gives 38300 / 255, which is 150.
                auto mix = [alpha](int s, int d) { return (s * alpha + d * (255 - alpha)) / 255; };
                pixels[column] = qRgba(mix(qRed(source[column]), qRed(old)), mix(qGreen(source[column]), qGreen(old)),
                                       mix(qBlue(source[column]), qBlue(old)), 255);
            }
        }
        return true;
    }

    void segment(const Projected& a, const Projected& b)
    {
        // The radius grows with the pixel ratio but has a floor: 0.75 at ratio 1, 1.3 at ratio 2.
        const double r = std::max(0.75, 0.65 * ratio);
        const double dx = b.x - a.x, dy = b.y - a.y;
        double t0 = 0.0, t1 = 1.0;
        // Liang–Barsky against the image widened by the line radius.
        auto clip = [&](double p, double q) {
            // A segment parallel to this border never crosses it, so it is kept or rejected by its
            // side alone.
            if (std::fabs(p) < 1e-12)
                return q >= 0.0;
            const double t = q / p;
            // Negative p means the segment enters across this border and raises t0; positive p
            // means it leaves and lowers t1. From x = -10 with dx = 40 and radius 0.75, the left
            // border gives t0 = -9.25 / -40 = 0.23125.
            if (p < 0.0) {
                if (t > t1)
                    return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0)
                    return false;
                t1 = std::min(t1, t);
            }
            return true;
        };
        if (!clip(-dx, a.x + r) || !clip(dx, width + r - a.x) || !clip(-dy, a.y + r) || !clip(dy, height + r - a.y)
            || t0 > t1)
            return;
        // Steps are at most one pixel along the longer axis, so the discs overlap into a closed
        // line. The minimum of 1 prevents a division by zero for a segment of no length.
        const int n = std::max(1, int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0))));
        for (int k = 0; k <= n; ++k) {
            const double t = t0 + k * (t1 - t0) / n;
            stamp(a.x + t * dx, a.y + t * dy, a.z + t * (b.z - a.z), r);
        }
    }

private:
    // Blends one soft-edged disc of outline colour into the image, leaving out pixels where an
    // opaque face is nearer than z.
    void stamp(double x, double y, double z, double r)
    {
        if (z < 0.0)
            return;
        const double reach = r + 0.5;
        const int c0 = std::max(0, int(std::floor(x - r)));
        const int c1 = std::min(width - 1, int(std::ceil(x + r)));
        const int r0 = std::max(0, int(std::floor(y - r)));
        const int r1 = std::min(height - 1, int(std::ceil(y + r)));
        for (int row = r0; row <= r1; ++row) {
            QRgb* pixels = reinterpret_cast<QRgb*>(image.scanLine(row));
            const float* limits = &lineDepth[std::size_t(row) * width];
            const double ey = row + 0.5 - y;
            for (int column = c0; column <= c1; ++column) {
                const double ex = column + 0.5 - x;
                const double squared = ex * ex + ey * ey;
                // No coverage beyond r + 0.5: skip the root there.
                if (squared >= reach * reach || z > limits[column] + 2e-6)
                    continue;
                // Coverage fades over one pixel around the radius. With r = 0.75 it is full up to
                // a distance of 0.25, is 0.25 at distance 1.0 and ends at 1.25.
                const double coverage = std::min(r + 0.5 - std::sqrt(squared), 1.0);
                const QRgb old = pixels[column];
                auto mix = [coverage](int d, int s) { return int(d * (1.0 - coverage) + s * coverage); };
                pixels[column] = qRgba(mix(qRed(old), outlineRed), mix(qGreen(old), outlineGreen),
                                       mix(qBlue(old), outlineBlue), 255);
            }
        }
    }

    QImage& image;
    const std::atomic<bool>& cancel;
    const int width;
    const int height;
    const double ratio;
    std::vector<float> depth;
    // Written by opaque triangles only, so translucent faces never hide outlines.
    std::vector<float> lineDepth;
    std::vector<float> translucentDepth;
    std::vector<QRgb> translucent;
};

} // namespace

// Returns a null image for a size below 1, a failed allocation or a cancellation, so callers have
// to check isNull(). A null mesh is allowed and gives the bare background.
QImage renderAngleFrame(const std::shared_ptr<const AngleDisplayMesh>& mesh, const QMatrix4x4& matrix, int width,
                        int height, double ratio, const std::shared_ptr<std::atomic<bool>>& cancel)
{
    ScopedTimer timer("angle_preview_raster");
    PerformanceLog::instance().add(QStringLiteral("angle_raster_jobs"), 1.0);
    // Takes the place of a missing cancel flag. It must live as long as the frame, which keeps a
    // reference to it.
    const std::atomic<bool> never{false};
    const std::atomic<bool>& flag = cancel ? *cancel : never;
    if (width < 1 || height < 1 || flag.load())
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(background);
    image.setDevicePixelRatio(ratio);
    Frame frame(image, flag, ratio);

    static const AngleDisplayMesh empty;
    const AngleDisplayMesh& m = mesh ? *mesh : empty;
    std::vector<Projected> projected(m.vertices.size());
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        const AngleVertex& v = m.vertices[i];
        const QVector4D clip = matrix.map(QVector4D(v.x, v.y, v.z, 1.0f));
        // Divides by w, then maps -1..1 to pixels with y flipped and depth to 0..1. In a 400 by
        // 200 image, a divided position of (0.5, 0.5, 0) becomes x 300, y 50, z 0.5.
        const float sx = (clip.x() / clip.w() + 1.0f) * float(width) * 0.5f;
        const float sy = (1.0f - clip.y() / clip.w()) * float(height) * 0.5f;
        const float sz = (clip.z() / clip.w() + 1.0f) * 0.5f;
        projected[i] = {sx, sy, sz};
    }

    // Bounded by the vertices really present and rounded down to whole triangles: a count of 8
    // draws 6 vertices.
    const std::size_t triangles = std::min(m.triangleVertexCount, m.vertices.size()) / 3 * 3;
    bool translucent = false;
    for (std::size_t i = 0; i < triangles; i += 3) {
        if (flag.load(std::memory_order_relaxed))
            return {};
        // The first vertex's colour paints the whole triangle. Translucent ones wait for a second
        // pass, because they need the finished opaque depths.
        const QRgb colour = m.vertices[i].color;
        if (qAlpha(colour) != 255) {
            translucent = true;
            continue;
        }
        if (!frame.triangle(projected[i], projected[i + 1], projected[i + 2], colour, true))
            return {};
    }
    if (translucent) {
        frame.beginTranslucent();
        for (std::size_t i = 0; i < triangles; i += 3) {
            if (flag.load(std::memory_order_relaxed))
                return {};
            const QRgb colour = m.vertices[i].color;
            if (qAlpha(colour) != 255
                && !frame.triangle(projected[i], projected[i + 1], projected[i + 2], colour, false))
                return {};
        }
        if (!frame.blendTranslucent())
            return {};
    }
    // Vertices after the triangle part form outline pairs, and a leftover single one is ignored.
    // Drawing them after the blend keeps translucent faces from tinting the lines.
    for (std::size_t i = m.triangleVertexCount; i + 1 < m.vertices.size(); i += 2) {
        if (flag.load(std::memory_order_relaxed))
            return {};
        frame.segment(projected[i], projected[i + 1]);
    }
    // Catches a cancellation that came during the last segment, which does not poll the flag
    // itself.
    if (flag.load())
        return {};
    return image;
}

} // namespace ruvo
