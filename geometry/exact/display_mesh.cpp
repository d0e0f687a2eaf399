#include "geometry/exact/display_mesh.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/mesh_normals.h"
#include "geometry/exact/proof_bytes.h"
#include "geometry/exact/tessellation.h"
#include "model/records/entity.h"
#include "model/records/mesh_rig.h"
#include "model/records/performance_log.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <StdPrs_ToolTriangulatedShape.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_TShape.hxx>
#include <gp_Circ.hxx>

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace ruvo {
namespace {

constexpr double kLinearDeflection = 0.4;
constexpr double kAngularDeflection = 0.15;
constexpr double kEdgeDeflection = 0.3;

MeshVertex vertexOf(const gp_XYZ& p, const gp_XYZ& n)
{
    MeshVertex v;
    v.position = {static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())};
    v.normal = {static_cast<float>(n.X()), static_cast<float>(n.Y()), static_cast<float>(n.Z())};
    return v;
}

MeshVertex lineVertexOf(const gp_Pnt& p)
{
    return vertexOf(p.XYZ(), gp_XYZ(0.0, 0.0, 1.0));
}

struct ByteArrayHash {
    size_t operator()(const QByteArray& bytes) const { return qHash(bytes); }
};

// Key of a face: its proof bytes with the algorithm state flags cleared, so the
// bytes depend only on geometry, topology, orientation and location.
QByteArray faceKey(const TopoDS_Face& face)
{
    BRepBuilderAPI_Copy copier(face, Standard_False, Standard_False);
    const TopoDS_Shape copy = copier.Shape();
    TopTools_IndexedMapOfShape subShapes;
    TopExp::MapShapes(copy, subShapes, Standard_True, Standard_True);
    for (int i = 1; i <= subShapes.Extent(); ++i) {
        const Handle(TopoDS_TShape)& tshape = subShapes(i).TShape();
        tshape->Free(Standard_False);
        tshape->Modified(Standard_False);
        tshape->Checked(Standard_False);
    }
    return writeExactProof(copy);
}

bool useSmoothNormals(const TopoDS_Face& face, const Handle(Poly_Triangulation)& triangulation)
{
    if (!triangulation->HasUVNodes())
        return false;
    try {
        BRepAdaptor_Surface surface(face, Standard_False);
        if (surface.GetType() == GeomAbs_Plane)
            return false;
        StdPrs_ToolTriangulatedShape::ComputeNormals(face, triangulation);
        return triangulation->HasNormals();
    } catch (const Standard_Failure&) {
        return false;
    }
}

void appendFaceTriangles(const TopoDS_Face& face, bool smoothNormals, std::vector<MeshVertex>& out)
{
    TopLoc_Location location;
    const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
    const gp_Trsf transform = location.Transformation();
    const bool smooth = smoothNormals && useSmoothNormals(face, triangulation);
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
        int n1 = 0;
        int n2 = 0;
        int n3 = 0;
        triangulation->Triangle(t).Get(n1, n2, n3);
        if (reversed)
            std::swap(n2, n3);
        const int nodes[3] = {n1, n2, n3};
        gp_XYZ p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = triangulation->Node(nodes[k]).Transformed(transform).XYZ();
        gp_XYZ facet = (p[1] - p[0]).Crossed(p[2] - p[0]);
        const double length = facet.Modulus();
        if (length < 1e-12)
            continue;
        facet /= length;
        for (int k = 0; k < 3; ++k) {
            gp_XYZ normal = facet;
            if (smooth) {
                const Vec3 n = triangulationNodeNormal(*triangulation, location, Vec3{facet.X(), facet.Y(), facet.Z()},
                                                       nodes[k]);
                normal = gp_XYZ(n.x, n.y, n.z);
            }
            out.push_back(vertexOf(p[k], normal));
        }
    }
}

void appendEdges(const TopoDS_Shape& shape, Mesh& mesh)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
        if (BRep_Tool::Degenerated(edge))
            continue;
        BRepAdaptor_Curve curve(edge);
        const std::uint64_t first = mesh.lineVertices.size();
        GCPnts_QuasiUniformDeflection sampler(curve, kEdgeDeflection, GeomAbs_C1);
        if (sampler.IsDone()) {
            for (int j = 2; j <= sampler.NbPoints(); ++j) {
                mesh.lineVertices.push_back(lineVertexOf(sampler.Value(j - 1)));
                mesh.lineVertices.push_back(lineVertexOf(sampler.Value(j)));
            }
        }
        const double u0 = curve.FirstParameter();
        const double u1 = curve.LastParameter();
        for (double u : {u0, 0.5 * (u0 + u1), u1}) {
            const gp_Pnt p = curve.Value(u);
            mesh.snapPoints.push_back(Vec3{p.X(), p.Y(), p.Z()});
        }
        if (curve.GetType() == GeomAbs_Circle) {
            const gp_Pnt c = curve.Circle().Location();
            mesh.snapPoints.push_back(Vec3{c.X(), c.Y(), c.Z()});
        }
        mesh.edgeRanges.push_back(MeshRange{i, first, mesh.lineVertices.size() - first});
    }
}

} // namespace

Mesh tessellateFaces(const TopoDS_Shape& shape, bool parallel,
                     const std::shared_ptr<const TessellationSnapshot>& previous, FaceMeshSlots* snapshot,
                     bool withEdges, bool smoothNormals)
{
    ScopedTimer timer("tessellation");
    Mesh mesh;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    const int n = faces.Extent();
    std::vector<std::shared_ptr<const FaceMeshSnapshot>> reuse(static_cast<size_t>(n));
    std::vector<QByteArray> keys;

    TopoDS_Shape toMesh = shape;
    if (snapshot != nullptr) {
        std::unordered_map<QByteArray, std::shared_ptr<const FaceMeshSnapshot>, ByteArrayHash> known;
        if (previous) {
            for (const auto& entry : previous->faces) {
                if (entry)
                    known.emplace(entry->key, entry);
            }
        }
        snapshot->clear();
        snapshot->resize(static_cast<size_t>(n));
        keys.resize(static_cast<size_t>(n));
        TopoDS_Compound pending;
        BRep_Builder builder;
        builder.MakeCompound(pending);
        int reused = 0;
        for (int i = 1; i <= n; ++i) {
            keys[static_cast<size_t>(i - 1)] = faceKey(TopoDS::Face(faces(i)));
            const auto hit = known.find(keys[static_cast<size_t>(i - 1)]);
            if (hit != known.end()) {
                reuse[static_cast<size_t>(i - 1)] = hit->second;
                ++reused;
            } else {
                builder.Add(pending, faces(i));
            }
        }
        PerformanceLog::instance().add(QStringLiteral("display_faces_reused"), reused);
        PerformanceLog::instance().add(QStringLiteral("display_faces_meshed"), n - reused);
        toMesh = pending;
    }

    {
        // The mesher stores its triangulation on the faces themselves.
        BRepMesh_IncrementalMesh mesher(toMesh, kLinearDeflection, Standard_False, kAngularDeflection,
                                        parallel ? Standard_True : Standard_False);
    }

    for (int i = 1; i <= n; ++i) {
        const size_t slot = static_cast<size_t>(i - 1);
        const std::uint64_t first = mesh.vertices.size();
        if (reuse[slot]) {
            const auto& block = reuse[slot]->vertices;
            mesh.vertices.insert(mesh.vertices.end(), block.begin(), block.end());
            mesh.faceRanges.push_back(MeshRange{i, first, block.size()});
            (*snapshot)[slot] = reuse[slot];
            continue;
        }
        const TopoDS_Face& face = TopoDS::Face(faces(i));
        TopLoc_Location location;
        if (BRep_Tool::Triangulation(face, location).IsNull())
            continue;
        appendFaceTriangles(face, smoothNormals, mesh.vertices);
        const std::uint64_t count = mesh.vertices.size() - first;
        mesh.faceRanges.push_back(MeshRange{i, first, count});
        if (snapshot != nullptr) {
            auto entry = std::make_shared<FaceMeshSnapshot>();
            entry->key = keys[slot];
            entry->vertices.assign(mesh.vertices.begin() + static_cast<std::ptrdiff_t>(first), mesh.vertices.end());
            (*snapshot)[slot] = std::move(entry);
        }
    }

    if (withEdges || mesh.vertices.empty())
        appendEdges(shape, mesh);
    return mesh;
}

Mesh tessellateShape(const TopoDS_Shape& shape, bool parallel)
{
    return tessellateFaces(shape, parallel, nullptr, nullptr, true, false);
}

Mesh entityMesh(const Entity& entity)
{
    if (entity.kind == EntityKind::Mesh) {
        const PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
        return meshFromPolygonMesh(entity, mesh);
    }
    return tessellateFaces(entityWorldShape(entity), true, nullptr, nullptr, true, false);
}

Mesh meshFromPolygonMesh(const Entity& entity, const PolygonMesh& polygon)
{
    Mesh mesh;
    const std::vector<Vec3> positions = polygon.rig ? polygon.rig->posedVertices(polygon) : polygon.vertices;
    const gp_Trsf placement = localTransform(entity);

    std::vector<Vec3> cornerNormals;
    const bool computed = polygon.normals.empty() || (polygon.rig && polygon.rig->isPosed());
    if (computed)
        cornerNormals = vertexNormals(polygon, positions);

    std::vector<MeshVertex> placed;
    placed.reserve(positions.size());
    for (const Vec3& p : positions) {
        gp_Pnt point(p.x, p.y, p.z);
        point.Transform(placement);
        placed.push_back(lineVertexOf(point));
    }

    // Normals turn with the placement; translation does not apply to them.
    auto rotated = [&placement](const Vec3& n) {
        gp_Vec v(n.x, n.y, n.z);
        v.Transform(placement);
        return std::array<float, 3>{static_cast<float>(v.X()), static_cast<float>(v.Y()), static_cast<float>(v.Z())};
    };

    mesh.vertices.reserve(polygon.triangles.size() * 3);
    for (size_t t = 0; t < polygon.triangles.size(); ++t) {
        const auto& tri = polygon.triangles[t];
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t index = tri[static_cast<size_t>(k)];
            MeshVertex v;
            v.position = placed[index].position;
            v.normal = rotated(computed ? cornerNormals[t * 3 + static_cast<size_t>(k)] : polygon.normals[index]);
            mesh.vertices.push_back(v);
        }
    }

    std::unordered_set<std::uint64_t> seen;
    seen.reserve(polygon.triangles.size() * 2);
    for (const auto& tri : polygon.triangles) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = tri[static_cast<size_t>(k)];
            const std::uint32_t b = tri[static_cast<size_t>((k + 1) % 3)];
            const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
            if (!seen.insert(key).second)
                continue;
            mesh.lineVertices.push_back(placed[a]);
            mesh.lineVertices.push_back(placed[b]);
        }
    }
    mesh.faceRanges.push_back(MeshRange{1, 0, mesh.vertices.size()});
    return mesh;
}

std::vector<Vec3> vertexNormals(const PolygonMesh& mesh, const std::vector<Vec3>& positions)
{
    const std::vector<Vec3> triangleNormal = triangleNormals(mesh, positions);
    const size_t corners = mesh.triangles.size() * 3;
    const auto edges = buildEdgeMap(mesh);
    const std::vector<int> group = groupSmoothCorners(edges, corners, triangleNormal);

    std::vector<Vec3> accumulated(corners);
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        const Vec3 p[3] = {positions[tri[0]], positions[tri[1]], positions[tri[2]]};
        const double s = length(cross(p[1] - p[0], p[2] - p[0]));
        for (int k = 0; k < 3; ++k) {
            const Vec3 e1 = p[(k + 1) % 3] - p[k];
            const Vec3 e2 = p[(k + 2) % 3] - p[k];
            const double angle = std::atan2(s, dot(e1, e2));
            accumulated[static_cast<size_t>(group[t * 3 + static_cast<size_t>(k)])] += triangleNormal[t] * angle;
        }
    }
    for (Vec3& v : accumulated) {
        const double len = length(v);
        if (len > 1e-12)
            v = v / len;
    }
    std::vector<Vec3> result(corners);
    for (size_t c = 0; c < corners; ++c) {
        Vec3 n = accumulated[static_cast<size_t>(group[c])];
        if (n == Vec3{})
            n = triangleNormal[c / 3];
        if (n == Vec3{})
            n = Vec3{0.0, 0.0, 1.0};
        result[c] = n;
    }
    return result;
}

} // namespace ruvo
