#include "viewport/display/mesh_position_preview.h"

#include "geometry/exact/mesh_normals.h"
#include "model/records/entity_compare.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/display_object.h"
#include "viewport/display/group_by_key.h"
#include "viewport/display/preview_renderer.h"

#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>

namespace ruvo {

namespace {

using Triangle = std::array<std::uint32_t, 3>;

// Moved runs closer than this are sent as one.
constexpr std::uint32_t runGap = 256;
constexpr std::size_t maximumRuns = 1024;

// Runs run(part, begin, end) for the parts of [0, size) on Qt's thread pool
// (one part on this thread), in the way of the mesh records' helpers: the
// first failure by part order is thrown once every part has ended.
void concurrentParts(std::size_t size, std::size_t partSize,
                     const std::function<void(std::size_t, std::size_t, std::size_t)>& run)
{
    if (size <= partSize) {
        if (size > 0)
            run(0, 0, size);
        return;
    }
    std::vector<std::size_t> parts((size + partSize - 1) / partSize);
    std::vector<std::exception_ptr> failed(parts.size());
    for (std::size_t part = 0; part < parts.size(); ++part)
        parts[part] = part;
    QtConcurrent::blockingMap(parts, [&](std::size_t part) {
        try {
            run(part, part * partSize, std::min(size, (part + 1) * partSize));
        } catch (...) {
            failed[part] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failed)
        if (failure)
            std::rethrow_exception(failure);
}

std::uint32_t nextCorner(std::uint32_t c)
{
    return 3 * (c / 3) + (c % 3 + 1) % 3;
}

std::array<float, 3> placedPosition(const Vec3& p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

std::array<float, 3> turnedNormal(const gp_Trsf& placement, const Vec3& n)
{
    gp_Vec v(n.x, n.y, n.z);
    v.Transform(placement);
    return {static_cast<float>(v.X()), static_cast<float>(v.Y()), static_cast<float>(v.Z())};
}

std::array<double, 6> triangleBox(const std::vector<Vec3>& vertices, const Triangle& tri)
{
    const Vec3& a = vertices[tri[0]];
    const Vec3& b = vertices[tri[1]];
    const Vec3& c = vertices[tri[2]];
    return {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}),
            std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
}

void widen(std::array<double, 6>& box, const std::array<double, 6>& other)
{
    for (int i = 0; i < 3; ++i) {
        box[i] = std::min(box[i], other[i]);
        box[i + 3] = std::max(box[i + 3], other[i + 3]);
    }
}

} // namespace

// What depends on the triangles alone, kept across strokes on the same mesh.
struct MeshPositionPreview::TriangleIndex {
    std::vector<Triangle> triangles;
    // Corners of vertex v, ascending: corners[offsets[v]] to corners[offsets[v + 1]].
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> corners;
    // The vertex behind each edge-line vertex, in the build's order of lines,
    // and the line vertices of vertex v: lineSlots[lineOffsets[v]] to lineSlots[lineOffsets[v + 1]].
    std::vector<std::uint32_t> lineVertices;
    std::vector<std::uint32_t> lineOffsets;
    std::vector<std::uint32_t> lineSlots;

    TriangleIndex(const std::vector<Triangle>& tris, std::size_t vertexCount) : triangles(tris)
    {
        const std::size_t cornerCount = 3 * triangles.size();
        groupByKey(cornerCount, vertexCount, [this](std::size_t c) { return triangles[c / 3][c % 3]; }, offsets,
                   corners);

        // An edge is drawn once, from the first half-edge that names it,
        // in the direction that half-edge runs.
        const auto ends = [this](std::uint32_t c) {
            const Triangle& tri = triangles[c / 3];
            return std::pair{tri[c % 3], tri[(c % 3 + 1) % 3]};
        };
        std::vector<std::uint32_t> lowOffsets;
        std::vector<std::uint32_t> byLow;
        groupByKey(cornerCount, vertexCount, [&ends](std::size_t c) {
            const auto [a, b] = ends(static_cast<std::uint32_t>(c));
            return std::min(a, b);
        }, lowOffsets, byLow);
        std::vector<bool> first(cornerCount, false);
        for (std::size_t v = 0; v < vertexCount; ++v) {
            for (std::uint32_t i = lowOffsets[v]; i < lowOffsets[v + 1]; ++i) {
                const auto [a, b] = ends(byLow[i]);
                bool seen = false;
                for (std::uint32_t j = lowOffsets[v]; j < i && !seen; ++j) {
                    const auto [p, q] = ends(byLow[j]);
                    seen = std::max(p, q) == std::max(a, b);
                }
                first[byLow[i]] = !seen;
            }
        }
        for (std::uint32_t c = 0; c < cornerCount; ++c) {
            if (!first[c])
                continue;
            const auto [a, b] = ends(c);
            lineVertices.push_back(a);
            lineVertices.push_back(b);
        }
        groupByKey(lineVertices.size(), vertexCount, [this](std::size_t i) { return lineVertices[i]; }, lineOffsets,
                   lineSlots);
    }
};

// What depends on one pick tree's layout.
struct MeshPositionPreview::TreeIndex {
    std::weak_ptr<PolygonMeshPicker> picker;
    // The own-frame positions shown, once a first update has placed them all.
    std::vector<Vec3> shownLocal;
    std::vector<std::int32_t> leafOf; // per triangle
    std::vector<std::int32_t> parent; // per node, -1 at the root

    explicit TreeIndex(const std::shared_ptr<PolygonMeshPicker>& shared) : picker(shared)
    {
        const PolygonMeshPicker& tree = *shared;
        leafOf.assign(tree.triangles().size(), -1);
        parent.assign(tree.nodes.size(), -1);
        for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
            const PickerNode& node = tree.nodes[n];
            if (node.left >= 0) {
                parent[static_cast<std::size_t>(node.left)] = static_cast<std::int32_t>(n);
                parent[static_cast<std::size_t>(node.right)] = static_cast<std::int32_t>(n);
                continue;
            }
            for (std::int32_t k = 0; k < node.count; ++k)
                leafOf[static_cast<std::size_t>(tree.triangleOrder[static_cast<std::size_t>(node.first + k)])]
                    = static_cast<std::int32_t>(n);
        }
    }
};

MeshPositionPreview::MeshPositionPreview() = default;
MeshPositionPreview::~MeshPositionPreview() = default;

bool MeshPositionPreview::prepare(DisplayObject& object, const PolygonMesh& mesh)
{
    if (object.entity.kind != EntityKind::Mesh || !object.topology || !object.topology->meshPicker || mesh.rig)
        return false;
    if (!moved_.isEmpty() && moved_ != object.id)
        return false;
    const PolygonMeshPicker& picker = *object.topology->meshPicker;
    const std::size_t vertexCount = mesh.vertices.size();
    const std::size_t triangleCount = mesh.triangles.size();
    if (picker.vertices().size() != vertexCount || picker.triangles().size() != triangleCount
        || object.mesh.vertices.size() != 3 * triangleCount || object.mesh.faceRanges.size() != 1
        || (!mesh.normals.empty() && mesh.normals.size() != vertexCount))
        return false;
    if (!tree_ || tree_->picker.lock() != object.topology->meshPicker) {
        if (picker.triangles() != mesh.triangles)
            return false;
        if (!triangles_ || triangles_->triangles != mesh.triangles)
            triangles_ = std::make_shared<const TriangleIndex>(mesh.triangles, vertexCount);
        tree_ = std::make_unique<TreeIndex>(object.topology->meshPicker);
    } else if (triangles_->offsets.size() != vertexCount + 1) {
        return false;
    }
    if (triangles_->lineVertices.size() != object.mesh.lineVertices.size())
        return false;
    // The picker and topology may be shared with other copies of the object.
    if (object.topology.use_count() > 1 || object.topology->meshPicker.use_count() > 1) {
        auto topology = std::make_shared<DisplayTopology>();
        topology->bounds = object.topology->bounds;
        topology->uvs = object.topology->uvs;
        topology->authoredNormals = object.topology->authoredNormals;
        topology->meshPicker = std::make_shared<PolygonMeshPicker>(picker);
        object.topology = std::move(topology);
        tree_->picker = object.topology->meshPicker;
    }
    vertexMark_.resize(vertexCount, frame_);
    triangleMark_.resize(triangleCount, frame_);
    nodeMark_.resize(object.topology->meshPicker->nodes.size(), frame_);
    triangleNormals_.resize(triangleCount);
    normalMark_.resize(triangleCount, frame_);
    if (++frame_ == 0) {
        // Wrapped round: clear every mark.
        for (auto* marks : {&vertexMark_, &triangleMark_, &nodeMark_, &normalMark_})
            std::fill(marks->begin(), marks->end(), 0);
        frame_ = 1;
    }
    return true;
}

bool MeshPositionPreview::update(DisplayObject& object, const PolygonMesh& mesh)
{
    if (!prepare(object, mesh))
        return false;
    PolygonMeshPicker& picker = *object.topology->meshPicker;
    const TriangleIndex& index = *triangles_;
    const gp_Trsf placement = localTransform(object.entity);

    // The vertices whose positions differ from what is shown: first against
    // the placed positions the object was built with, then against the own-frame
    // positions an update left.
    std::vector<Vec3>& shownLocal = tree_->shownLocal;
    const bool known = !shownLocal.empty();
    // The whole mesh is looked through on several threads, in parts whose
    // lists join in vertex order.
    constexpr std::size_t scanPart = std::size_t{1} << 12;
    std::vector<std::vector<std::uint32_t>> movedParts((mesh.vertices.size() + scanPart - 1) / scanPart);
    concurrentParts(mesh.vertices.size(), scanPart, [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t>& found = movedParts[part];
        for (std::size_t v = begin; v < end; ++v) {
            const Vec3& local = mesh.vertices[v];
            if (known && local == shownLocal[v])
                continue;
            gp_Pnt p(local.x, local.y, local.z);
            p.Transform(placement);
            const Vec3 placed{p.X(), p.Y(), p.Z()};
            if (placed == picker.mesh.vertices[v])
                continue;
            picker.mesh.vertices[v] = placed;
            found.push_back(static_cast<std::uint32_t>(v));
        }
    });
    std::vector<std::uint32_t> moved;
    for (const std::vector<std::uint32_t>& found : movedParts)
        moved.insert(moved.end(), found.begin(), found.end());
    if (known) {
        for (const std::uint32_t v : moved)
            shownLocal[v] = mesh.vertices[v];
    } else {
        shownLocal = mesh.vertices;
    }
    moved_ = object.id;
    if (moved.empty())
        return true;

    // Triangles at a moved vertex change their normal; every vertex of those
    // triangles has its corner normals worked out again.
    std::vector<std::uint32_t> triangles;
    for (const std::uint32_t v : moved) {
        for (std::uint32_t i = index.offsets[v]; i < index.offsets[v + 1]; ++i) {
            const std::uint32_t t = index.corners[i] / 3;
            if (triangleMark_[t] != frame_) {
                triangleMark_[t] = frame_;
                triangles.push_back(t);
            }
        }
    }
    std::vector<std::uint32_t> around;
    for (const std::uint32_t t : triangles) {
        for (const std::uint32_t w : index.triangles[t]) {
            if (vertexMark_[w] != frame_) {
                vertexMark_[w] = frame_;
                around.push_back(w);
            }
        }
    }

    // The edge lines follow too; their buffer is sent once, when the stroke settles.
    std::vector<MeshVertex>& shown = object.mesh.vertices;
    std::vector<MeshVertex>& lines = object.mesh.lineVertices;
    for (const std::uint32_t v : moved) {
        const std::array<float, 3> position = placedPosition(picker.mesh.vertices[v]);
        for (std::uint32_t i = index.offsets[v]; i < index.offsets[v + 1]; ++i)
            shown[index.corners[i]].position = position;
        for (std::uint32_t i = index.lineOffsets[v]; i < index.lineOffsets[v + 1]; ++i)
            lines[index.lineSlots[i]].position = position;
    }
    std::vector<std::uint32_t> corners;
    for (const std::uint32_t w : around) {
        const std::uint32_t begin = index.offsets[w];
        const std::uint32_t end = index.offsets[w + 1];
        corners.insert(corners.end(), index.corners.begin() + begin, index.corners.begin() + end);
        if (!mesh.normals.empty()) {
            const std::array<float, 3> normal = turnedNormal(placement, mesh.normals[w]);
            for (std::uint32_t i = begin; i < end; ++i)
                shown[index.corners[i]].normal = normal;
            continue;
        }
        // The fans read these normals from several threads below.
        for (std::uint32_t i = begin; i < end; ++i)
            triangleNormal(mesh, index.corners[i] / 3);
    }
    if (mesh.normals.empty()) {
        // Each vertex writes only its own corners.
        concurrentParts(around.size(), 256, [&](std::size_t, std::size_t begin, std::size_t end) {
            FanScratch scratch;
            for (std::size_t i = begin; i < end; ++i)
                cornerNormals(mesh, around[i], placement, shown, scratch);
        });
    }
    refitPickTree(object, triangles);
    noteMovedRuns(object, corners);
    return true;
}

Vec3 MeshPositionPreview::triangleNormal(const PolygonMesh& mesh, std::uint32_t t)
{
    if (normalMark_[t] != frame_) {
        const Triangle& tri = triangles_->triangles[t];
        triangleNormals_[t] = unitTriangleNormal(mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]);
        normalMark_[t] = frame_;
    }
    return triangleNormals_[t];
}

// The corner normals at vertex w as the build works them out: corners join
// across manifold edges between triangles meeting at under 48 degrees, and
// each group sums its triangles' normals by corner angle in corner order.
void MeshPositionPreview::cornerNormals(const PolygonMesh& mesh, std::uint32_t w, const gp_Trsf& placement,
                                        std::vector<MeshVertex>& shown, FanScratch& scratch) const
{
    // Every triangle at w has its normal worked out already.
    const auto triangleNormal = [this](const PolygonMesh&, std::uint32_t t) { return triangleNormals_[t]; };
    const TriangleIndex& index = *triangles_;
    const std::uint32_t* first = index.corners.data() + index.offsets[w];
    const std::size_t count = index.offsets[w + 1] - index.offsets[w];
    const auto position = [&](std::uint32_t corner) {
        return static_cast<std::size_t>(std::find(first, first + count, corner) - first);
    };

    std::vector<FanEdge>& edges = scratch.edges;
    edges.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t t = first[i] / 3;
        if (i > 0 && first[i - 1] / 3 == t)
            continue;
        const Triangle& tri = index.triangles[t];
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t a = tri[k];
            const std::uint32_t b = tri[(k + 1) % 3];
            if (a == b || (a != w && b != w))
                continue;
            const std::uint32_t other = a == w ? b : a;
            auto edge = std::find_if(edges.begin(), edges.end(), [other](const FanEdge& e) { return e.other == other; });
            if (edge == edges.end()) {
                edges.push_back({other});
                edge = edges.end() - 1;
            }
            std::int64_t& slot = a < b ? edge->forward : edge->backward;
            if (slot == -1)
                slot = 3 * t + k;
            else
                edge->nonManifold = true;
        }
    }

    std::vector<std::size_t>& group = scratch.groups;
    group.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        group[i] = i;
    const auto root = [&group](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    for (const FanEdge& edge : edges) {
        if (edge.forward < 0 || edge.backward < 0 || edge.nonManifold)
            continue;
        const auto f = static_cast<std::uint32_t>(edge.forward);
        const auto b = static_cast<std::uint32_t>(edge.backward);
        const Vec3 nf = triangleNormal(mesh, f / 3);
        const Vec3 ng = triangleNormal(mesh, b / 3);
        if (!(nf.x * ng.x + nf.y * ng.y + nf.z * ng.z >= smoothShadingCosine))
            continue;
        // Forward runs lower -> upper: its own corner sits at the lower end.
        const bool lower = w < edge.other;
        const std::size_t rp = root(position(lower ? f : nextCorner(f)));
        const std::size_t rq = root(position(lower ? nextCorner(b) : b));
        if (rp != rq)
            group[rq] = rp;
    }

    std::vector<Vec3>& sums = scratch.sums;
    sums.assign(count, Vec3{});
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t t = first[i] / 3;
        const std::uint32_t k = first[i] % 3;
        const Triangle& tri = index.triangles[t];
        const Vec3 p[3] = {mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]};
        const double s = length(cross(p[1] - p[0], p[2] - p[0]));
        const Vec3 e1 = p[(k + 1) % 3] - p[k];
        const Vec3 e2 = p[(k + 2) % 3] - p[k];
        const double angle = std::atan2(s, dot(e1, e2));
        sums[root(i)] += triangleNormal(mesh, t) * angle;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Vec3 n = sums[root(i)];
        const double len = length(n);
        if (len > 1e-12)
            n = n / len;
        if (n == Vec3{})
            n = triangleNormal(mesh, first[i] / 3);
        if (n == Vec3{})
            n = Vec3{0.0, 0.0, 1.0};
        shown[first[i]].normal = turnedNormal(placement, n);
    }
}

void MeshPositionPreview::refitPickTree(DisplayObject& object, const std::vector<std::uint32_t>& triangles)
{
    PolygonMeshPicker& picker = *object.topology->meshPicker;
    std::vector<std::int32_t> leaves;
    for (const std::uint32_t t : triangles) {
        const std::int32_t leaf = tree_->leafOf[t];
        if (leaf >= 0 && nodeMark_[static_cast<std::size_t>(leaf)] != frame_) {
            nodeMark_[static_cast<std::size_t>(leaf)] = frame_;
            leaves.push_back(leaf);
        }
    }
    std::vector<std::int32_t> inner;
    for (const std::int32_t leaf : leaves) {
        PickerNode& node = picker.nodes[static_cast<std::size_t>(leaf)];
        node.box = triangleBox(picker.mesh.vertices,
                               picker.mesh.triangles[static_cast<std::size_t>(picker.triangleOrder[node.first])]);
        for (std::int32_t k = 1; k < node.count; ++k)
            widen(node.box, triangleBox(picker.mesh.vertices,
                                        picker.mesh.triangles[static_cast<std::size_t>(
                                            picker.triangleOrder[static_cast<std::size_t>(node.first + k)])]));
        for (std::int32_t n = tree_->parent[static_cast<std::size_t>(leaf)];
             n >= 0 && nodeMark_[static_cast<std::size_t>(n)] != frame_; n = tree_->parent[static_cast<std::size_t>(n)]) {
            nodeMark_[static_cast<std::size_t>(n)] = frame_;
            inner.push_back(n);
        }
    }
    // A node comes before its children in the list, so children are done first from the back.
    std::sort(inner.begin(), inner.end(), std::greater<>());
    for (const std::int32_t n : inner) {
        PickerNode& node = picker.nodes[static_cast<std::size_t>(n)];
        node.box = picker.nodes[static_cast<std::size_t>(node.left)].box;
        widen(node.box, picker.nodes[static_cast<std::size_t>(node.right)].box);
    }
    const auto& box = picker.nodes.front().box;
    object.topology->bounds = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
}

void MeshPositionPreview::noteMovedRuns(DisplayObject& object, std::vector<std::uint32_t>& corners)
{
    std::sort(corners.begin(), corners.end());
    const std::int64_t edit = ++object.editSerial;
    for (std::size_t i = 0; i < corners.size();) {
        const std::uint32_t start = corners[i];
        std::uint32_t last = start;
        while (++i < corners.size() && corners[i] - last <= runGap)
            last = corners[i];
        object.movedRuns.push_back({edit, start, last - start + 1});
    }
    if (object.movedRuns.size() > maximumRuns) {
        // Earlier edits' runs become one span under the newest of them, so a
        // buffer that already holds those takes only this edit's runs.
        std::vector<MovedVertexRun> kept;
        MovedVertexRun earlier{0, std::numeric_limits<std::uint32_t>::max(), 0};
        std::uint32_t high = 0;
        for (const MovedVertexRun& run : object.movedRuns) {
            if (run.edit == edit) {
                kept.push_back(run);
                continue;
            }
            earlier.edit = std::max(earlier.edit, run.edit);
            earlier.first = std::min(earlier.first, run.first);
            high = std::max(high, run.first + run.count);
        }
        if (kept.size() + 1 > maximumRuns) {
            std::uint32_t low = object.movedRuns.front().first;
            for (const MovedVertexRun& run : object.movedRuns) {
                low = std::min(low, run.first);
                high = std::max(high, run.first + run.count);
            }
            object.movedRuns.assign(1, MovedVertexRun{edit, low, high - low});
        } else {
            earlier.count = high - earlier.first;
            object.movedRuns.assign(1, earlier);
            object.movedRuns.insert(object.movedRuns.end(), kept.begin(), kept.end());
        }
    }
}

bool MeshPositionPreview::settle(DisplayObject& object, const Entity& committed, const PolygonMesh& mesh, bool shown)
{
    // On refusal the object stays noted as moved, so the preview's end has it built again.
    // Strokes leave the UVs alone; another count is another mesh.
    if (moved_ != object.id || committed.id != object.id || committed.kind != EntityKind::Mesh || !object.topology
        || mesh.uvs.size() != object.topology->uvs.size())
        return false;
    // A build since the last update is another pick tree: it is looked through again.
    shown = shown && tree_ && tree_->picker.lock() == object.topology->meshPicker;
    if (!shown && !update(object, mesh))
        return false;
    // The object now shows `committed`, placed as its earlier build was.
    Entity placed = committed;
    placed.position = object.entity.position;
    placed.rotation = object.entity.rotation;
    placed.visible = object.entity.visible;
    placed.locked = object.entity.locked;
    finish(object, std::move(placed), mesh);
    return true;
}

bool MeshPositionPreview::follow(DisplayObject& object, const Entity& placed)
{
    if (!moved_.isEmpty() || placed.id != object.id || placed.kind != EntityKind::Mesh
        || object.entity.kind != EntityKind::Mesh || placed.position != object.entity.position
        || placed.rotation != object.entity.rotation || !object.topology || !object.topology->meshPicker)
        return false;
    // A blob of another size holds other counts or other parts: not decoded for nothing.
    if (placed.geometryData.size() != object.entity.geometryData.size())
        return false;
    PolygonMesh mesh;
    try {
        mesh = decodePolygonMeshData(placed.geometryData);
    } catch (const std::exception&) {
        return false; // the build reports what is wrong with it
    }
    // The pick tree holds the triangles the object was built from; update()
    // takes them as known once it has met this tree. Normals worked out
    // afresh would reach corners no vertex moved at.
    if (mesh.uvs.size() != object.topology->uvs.size() || object.topology->authoredNormals != !mesh.normals.empty()
        || mesh.triangles != object.topology->meshPicker->triangles())
        return false;
    if (!update(object, mesh))
        return false;
    finish(object, placed, mesh);
    return true;
}

void MeshPositionPreview::finish(DisplayObject& object, Entity placed, const PolygonMesh& mesh)
{
    moved_.clear();
    object.topology->authoredNormals = !mesh.normals.empty();
    if (!mesh.normals.empty()) {
        const TriangleIndex& index = *triangles_;
        const gp_Trsf placement = localTransform(object.entity);
        for (std::size_t c = 0; c < object.mesh.vertices.size(); ++c)
            object.mesh.vertices[c].normal = turnedNormal(placement, mesh.normals[index.triangles[c / 3][c % 3]]);
    }
    // Other UVs on the same corners come in with the build's rounding.
    std::vector<std::pair<float, float>>& uvs = object.topology->uvs;
    for (std::size_t c = 0; c < uvs.size(); ++c) {
        const std::pair<float, float> uv{static_cast<float>(mesh.uvs[c][0]), static_cast<float>(mesh.uvs[c][1])};
        if (uvs[c] != uv)
            uvs[c] = uv;
    }

    object.entity = std::move(placed);
    // The old key is as large as the blob: freed first, its memory can hold the new one.
    object.geometryKey = QByteArray();
    object.geometryKey = geometrySignature(object.entity, concurrentParts);
    object.meshSerial = nextMeshSerial();
    object.editSerial = 0;
    object.movedRuns.clear();
}

} // namespace ruvo
