#pragma once

// Where the faces of an exact shape meet: for each edge between two faces,
// the faces' numbers (1-based, in TopExp order), the continuity recorded for
// the edge and the angle between the faces' outward normals at its middle.
#include <BRepAdaptor_Surface.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRep_Tool.hxx>
#include <GeomAbs_Shape.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>

#include <cmath>
#include <optional>
#include <vector>

namespace varno_test {

struct FaceJoin {
    int faceA = 0;
    int faceB = 0;
    GeomAbs_Shape recorded = GeomAbs_C0;
    double degrees = 0.0;
};

inline std::vector<FaceJoin> faceJoins(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    std::vector<FaceJoin> found;
    for (int i = 1; i <= edgeFaces.Extent(); ++i) {
        if (edgeFaces(i).IsEmpty())
            continue;
        const TopoDS_Edge& edge = TopoDS::Edge(edgeFaces.FindKey(i));
        const TopoDS_Face a = TopoDS::Face(edgeFaces(i).First());
        const TopoDS_Face b = TopoDS::Face(edgeFaces(i).Last());
        double first = 0.0, last = 0.0;
        BRep_Tool::Range(edge, first, last);
        const auto normal = [&](const TopoDS_Face& face) {
            double f = 0.0, l = 0.0;
            const gp_Pnt2d uv = BRep_Tool::CurveOnSurface(edge, face, f, l)->Value(0.5 * (first + last));
            const BRepAdaptor_Surface surface(face);
            BRepLProp_SLProps props(surface, uv.X(), uv.Y(), 1, 1e-9);
            return face.Orientation() == TopAbs_REVERSED ? props.Normal().Reversed() : props.Normal();
        };
        found.push_back({faces.FindIndex(a), faces.FindIndex(b), BRep_Tool::Continuity(edge, a, b),
                         normal(a).Angle(normal(b)) * 180.0 / M_PI});
    }
    return found;
}

// The join of faces a and b, when they share an edge.
inline std::optional<FaceJoin> faceJoin(const TopoDS_Shape& shape, int a, int b)
{
    for (const FaceJoin& join : faceJoins(shape))
        if ((join.faceA == a && join.faceB == b) || (join.faceA == b && join.faceB == a))
            return join;
    return std::nullopt;
}

} // namespace varno_test
