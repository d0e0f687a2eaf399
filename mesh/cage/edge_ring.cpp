/*
 * Walks a ring of logical quads outward from one edge and works out where a loop cut crosses each
 * edge on the way. traceEdgeRing goes from a quad side to the opposite side and records one span
 * per quad. orderLoopCutRing then reads the spans in that same order to carry one cut fraction
 * across diagonals and exits, so they must not be reordered in between. The two JSON functions
 * page the ring and the saved layout.
 */
#include "mesh/cage/edge_ring.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/mesh_identity.h"
#include "model/records/argument_readers.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace ruvo {
namespace {

constexpr int kPage = 128;

QJsonArray edgeJson(std::uint64_t key)
{
    return {static_cast<qint64>(key >> 32), static_cast<qint64>(key & 0xffffffffu)};
}

// Side l of the quad that is this edge, -1 when none (the diagonal).
int sideOf(const LogicalQuad& quad, std::uint64_t key)
{
    for (int l = 0; l < 4; ++l)
        if (edgeKey(quad.corner[static_cast<std::size_t>(l)], quad.corner[static_cast<std::size_t>((l + 1) % 4)]) == key)
            return l;
    return -1;
}

} // namespace

std::int32_t readTopologyIndex(const QJsonArray& array, const PolygonMesh& mesh, int i)
{
    // The element is wrapped in an object so that requiredNumber can read it by key. An i outside
    // the array gives an undefined value, which QJsonObject does not store, so the key is then
    // missing.
    const QJsonObject holder{{QStringLiteral("index"), array.at(i)}};
    const double value = requiredNumber(holder, QStringLiteral("index"), 0.0, static_cast<double>(mesh.vertices.size()) - 1.0);
    if (value != std::floor(value))
        throw std::runtime_error("Use a whole number for topology indices, degrees of curves and regions.");
    return static_cast<std::int32_t>(value);
}

EdgeRing traceEdgeRing(const Entity& entity, const PolygonMesh& mesh, std::uint32_t a, std::uint32_t b)
{
    const std::vector<LogicalQuad> quads = readQuadLayout(entity, mesh);
    if (quads.empty())
        throw std::runtime_error("Build a logical quad layout before tracing a ring.");
    // Maps a triangle to its quad; triangles outside the layout keep -1 and are skipped by the
    // walk.
    std::vector<std::int32_t> quadOf(mesh.triangles.size(), -1);
    for (std::size_t q = 0; q < quads.size(); ++q)
        quadOf[static_cast<std::size_t>(quads[q].first)] = quadOf[static_cast<std::size_t>(quads[q].second)] =
            static_cast<std::int32_t>(q);
    std::vector<std::int32_t> spanOf(quads.size(), -1);
    const MeshEdgeMap edges = buildEdgeMap(mesh);

    EdgeRing ring;
    ring.edges.push_back(edgeKey(a, b));
    std::unordered_set<std::uint64_t> reached{ring.edges.front()};
    // ring.edges is both result and work queue: exits are appended while it is read, hence the
    // index loop and the copied key. The reached set admits an edge once, so the walk ends.
    for (std::size_t at = 0; at < ring.edges.size(); ++at) {
        const std::uint64_t key = ring.edges[at];
        const auto found = edges.find(key);
        if (found == edges.end() || found->second.nonManifold)
            throw std::runtime_error("Select an unambiguous quad boundary edge for the ring.");
        int sides = 0;
        for (const std::int32_t half : {found->second.forward, found->second.backward}) {
            if (half < 0)
                continue;
            // Three half-edges belong to each triangle: half-edge 14 lies in triangle 4.
            const std::int32_t q = quadOf[static_cast<std::size_t>(half / 3)];
            if (q < 0)
                continue;
            const LogicalQuad& quad = quads[static_cast<std::size_t>(q)];
            const int l = sideOf(quad, key);
            if (l < 0)
                continue;
            ++sides;
            const std::int32_t known = spanOf[static_cast<std::size_t>(q)];
            // A visited quad may be met again through its entry or exit. Meeting it through
            // another side means the ring would cut it in both directions, which one span cannot
            // hold.
            if (known >= 0) {
                const RingSpan& span = ring.spans[static_cast<std::size_t>(known)];
                if (span.entry != key && span.exit != key)
                    throw std::runtime_error("The edge ring crosses itself inside a quad.");
                continue;
            }
            // c counts corners from the start of the entry side, so c(0) to c(1) and c(3) to c(2)
            // run the same way. With corners 4, 9, 2, 7 and entry 4-9, the exit is 7-2:
            // entryForward is true, exitForward false.
            const auto c = [&](int i) { return quad.corner[static_cast<std::size_t>((l + i) % 4)]; };
            RingSpan span;
            span.quad = q;
            span.entry = key;
            span.diagonal = edgeKey(quad.corner[0], quad.corner[2]);
            span.exit = edgeKey(c(3), c(2));
            span.entryForward = c(0) < c(1);
            // Entering by side 0 or 1, corner 0 lies at the start of the common direction; by side
            // 2 or 3 corner 2 does, which flips the comparison.
            span.diagonalForward = (l == 2 || l == 3) != (quad.corner[0] < quad.corner[2]);
            span.exitForward = c(3) < c(2);
            spanOf[static_cast<std::size_t>(q)] = static_cast<std::int32_t>(ring.spans.size());
            ring.spans.push_back(span);
            if (reached.insert(span.exit).second)
                ring.edges.push_back(span.exit);
        }
        if (sides == 0)
            throw std::runtime_error("Select a quad boundary edge, not its internal triangle diagonal.");
        if (sides == 1)
            ring.closed = false;
    }
    return ring;
}

QJsonObject edgeRingJson(const EdgeRing& ring, int offset)
{
    QJsonArray spans;
    const auto count = static_cast<int>(ring.spans.size());
    int i = std::max(offset, 0);
    // From offset 0, a ring of 300 spans comes in pages of 128, 128 and 44, and the last has no
    // next_quad_offset.
    for (; i < count && spans.size() < kPage; ++i) {
        const RingSpan& span = ring.spans[static_cast<std::size_t>(i)];
        spans.append(QJsonObject{{QStringLiteral("quad"), span.quad},
                                 {QStringLiteral("entry_edge"), edgeJson(span.entry)},
                                 {QStringLiteral("exit_edge"), edgeJson(span.exit)}});
    }
    QJsonObject out;
    out.insert(QLatin1String("spans"), spans);
    out.insert(QLatin1String("closed"), ring.closed);
    out.insert(QLatin1String("quad_count"), count);
    out.insert(QLatin1String("edge_count"), static_cast<qint64>(ring.edges.size()));
    if (i < count)
        out.insert(QLatin1String("next_quad_offset"), offset + static_cast<int>(spans.size()));
    return out;
}

QJsonObject quadLoopsReport(const Entity& entity, const PolygonMesh& mesh, int offset)
{
    const std::vector<LogicalQuad> quads = readQuadLayout(entity, mesh);
    const auto count = static_cast<int>(quads.size());
    QJsonArray list;
    int i = std::max(offset, 0);
    for (; i < count && list.size() < kPage; ++i) {
        const LogicalQuad& q = quads[static_cast<std::size_t>(i)];
        list.append(QJsonObject{
            {QStringLiteral("quad"), i},
            {QStringLiteral("vertices"), QJsonArray{static_cast<qint64>(q.corner[0]), static_cast<qint64>(q.corner[1]),
                                                    static_cast<qint64>(q.corner[2]), static_cast<qint64>(q.corner[3])}},
            {QStringLiteral("triangles"), QJsonArray{q.first, q.second}}});
    }
    QJsonObject out;
    out.insert(QLatin1String("quad_loops"), list);
    out.insert(QLatin1String("quad_count"), count);
    if (i < count)
        out.insert(QLatin1String("next_quad_offset"), offset + static_cast<int>(list.size()));
    return out;
}

EdgeFractions orderLoopCutRing(const EdgeRing& ring, std::uint32_t a, std::uint32_t b, double t)
{
    EdgeFractions fractions;
    // Fractions are stored from the lower vertex: t = 0.25 from 9 to 4 is kept as 0.75.
    fractions[edgeKey(a, b)] = a < b ? t : 1.0 - t;
    for (const RingSpan& span : ring.spans) {
        // The entry is the start edge or the exit of an earlier span, so its fraction is present
        // as long as a-b is the edge the ring was traced from.
        double o = fractions.at(span.entry);
        if (!span.entryForward)
            o = 1.0 - o;
        fractions.try_emplace(span.diagonal, span.diagonalForward ? o : 1.0 - o);
        const double exit = span.exitForward ? o : 1.0 - o;
        const auto [it, added] = fractions.try_emplace(span.exit, exit);
        // A closed ring reaches some edge a second time. If a twist has turned the direction
        // round, 0.25 meets 0.75 and the cut cannot join up; at 0.5 both agree.
        if (!added && std::abs(it->second - exit) > 1e-10)
            throw std::runtime_error("The ring reverses its direction. Select a midpoint cut for this layout.");
    }
    return fractions;
}

} // namespace ruvo
