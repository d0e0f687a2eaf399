/*
 * Produces three JSON reports on a triangle mesh: pairs of triangles in contact, sampled wall
 * thickness, and vertices at identical positions. The contact check and the thickness sampling
 * both search a bounds tree over the triangles that the caller has built, and take an optional
 * mask that limits which triangles they start from. Contact work is limited by budgets and can be
 * cancelled, so its counts must be read together with the status. The coincidence report sorts
 * vertex indices and needs no tree.
 */
#include "mesh/core/mesh_contacts.h"

#include "mesh/core/leaf_walk.h"
#include "mesh/core/report_json.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr std::uint64_t kBoundsBudget = 32'000'000;
constexpr std::uint64_t kTestedBudget = 1'500'000;
constexpr int kPairCap = 24;
constexpr std::uint64_t kCancelStride = 4096;

[[noreturn]] void cancelled()
{
    throw std::runtime_error("Mesh contact check cancelled.");
}

bool isSet(const std::atomic<bool>* flag)
{
    // A null flag means the caller offers no cancelling. Relaxed order is enough because the flag
    // announces no other data.
    return flag && flag->load(std::memory_order_relaxed);
}

// Compares indices, not positions, so triangles meeting at a duplicated vertex do not count as
// neighbours.
bool shareIndex(const MeshTriangle& a, const MeshTriangle& b)
{
    for (std::uint32_t u : a)
        if (u == b[0] || u == b[1] || u == b[2])
            return true;
    return false;
}

} // namespace

namespace polygon_diagnostics {

QJsonObject intersections(const std::vector<Vec3>& vertices, const std::vector<MeshTriangle>& triangles,
                          const std::vector<bool>& region, const std::vector<Bounds>& boxes,
                          const BoundsTree& index, bool stopAtFirst, const std::atomic<bool>* cancel)
{
    std::uint64_t pairs = 0;
    std::uint64_t boundsCandidates = 0;
    std::uint64_t tested = 0;
    std::uint64_t checked = 0;
    bool exhausted = false;
    QJsonArray examples;
    const bool masked = !region.empty();
    const auto count = static_cast<std::int32_t>(triangles.size());
    std::vector<std::int32_t> stack;

    for (std::int32_t c = 0; c < count; ++c) {
        if (isSet(cancel))
            cancelled();
        if (masked && !region[static_cast<std::size_t>(c)])
            continue;
        const Bounds& box = boxes[static_cast<std::size_t>(c)];
        const MeshTriangle& tc = triangles[static_cast<std::size_t>(c)];
        const std::array<Vec3, 3> pc{vertices[tc[0]], vertices[tc[1]], vertices[tc[2]]};
        forEachLeafItem(index, box, stack, [&](std::int32_t a) {
            // The tree walk cannot be stopped from inside the visitor, so once the outcome is
            // settled the remaining visits return here at once.
            if (exhausted || (stopAtFirst && pairs > 0) || a == c)
                return;
            // Each unordered pair is taken from its lower examined triangle.
            if (a < c && (!masked || region[static_cast<std::size_t>(a)]))
                return;
            // Testing before counting keeps the reported number from passing the budget, and marks
            // the result partial only if a further candidate really existed.
            if (boundsCandidates == kBoundsBudget) {
                exhausted = true;
                return;
            }
            // A single large triangle can meet very many boxes, so the flag is also polled here
            // and not only once per triangle.
            if (++boundsCandidates % kCancelStride == 0 && isSet(cancel))
                cancelled();
            // The walk compares against the box of a whole leaf, which may hold several triangles;
            // this compares the triangle's own box before the costlier work.
            if (!box.intersects(boxes[static_cast<std::size_t>(a)]))
                return;
            const MeshTriangle& ta = triangles[static_cast<std::size_t>(a)];
            // Neighbours touch at their common vertex by construction, which would swamp the
            // report.
            if (shareIndex(tc, ta))
                return;
            if (tested == kTestedBudget) {
                exhausted = true;
                return;
            }
            ++tested;
            if (!trianglesTouch(pc, {vertices[ta[0]], vertices[ta[1]], vertices[ta[2]]}))
                return;
            ++pairs;
            // Only the examples are capped; pairs keeps counting.
            if (examples.size() < kPairCap)
                examples.append(QJsonArray{std::min(a, c), std::max(a, c)});
        });
        // Both exits come before the increment, so checked_triangles holds only triangles whose
        // candidates were all looked at.
        if (stopAtFirst && pairs > 0)
            break;
        if (exhausted)
            break;
        ++checked;
    }

    const std::int64_t eligible =
        masked ? std::count(region.begin(), region.end(), true) : static_cast<std::int64_t>(triangles.size());
    QJsonObject report;
    report.insert(QLatin1String("status"), stopAtFirst && pairs > 0 ? QStringLiteral("contact_found")
                                           : exhausted             ? QStringLiteral("partial_candidate_budget")
                                                                   : QStringLiteral("checked"));
    report.insert(QLatin1String("pairs"), static_cast<qint64>(pairs));
    report.insert(QLatin1String("triangle_pairs"), examples);
    report.insert(QLatin1String("tested_candidates"), static_cast<qint64>(tested));
    report.insert(QLatin1String("bounds_candidates"), static_cast<qint64>(boundsCandidates));
    report.insert(QLatin1String("checked_triangles"), static_cast<qint64>(checked));
    report.insert(QLatin1String("eligible_triangles"), static_cast<qint64>(eligible));
    report.insert(QLatin1String("scope"), QStringLiteral("Contacts within tolerance between triangles sharing no vertex index."));
    return report;
}

} // namespace polygon_diagnostics

QJsonObject meshNormalThickness(const std::vector<Vec3>& vertices, const std::vector<MeshTriangle>& triangles,
                                const std::vector<Vec3>& normals, const std::vector<bool>& region,
                                std::int32_t eligible, const BoundsTree& index, double maxDistance)
{
    // Rounds eligible / 1024 up: 5000 triangles give a stride of 5 and 1000 samples. The lower
    // limit of 1 keeps the modulo below valid when nothing is eligible.
    const std::int64_t stride = std::max<std::int64_t>(1, (static_cast<std::int64_t>(eligible) + 1023) / 1024);
    const bool masked = !region.empty();
    std::int64_t number = 0;
    std::int64_t attempted = 0;
    std::int64_t accepted = 0;
    double sum = 0.0;
    double smallest = maxDistance;
    QJsonObject thinnest;
    bool anyAccepted = false;
    double minSample = 0.0;

    // Direction components near zero get 0 instead of an infinite or huge reciprocal.
    auto inverse = [](double d) { return std::abs(d) > 1e-15 ? 1.0 / d : 0.0; };
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        if (masked && !region[t])
            continue;
        // The counter runs over eligible triangles only, so the samples spread evenly over a
        // region as well as over a whole mesh.
        if (number++ % stride != 0)
            continue;
        const MeshTriangle& tri = triangles[t];
        MeshRay ray;
        ray.origin = (vertices[tri[0]] + vertices[tri[1]] + vertices[tri[2]]) / 3.0;
        ray.direction = -normals[t];
        ray.inverseDirection = {inverse(ray.direction.x), inverse(ray.direction.y), inverse(ray.direction.z)};
        // Starts just off the surface that the ray leaves from.
        ray.start = 1e-7;
        ray.end = maxDistance;
        ++attempted;
        double best = maxDistance;
        std::int32_t hit = -1;
        // A ray without a finite entry into the root box skips the search and keeps hit at -1.
        if (!index.nodes.empty() && std::isfinite(rayBoxEntry(ray, index.nodes.front().box)))
            nearestRayTriangle(ray, index, vertices, triangles, static_cast<std::int32_t>(t), best, hit);
        // The ray must leave the solid through the wall it hits, with at most 60 degrees between
        // ray and wall normal. If the nearest wall fails this, the sample is dropped and no wall
        // behind it is tried.
        if (hit < 0 || dot(ray.direction, normals[static_cast<std::size_t>(hit)]) < 0.5)
            continue;
        ++accepted;
        sum += best;
        // Kept apart from smallest, which starts at maxDistance and so would not record a sample
        // of exactly that length.
        if (!anyAccepted || best < minSample)
            minSample = best;
        anyAccepted = true;
        if (best < smallest) {
            smallest = best;
            thinnest = QJsonObject{{QStringLiteral("start_triangle"), static_cast<qint64>(t)},
                                   {QStringLiteral("opposing_triangle"), hit},
                                   {QStringLiteral("start_mm"), toJsonArray(ray.origin)},
                                   {QStringLiteral("end_mm"), toJsonArray(ray.origin + best * ray.direction)}};
        }
    }

    QJsonObject report;
    report.insert(QLatin1String("status"), anyAccepted ? QStringLiteral("sampled") : QStringLiteral("no_opposing_hits"));
    report.insert(QLatin1String("min_sample_mm"), anyAccepted ? QJsonValue(minSample) : QJsonValue());
    report.insert(QLatin1String("mean_sample_mm"),
                  anyAccepted ? QJsonValue(sum / static_cast<double>(accepted)) : QJsonValue());
    report.insert(QLatin1String("thinnest_sample"), thinnest);
    report.insert(QLatin1String("attempted_samples"), static_cast<qint64>(attempted));
    report.insert(QLatin1String("accepted_samples"), static_cast<qint64>(accepted));
    report.insert(QLatin1String("eligible_triangles"), eligible);
    report.insert(QLatin1String("scope"), masked ? QStringLiteral("local_region") : QStringLiteral("whole_mesh"));
    report.insert(QLatin1String("method"),
                  QStringLiteral("Inward normal distance from triangle centroids to the first opposing wall in one "
                                 "oriented shell; sampled estimate."));
    return report;
}

QJsonObject coincidentVertexReport(const std::vector<Vec3>& vertices)
{
    constexpr std::size_t kVertexBudget = 500'000;
    QJsonObject report;
    if (vertices.size() > kVertexBudget) {
        report.insert(QLatin1String("status"), QStringLiteral("skipped_vertex_budget"));
        report.insert(QLatin1String("vertex_limit"), static_cast<qint64>(kVertexBudget));
        return report;
    }
    std::vector<std::uint32_t> order(vertices.size());
    std::iota(order.begin(), order.end(), 0u);
    // Sorting by coordinates puts equal positions side by side. The index as last key makes the
    // order unique and lists the vertices of a group in ascending order.
    auto less = [&vertices](std::uint32_t a, std::uint32_t b) {
        const Vec3& p = vertices[a];
        const Vec3& q = vertices[b];
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        if (p.z != q.z)
            return p.z < q.z;
        return a < b;
    };
    std::sort(order.begin(), order.end(), less);
    std::int64_t locations = 0;
    std::int64_t shared = 0;
    QJsonArray examples;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && vertices[order[j]] == vertices[order[i]])
            ++j;
        // Positions A, B, A, A sort into runs of 3 and 1, adding one location and three vertices;
        // single vertices add nothing.
        const std::size_t run = j - i;
        if (run >= 2) {
            ++locations;
            shared += static_cast<std::int64_t>(run);
            if (examples.size() < 24) {
                QJsonArray indices;
                // Lists at most 16 indices, while count gives the full size of the group.
                for (std::size_t k = i; k < std::min(j, i + 16); ++k)
                    indices.append(static_cast<qint64>(order[k]));
                examples.append(QJsonObject{{QStringLiteral("position_mm"), toJsonArray(vertices[order[i]])},
                                            {QStringLiteral("vertex_indices"), indices},
                                            {QStringLiteral("count"), static_cast<qint64>(run)}});
            }
        }
        i = j;
    }
    report.insert(QLatin1String("status"), QStringLiteral("checked"));
    report.insert(QLatin1String("locations"), static_cast<qint64>(locations));
    report.insert(QLatin1String("vertices"), static_cast<qint64>(shared));
    report.insert(QLatin1String("examples"), examples);
    report.insert(QLatin1String("scope"),
                  QStringLiteral("Exact coincident posed vertices across the whole mesh; includes intentional seams."));
    return report;
}

} // namespace ruvo
