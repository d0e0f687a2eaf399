/*
 * Splits each control quad on a ring into two quads and brings the data attached to the cage
 * along. The selection and creases are read from the old cage first; the rebuild then supplies the
 * cut vertices, and the triangle, UV, source and pair lists are put together anew, with untouched
 * triangles ahead of the split quads. The source list drives the face attributes and mask, while
 * the parent edges drive the creases. Layout and surface are checked on the cut cage before SubD
 * replaces it, so everything reported about the cage is taken before that step.
 */
#include "mesh/cage/cage_loop_cut.h"

#include "mesh/cage/edge_ring.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/profile_surface.h"
#include "mesh/core/report_json.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_cage_edit.h"
#include "mesh/subd/subd_creases.h"
#include "model/records/entity.h"

#include <QJsonArray>

#include <stdexcept>
#include <unordered_map>

namespace ruvo {
namespace {

// Bits are stored lowest first within each byte: index 10 is bit 2 of byte 1.
bool bit(const QByteArray& bits, int index)
{
    return (static_cast<unsigned char>(bits[index / 8]) >> (index % 8)) & 1u;
}

// UVs are stored per triangle corner, so the vertex has to be found in one of the pair's
// triangles. A corner on the shared diagonal occurs in both, and the first triangle's UV is used.
MeshUv quadCornerUv(const std::vector<std::array<std::uint32_t, 3>>& triangles, const std::vector<MeshUv>& uvs,
                    const LogicalQuad& quad, std::uint32_t corner)
{
    for (const int t : {quad.first, quad.second})
        for (std::size_t k = 0; k < 3; ++k)
            if (triangles[static_cast<std::size_t>(t)][k] == corner)
                return uvs[3 * static_cast<std::size_t>(t) + k];
    return {0.0, 0.0};
}

} // namespace

void appendCageQuad(CageCutLists& lists, const std::array<std::uint32_t, 4>& q, const std::array<MeshUv, 4>& uvs,
                    std::uint64_t source)
{
    // Both triangles must fit, so the last accepted size is two below the limit. Throwing before
    // anything is appended keeps the lists in step.
    if (lists.triangles.size() >= maxMeshTriangles - 1)
        throw std::runtime_error("The ring cut exceeds the mesh triangle limit.");
    const auto n = static_cast<std::int32_t>(lists.triangles.size());
    appendBigEndian(lists.pairs, n);
    appendBigEndian(lists.pairs, n + 1);
    lists.triangles.push_back({q[0], q[1], q[2]});
    lists.triangles.push_back({q[0], q[2], q[3]});
    lists.sources.push_back(source);
    lists.sources.push_back(source);
    if (lists.hasUvs)
        lists.uvs.insert(lists.uvs.end(), {uvs[0], uvs[1], uvs[2], uvs[0], uvs[2], uvs[3]});
}

QJsonObject loopCutCage(QJsonObject& result, PolygonMesh& cage, Entity& entity, const SubdCageEdit& edit,
                        std::uint32_t a, std::uint32_t b, double t, const std::atomic<bool>* cancel)
{
    // Written as a negated range so that NaN is refused as well.
    if (!(t > 0.0 && t < 1.0))
        throw std::runtime_error("Choose a fraction strictly between zero and one.");
    const EdgeRing ring = traceEdgeRing(entity, cage, a, b);
    CutEdges cut;
    cut.fractions = orderLoopCutRing(ring, a, b, t);
    cut.edges.insert(ring.edges.begin(), ring.edges.end());

    // The loop count, selection and creases describe the uncut cage and must be taken before the
    // rebuild. The count is what the cut surface is later checked against.
    const int loops = meshDiagnostics(cage, false, std::nullopt, cancel).value(QLatin1String("boundary_loops_global")).toInt();
    const QJsonObject selection = currentMeshSelection(entity, cage);
    SubdCreases creases = readSubdCreases(cage, entity);

    const auto triangleCount = static_cast<int>(cage.triangles.size());
    const QJsonObject sets = selection.value(QLatin1String("face_sets")).toObject();
    for (auto it = sets.constBegin(); it != sets.constEnd(); ++it) {
        const QByteArray bits = base64FromJson(it.value());
        // A set has one bit per triangle, rounded up to whole bytes, so 12 triangles need 2. A set
        // of another length is passed over in this check.
        if (bits.size() != (triangleCount + 7) / 8)
            continue;
        for (const RingSpan& span : ring.spans) {
            const LogicalQuad& quad = edit.quads[static_cast<std::size_t>(span.quad)];
            // Each new quad takes its membership from one old triangle. A set covering half a quad
            // is split along the diagonal, and that shape cannot be carried over to strips on
            // either side of the cut.
            if (bit(bits, quad.first) != bit(bits, quad.second))
                throw std::runtime_error("A face set covers half a quad on the ring. Set membership on the whole quad first.");
        }
    }

    const auto oldTriangles = cage.triangles;
    const auto oldUvs = cage.uvs;
    const std::size_t oldVertices = cage.vertices.size();
    std::vector<std::uint64_t> rebuiltSources;
    ParentEdges parents;
    // The rebuild is used for its new vertices and for the triangles off the ring. Its triangles
    // inside crossed quads are dropped below, because they do not follow the quad pairing.
    rebuildWithCutEdges(cage, cut, &rebuiltSources, &parents);

    std::unordered_map<std::uint64_t, std::uint32_t> newVertex;
    std::vector<double> fractions;
    fractions.reserve(parents.size());
    for (std::size_t i = 0; i < parents.size(); ++i) {
        // New vertices follow the old ones in parent order: with 100 old vertices, parents[3]
        // belongs to vertex 103. The fractions list keeps the same order for the mask.
        newVertex[edgeKey(parents[i][0], parents[i][1])] = static_cast<std::uint32_t>(oldVertices + i);
        fractions.push_back(cutFraction(cut, parents[i][0], parents[i][1]));
    }

    std::vector<char> crossed(oldTriangles.size(), 0);
    std::vector<std::int32_t> spanOfQuad(edit.quads.size(), -1);
    for (std::size_t s = 0; s < ring.spans.size(); ++s) {
        const LogicalQuad& quad = edit.quads[static_cast<std::size_t>(ring.spans[s].quad)];
        crossed[static_cast<std::size_t>(quad.first)] = crossed[static_cast<std::size_t>(quad.second)] = 1;
        spanOfQuad[static_cast<std::size_t>(ring.spans[s].quad)] = static_cast<std::int32_t>(s);
    }
    CageCutLists lists;
    lists.hasUvs = !oldUvs.empty();
    std::vector<std::int32_t> moved(oldTriangles.size(), -1);
    for (std::size_t i = 0; i < cage.triangles.size(); ++i) {
        const std::uint64_t source = rebuiltSources[i];
        // Triangles off the ring are copied first, and moved records where each one landed so that
        // its pair can be renumbered in the next loop.
        if (crossed[source])
            continue;
        moved[source] = static_cast<std::int32_t>(lists.triangles.size());
        lists.triangles.push_back(cage.triangles[i]);
        lists.sources.push_back(source);
        if (lists.hasUvs)
            lists.uvs.insert(lists.uvs.end(), cage.uvs.begin() + static_cast<std::ptrdiff_t>(3 * i),
                             cage.uvs.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
    }
    for (std::size_t q = 0; q < edit.quads.size(); ++q) {
        const LogicalQuad& quad = edit.quads[q];
        // An untouched quad keeps its two triangles and only needs their new indices. A crossed
        // one adds two pairs through appendCageQuad instead.
        if (spanOfQuad[q] < 0) {
            appendBigEndian(lists.pairs, moved[static_cast<std::size_t>(quad.first)]);
            appendBigEndian(lists.pairs, moved[static_cast<std::size_t>(quad.second)]);
            continue;
        }
        const RingSpan& span = ring.spans[static_cast<std::size_t>(spanOfQuad[q])];
        int side = -1;
        // Finds which side of the quad the ring enters by, so that c() can number the corners from
        // there. With corners 4, 7, 9, 5 and entry edge 9-5, side is 2 and c(0) to c(3) are 9, 5,
        // 4, 7.
        for (int l = 0; l < 4 && side < 0; ++l)
            if (edgeKey(quad.corner[static_cast<std::size_t>(l)], quad.corner[static_cast<std::size_t>((l + 1) % 4)]) == span.entry)
                side = l;
        if (side < 0)
            throw std::runtime_error("Could not match the selected ring to the saved control face.");
        const auto c = [&](int i) { return quad.corner[static_cast<std::size_t>((side + i) % 4)]; };
        const auto vertexOn = [&](std::uint32_t p, std::uint32_t q2) {
            const auto it = newVertex.find(edgeKey(p, q2));
            if (it == newVertex.end())
                throw std::runtime_error("Could not match the selected ring to the saved control face.");
            return it->second;
        };
        const std::uint32_t e = vertexOn(c(0), c(1));
        // The opposite edge is read from c(3) to c(2), so it runs the same way as c(0) to c(1),
        // and both cut points lie on matching sides.
        const std::uint32_t x = vertexOn(c(3), c(2));
        std::array<MeshUv, 4> uv{};
        if (lists.hasUvs) {
            for (int i = 0; i < 4; ++i)
                uv[static_cast<std::size_t>(i)] = quadCornerUv(oldTriangles, oldUvs, quad, c(i));
        }
        const MeshUv ue = lerpUv(uv[0], uv[1], cutFraction(cut, c(0), c(1)));
        const MeshUv ux = lerpUv(uv[3], uv[2], cutFraction(cut, c(3), c(2)));
        // The new edge runs e to x in the first quad and x to e in the second, so both keep the
        // old winding. Each half names a different old triangle as its source.
        appendCageQuad(lists, {c(0), e, x, c(3)}, {uv[0], ue, ux, uv[3]}, static_cast<std::uint64_t>(quad.first));
        appendCageQuad(lists, {e, c(1), c(2), x}, {ue, uv[1], uv[2], ux}, static_cast<std::uint64_t>(quad.second));
    }
    cage.triangles = std::move(lists.triangles);
    cage.uvs = std::move(lists.uvs);

    // The source list has one entry per new triangle, in order, so it must stay aligned with the
    // triangles moved into the cage above.
    remapMeshFaceAttributes(entity, cage.triangles.size(), lists.sources);
    carrySculptMask(entity, cage, selection, lists.sources, parents, fractions);
    // A creased edge that was cut no longer exists, so its value passes unchanged to both halves:
    // 3-8 with value 2 becomes 3-v and v-8, each with 2. The value is copied out first because
    // erasing invalidates the iterator.
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const auto it = creases.edges.find(edgeKey(parents[i][0], parents[i][1]));
        if (it == creases.edges.end())
            continue;
        const double s = it->second;
        creases.edges.erase(it);
        const auto v = static_cast<std::uint32_t>(oldVertices + i);
        creases.edges[edgeKey(v, parents[i][0])] = s;
        creases.edges[edgeKey(v, parents[i][1])] = s;
    }
    storeSubdCreases(entity, cage, creases);
    QJsonObject layout;
    // The layout is tied to the cut topology, so the id is computed after the new triangles are in
    // place.
    layout.insert(QLatin1String("topology_id"), meshTopologyId(cage));
    layout.insert(QLatin1String("pairs"), base64Json(lists.pairs));
    entity.meshEditing.insert(QLatin1String("quad_layout"), layout);
    // Each crossed quad adds one: 24 quads with 8 crossed give 32. A ring passing the same quad
    // twice would fail here too, since spanOfQuad holds one span per quad.
    const std::size_t quadCount = edit.quads.size() + ring.spans.size();
    if (readQuadLayout(entity, cage).size() != quadCount)
        throw std::runtime_error("The ring cut did not preserve the logical quad layout.");
    validateProfileSurface(cage, loops, cancel, 1);

    // makeSubdCage works on this same mesh, so the cage's id, bounds and size have to be captured
    // first.
    const QString cageTopology = meshTopologyId(cage);
    const QJsonObject bounds = boundsJson(transformedBounds(cage.vertices, gp_Trsf()));
    const std::size_t triangles = cage.triangles.size();
    makeSubdCage(result, cage, entity, edit.level);
    // At level 0 the check above already covers the result; at other levels the evaluated surface
    // is checked as well.
    if (edit.level != 0)
        validateProfileSurface(cage, loops, cancel, 1);

    QJsonArray controls;
    for (const std::uint64_t key : ring.edges) {
        // The list stops at 128 entries to bound the report; new_control_count still gives the
        // full number. The edge key holds one vertex index in its upper 32 bits and the other in
        // its lower 32.
        if (controls.size() >= 128)
            break;
        controls.append(QJsonObject{{QStringLiteral("edge_vertices"),
                                     QJsonArray{static_cast<qint64>(key >> 32), static_cast<qint64>(key & 0xffffffffu)}},
                                    {QStringLiteral("index"), static_cast<qint64>(newVertex.at(key))}});
    }
    result.insert(QLatin1String("cage_topology_id"), cageTopology);
    result.insert(QLatin1String("cage_bounds"), bounds);
    result.insert(QLatin1String("cage_triangle_count"), static_cast<qint64>(triangles));
    result.insert(QLatin1String("cage_quad_count"), static_cast<qint64>(quadCount));
    result.insert(QLatin1String("crossed_quads"), static_cast<qint64>(ring.spans.size()));
    result.insert(QLatin1String("new_control_count"), static_cast<qint64>(parents.size()));
    result.insert(QLatin1String("new_controls"), controls);
    result.insert(QLatin1String("new_controls_truncated"), controls.size() < static_cast<qsizetype>(parents.size()));
    result.insert(QLatin1String("closed_ring"), ring.closed);
    result.insert(QLatin1String("fraction"), t);
    return result;
}

} // namespace ruvo
