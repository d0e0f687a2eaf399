/*
 * Builds what the viewport needs to draw, pick and cull one entity: a mesh, a shape and a topology
 * with bounds, edges and a face tree. buildDisplayObject has one route for polygon meshes and one
 * for exact shapes, and the exact route reuses the previous object's source mesh and shape when
 * only the placement changed. buildExactTopology runs once the mesh exists, since it links mesh
 * ranges to the shape's edges. Shape maps count from 1 and the vectors built beside them from 0,
 * so an index shifts by one between them.
 */
#include "viewport/display/display_object.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/shape_box.h"
#include "geometry/exact/straight_edge.h"
#include "geometry/exact/tessellation.h"
#include "geometry/exact/written_shape.h"
#include "model/records/entity_compare.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/performance_count.h"

#include <QVector4D>

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

Vec3 toVec(const gp_Pnt& p)
{
    return {p.X(), p.Y(), p.Z()};
}

// A gp_Vec ignores the translation part of t, so the normal only turns. It keeps its length as
// long as t has no scale.
void transformVertex(MeshVertex& v, const gp_Trsf& t)
{
    gp_Pnt p(v.position[0], v.position[1], v.position[2]);
    p.Transform(t);
    gp_Vec n(v.normal[0], v.normal[1], v.normal[2]);
    n.Transform(t);
    v.position = {static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())};
    v.normal = {static_cast<float>(n.X()), static_cast<float>(n.Y()), static_cast<float>(n.Z())};
}

Mesh transformedMesh(const Mesh& source, const gp_Trsf& t)
{
    Mesh mesh = source;
    for (MeshVertex& v : mesh.vertices)
        transformVertex(v, t);
    for (MeshVertex& v : mesh.lineVertices)
        transformVertex(v, t);
    for (Vec3& s : mesh.snapPoints) {
        gp_Pnt p(s.x, s.y, s.z);
        p.Transform(t);
        s = toVec(p);
    }
    return mesh;
}

// Lines fold onto one direction per axis: the first non-zero component is positive.
void noteLineDirection(DisplayTopology& topology, const gp_Pnt& a, const gp_Pnt& b)
{
    Vec3 d = toVec(b) - toVec(a);
    const double len = length(d);
    // Written as a negation so that a NaN length is turned away too, before the division.
    if (!(len > 1e-7))
        return;
    d = d / len;
    // (-2, 0, 0) and (2, 0, 0) both end as (1, 0, 0), so parallel lines drawn in opposite senses
    // count as one direction.
    if (d.x < 0.0 || (d.x == 0.0 && (d.y < 0.0 || (d.y == 0.0 && d.z < 0.0))))
        d = -d;
    if (std::find(topology.lineDirections.begin(), topology.lineDirections.end(), d) == topology.lineDirections.end())
        topology.lineDirections.push_back(d);
}

void buildExactTopology(DisplayTopology& topology, const TopoDS_Shape& shape, const Mesh& mesh)
{
    topology.bounds = shapeBounds(shape);
    TopExp::MapShapes(shape, TopAbs_FACE, topology.faces);
    TopExp::MapShapes(shape, TopAbs_EDGE, topology.edges);
    // Reads topology.faces, so it has to follow the face map.
    topology.buildFaceTree();
    TopExp::MapShapes(shape, TopAbs_VERTEX, topology.vertices);

    topology.vertexPoints.reserve(static_cast<std::size_t>(topology.vertices.Extent()));
    for (int i = 1; i <= topology.vertices.Extent(); ++i)
        topology.vertexPoints.push_back(toVec(BRep_Tool::Pnt(TopoDS::Vertex(topology.vertices(i)))));

    topology.displayEdges.reserve(static_cast<std::size_t>(topology.edges.Extent()));
    for (int i = 1; i <= topology.edges.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(topology.edges(i));
        DisplayEdge d;
        // A degenerated edge has no 3D curve to evaluate. It still gets an entry, collapsed to a
        // point, because displayEdges[i - 1] must stay the record of edge i.
        if (BRep_Tool::Degenerated(e)) {
            const TopoDS_Vertex v = TopExp::FirstVertex(e, false);
            const Vec3 p = v.IsNull() ? topology.bounds.min : toVec(BRep_Tool::Pnt(v));
            d.curveType = 8;
            d.start = d.end = d.middle = p;
            d.bounds = {p, p};
            topology.displayEdges.push_back(d);
            continue;
        }
        BRepAdaptor_Curve curve(e);
        d.edge = e;
        d.curveType = static_cast<std::int32_t>(curve.GetType());
        d.straight = isStraightCurve(curve);
        d.first = curve.FirstParameter();
        d.last = curve.LastParameter();
        double mid = 0.5 * (d.first + d.last);
        // On lines and circles equal parameter steps are equal lengths, so the middle parameter
        // gives the middle point. Other curves need the point at half their arc length.
        if (curve.GetType() != GeomAbs_Line && curve.GetType() != GeomAbs_Circle) {
            try {
                const double total = GCPnts_AbscissaPoint::Length(curve, d.first, d.last, 1e-7);
                GCPnts_AbscissaPoint half(1e-7, curve, 0.5 * total, d.first);
                if (half.IsDone())
                    mid = half.Parameter();
            } catch (const Standard_Failure&) {
                // The parameter middle stands in for curves the arc length fails on.
            }
        }
        const gp_Pnt ps = curve.Value(d.first);
        const gp_Pnt pe = curve.Value(d.last);
        d.start = toVec(ps);
        d.end = toVec(pe);
        d.middle = toVec(curve.Value(mid));
        d.bounds = shapeBounds(e);
        if (d.straight)
            noteLineDirection(topology, ps, pe);
        topology.displayEdges.push_back(d);
    }

    const auto edgeCount = static_cast<std::int32_t>(topology.displayEdges.size());
    for (std::size_t j = 0; j < mesh.edgeRanges.size(); ++j) {
        const std::int32_t n = mesh.edgeRanges[j].index;
        // Range indices count edges from 1, and one outside the shape's edges is skipped. Range 4
        // with index 3 is linked as (2, 4).
        if (n < 1 || n > edgeCount)
            continue;
        topology.edgeRangeLinks.emplace_back(n - 1, static_cast<std::int32_t>(j));
        if (!topology.displayEdges[static_cast<std::size_t>(n - 1)].straight)
            topology.curvedRanges.push_back(static_cast<std::int32_t>(j));
    }
    std::sort(topology.edgeRangeLinks.begin(), topology.edgeRangeLinks.end());

    for (int f = 1; f <= topology.faces.Extent(); ++f) {
        const TopoDS_Face& face = TopoDS::Face(topology.faces(f));
        // A face that planarFaceFrame throws on has no entry in faceFrames; its edge list is still
        // built.
        try {
            topology.faceFrames.insert(f, planarFaceFrame(face, Vec3{0.0, 0.0, 0.0}));
        } catch (const Standard_Failure&) {
        } catch (const std::exception&) {
        }
        // The map holds an edge once even when the face uses it twice, as with the seam of a
        // cylinder.
        TopTools_IndexedMapOfShape own;
        TopExp::MapShapes(face, TopAbs_EDGE, own);
        std::vector<std::int32_t>& list = topology.faceEdges[f];
        for (int k = 1; k <= own.Extent(); ++k) {
            if (topology.edges.IsEmpty())
                break;
            const int index = topology.edges.FindIndex(own(k));
            if (index > 0)
                list.push_back(index - 1);
        }
    }
}

// The largest tolerance of a face and of its edges and vertices: how far its
// geometry may lie from the exact surface and curves.
double largestTolerance(const TopoDS_Face& face)
{
    double tolerance = BRep_Tool::Tolerance(face);
    for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next())
        tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Edge(it.Current())));
    for (TopExp_Explorer it(face, TopAbs_VERTEX); it.More(); it.Next())
        tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Vertex(it.Current())));
    return tolerance;
}

// Builds the tree node for order[begin, end) and returns its index, or -1 for an empty range. Each
// range is split at its median along the longest side of its box, which keeps the tree balanced.
// Three faces give five nodes: the root, a leaf for [0, 1), and a node for [1, 3) with two leaves.
std::int32_t buildFaceRange(std::vector<FaceTreeNode>& nodes, std::vector<std::int32_t>& order,
                            const std::vector<Bnd_Box>& boxes, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return -1;
    FaceTreeNode node;
    for (std::size_t i = begin; i < end; ++i)
        node.box.Add(boxes[static_cast<std::size_t>(order[i])]);
    // The node goes in before its children, which puts the root at index 0. From here on it is
    // addressed by index, since a push_back in the recursion may move the nodes.
    nodes.push_back(node);
    const auto n = static_cast<std::int32_t>(nodes.size() - 1);
    if (end - begin == 1) {
        nodes[static_cast<std::size_t>(n)].face = order[begin] + 1;
        return n;
    }
    // Sides of 4, 2 and 9 first pick axis 0 and then 2. A void box has no sides and keeps axis 1.
    int axis = 1;
    if (!node.box.IsVoid()) {
        double x0, y0, z0, x1, y1, z1;
        node.box.Get(x0, y0, z0, x1, y1, z1);
        const double ex = x1 - x0, ey = y1 - y0, ez = z1 - z0;
        axis = ex > ey ? 0 : 1;
        if (ez > (axis == 0 ? ex : ey))
            axis = 2;
    }
    auto centre = [&](std::int32_t f) {
        const Bnd_Box& b = boxes[static_cast<std::size_t>(f)];
        if (b.IsVoid())
            return 0.0;
        double lo[3], hi[3];
        b.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        return lo[axis] + hi[axis];
    };
    // At least two faces remain here, so neither half is empty and the recursion ends.
    const std::size_t m = (begin + end) / 2;
    std::nth_element(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(m),
                     order.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](std::int32_t a, std::int32_t b) { return centre(a) < centre(b); });
    const std::int32_t left = buildFaceRange(nodes, order, boxes, begin, m);
    const std::int32_t right = buildFaceRange(nodes, order, boxes, m, end);
    nodes[static_cast<std::size_t>(n)].left = left;
    nodes[static_cast<std::size_t>(n)].right = right;
    return n;
}

} // namespace

void DisplayTopology::buildFaceTree()
{
    faceTree.clear();
    const int count = faces.Extent();
    faceIntersectors.resize(static_cast<std::size_t>(count));
    std::vector<Bnd_Box> boxes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TopoDS_Face& face = TopoDS::Face(faces(i + 1));
        boxes[static_cast<std::size_t>(i)] = optimalFaceBox(face);
        // The box grows by the face's largest tolerance so that geometry lying that far off stays
        // inside. The lower limit also gives the box of a flat face some thickness.
        boxes[static_cast<std::size_t>(i)].Enlarge(std::max(largestTolerance(face), 1e-7));
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // A binary tree with one face per leaf has 2n - 1 nodes, so 6 faces need 11. Zero is handled
    // apart because the unsigned subtraction would wrap.
    faceTree.reserve(count > 0 ? 2 * static_cast<std::size_t>(count) - 1 : 0);
    buildFaceRange(faceTree, order, boxes, 0, order.size());
}

// Clears the placement on its own copy of the entity, so two entities that differ only in position
// and rotation get the same key.
QByteArray placementFreeKey(Entity entity)
{
    entity.position = {};
    entity.rotation = {};
    return geometrySignature(entity);
}

DisplayObject buildDisplayObject(Entity entity, const DisplayObject* previous,
                                 std::shared_ptr<const TessellationSnapshot> snapshot)
{
    DisplayObject object;
    object.id = entity.id;
    object.color = entity.color;
    object.renderMaterial = entity.renderMaterial;
    auto topology = std::make_shared<DisplayTopology>();

    // Polygon meshes finish inside this block without a rigidSource or tessellation, so a move
    // builds them again in full.
    if (entity.kind == EntityKind::Mesh) {
        const PolygonMesh decoded = decodePolygonMeshData(entity.geometryData);
        topology->meshPicker = std::make_shared<PolygonMeshPicker>(entity, decoded);
        topology->uvs.reserve(decoded.uvs.size());
        for (const MeshUv& uv : decoded.uvs)
            topology->uvs.emplace_back(static_cast<float>(uv[0]), static_cast<float>(uv[1]));
        topology->authoredNormals = !decoded.normals.empty() && !(decoded.rig && decoded.rig->isPosed());
        const auto& box = topology->meshPicker->nodes.front().box;
        topology->bounds = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
        object.mesh = meshFromPolygonMesh(entity, decoded);
        object.shape = entityWorldShape(entity);
        object.geometryKey = geometrySignature(entity);
        object.topology = std::move(topology);
        object.entity = std::move(entity);
        return object;
    }

    // The previous object's snapshot replaces the argument, even when it is null.
    if (previous)
        snapshot = previous->tessellation;
    QByteArray key = placementFreeKey(entity);
    const gp_Trsf placement = localTransform(entity);
    if (previous && previous->rigidSource && previous->rigidSource->key == key) {
        const RigidDisplaySource& source = *previous->rigidSource;
        // Undoes the placement the source was built with, then applies the new one: a source at x
        // = 100 and an entity at x = 250, both unrotated, give a shift of 150.
        const gp_Trsf t = placement.Multiplied(source.placement.Inverted());
        object.shape = BRepBuilderAPI_Transform(source.shape, t, false).Shape();
        object.mesh = transformedMesh(source.mesh, t);
        // The source is handed on as it was, not replaced by the moved mesh, so repeated moves do
        // not add up float rounding.
        object.rigidSource = previous->rigidSource;
        addPerformanceCount("rigid_mesh_cache_hits");
    } else {
        // A result just written on the worker comes with its shape (and the
        // boxes worked out on it) instead of being read back from its text.
        const std::optional<TopoDS_Shape> written = entity.kind == EntityKind::Brep && !entity.curve
            ? takeWrittenShape(entity.geometryData)
            : std::nullopt;
        object.shape = written ? entityWorldShape(entity, *written) : entityWorldShape(entity);
        // Only payloads above snapshotPayloadBytes use the snapshot. Smaller ones are meshed whole
        // and leave object.tessellation unset.
        if (entity.geometryData.size() > snapshotPayloadBytes)
            object.mesh = tessellateWithSnapshot(object.shape, snapshot, object.tessellation);
        else
            object.mesh = tessellateShape(object.shape, false);
        auto source = std::make_shared<RigidDisplaySource>();
        source->mesh = object.mesh;
        source->shape = object.shape;
        // Mesh, shape and placement must belong together, because a later move inverts this
        // placement.
        source->placement = placement;
        source->key = std::move(key);
        object.rigidSource = std::move(source);
    }
    object.guide = entity.guide;
    object.geometryKey = geometrySignature(entity);
    object.faceColors = entity.faceColors;
    object.renderFaceMaterials = entity.renderFaceMaterials;
    object.infiniteGuide = entity.infiniteGuide;
    object.electrical = entity.electrical.has_value();
    buildExactTopology(*topology, object.shape, object.mesh);
    object.topology = std::move(topology);
    object.entity = std::move(entity);
    // The colours are already in object.faceColors, and geometryKey was taken while the entity
    // still had them. Readers of object.entity find none.
    object.entity.faceColors.clear();
    return object;
}

DisplayObject prepareDisplayObject(Entity entity, std::shared_ptr<const TessellationSnapshot> snapshot)
{
    ScopedTimer timer("drawing_display_prepare");
    return buildDisplayObject(std::move(entity), nullptr, std::move(snapshot));
}

namespace {

template <typename T>
std::uint64_t capacityBytes(const std::vector<T>& v)
{
    return static_cast<std::uint64_t>(v.capacity()) * sizeof(T);
}

std::uint64_t meshBytes(const Mesh& m)
{
    return capacityBytes(m.vertices) + capacityBytes(m.lineVertices) + capacityBytes(m.snapPoints)
        + capacityBytes(m.faceRanges) + capacityBytes(m.edgeRanges);
}

} // namespace

// This is an estimate: parts held through shared pointers are counted in full, so objects that
// share a rigidSource each include it and their sum can exceed the real use.
std::uint64_t DisplayObject::memoryBytes() const
{
    std::uint64_t total = sizeof(DisplayObject) + 4u * static_cast<std::uint64_t>(geometryKey.capacity()) + meshBytes(mesh);
    if (rigidSource)
        total += sizeof(RigidDisplaySource) + meshBytes(rigidSource->mesh)
            + static_cast<std::uint64_t>(rigidSource->key.capacity());
    if (tessellation) {
        total += sizeof(TessellationSnapshot);
        for (const auto& face : tessellation->faces) {
            if (face)
                total += sizeof(FaceMeshSnapshot) + static_cast<std::uint64_t>(face->key.capacity())
                    + capacityBytes(face->vertices);
        }
    }
    if (topology) {
        const DisplayTopology& t = *topology;
        total += sizeof(DisplayTopology) + capacityBytes(t.vertexPoints) + capacityBytes(t.faceTree)
            + capacityBytes(t.faceIntersectors) + capacityBytes(t.displayEdges) + capacityBytes(t.edgeRangeLinks)
            + capacityBytes(t.curvedRanges) + capacityBytes(t.lineDirections) + capacityBytes(t.uvs)
            + capacityBytes(t.snapIndex.pointTree.nodes) + capacityBytes(t.snapIndex.edgeTree.nodes);
        // The shapes are not measured; each map entry is charged a flat amount. A box with 6
        // faces, 12 edges and 8 vertices adds 26 * 2048 = 53248 bytes.
        total += 2048u * static_cast<std::uint64_t>(t.faces.Extent() + t.edges.Extent() + t.vertices.Extent());
        for (auto it = t.faceEdges.cbegin(); it != t.faceEdges.cend(); ++it)
            total += 128u + capacityBytes(it.value());
        total += 224u * static_cast<std::uint64_t>(t.faceFrames.size());
        if (t.meshPicker) {
            const PolygonMeshPicker& p = *t.meshPicker;
            total += sizeof(PolygonMeshPicker) + capacityBytes(p.mesh.vertices) + capacityBytes(p.mesh.triangles)
                + capacityBytes(p.triangleOrder) + capacityBytes(p.nodes);
        }
    }
    return total;
}

// Projects the eight corners of the bounds and rejects the box only when all of them lie beyond
// the same clip plane. A box near a corner of the frustum can therefore pass without being
// visible. Without a topology there are no bounds to test, so the answer is true.
bool DisplayObject::intersectsFrustum(const QMatrix4x4& mvp) const
{
    if (!topology)
        return true;
    const Bounds& b = topology->bounds;
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const QVector4D p(static_cast<float>((corner & 1) ? b.max.x : b.min.x),
                          static_cast<float>((corner & 2) ? b.max.y : b.min.y),
                          static_cast<float>((corner & 4) ? b.max.z : b.min.z), 1.0f);
        const QVector4D c = mvp * p;
        // Comparing with w instead of dividing by it keeps the test right for corners behind the
        // eye, where w is negative.
        outside[0] += c.x() < -c.w();
        outside[1] += c.x() > c.w();
        outside[2] += c.y() < -c.w();
        outside[3] += c.y() > c.w();
        outside[4] += c.z() < -c.w();
        outside[5] += c.z() > c.w();
    }
    return std::none_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
}

} // namespace ruvo
