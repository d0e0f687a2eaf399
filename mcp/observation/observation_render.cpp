/*
 * Draws a scene in software by casting one ray per pixel and colouring the nearest hit according
 * to the image mode. Gray and Wire also record the hit distance of each pixel in a depth buffer.
 * Once all rows are done, drawObservationEdges projects the scene's edges with the same frame and
 * uses that buffer to hide the parts behind surfaces. Both passes poll for cancellation and throw,
 * so a cancelled render returns no image.
 */
#include "mcp/observation/observation_render.h"

#include "ai/observation/observation_scene.h"
#include "ai/observation/ray_queries.h"
#include "ai/observation/view_frame.h"
#include "model/document/cad_task.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

using model_observation::Scene;
using model_observation::ViewFrame;

void checkCancel(const CadTaskProgress& progress)
{
    if (progress.cancelled.load())
        throw std::runtime_error("Observation cancelled.");
}

// A vector too short to normalise becomes zero instead of dividing by almost nothing.
Vec3 unit(const Vec3& v)
{
    const double l = length(v);
    return l > 1e-15 ? v / l : Vec3{};
}

// Maps -1..1 to 0..255: -1 gives 0, 0 gives 128 (127.5 rounded) and 1 gives 255.
std::uint32_t channel(double c)
{
    return static_cast<std::uint32_t>(std::lround(std::clamp(c * 0.5 + 0.5, 0.0, 1.0) * 255.0));
}

QRgb background(ObservationImageMode mode)
{
    switch (mode) {
    case ObservationImageMode::Gray:
        return 0xFF2B2B2Bu;
    case ObservationImageMode::Wire:
        return 0xFFDEDEDEu;
    default:
        return 0xFF000000u;
    }
}

} // namespace

// Adding 1 keeps object 0 from getting black, the background colour. The multiplier is odd, so
// colours do not repeat within 2^24 consecutive indices: object 0 gets 0x9E3779 and object 1 gets
// 0x3C6EF2.
std::uint32_t objectPaletteColour(std::int32_t index)
{
    return (static_cast<std::uint32_t>(index + 1) * 0x9E3779u) & 0xFFFFFFu;
}

QImage renderObservationImage(const Scene& scene, const ViewFrame& frame, ObservationImageMode mode,
                              const CadTaskProgress& progress)
{
    const bool depthMode = mode == ObservationImageMode::Depth;
    QImage image(frame.width, frame.height, depthMode ? QImage::Format_Grayscale16 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("Could not allocate observation image.");
    if (depthMode)
        image.fill(0);
    else
        image.fill(background(mode));
    const Vec3 light = unit({-0.45, -0.65, 0.8});
    const bool edges = mode == ObservationImageMode::Gray || mode == ObservationImageMode::Wire;
    std::vector<double> depth;
    // Pixels without a hit keep the far distance, so edges in front of the empty background still
    // pass the depth test.
    if (edges)
        depth.assign(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), frame.farDistance);
    // The far distance must exceed the near one, because depth values are divided by this.
    const double range = frame.farDistance - frame.nearDistance;
    for (int row = 0; row < frame.height; ++row) {
        checkCancel(progress);
        uchar* line = image.scanLine(row);
        for (int column = 0; column < frame.width; ++column) {
            Vec3 origin;
            Vec3 direction;
            model_observation::pixelRay(frame, column, row, origin, direction);
            const RayHit hit = nearestSceneHit(scene, origin, direction, frame.nearDistance, frame.farDistance);
            if (hit.triangle < 0)
                continue;
            const model_observation::SceneTriangle& tri = scene.triangles[static_cast<std::size_t>(hit.triangle)];
            QRgb* pixel = depthMode ? nullptr : reinterpret_cast<QRgb*>(line) + column;
            auto shadingNormal = [&] {
                // Blends the corner normals by the hit's barycentric weights; the blend is shorter
                // than its inputs where they differ, hence the renormalising.
                return unit(tri.normalA * (1.0 - hit.u - hit.v) + tri.normalB * hit.u + tri.normalC * hit.v);
            };
            switch (mode) {
            case ObservationImageMode::Depth: {
                const double fraction = std::clamp((hit.t - frame.nearDistance) / range, 0.0, 1.0);
                // Zero is kept for no hit, so hits use 1 to 65535: the near plane gives 1, halfway
                // gives 32768 and the far plane 65535.
                reinterpret_cast<quint16*>(line)[column] = static_cast<quint16>(std::lround(fraction * 65534.0) + 1);
                break;
            }
            case ObservationImageMode::Gray: {
                const Vec3 n = shadingNormal();
                const double lit = std::max(0.0, dot(n, light));
                // With unit vectors the sum lies between 95 and 227, so it fits one byte and the
                // multiplication that copies it to all three channels cannot carry over.
                const auto level = static_cast<std::uint32_t>(std::abs(dot(n, frame.back)) * 20.0 + lit * 112.0 + 95.0);
                *pixel = 0xFF000000u | level * 0x010101u;
                break;
            }
            case ObservationImageMode::Normal: {
                const Vec3 n = shadingNormal();
                *pixel = 0xFF000000u | channel(n.x) << 16 | channel(n.y) << 8 | channel(n.z);
                break;
            }
            case ObservationImageMode::Silhouette:
                *pixel = 0xFFFFFFFFu;
                break;
            case ObservationImageMode::ObjectId:
                *pixel = 0xFF000000u | objectPaletteColour(tri.object);
                break;
            default:
                *pixel = 0xFFF5F5F5u;
                break;
            }
            if (edges)
                depth[static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.width) +
                      static_cast<std::size_t>(column)] = hit.t;
        }
    }
    if (edges)
        drawObservationEdges(image, scene, frame, depth, mode == ObservationImageMode::Wire, progress);
    return image;
}

// Expects a 32-bit image and a row-by-row depth buffer, both of the frame's size. Without wire
// only bounding edges are drawn.
void drawObservationEdges(QImage& image, const Scene& scene, const ViewFrame& frame, const std::vector<double>& depth,
                          bool wire, const CadTaskProgress& progress)
{
    const QRgb colour = wire ? 0xFF282D34u : 0xFF6E6E6Eu;
    const double width = frame.width;
    const double height = frame.height;
    const double nearest = frame.nearDistance;
    for (const model_observation::SceneEdge& edge : scene.edges) {
        checkCancel(progress);
        if (!wire && !edge.bounding)
            continue;
        double x[2], y[2], z[2];
        for (int k = 0; k < 2; ++k) {
            const Vec3 d = (k == 0 ? edge.a : edge.b) - frame.eye;
            x[k] = dot(frame.right, d);
            y[k] = dot(frame.up, d);
            z[k] = dot(frame.back, d);
        }
        // An edge wholly before the near plane is dropped. In the loop below the ends therefore
        // lie on different sides, so the divisor cannot be zero.
        if (-z[0] < nearest && -z[1] < nearest)
            continue;
        // Ends behind the near plane move along the segment onto it.
        for (int k = 0; k < 2; ++k) {
            const int other = 1 - k;
            if (-z[k] >= nearest)
                continue;
            // With the near plane at 1, z[k] = -0.5 and z[other] = -3, s is 0.5 / 2.5 = 0.2, which
            // lands on z = -1.
            const double s = (z[k] + nearest) / (z[k] - z[other]);
            x[k] += s * (x[other] - x[k]);
            y[k] += s * (y[other] - y[k]);
            z[k] = -nearest;
        }
        double q[2], px[2], py[2];
        for (int k = 0; k < 2; ++k) {
            const double w = -z[k];
            const double divisor = frame.perspective ? w : 1.0;
            // Across the screen 1/depth changes linearly in perspective, and depth itself does in
            // an orthographic view. Halfway between ends at depths 1 and 3 this gives 1.5, not 2.
            q[k] = frame.perspective ? 1.0 / w : w;
            px[k] = ((x[k] / divisor - frame.shiftX) / frame.halfWidth + 1.0) * width * 0.5;
            py[k] = (1.0 - (y[k] / divisor - frame.shiftY) / frame.halfHeight) * height * 0.5;
        }
        double t0 = 0.0;
        double t1 = 1.0;
        // Narrows t0..t1 to the part where start + change * t stays within 0..upper, and returns
        // false if nothing is left. A start of -100 with change 400 and upper 799 moves t0 to
        // 0.25. A change near zero cannot be divided by, so the start alone decides.
        auto clip = [&](double start, double change, double upper) {
            if (std::abs(change) < 1e-14)
                return start >= 0.0 && start <= upper;
            const double ta = (0.0 - start) / change;
            const double tb = (upper - start) / change;
            t0 = std::max(t0, std::min(ta, tb));
            t1 = std::min(t1, std::max(ta, tb));
            return t0 <= t1;
        };
        const double dx = px[1] - px[0];
        const double dy = py[1] - py[0];
        if (!clip(px[0], dx, width - 1.0) || !clip(py[0], dy, height - 1.0))
            continue;
        // About one step per pixel along the longer screen axis, so the line has no gaps: an
        // unclipped edge with dx = 30.5 and dy = -10 takes 31 steps. The minimum of 1 keeps the
        // division by steps valid for an edge seen end on.
        const int steps = std::max(static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)) * (t1 - t0))), 1);
        for (int k = 0; k <= steps; ++k) {
            const double s = t0 + (t1 - t0) * k / steps;
            const int column = std::clamp(static_cast<int>(std::floor(px[0] + dx * s)), 0, frame.width - 1);
            const int row = std::clamp(static_cast<int>(std::floor(py[0] + dy * s)), 0, frame.height - 1);
            const double interpolated = q[0] + (q[1] - q[0]) * s;
            const double at = frame.perspective ? 1.0 / interpolated : interpolated;
            // Within 0.85 of a pixel's footprint at that depth counts as on the surface.
            const double tolerance =
                std::max(0.85 * 2.0 * frame.halfWidth * (frame.perspective ? at : 1.0) / width, 1e-5);
            const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.width) +
                                      static_cast<std::size_t>(column);
            // The slack stops an edge from being hidden by the very faces it borders. In
            // perspective, halfWidth 0.5, width 850 and depth 1000 allow a difference of 1.
            if (at <= depth[index] + tolerance)
                reinterpret_cast<QRgb*>(image.scanLine(row))[column] = colour;
        }
    }
}

} // namespace ruvo
