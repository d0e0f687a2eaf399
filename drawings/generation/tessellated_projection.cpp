/*
 * Turns entities into flat drawing lines and colour hatches by working from their triangles. A
 * Capture first gathers projected triangles, paint groups and candidate outline segments from the
 * entities; the box tree is built only afterwards, so one entity can hide another. Each candidate
 * is then clipped against the triangles near it and written out as visible and hidden pieces. The
 * tree refers to triangles by index and triangles to groups by index, so neither list may be
 * reordered before the hatches are made.
 */
#include "drawings/generation/tessellated_projection.h"

#include "drawings/views/view_frame.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/mesh_normals.h"
#include "model/records/drawing_document.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace ruvo {
namespace {

// Stands for "not painted": an entity given exactly this colour counts as having no paint.
const QColor defaultColor(196, 173, 139, 255);

bool isPainted(const Entity& entity)
{
    return entity.color != defaultColor;
}

// The colour a face key is drawn in: its own entry, else the entity's colour
// when painted, else empty.
QString colourText(const Entity& entity, int faceKey)
{
    // An explicit face entry counts as paint even when it equals the default colour. name() yields
    // "#rrggbb" without alpha, so colours differing only in transparency give the same text.
    if (const auto found = entity.faceColors.constFind(faceKey); found != entity.faceColors.constEnd())
        return found.value().name();
    return isPainted(entity) ? entity.color.name() : QString();
}

// Filled by position in projectTessellated, so the order of the members matters. The frame is held
// by reference and segments point at their entities; both must outlive the capture.
struct Capture {
    const DrawingViewFrame& frame;
    bool withEdges;
    bool faceColors;
    std::vector<ProjectedTriangle> triangles;
    std::vector<PaintGroup> groups;
    std::vector<ProjectedSegment> segments;

    ProjectedPoint project(const gp_Pnt& p) const
    {
        const Vec3 v{p.X(), p.Y(), p.Z()};
        const QPointF xy = projectToView(v, frame);
        return {xy.x(), xy.y(), viewDepth(v, frame)};
    }

    // The returned index is stored with triangles, so groups may only be appended to.
    int addGroup(const Entity& entity, const QString& color)
    {
        groups.push_back({entity.id, entity.layer + QStringLiteral("_COLOR"), color, {}});
        return int(groups.size()) - 1;
    }

    void captureMesh(const Entity& entity);
    void captureShape(const Entity& entity);
};

// Difference in view space with depth as third coordinate. The z of a cross product of two such
// vectors is positive for a triangle wound counterclockwise as the viewer sees it.
Vec3 sub(const ProjectedPoint& a, const ProjectedPoint& b)
{
    return {a.x - b.x, a.y - b.y, a.depth - b.depth};
}

// Works in two passes: the first adds the triangles and computes every normal, the second compares
// the normals on both sides of an edge and so needs them complete.
void Capture::captureMesh(const Entity& entity)
{
    const PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
    const gp_Trsf placement = localTransform(entity);
    // The points are looked up by the mesh's own vertex numbers, so a posed rig has to return its
    // vertices in the same order and number.
    const std::vector<Vec3> local = mesh.rig ? mesh.rig->posedVertices(mesh) : mesh.vertices;
    std::vector<ProjectedPoint> points;
    points.reserve(local.size());
    for (const Vec3& v : local)
        points.push_back(project(gp_Pnt(v.x, v.y, v.z).Transformed(placement)));

    const MeshEdgeMap edges = buildEdgeMap(mesh);
    std::vector<Vec3> normals(mesh.triangles.size());
    QHash<QString, int> groupOfColour;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        const ProjectedPoint& p0 = points.at(tri[0]);
        const ProjectedPoint& p1 = points.at(tri[1]);
        const ProjectedPoint& p2 = points.at(tri[2]);
        const Vec3 n = cross(sub(p1, p0), sub(p2, p0));
        const double len = length(n);
        // A triangle without area gets a zero normal instead of a division by zero. Its dot
        // product with a neighbour is then 0, below the crease limit, so the edge between them is
        // drawn.
        normals[t] = len > 1e-14 ? n / len : Vec3{};
        // Face keys count from 1: triangle 0 looks up key 1.
        const QString colour = faceColors ? colourText(entity, int(t) + 1) : QString();
        // Triangles of one colour share one group within this mesh.
        auto group = groupOfColour.constFind(colour);
        if (group == groupOfColour.constEnd())
            group = groupOfColour.insert(colour, addGroup(entity, colour));
        addProjectedTriangle(triangles, p0, p1, p2, group.value());
    }

    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint32_t a = tri[c];
            const std::uint32_t b = tri[(c + 1) % 3];
            // The smaller vertex goes in the high half, so 7 to 3 and 3 to 7 give the same key. It
            // must match the key buildEdgeMap uses, or at() throws.
            const std::uint64_t key = (std::uint64_t(std::min(a, b)) << 32) | std::max(a, b);
            const MeshEdge& edge = edges.at(key);
            // forward and backward hold corner numbers, 3 * triangle + corner, or -1 for none.
            // Corner 1 of triangle 4 is 13, and 13 / 3 gives triangle 4 back. Only the owning
            // corner goes on, so a shared edge is emitted once.
            const std::int32_t owner = edge.forward != -1 ? edge.forward : edge.backward;
            if (std::int32_t(3 * t + c) != owner)
                continue;
            // Open and non-manifold edges are drawn without looking at normals, which also ensures
            // that both corner numbers are valid in the branch below.
            bool drawn = edge.forward == -1 || edge.backward == -1 || edge.nonManifold;
            if (!drawn) {
                const Vec3& n1 = normals[std::size_t(edge.forward / 3)];
                const Vec3& n2 = normals[std::size_t(edge.backward / 3)];
                // Draws silhouettes, where one side faces the viewer and the other does not, and
                // creases. The limit is the cosine of 48 degrees: a square corner gives 0 and is
                // drawn, a 30 degree bend gives 0.866 and is not.
                drawn = (n1.z > 1e-10) != (n2.z > 1e-10) || dot(n1, n2) < 0.669130606;
            }
            if (drawn)
                segments.push_back({points.at(edge.lower), points.at(edge.upper), &entity});
        }
    }
}

void Capture::captureShape(const Entity& entity)
{
    // Meshed on a copy, so the shape an entity or a cache holds keeps its own triangulation.
    BRepBuilderAPI_Copy copier(entityWorldShape(entity), true, false);
    const TopoDS_Shape shape = copier.Shape();
    // The deflection of 0.05 is absolute, not relative to edge size, and the angle is in radians.
    // The result is stored in the faces of the shape, where BRep_Tool::Triangulation finds it
    // below.
    BRepMesh_IncrementalMesh(shape, 0.05, false, 0.12, true);
    TopTools_IndexedMapOfShape faces;
    // Numbers each distinct face once, from 1. That number is the key into faceColors, so another
    // visiting order would swap colours between faces.
    TopExp::MapShapes(shape, TopAbs_FACE, faces);

    if (withEdges) {
        // Visits only edges that belong to no face, such as loose wires; the edges of faces come
        // from triangle sides further down.
        for (TopExp_Explorer it(shape, TopAbs_EDGE, TopAbs_FACE); it.More(); it.Next()) {
            const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
            GCPnts_QuasiUniformDeflection samples(curve, 0.01, GeomAbs_C1);
            if (!samples.IsDone())
                throw std::runtime_error("Cannot project furniture edge");
            // Sample points count from 1 and each is joined to the one before it, so five points
            // make four segments.
            for (int i = 2; i <= samples.NbPoints(); ++i)
                segments.push_back({project(samples.Value(i - 1)), project(samples.Value(i)), &entity});
        }
    }

    // A triangle side as first met within one face: its nodes, which way that first triangle
    // faced, and whether the side is an outline.
    struct Side {
        int start;
        int end;
        bool front;
        bool keep;
    };
    for (int f = 1; f <= faces.Extent(); ++f) {
        TopLoc_Location location;
        const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces(f)), location);
        // A face without triangles adds no outline and hides nothing.
        if (mesh.IsNull())
            continue;
        const int group = addGroup(entity, colourText(entity, f));
        const gp_Trsf placement = location.Transformation();
        // Nodes are stored in the face's own coordinates and need its location applied before
        // projecting.
        auto node = [&](int i) { return project(mesh->Node(i).Transformed(placement)); };
        std::map<std::pair<int, int>, Side> sides;
        for (int t = 1; t <= mesh->NbTriangles(); ++t) {
            int n[3];
            mesh->Triangle(t).Get(n[0], n[1], n[2]);
            const ProjectedPoint p[3] = {node(n[0]), node(n[1]), node(n[2])};
            if (withEdges) {
                // Sign of the projected area; an edge-on triangle counts as not front. It is
                // compared only within one face, so the face's orientation does not matter.
                const bool front = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x) > 1e-9;
                for (int c = 0; c < 3; ++c) {
                    const int a = n[c];
                    const int b = n[(c + 1) % 3];
                    auto [it, first] = sides.try_emplace({std::min(a, b), std::max(a, b)}, Side{a, b, front, true});
                    // A side met once is the face's border and stays. Met again, it stays only
                    // where the two triangles face opposite ways: a flat square of two triangles
                    // keeps its four borders and loses the diagonal.
                    if (!first)
                        it->second.keep = front != it->second.front;
                }
            }
            // Added whatever its colour, because an unpainted triangle still hides what lies
            // behind it.
            addProjectedTriangle(triangles, p[0], p[1], p[2], group);
        }
        for (const auto& [key, side] : sides)
            if (side.keep)
                segments.push_back({node(side.start), node(side.end), &entity});
    }
}

// Cuts a segment where triangles in front of it hide it and appends its pieces.
void resolveSegment(const ProjectedSegment& s, const std::vector<ProjectedTriangle>& triangles,
                    const TriangleBoxTree& tree, DrawingDocument& drawing, std::vector<int>& stack,
                    std::vector<std::pair<double, double>>& hidden)
{
    const ProjectedPoint& a = s.start;
    const ProjectedPoint& b = s.end;
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // A segment seen end-on shrinks to a point and leaves no line.
    if (length < 1e-6)
        return;
    // The margin keeps a horizontal or vertical segment's box from having no height or width.
    const QRectF box = QRectF(QPointF(std::min(a.x, b.x), std::min(a.y, b.y)),
                              QPointF(std::max(a.x, b.x), std::max(a.y, b.y)))
                           .adjusted(-1e-7, -1e-7, 1e-7, 1e-7);
    hidden.clear();
    queryBoxTree(tree, box, stack, [&](int index) {
        const ProjectedTriangle& tri = triangles[std::size_t(index)];
        const QPointF& p0 = tri.outline[0];
        const QPointF& p1 = tri.outline[1];
        const QPointF& p2 = tri.outline[2];
        // Makes the inside of the triangle positive for either winding. It shadows the segment s
        // within this lambda.
        const double s = (p1.x() - p0.x()) * (p2.y() - p0.y()) - (p2.x() - p0.x()) * (p1.y() - p0.y()) < 0 ? -1.0 : 1.0;
        double t0 = 0.0;
        double t1 = 1.0;
        // Cuts [t0, t1] to where the value is not negative; false when nothing is left.
        auto keep = [&](double va, double vb) {
            // The value runs linearly along the segment, so va / (va - vb) is where it crosses
            // zero. With va = -1 and vb = 3 that is 0.25, and t0 rises to it; with 3 and -1 it is
            // 0.75, and t1 drops to it.
            if (va < 0.0 && vb < 0.0)
                return false;
            if (va < 0.0)
                t0 = std::max(t0, va / (va - vb));
            else if (vb < 0.0)
                t1 = std::min(t1, va / (va - vb));
            return true;
        };
        const QPointF* corners[3] = {&p0, &p1, &p2};
        for (int k = 0; k < 3; ++k) {
            const QPointF& from = *corners[k];
            const QPointF& to = *corners[(k + 1) % 3];
            auto inside = [&](const ProjectedPoint& q) {
                return s * ((to.x() - from.x()) * (q.y - from.y()) - (to.y() - from.y()) * (q.x - from.x()));
            };
            if (!keep(inside(a), inside(b)) || t0 >= t1)
                return true;
        }
        // Depth of the triangle's plane at q minus the depth of q. The 1e-6 margin keeps a face
        // from hiding the segments that lie on it.
        auto nearer = [&](const ProjectedPoint& q) { return (tri.a * q.x + tri.b * q.y + tri.c) - q.depth - 1e-6; };
        if (!keep(nearer(a), nearer(b)))
            return true;
        if (t0 < t1)
            hidden.emplace_back(t0, t1);
        return true;
    });

    // Sorting lets one sweep merge overlapping intervals. With length 100, [0.2, 0.5] and [0.4,
    // 0.7] become one hidden piece from 0.2 to 0.7, between visible pieces 0 to 0.2 and 0.7 to 1.
    std::sort(hidden.begin(), hidden.end());
    double cursor = 0.0;
    for (std::size_t i = 0; i < hidden.size();) {
        const double start = hidden[i].first;
        double end = hidden[i].second;
        for (++i; i < hidden.size() && (hidden[i].first - end) * length <= 1e-6; ++i)
            end = std::max(end, hidden[i].second);
        addSegmentPiece(s, length, drawing, cursor, start, false);
        addSegmentPiece(s, length, drawing, start, end, true);
        cursor = end;
    }
    addSegmentPiece(s, length, drawing, cursor, 1.0, false);
}

} // namespace

void addSegmentPiece(const ProjectedSegment& segment, double length, DrawingDocument& drawing, double t0, double t1,
                     bool hidden)
{
    // t0 and t1 are fractions of the segment, so length must be its projected length. Empty pieces
    // are normal here, for instance when a hidden interval begins at 0.
    if ((t1 - t0) * length < 1e-6 || (hidden && !drawing.view.hiddenLines))
        return;
    const QPointF a(segment.start.x, segment.start.y);
    const QPointF b(segment.end.x, segment.end.y);
    DrawingCurve curve;
    curve.type = DrawingLine;
    curve.source = segment.source->id;
    curve.layer = hidden ? segment.source->layer + QStringLiteral("_HIDDEN") : segment.source->layer;
    curve.hidden = hidden;
    curve.start = a + t0 * (b - a);
    curve.end = a + t1 * (b - a);
    drawing.curves.push_back(std::move(curve));
}

void projectTessellated(const std::vector<Entity>& entities, const DrawingViewFrame& frame, DrawingDocument& drawing,
                        bool withEdges)
{
    std::size_t hatchesAtStart = drawing.hatches.size();
    if (!withEdges) {
        // Without edges and without paint there is nothing to draw, so the costly meshing is
        // skipped. Electrical entities do not count as painted here.
        const bool anyPainted = std::any_of(entities.begin(), entities.end(), [](const Entity& e) {
            return !e.electrical && (isPainted(e) || !e.faceColors.isEmpty());
        });
        if (!anyPainted)
            return;
    }

    Capture capture{frame, withEdges, drawing.view.faceColors, {}, {}, {}};
    for (const Entity& entity : entities) {
        if (entity.kind == EntityKind::Mesh)
            capture.captureMesh(entity);
        else if (withEdges || !entity.electrical)
            capture.captureShape(entity);
    }
    // Must follow the last capture, as the tree covers only the triangles present when it is
    // built.
    const TriangleBoxTree tree = buildBoxTree(capture.triangles);

    if (withEdges) {
        std::vector<int> stack;
        std::vector<std::pair<double, double>> hidden;
        for (const ProjectedSegment& segment : capture.segments)
            resolveSegment(segment, capture.triangles, tree, drawing, stack, hidden);
        drawing.warnings.append(QStringLiteral("網格按實際三角面投影，輪廓以可編輯線段表示。"));
        if (drawing.view.faceColors)
            paintedFaceHatches(capture.triangles, capture.groups, tree, drawing, false, hatchesAtStart);
        return;
    }
    paintedFaceHatches(capture.triangles, capture.groups, tree, drawing, true, hatchesAtStart);
}

void projectMeshDrawing(const std::vector<Entity>& entities, const DrawingViewFrame& frame, DrawingDocument& drawing)
{
    projectTessellated(entities, frame, drawing, true);
}

void addPaintedFaces(const std::vector<Entity>& entities, const DrawingViewFrame& frame, DrawingDocument& drawing)
{
    projectTessellated(entities, frame, drawing, false);
}

} // namespace ruvo
