#include "geometry/exact/shape_measures.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

namespace ruvo {
namespace {

constexpr double kRelativeTolerance = 1e-9;

bool elementary(GeomAbs_SurfaceType type)
{
    return type == GeomAbs_Plane || type == GeomAbs_Cylinder || type == GeomAbs_Cone || type == GeomAbs_Sphere
        || type == GeomAbs_Torus;
}

bool lineOrConic(GeomAbs_CurveType type)
{
    return type == GeomAbs_Line || type == GeomAbs_Circle || type == GeomAbs_Ellipse;
}

// The fixed rule follows a face's parameter domain exactly only when both the
// surface and every boundary curve on it are elementary.
bool fixedRuleExact(const TopoDS_Face& face)
{
    if (!elementary(BRepAdaptor_Surface(face, Standard_False).GetType()))
        return false;
    for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
        double first = 0.0, last = 0.0;
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(TopoDS::Edge(it.Current()), face, first, last);
        if (curve.IsNull() || !lineOrConic(Geom2dAdaptor_Curve(curve).GetType()))
            return false;
    }
    return true;
}

} // namespace

double totalEdgeLength(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    double total = 0.0;
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
        if (BRep_Tool::Degenerated(edge) || !BRep_Tool::IsGeometric(edge))
            continue;
        const BRepAdaptor_Curve curve(edge);
        total += GCPnts_AbscissaPoint::Length(curve, curve.FirstParameter(), curve.LastParameter(), kRelativeTolerance);
    }
    return total;
}

double totalFaceArea(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    double total = 0.0;
    for (int i = 1; i <= faces.Extent(); ++i) {
        const TopoDS_Face& face = TopoDS::Face(faces(i));
        GProp_GProps props;
        if (fixedRuleExact(face))
            BRepGProp::SurfaceProperties(face, props, Standard_False, Standard_False);
        else
            BRepGProp::SurfaceProperties(face, props, kRelativeTolerance, Standard_False);
        total += props.Mass();
    }
    return total;
}

} // namespace ruvo
