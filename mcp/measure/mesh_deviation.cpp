/*
 * Estimates how far one triangle mesh lies from another by spreading a fixed sequence of points
 * over the source surface and looking up the nearest target point for each. A first pass over the
 * source builds a table of running areas; the sampling pass walks that table, so a larger triangle
 * gets proportionally more points. Nothing is random, so equal inputs give equal samples. The
 * directed measurement runs once each way, because a small distance from one mesh to the other
 * does not bound the distance back. Both runs poll one cancel flag and leave by exception, so no
 * partial report comes out.
 */
#include "mcp/measure/mesh_deviation.h"

#include "mcp/measure/mesh_overlap.h"
#include "mesh/core/voxel_source.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace ruvo {

namespace {

// The digits of m in `base` mirrored behind the point.
double radicalInverse(std::uint32_t m, std::uint32_t base)
{
    // For m = 6 in base 2 the digits from the lowest are 0, 1, 1, giving 0/2 + 1/4 + 1/8 = 0.375.
    // The result lies in [0, 1), and m = 0 gives 0.
    double value = 0.0;
    double scale = 1.0 / base;
    while (m > 0) {
        value += (m % base) * scale;
        m /= base;
        scale /= base;
    }
    return value;
}

void checkCancel(const std::atomic<bool>& cancel)
{
    if (cancel.load())
        throw std::runtime_error("Surface comparison cancelled.");
}

// An entry of the running-area table. The totals rise strictly, and the index refers to the source
// mesh because skipped triangles leave gaps.
struct Candidate {
    std::int64_t triangle = 0;
    double area = 0.0; // running total up to and including this triangle
};

} // namespace

PolygonMesh worldPolygonMesh(const std::vector<Entity>& objects, const QString& id)
{
    // A zero reference leaves the world coordinates unshifted.
    return relativeWorldPolygonMesh(objects, id, Vec3{});
}

QJsonObject directedMeshDeviation(const PolygonMesh& source, const PolygonMesh& target, int samples,
                                  double maxSearch, const std::optional<MeshSphereRegion>& region,
                                  const std::atomic<bool>& cancel)
{
    std::vector<Candidate> candidates;
    double total = 0.0;
    for (std::size_t i = 0; i < source.triangles.size(); ++i) {
        if (i % 4096 == 0)
            checkCancel(cancel);
        const auto& t = source.triangles[i];
        const std::array<Vec3, 3> corners{source.vertices[t[0]], source.vertices[t[1]], source.vertices[t[2]]};
        const Vec3 n = cross(corners[1] - corners[0], corners[2] - corners[0]);
        const double twice = length(n);
        // The cross product's length is twice the area. Slivers are dropped here because the
        // region test divides by it.
        if (twice <= 1e-12)
            continue;
        // A triangle that merely touches the sphere stays whole in the table; its samples outside
        // the sphere are dropped one by one later.
        if (region && !triangleTouchesSphere(corners, *region, n / twice))
            continue;
        total += twice / 2.0;
        candidates.push_back({static_cast<std::int64_t>(i), total});
    }
    QJsonObject report{{"candidate_triangles", static_cast<qint64>(candidates.size())}};
    if (candidates.empty()) {
        report.insert("status", "no_surface_in_region");
        report.insert("sample_count", 0);
        return report;
    }
    // Built after the empty check and shared by all samples of this direction.
    const polygon_voxel::Source nearestOf(target, false);
    const double firstRadius = std::min(1.0, maxSearch);
    std::vector<double> distances;
    distances.reserve(static_cast<std::size_t>(samples));
    double sum = 0.0;
    double squares = 0.0;
    double largest = -1.0;
    QJsonObject farthest;
    int taken = 0;
    std::size_t cursor = 0;
    for (int k = 0; k < samples; ++k) {
        checkCancel(cancel);
        // Takes the middle of each of `samples` equal slices of area. With running totals 2, 3, 8
        // and four samples the values are 1, 3, 5, 7, which select the first, second, third and
        // third candidate.
        const double at = (k + 0.5) / samples * total;
        // The position grows with k, so the cursor moves forward and never restarts. The second
        // condition holds it on the last candidate.
        while (at > candidates[cursor].area && cursor + 1 < candidates.size())
            ++cursor;
        const auto& t = source.triangles[static_cast<std::size_t>(candidates[cursor].triangle)];
        const Vec3 &a = source.vertices[t[0]], &b = source.vertices[t[1]], &c = source.vertices[t[2]];
        // Starting at 1 avoids index 0, where both inverses are 0 and the sample would sit on
        // corner a.
        const auto m = static_cast<std::uint32_t>(k + 1);
        // The square root evens out the density over the triangle, which would otherwise crowd
        // towards corner a. For m = 1, f is 0.707 and h3 is 1/3, so the corner weights are 0.293,
        // 0.471 and 0.236.
        const double f = std::sqrt(radicalInverse(m, 2));
        const double h3 = radicalInverse(m, 3);
        const Vec3 q = a * (1.0 - f) + b * (f * (1.0 - h3)) + c * (f * h3);
        if (region) {
            const Vec3 off = q - region->center;
            // Skipped before the count, so sample_count can be lower than the number requested.
            if (dot(off, off) > region->radius * region->radius)
                continue;
        }
        // Most samples find their nearest point within a millimetre; widen by fours up to the limit.
        polygon_voxel::Source::Hit hit = nearestOf.nearest(q, firstRadius);
        // With maxSearch 10 the radii tried are 1, 4 and 10. A limit of 1 or less was already
        // covered by the first search.
        for (double radius = firstRadius; hit.triangle < 0 && maxSearch > 1.0 && radius < maxSearch;) {
            radius = std::min(4.0 * radius, maxSearch);
            hit = nearestOf.nearest(q, radius);
        }
        if (hit.triangle >= 0) {
            const double d = hit.distance;
            distances.push_back(d);
            sum += d;
            squares += d * d;
            // Starting from -1 lets a distance of 0 still record a farthest sample; ties keep the
            // earlier one.
            if (d > largest) {
                largest = d;
                farthest = {{"source_triangle", static_cast<qint64>(candidates[cursor].triangle)},
                            {"target_triangle", hit.triangle},
                            {"source_mm", toJsonArray(q)},
                            {"target_mm", toJsonArray(hit.point)}};
            }
        }
        ++taken;
    }
    const auto matched = static_cast<int>(distances.size());
    // One unmatched sample is enough to withhold the statistics, since averages over the found
    // samples alone would understate the deviation.
    const char* status = taken == 0 ? "no_sample_in_region" : matched == taken ? "measured" : "search_limit_reached";
    report.insert("status", status);
    report.insert("sample_count", taken);
    report.insert("measured_samples", matched);
    report.insert("unmatched_samples", taken - matched);
    // The keys are present in every report that reaches this point, as null until measured values
    // replace them.
    for (const char* key : {"mean_mm", "rms_mm", "p95_mm", "max_mm"})
        report.insert(key, QJsonValue::Null);
    if (QLatin1String(status) == QLatin1String("measured")) {
        std::sort(distances.begin(), distances.end());
        report.insert("mean_mm", sum / matched);
        report.insert("rms_mm", std::sqrt(squares / matched));
        // Nearest-rank percentile in integer arithmetic: 20 distances give index 18, the 19th
        // smallest, and a single distance gives index 0. It relies on the sort above.
        report.insert("p95_mm", distances[static_cast<std::size_t>((95 * matched - 1) / 100)]);
        report.insert("max_mm", largest);
        report.insert("farthest_sample", farthest);
    }
    return report;
}

QJsonObject measureMeshDeviation(const PolygonMesh& first, const PolygonMesh& second, int samples, double maxSearch,
                                 const std::optional<MeshSphereRegion>& region, const std::atomic<bool>& cancel)
{
    QJsonObject reply{
        {"first_to_second", directedMeshDeviation(first, second, samples, maxSearch, region, cancel)},
        {"second_to_first", directedMeshDeviation(second, first, samples, maxSearch, region, cancel)},
        {"max_search_mm", maxSearch},
        {"requested_samples_per_direction", samples},
        {"coordinate_space", "world_mm"},
        {"approximate", true},
        {"method", "Deterministic area-weighted surface samples with nearest points on target triangles."},
    };
    if (region)
        reply.insert("region", QJsonObject{{"center_mm", toJsonArray(region->center)}, {"radius_mm", region->radius}});
    return reply;
}

} // namespace ruvo
