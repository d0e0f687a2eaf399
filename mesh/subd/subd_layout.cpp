#include "mesh/subd/subd_layout.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_parts.h"
#include "model/records/entity.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

namespace ruvo {
namespace {

const QLatin1String kQuadLayout("quad_layout");

bool sameAppearance(const Entity& entity, int a, int b)
{
    const bool colourA = entity.faceColors.contains(a + 1);
    const bool colourB = entity.faceColors.contains(b + 1);
    if (colourA != colourB || (colourA && entity.faceColors.value(a + 1) != entity.faceColors.value(b + 1)))
        return false;
    return entity.renderFaceMaterials.value(a + 1) == entity.renderFaceMaterials.value(b + 1);
}

// With per-corner UVs a pair is one face only when both triangles agree on
// every vertex they share.
bool sameSharedUvs(const PolygonMesh& mesh, int a, int b)
{
    if (mesh.uvs.empty())
        return true;
    const auto& ta = mesh.triangles[static_cast<std::size_t>(a)];
    const auto& tb = mesh.triangles[static_cast<std::size_t>(b)];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (ta[static_cast<std::size_t>(i)] == tb[static_cast<std::size_t>(j)]
                && mesh.uvs[static_cast<std::size_t>(3 * a + i)] != mesh.uvs[static_cast<std::size_t>(3 * b + j)])
                return false;
    return true;
}

MeshUv cornerUv(const PolygonMesh& mesh, int triangle, std::uint32_t vertex, bool& found)
{
    found = false;
    if (mesh.uvs.empty())
        return {0.0, 0.0};
    const auto& t = mesh.triangles[static_cast<std::size_t>(triangle)];
    for (int i = 0; i < 3; ++i) {
        if (t[static_cast<std::size_t>(i)] == vertex) {
            found = true;
            return mesh.uvs[static_cast<std::size_t>(3 * triangle + i)];
        }
    }
    return {0.0, 0.0};
}

} // namespace

std::optional<std::array<std::uint32_t, 4>> quadCorners(const std::array<std::uint32_t, 3>& a,
                                                        const std::array<std::uint32_t, 3>& b)
{
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t s = a[static_cast<std::size_t>(k)];
        const std::uint32_t e = a[static_cast<std::size_t>((k + 1) % 3)];
        const std::uint32_t r = a[static_cast<std::size_t>((k + 2) % 3)];
        for (int m = 0; m < 3; ++m) {
            if (b[static_cast<std::size_t>(m)] != e || b[static_cast<std::size_t>((m + 1) % 3)] != s)
                continue;
            const std::uint32_t w = b[static_cast<std::size_t>((m + 2) % 3)];
            if (w != r)
                return std::array<std::uint32_t, 4>{s, w, e, r};
        }
    }
    return std::nullopt;
}

namespace {

// The pairs stream of count pairs, pair(i) the i-th, written in parts.
template <class Pair>
QJsonObject layoutRecord(const QString& topologyId, std::size_t count, Pair pair)
{
    QByteArray stream(static_cast<qsizetype>(8 * count), Qt::Uninitialized);
    forEachMeshPart(count, 1 << 16, [&](std::size_t, std::size_t begin, std::size_t end) {
        char* at = stream.data() + 8 * begin;
        for (std::size_t i = begin; i < end; ++i, at += 8) {
            const auto [first, second] = pair(i);
            storeBigEndian(at, first);
            storeBigEndian(at + 4, second);
        }
    });
    QJsonObject record;
    record.insert(QLatin1String("topology_id"), topologyId);
    record.insert(QLatin1String("pairs"), base64Json(stream));
    return record;
}

QJsonObject layoutRecord(const QString& topologyId, const std::vector<std::pair<int, int>>& pairs)
{
    return layoutRecord(topologyId, pairs.size(), [&pairs](std::size_t i) { return pairs[i]; });
}

// The saved layout when its id is the mesh's; the id is asked for only
// when there is a layout.
template <class TopologyId>
std::vector<LogicalQuad> savedQuadLayout(const Entity& entity, const PolygonMesh& mesh, TopologyId topologyId)
{
    const QJsonObject layout = entity.meshEditing.value(kQuadLayout).toObject();
    if (layout.isEmpty() || layout.value(QLatin1String("topology_id")) != QJsonValue(topologyId()))
        return {};
    const QByteArray stream = base64FromJson(layout.value(QLatin1String("pairs")));
    const std::size_t triangles = mesh.triangles.size();
    if (stream.size() % 8 != 0 || static_cast<std::size_t>(stream.size() / 8) > triangles / 2)
        return {};
    std::vector<bool> used(triangles, false);
    std::vector<LogicalQuad> quads;
    quads.reserve(static_cast<std::size_t>(stream.size() / 8));
    for (qsizetype at = 0; at < stream.size(); at += 8) {
        const std::int32_t first = readBigEndian(stream, at);
        const std::int32_t second = readBigEndian(stream, at + 4);
        if (first == second || first < 0 || second < 0)
            return {};
        const auto a = static_cast<std::size_t>(first);
        const auto b = static_cast<std::size_t>(second);
        if (a >= triangles || b >= triangles)
            return {};
        const auto corners = quadCorners(mesh.triangles[a], mesh.triangles[b]);
        if (!corners || used[a] || used[b])
            return {};
        used[a] = used[b] = true;
        quads.push_back({*corners, first, second});
    }
    return quads;
}

// Each corner's half-edge runs from its vertex to the next corner's; its
// twin is the other side's half-edge back along the same edge, -1 on a
// boundary and where a side is used twice (a non-manifold edge).
struct CornerTwins {
    std::unique_ptr<std::int32_t[]> twin; // one per corner, each written once
    bool nonManifold = false;
    bool pinched = false; // a vertex whose corners form more than one fan
};

std::size_t nextCorner(std::size_t c) { return c - c % 3 + (c % 3 + 1) % 3; }
std::size_t previousCorner(std::size_t c) { return c - c % 3 + (c % 3 + 2) % 3; }

// Found through the corners at each vertex, which are few, in parts on
// worker threads: every answer is per corner or per vertex and does not
// depend on the order of a vertex's corners, so neither on the parts.
CornerTwins cornerTwins(const PolygonMesh& mesh, bool checkFans)
{
    constexpr std::size_t partSize = 1 << 15;
    const auto& triangles = mesh.triangles;
    const std::size_t corners = 3 * triangles.size();
    std::vector<std::uint32_t> partEnd(meshPartCount(triangles.size(), partSize), 0);
    forEachMeshPart(triangles.size(), partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::uint32_t most = 0;
        for (std::size_t t = begin; t < end; ++t)
            most = std::max({most, triangles[t][0] + 1, triangles[t][1] + 1, triangles[t][2] + 1});
        partEnd[part] = most;
    });
    const std::uint32_t vertexEnd = partEnd.empty() ? 0 : *std::max_element(partEnd.begin(), partEnd.end());
    struct Outgoing {
        std::uint32_t corner;
        std::uint32_t to;
    };
    std::vector<std::uint32_t> start(static_cast<std::size_t>(vertexEnd) + 1, 0);
    forEachMeshPart(triangles.size(), partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t)
            for (const std::uint32_t v : triangles[t])
                std::atomic_ref<std::uint32_t>(start[v + 1]).fetch_add(1, std::memory_order_relaxed);
    });
    for (std::size_t v = 0; v < vertexEnd; ++v)
        start[v + 1] += start[v];
    const auto outgoing = std::make_unique_for_overwrite<Outgoing[]>(corners);
    {
        std::vector<std::uint32_t> filled(start.begin(), start.end() - 1);
        forEachMeshPart(triangles.size(), partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t t = begin; t < end; ++t)
                for (std::size_t i = 0; i < 3; ++i) {
                    const std::uint32_t at =
                        std::atomic_ref<std::uint32_t>(filled[triangles[t][i]]).fetch_add(1, std::memory_order_relaxed);
                    outgoing[at] = {static_cast<std::uint32_t>(3 * t + i), triangles[t][(i + 1) % 3]};
                }
        });
    }

    CornerTwins found;
    found.twin = std::make_unique_for_overwrite<std::int32_t[]>(corners);
    std::vector<char> nonManifold(meshPartCount(corners, partSize), 0);
    forEachMeshPart(corners, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            const std::uint32_t a = triangles[c / 3][c % 3];
            const std::uint32_t b = triangles[c / 3][(c % 3 + 1) % 3];
            int along = 0;
            for (std::uint32_t k = start[a]; k < start[a + 1]; ++k)
                along += outgoing[k].to == b ? 1 : 0;
            int back = 0;
            std::int32_t twin = -1;
            for (std::uint32_t k = start[b]; k < start[b + 1]; ++k) {
                if (outgoing[k].to == a) {
                    ++back;
                    twin = static_cast<std::int32_t>(outgoing[k].corner);
                }
            }
            if (along > 1 || back > 1)
                nonManifold[part] = 1;
            found.twin[c] = along == 1 && back == 1 ? twin : -1;
        }
    });
    found.nonManifold = std::find(nonManifold.begin(), nonManifold.end(), 1) != nonManifold.end();
    if (!checkFans || found.nonManifold)
        return found;

    // Around a vertex, a corner's neighbour across the edge to the next
    // corner follows that edge's twin, across the edge from the previous
    // corner it is that edge's twin; one walk each way covers a single fan.
    std::vector<char> pinched(meshPartCount(vertexEnd, partSize), 0);
    forEachMeshPart(vertexEnd, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            const std::uint32_t count = start[v + 1] - start[v];
            if (count == 0)
                continue;
            const std::size_t first = outgoing[start[v]].corner;
            std::uint32_t seen = 1;
            bool closed = false;
            for (std::size_t c = first; seen <= count;) {
                const std::int32_t twin = found.twin[c];
                if (twin < 0)
                    break;
                c = nextCorner(static_cast<std::size_t>(twin));
                if (c == first) {
                    closed = true;
                    break;
                }
                ++seen;
            }
            for (std::size_t c = first; !closed && seen <= count;) {
                const std::int32_t twin = found.twin[previousCorner(c)];
                if (twin < 0 || static_cast<std::size_t>(twin) == first)
                    break;
                c = static_cast<std::size_t>(twin);
                ++seen;
            }
            if (seen != count)
                pinched[part] = 1;
        }
    });
    found.pinched = std::find(pinched.begin(), pinched.end(), 1) != pinched.end();
    return found;
}

// A candidate pair: the key orders best first (highest score, as an
// unsigned number), then by triangle pair.
struct Proposal {
    std::uint64_t key;
    int lower;
    int higher;

    friend bool operator<(const Proposal& p, const Proposal& q)
    {
        return p.key != q.key ? p.key < q.key : p.lower != q.lower ? p.lower < q.lower : p.higher < q.higher;
    }
};

// Descending score as an unsigned key; adding 0.0 makes -0 equal +0.
std::uint64_t scoreKey(double score)
{
    score += 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &score, sizeof bits);
    return ~((bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63));
}

// Highest score first, equal scores by triangle pair, from runs each
// sorted: every candidate goes to the range between two splitters sampled
// from the runs, and the ranges are filled and sorted on worker threads.
// No two candidates tie in all three, so this is the one order a sort over
// all of them gives.
struct SortedProposals {
    std::unique_ptr<Proposal[]> items; // each written once, by the worker of its range
    std::size_t size = 0;
};

SortedProposals sortedProposals(const std::vector<std::vector<Proposal>>& runs)
{
    std::size_t total = 0;
    std::vector<Proposal> samples;
    constexpr std::size_t samplesPerRun = 64;
    for (const std::vector<Proposal>& run : runs) {
        total += run.size();
        const std::size_t taken = std::min(samplesPerRun, run.size());
        for (std::size_t i = 0; i < taken; ++i)
            samples.push_back(run[i * run.size() / taken]);
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t ranges = std::clamp<std::size_t>(total / 8192, 1, 64);
    std::vector<Proposal> splitter;
    for (std::size_t r = 1; r < ranges; ++r)
        splitter.push_back(samples[r * samples.size() / ranges]);
    // Range r of run k is [cut[k][r], cut[k][r + 1]).
    std::vector<std::vector<std::size_t>> cut(runs.size());
    std::vector<std::size_t> rangeStart(ranges + 1, 0);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        cut[k].push_back(0);
        for (const Proposal& split : splitter)
            cut[k].push_back(
                static_cast<std::size_t>(std::lower_bound(runs[k].begin(), runs[k].end(), split) - runs[k].begin()));
        cut[k].push_back(runs[k].size());
        for (std::size_t r = 0; r < ranges; ++r)
            rangeStart[r + 1] += cut[k][r + 1] - cut[k][r];
    }
    for (std::size_t r = 0; r < ranges; ++r)
        rangeStart[r + 1] += rangeStart[r];
    SortedProposals sorted{std::make_unique_for_overwrite<Proposal[]>(total), total};
    forEachMeshPart(ranges, 1, [&](std::size_t r, std::size_t, std::size_t) {
        Proposal* at = sorted.items.get() + rangeStart[r];
        for (std::size_t k = 0; k < runs.size(); ++k)
            at = std::copy(runs[k].begin() + static_cast<std::ptrdiff_t>(cut[k][r]),
                           runs[k].begin() + static_cast<std::ptrdiff_t>(cut[k][r + 1]), at);
        std::sort(sorted.items.get() + rangeStart[r], at);
    });
    return sorted;
}

// The scored candidate of triangles a and b across the edge of a's corner
// ca, which b's corner cb runs backwards, if they may make a quad. Side
// lengths come from edgeLength, by corner, where the quad's sides are the
// outer edges of a and b.
bool proposeQuad(const Entity& entity, const PolygonMesh& mesh, const double* normals, const double* edgeLength,
                 double minimumCosine, bool painted, std::size_t ca, std::size_t cb, Proposal& proposal)
{
    const int a = static_cast<int>(ca / 3);
    const int b = static_cast<int>(cb / 3);
    const double* normalA = normals + (ca - ca % 3);
    const double* normalB = normals + (cb - cb % 3);
    const Vec3 na{normalA[0], normalA[1], normalA[2]};
    const Vec3 nb{normalB[0], normalB[1], normalB[2]};
    const double alignment = dot(na, nb);
    if (alignment < minimumCosine || (painted && !sameAppearance(entity, a, b)) || !sameSharedUvs(mesh, a, b))
        return false;
    const auto& ta = mesh.triangles[static_cast<std::size_t>(a)];
    const auto& tb = mesh.triangles[static_cast<std::size_t>(b)];
    const auto q = quadCorners(ta, tb);
    if (!q)
        return false;
    const Vec3 up = na + nb;
    const auto& v = mesh.vertices;
    // Side i runs from corner i to corner i + 1: s -> w and w -> e are the
    // edges of b after cb, e -> r and r -> s those of a after ca.
    const std::array<Vec3, 4> side{v[(*q)[1]] - v[(*q)[0]], v[(*q)[2]] - v[(*q)[1]], v[(*q)[3]] - v[(*q)[2]],
                                   v[(*q)[0]] - v[(*q)[3]]};
    const std::size_t ka = ca % 3;
    const std::size_t kb = cb % 3;
    const std::size_t a0 = ca - ka;
    const std::size_t b0 = cb - kb;
    const bool acrossCorners = *q == std::array{ta[ka], tb[(kb + 2) % 3], ta[(ka + 1) % 3], ta[(ka + 2) % 3]}
        && tb[kb] == (*q)[2] && tb[(kb + 1) % 3] == (*q)[0];
    const std::array<double, 4> sideLength =
        acrossCorners ? std::array{edgeLength[b0 + (kb + 1) % 3], edgeLength[b0 + (kb + 2) % 3],
                                   edgeLength[a0 + (ka + 1) % 3], edgeLength[a0 + (ka + 2) % 3]}
                      : std::array{length(side[0]), length(side[1]), length(side[2]), length(side[3])};
    bool convex = true;
    double sum = 0.0;
    double shortest = 0.0;
    double longest = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec3& e1 = side[i];
        const Vec3& e2 = side[(i + 1) % 4];
        convex = convex && dot(cross(e1, e2), up) > 1e-12;
        const double l1 = sideLength[i];
        sum += std::abs(dot(e1, e2)) / std::max(l1 * sideLength[(i + 1) % 4], 1e-24);
        shortest = i == 0 ? l1 : std::min(shortest, l1);
        longest = i == 0 ? l1 : std::max(longest, l1);
    }
    const double ratio = longest > 0.0 ? shortest / longest : 0.0;
    if (!convex || ratio < 0.2 || sum > 2.5)
        return false;
    proposal = {scoreKey(1.0 + alignment + ratio - 0.25 * sum), std::min(a, b), std::max(a, b)};
    return true;
}

// The automatic pairing: neighbours within the angle, same appearance,
// convex and not too thin, best first. Normals and candidates are found in
// fixed parts on worker threads, each part's candidates sorted there.
std::vector<std::pair<int, int>> chooseQuadPairs(const Entity& entity, const PolygonMesh& mesh, double angleDegrees,
                                                 const CornerTwins& twins)
{
    constexpr std::size_t partSize = 1 << 15;
    const std::size_t triangleCount = mesh.triangles.size();
    // Written in the parts before any is read: untouched until then, so
    // each page is first written by the worker that fills it.
    const auto normals = std::make_unique_for_overwrite<double[]>(3 * triangleCount);
    // Each edge's length once, from its lower corner, for both sides.
    const auto edgeLength = std::make_unique_for_overwrite<double[]>(3 * triangleCount);
    forEachMeshPart(triangleCount, partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t) {
            const auto& tri = mesh.triangles[t];
            const Vec3 normal = unitTriangleNormal(mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]);
            normals[3 * t] = normal.x;
            normals[3 * t + 1] = normal.y;
            normals[3 * t + 2] = normal.z;
            for (std::size_t i = 0; i < 3; ++i) {
                const std::size_t c = 3 * t + i;
                const std::int32_t twin = twins.twin[c];
                if (twin >= 0 && static_cast<std::size_t>(twin) < c)
                    continue;
                const double l = length(mesh.vertices[tri[(i + 1) % 3]] - mesh.vertices[tri[i]]);
                edgeLength[c] = l;
                if (twin >= 0)
                    edgeLength[static_cast<std::size_t>(twin)] = l;
            }
        }
    });
    const double minimumCosine = std::cos(angleDegrees * std::numbers::pi / 180.0);
    const bool painted = !entity.faceColors.isEmpty() || !entity.renderFaceMaterials.isEmpty();
    // Each interior edge once, from the side that runs it lower to upper.
    const std::size_t corners = 3 * triangleCount;
    std::vector<std::vector<Proposal>> found(meshPartCount(corners, partSize));
    forEachMeshPart(corners, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        // Filled here and moved in at the end: the list heads of neighbouring
        // parts share a cache line.
        std::vector<Proposal> some;
        some.reserve((end - begin) / 2);
        for (std::size_t c = begin; c < end; ++c) {
            const std::int32_t twin = twins.twin[c];
            const auto& tri = mesh.triangles[c / 3];
            if (twin < 0 || tri[c % 3] > tri[(c % 3 + 1) % 3])
                continue;
            if (c / 3 == static_cast<std::size_t>(twin) / 3)
                continue;
            Proposal p;
            if (proposeQuad(entity, mesh, normals.get(), edgeLength.get(), minimumCosine, painted, c,
                            static_cast<std::size_t>(twin), p))
                some.push_back(p);
        }
        std::sort(some.begin(), some.end());
        found[part] = std::move(some);
    });
    const SortedProposals proposals = sortedProposals(found);
    found = {};
    std::vector<char> used(triangleCount, 0);
    std::vector<std::pair<int, int>> chosen;
    chosen.reserve(triangleCount / 2);
    for (const Proposal& p : std::span(proposals.items.get(), proposals.size)) {
        if (used[static_cast<std::size_t>(p.lower)] || used[static_cast<std::size_t>(p.higher)])
            continue;
        used[static_cast<std::size_t>(p.lower)] = used[static_cast<std::size_t>(p.higher)] = 1;
        chosen.emplace_back(p.lower, p.higher);
    }
    return chosen;
}

} // namespace

QJsonObject quadLayoutRecord(const PolygonMesh& mesh, const std::vector<std::pair<int, int>>& pairs)
{
    return layoutRecord(meshTopologyId(mesh), pairs);
}

QJsonObject quadLayoutRecord(const QString& topologyId, const std::vector<std::pair<int, int>>& pairs)
{
    return layoutRecord(topologyId, pairs);
}

QJsonObject evaluatedQuadLayoutRecord(const QString& topologyId, std::size_t quadCount)
{
    return layoutRecord(topologyId, quadCount, [](std::size_t q) {
        return std::pair{static_cast<int>(2 * q), static_cast<int>(2 * q + 1)};
    });
}

std::vector<LogicalQuad> readQuadLayout(const Entity& entity, const PolygonMesh& mesh)
{
    return savedQuadLayout(entity, mesh, [&] { return meshTopologyId(mesh); });
}

QJsonObject quadLayoutReport(Entity& entity, const PolygonMesh& mesh, double angleDegrees)
{
    const std::vector<std::pair<int, int>> chosen = chooseQuadPairs(entity, mesh, angleDegrees, cornerTwins(mesh, false));
    const std::size_t triangleCount = mesh.triangles.size();
    if (chosen.empty())
        entity.meshEditing.remove(kQuadLayout);
    else
        entity.meshEditing.insert(kQuadLayout, quadLayoutRecord(mesh, chosen));

    const auto n = static_cast<double>(chosen.size());
    QJsonObject report;
    report.insert(QLatin1String("logical_quads"), static_cast<qint64>(chosen.size()));
    report.insert(QLatin1String("unpaired_triangles"), static_cast<qint64>(triangleCount - 2 * chosen.size()));
    report.insert(QLatin1String("covered_triangle_fraction"),
                  triangleCount ? 2.0 * n / static_cast<double>(triangleCount) : 0.0);
    report.insert(QLatin1String("geometry_storage"), QStringLiteral("native_triangles_with_quad_adjacency"));
    return report;
}

std::vector<SubdFace> subdControlFaces(const PolygonMesh& mesh, const Entity& entity, bool layoutGiven,
                                       std::vector<std::pair<int, int>>& pairsOut, QString& topologyId)
{
    topologyId.clear();
    // At least half the triangles stay faces, as the pairs are disjoint:
    // that many are made on a worker while a large cage is paired.
    const std::size_t triangleCount = mesh.triangles.size();
    const std::launch launch = triangleCount >= (1 << 16) ? meshWorkerLaunch() : std::launch::deferred;
    std::future<std::vector<SubdFace>> prepared = std::async(launch, [triangleCount] {
        std::vector<SubdFace> faces;
        faces.reserve(triangleCount);
        faces.resize(triangleCount / 2);
        return faces;
    });
    const CornerTwins twins = cornerTwins(mesh, true);
    if (twins.nonManifold)
        throw std::runtime_error("Repair nonmanifold edges before applying SubD.");
    if (twins.pinched)
        throw std::runtime_error("Repair disconnected face fans before applying SubD.");

    const std::vector<LogicalQuad> saved =
        savedQuadLayout(entity, mesh, [&] { return topologyId = meshTopologyId(mesh); });
    // Chosen pairs are disjoint and each makes a quad: what saving them and
    // reading them back would give. Their corners are found where the faces
    // are written.
    const bool chose = !layoutGiven && saved.empty();
    const std::vector<std::pair<int, int>> chosen =
        chose ? chooseQuadPairs(entity, mesh, 36.0, twins) : std::vector<std::pair<int, int>>();
    const std::size_t quadCount = chose ? chosen.size() : saved.size();
    const auto pairAt = [&](std::size_t q) {
        return chose ? chosen[q] : std::pair{saved[q].first, saved[q].second};
    };

    // Quads in pair order, then the triangles left, each part placed after
    // the faces of the parts before it.
    constexpr std::size_t partSize = 1 << 13;
    std::vector<char> keptQuad(quadCount, 0);
    std::vector<char> used(triangleCount, 0);
    std::vector<std::size_t> quadsBefore(meshPartCount(quadCount, partSize) + 1, 0);
    forEachMeshPart(quadCount, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::size_t kept = 0;
        for (std::size_t q = begin; q < end; ++q) {
            const auto [first, second] = pairAt(q);
            if (!sameAppearance(entity, first, second) || !sameSharedUvs(mesh, first, second))
                continue;
            keptQuad[q] = 1;
            used[static_cast<std::size_t>(first)] = used[static_cast<std::size_t>(second)] = 1;
            ++kept;
        }
        quadsBefore[part + 1] = kept;
    });
    std::vector<std::size_t> trianglesBefore(meshPartCount(triangleCount, partSize) + 1, 0);
    forEachMeshPart(triangleCount, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        trianglesBefore[part + 1] = static_cast<std::size_t>(std::count(used.begin() + static_cast<std::ptrdiff_t>(begin),
                                                                        used.begin() + static_cast<std::ptrdiff_t>(end), 0));
    });
    for (std::size_t part = 1; part < quadsBefore.size(); ++part)
        quadsBefore[part] += quadsBefore[part - 1];
    trianglesBefore[0] = quadsBefore.back();
    for (std::size_t part = 1; part < trianglesBefore.size(); ++part)
        trianglesBefore[part] += trianglesBefore[part - 1];

    std::vector<SubdFace> faces = prepared.get();
    faces.resize(trianglesBefore.back());
    pairsOut.resize(quadsBefore.back());
    // The quads' parts, then the triangles' parts, in one split range.
    const std::size_t quadParts = meshPartCount(quadCount, partSize);
    const std::size_t triangleParts = meshPartCount(triangleCount, partSize);
    forEachMeshPart(quadParts + triangleParts, 1, [&](std::size_t part, std::size_t, std::size_t) {
        if (part < quadParts) {
            std::size_t at = quadsBefore[part];
            for (std::size_t q = part * partSize; q < std::min(quadCount, (part + 1) * partSize); ++q) {
                if (!keptQuad[q])
                    continue;
                const auto [first, second] = pairAt(q);
                SubdFace& face = faces[at];
                face.corner = chose ? *quadCorners(mesh.triangles[static_cast<std::size_t>(first)],
                                                   mesh.triangles[static_cast<std::size_t>(second)])
                                    : saved[q].corner;
                face.count = 4;
                face.source = first;
                for (std::size_t i = 0; i < 4; ++i) {
                    bool found = false;
                    face.uv[i] = cornerUv(mesh, first, face.corner[i], found);
                    if (!found)
                        face.uv[i] = cornerUv(mesh, second, face.corner[i], found);
                }
                pairsOut[at++] = {first, second};
            }
            return;
        }
        const std::size_t triangles = part - quadParts;
        std::size_t at = trianglesBefore[triangles];
        for (std::size_t t = triangles * partSize; t < std::min(triangleCount, (triangles + 1) * partSize); ++t) {
            if (used[t])
                continue;
            SubdFace& face = faces[at++];
            for (std::size_t i = 0; i < 3; ++i) {
                face.corner[i] = mesh.triangles[t][i];
                if (!mesh.uvs.empty())
                    face.uv[i] = mesh.uvs[3 * t + i];
            }
            face.count = 3;
            face.source = static_cast<int>(t);
        }
    });
    return faces;
}

std::vector<SubdFace> subdControlFaces(const PolygonMesh& mesh, Entity entity, bool layoutGiven, QJsonObject& layoutOut)
{
    std::vector<std::pair<int, int>> pairs;
    QString topologyId;
    std::vector<SubdFace> faces = subdControlFaces(mesh, entity, layoutGiven, pairs, topologyId);
    layoutOut = layoutRecord(topologyId.isEmpty() ? meshTopologyId(mesh) : topologyId, pairs);
    return faces;
}

void remapSubdFaceAppearance(Entity& entity, const std::vector<SubdFace>& controlFaces, int level)
{
    if (entity.faceColors.isEmpty() && entity.renderFaceMaterials.isEmpty())
        return;
    QMap<int, QColor> colours;
    QMap<int, QString> materials;
    const std::size_t perCorner = std::size_t{2} << (2 * (level - 1));
    int key = 1;
    for (const SubdFace& face : controlFaces) {
        const auto c = entity.faceColors.constFind(face.source + 1);
        const auto m = entity.renderFaceMaterials.constFind(face.source + 1);
        const int end = key + static_cast<int>(perCorner * static_cast<std::size_t>(face.count));
        // Keys rise, so each insert goes at the end.
        for (; key < end; ++key) {
            if (c != entity.faceColors.cend())
                colours.insert(colours.cend(), key, c.value());
            if (m != entity.renderFaceMaterials.cend())
                materials.insert(materials.cend(), key, m.value());
        }
    }
    entity.faceColors = colours;
    entity.renderFaceMaterials = materials;
}

} // namespace ruvo
