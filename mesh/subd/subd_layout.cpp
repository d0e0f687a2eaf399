#include "mesh/subd/subd_layout.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/corner_fans.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_parts.h"
#include "model/records/entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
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

QJsonObject layoutRecord(const QString& topologyId, const std::vector<std::pair<int, int>>& pairs)
{
    QByteArray stream(static_cast<qsizetype>(8 * pairs.size()), Qt::Uninitialized);
    char* at = stream.data();
    for (const auto& [first, second] : pairs) {
        storeBigEndian(at, first);
        storeBigEndian(at + 4, second);
        at += 8;
    }
    QJsonObject record;
    record.insert(QLatin1String("topology_id"), topologyId);
    record.insert(QLatin1String("pairs"), base64Json(stream));
    return record;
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

struct Proposal {
    int lower;
    int higher;
    double score;
};

// Highest score first, equal scores by triangle pair: the order of sorting
// with that comparison, got by placing the pairs by their lower triangle
// (each has at most three) and then ranking them by score in stable
// radix passes, in a fraction of a comparison sort's time.
std::vector<Proposal> bestFirst(std::vector<Proposal> proposals, std::size_t triangleCount)
{
    std::vector<std::uint32_t> start(triangleCount + 1, 0);
    for (const Proposal& p : proposals)
        ++start[static_cast<std::size_t>(p.lower) + 1];
    for (std::size_t t = 0; t < triangleCount; ++t)
        start[t + 1] += start[t];
    // Every slot is written below: a copy spares zeroing megabytes first.
    std::vector<Proposal> sorted = proposals;
    std::vector<std::uint32_t> filled(start.begin(), start.end() - 1);
    for (const Proposal& p : proposals) {
        std::uint32_t& at = filled[static_cast<std::size_t>(p.lower)];
        std::size_t i = at++;
        for (; i > start[static_cast<std::size_t>(p.lower)] && sorted[i - 1].higher > p.higher; --i)
            sorted[i] = sorted[i - 1];
        sorted[i] = p;
    }

    // Descending score as an unsigned key; adding 0.0 makes -0 equal +0.
    const auto key = [](const Proposal& p) {
        const double score = p.score + 0.0;
        std::uint64_t bits;
        std::memcpy(&bits, &score, sizeof bits);
        return ~((bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63));
    };
    std::vector<std::uint32_t> count(std::size_t{1} << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (const Proposal& p : sorted)
            ++count[(key(p) >> shift) & 0xffff];
        if (std::find(count.begin(), count.end(), static_cast<std::uint32_t>(sorted.size())) != count.end())
            continue; // every key has this digit
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count)
            sum += std::exchange(c, sum);
        for (const Proposal& p : sorted)
            proposals[count[(key(p) >> shift) & 0xffff]++] = p;
        sorted.swap(proposals);
    }
    return sorted;
}

// Scored candidate pairs across the given edges, in edge order.
std::vector<Proposal> proposeQuads(const Entity& entity, const PolygonMesh& mesh, const std::vector<Vec3>& normals,
                                   double minimumCosine, bool painted, const MeshEdge* from, const MeshEdge* to)
{
    const std::size_t triangleCount = mesh.triangles.size();
    std::vector<Proposal> proposals;
    proposals.reserve(static_cast<std::size_t>(to - from));
    for (const MeshEdge* it = from; it != to; ++it) {
        const MeshEdge& edge = *it;
        if (edge.nonManifold || edge.forward < 0 || edge.backward < 0)
            continue;
        const int a = edge.forward / 3;
        const int b = edge.backward / 3;
        if (a == b || static_cast<std::size_t>(a) >= triangleCount || static_cast<std::size_t>(b) >= triangleCount)
            continue;
        const Vec3& na = normals[static_cast<std::size_t>(a)];
        const Vec3& nb = normals[static_cast<std::size_t>(b)];
        const double alignment = dot(na, nb);
        if (alignment < minimumCosine || (painted && !sameAppearance(entity, a, b))
            || !sameSharedUvs(mesh, a, b))
            continue;
        const auto q = quadCorners(mesh.triangles[static_cast<std::size_t>(a)], mesh.triangles[static_cast<std::size_t>(b)]);
        if (!q)
            continue;
        const Vec3 up = na + nb;
        bool convex = true;
        double sum = 0.0;
        double shortest = 0.0;
        double longest = 0.0;
        // Side i runs from corner i to corner i + 1; each length is taken once.
        std::array<Vec3, 4> side;
        std::array<double, 4> sideLength{};
        for (std::size_t i = 0; i < 4; ++i) {
            side[i] = mesh.vertices[(*q)[(i + 1) % 4]] - mesh.vertices[(*q)[i]];
            sideLength[i] = length(side[i]);
        }
        for (int i = 0; i < 4; ++i) {
            const Vec3& e1 = side[static_cast<std::size_t>(i)];
            const Vec3& e2 = side[static_cast<std::size_t>((i + 1) % 4)];
            convex = convex && dot(cross(e1, e2), up) > 1e-12;
            const double l1 = sideLength[static_cast<std::size_t>(i)];
            sum += std::abs(dot(e1, e2)) / std::max(l1 * sideLength[static_cast<std::size_t>((i + 1) % 4)], 1e-24);
            shortest = i == 0 ? l1 : std::min(shortest, l1);
            longest = i == 0 ? l1 : std::max(longest, l1);
        }
        const double ratio = longest > 0.0 ? shortest / longest : 0.0;
        if (!convex || ratio < 0.2 || sum > 2.5)
            continue;
        proposals.push_back({std::min(a, b), std::max(a, b), 1.0 + alignment + ratio - 0.25 * sum});
    }
    return proposals;
}

// The automatic pairing: neighbours within the angle, same appearance,
// convex and not too thin, best first. Edges are scored in fixed parts on
// worker threads and the parts joined in edge order.
std::vector<std::pair<int, int>> chooseQuadPairs(const Entity& entity, const PolygonMesh& mesh, double angleDegrees,
                                                 const std::vector<MeshEdge>& edges)
{
    const std::vector<Vec3> normals = triangleNormals(mesh, mesh.vertices);
    const double minimumCosine = std::cos(angleDegrees * std::numbers::pi / 180.0);
    const std::size_t triangleCount = mesh.triangles.size();

    const bool painted = !entity.faceColors.isEmpty() || !entity.renderFaceMaterials.isEmpty();
    constexpr std::size_t partSize = 1 << 15;
    std::vector<std::vector<Proposal>> found(meshPartCount(edges.size(), partSize));
    forEachMeshPart(edges.size(), partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        found[part] = proposeQuads(entity, mesh, normals, minimumCosine, painted, edges.data() + begin,
                                   edges.data() + end);
    });
    std::size_t proposalCount = 0;
    for (const std::vector<Proposal>& some : found)
        proposalCount += some.size();
    std::vector<Proposal> proposals;
    proposals.reserve(proposalCount);
    for (const std::vector<Proposal>& some : found)
        proposals.insert(proposals.end(), some.begin(), some.end());
    found.clear();
    proposals = bestFirst(std::move(proposals), triangleCount);
    std::vector<bool> used(triangleCount, false);
    std::vector<std::pair<int, int>> chosen;
    for (const Proposal& p : proposals) {
        if (used[static_cast<std::size_t>(p.lower)] || used[static_cast<std::size_t>(p.higher)])
            continue;
        used[static_cast<std::size_t>(p.lower)] = used[static_cast<std::size_t>(p.higher)] = true;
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

std::vector<LogicalQuad> readQuadLayout(const Entity& entity, const PolygonMesh& mesh)
{
    return savedQuadLayout(entity, mesh, [&] { return meshTopologyId(mesh); });
}

QJsonObject quadLayoutReport(Entity& entity, const PolygonMesh& mesh, double angleDegrees)
{
    const std::vector<std::pair<int, int>> chosen = chooseQuadPairs(entity, mesh, angleDegrees, buildEdgeList(mesh));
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

std::vector<SubdFace> subdControlFaces(const PolygonMesh& mesh, Entity entity, bool layoutGiven, QJsonObject& layoutOut)
{
    const std::vector<MeshEdge> edges = buildEdgeList(mesh);
    for (const MeshEdge& edge : edges) {
        if (edge.nonManifold)
            throw std::runtime_error("Repair nonmanifold edges before applying SubD.");
    }
    if (hasPinchedFans(mesh, edges))
        throw std::runtime_error("Repair disconnected face fans before applying SubD.");

    // The cage's id is hashed once for the saved layout and the one given back.
    QString topologyId;
    const auto cageId = [&] {
        if (topologyId.isEmpty())
            topologyId = meshTopologyId(mesh);
        return topologyId;
    };
    std::vector<LogicalQuad> quads = savedQuadLayout(entity, mesh, cageId);
    if (!layoutGiven && quads.empty()) {
        // Chosen pairs are disjoint and each makes a quad: what saving
        // them and reading them back would give.
        for (const auto& [first, second] : chooseQuadPairs(entity, mesh, 36.0, edges))
            quads.push_back({*quadCorners(mesh.triangles[static_cast<std::size_t>(first)],
                                          mesh.triangles[static_cast<std::size_t>(second)]),
                             first, second});
    }

    const std::size_t triangleCount = mesh.triangles.size();
    std::vector<bool> used(triangleCount, false);
    std::vector<SubdFace> faces;
    faces.reserve(triangleCount);
    std::vector<std::pair<int, int>> pairs;
    for (const LogicalQuad& quad : quads) {
        if (!sameAppearance(entity, quad.first, quad.second) || !sameSharedUvs(mesh, quad.first, quad.second))
            continue;
        SubdFace face;
        face.corner = quad.corner;
        face.count = 4;
        face.source = quad.first;
        for (std::size_t i = 0; i < 4; ++i) {
            bool found = false;
            face.uv[i] = cornerUv(mesh, quad.first, quad.corner[i], found);
            if (!found)
                face.uv[i] = cornerUv(mesh, quad.second, quad.corner[i], found);
        }
        faces.push_back(face);
        used[static_cast<std::size_t>(quad.first)] = used[static_cast<std::size_t>(quad.second)] = true;
        pairs.emplace_back(quad.first, quad.second);
    }
    for (std::size_t t = 0; t < triangleCount; ++t) {
        if (used[t])
            continue;
        SubdFace face;
        for (std::size_t i = 0; i < 3; ++i) {
            face.corner[i] = mesh.triangles[t][i];
            if (!mesh.uvs.empty())
                face.uv[i] = mesh.uvs[3 * t + i];
        }
        face.count = 3;
        face.source = static_cast<int>(t);
        faces.push_back(face);
    }
    layoutOut = layoutRecord(cageId(), pairs);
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
