// The kernel's general transform first turns the whole shape into NURBS and
// then moves the poles, so a plane comes out as a flat patch that keeps the
// plane's parameters and a line as a straight degree-1 spline. A modification
// of that result puts a plane through each such patch, with the patch's u
// direction as its x axis and the curves on it projected onto it, and a line
// along each such spline; the curves of that edge on the faces that stay
// splines are reparametrised to the line's length. Vertices, edges and faces
// stay shared and oriented as the transform left them.
#include "geometry/exact/general_transform.h"

#include "geometry/exact/straight_edge.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepTools.hxx>
#include <BRepTools_Modification.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dConvert.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>
#include <vector>

namespace ruvo {
namespace {

// How far a patch's poles may stray from its plane for it to count as flat (mm).
constexpr double kFlat = 1e-7;

// An edge whose spline runs along a line at an even pace: the line's
// parameter is (t - first) * scale for the spline's parameter t.
struct StraightRun {
    Handle(Geom_Line) line;
    double first = 0.0;
    double scale = 1.0;

    double onLine(double t) const { return (t - first) * scale; }
};

Handle(Geom_Curve) basisOf(Handle(Geom_Curve) curve)
{
    while (const auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve))
        curve = trimmed->BasisCurve();
    return curve;
}

Handle(Geom2d_Curve) basisOf(Handle(Geom2d_Curve) curve)
{
    while (const auto trimmed = Handle(Geom2d_TrimmedCurve)::DownCast(curve))
        curve = trimmed->BasisCurve();
    return curve;
}

bool projectable(const Handle(Geom_Curve)& curve)
{
    const Handle(Geom_Curve) basis = basisOf(curve);
    return basis->IsKind(STANDARD_TYPE(Geom_Line)) || basis->IsKind(STANDARD_TYPE(Geom_BSplineCurve))
        || basis->IsKind(STANDARD_TYPE(Geom_BezierCurve));
}

// The curve in the plane's parameters that a curve lying in the plane
// draws, parameter for parameter: exact, since the projection is affine.
Handle(Geom2d_Curve) onPlane(const Handle(Geom_Curve)& curve, const gp_Ax3& frame)
{
    const gp_Vec x(frame.XDirection());
    const gp_Vec y(frame.YDirection());
    const auto uv = [&](const gp_Pnt& p) {
        const gp_Vec d(frame.Location(), p);
        return gp_Pnt2d(d.Dot(x), d.Dot(y));
    };
    const Handle(Geom_Curve) basis = basisOf(curve);
    if (const auto line = Handle(Geom_Line)::DownCast(basis)) {
        const gp_Vec along(line->Position().Direction());
        return new Geom2d_Line(uv(line->Position().Location()), gp_Dir2d(along.Dot(x), along.Dot(y)));
    }
    if (const auto spline = Handle(Geom_BSplineCurve)::DownCast(basis)) {
        TColgp_Array1OfPnt2d poles(1, spline->NbPoles());
        for (int i = 1; i <= spline->NbPoles(); ++i)
            poles(i) = uv(spline->Pole(i));
        TColStd_Array1OfReal knots(1, spline->NbKnots());
        spline->Knots(knots);
        TColStd_Array1OfInteger multiplicities(1, spline->NbKnots());
        spline->Multiplicities(multiplicities);
        if (!spline->IsRational())
            return new Geom2d_BSplineCurve(poles, knots, multiplicities, spline->Degree(), spline->IsPeriodic());
        TColStd_Array1OfReal weights(1, spline->NbPoles());
        spline->Weights(weights);
        return new Geom2d_BSplineCurve(poles, weights, knots, multiplicities, spline->Degree(), spline->IsPeriodic());
    }
    const auto bezier = Handle(Geom_BezierCurve)::DownCast(basis);
    TColgp_Array1OfPnt2d poles(1, bezier->NbPoles());
    for (int i = 1; i <= bezier->NbPoles(); ++i)
        poles(i) = uv(bezier->Pole(i));
    if (!bezier->IsRational())
        return new Geom2d_BezierCurve(poles);
    TColStd_Array1OfReal weights(1, bezier->NbPoles());
    bezier->Weights(weights);
    return new Geom2d_BezierCurve(poles, weights);
}

// The curve on a surface of an edge whose spline became a line, following the
// line's parameter; null when the curve is of a kind that cannot follow it
// exactly.
Handle(Geom2d_Curve) alongLine(const Handle(Geom2d_Curve)& curve, double first, double last, const StraightRun& run)
{
    const Handle(Geom2d_Curve) basis = basisOf(curve);
    if (basis->IsKind(STANDARD_TYPE(Geom2d_Line))) {
        TColgp_Array1OfPnt2d poles(1, 2);
        poles(1) = curve->Value(first);
        poles(2) = curve->Value(last);
        TColStd_Array1OfReal knots(1, 2);
        knots(1) = run.onLine(first);
        knots(2) = run.onLine(last);
        TColStd_Array1OfInteger multiplicities(1, 2);
        multiplicities.Init(2);
        return new Geom2d_BSplineCurve(poles, knots, multiplicities, 1);
    }
    Handle(Geom2d_BSplineCurve) spline;
    if (const auto bezier = Handle(Geom2d_BezierCurve)::DownCast(basis))
        spline = Geom2dConvert::CurveToBSplineCurve(bezier);
    else if (const auto original = Handle(Geom2d_BSplineCurve)::DownCast(basis))
        spline = Handle(Geom2d_BSplineCurve)::DownCast(original->Copy());
    if (spline.IsNull() || spline->IsPeriodic())
        return {};
    TColStd_Array1OfReal knots(1, spline->NbKnots());
    spline->Knots(knots);
    for (int i = knots.Lower(); i <= knots.Upper(); ++i)
        knots(i) = run.onLine(knots(i));
    spline->SetKnots(knots);
    return spline;
}

// The plane of a flat patch, with the patch's normal and its u direction as
// x; null when the patch is not flat or any of its edges cannot be drawn on
// the plane. `strayed` is how far the patch's poles lie off the plane.
Handle(Geom_Plane) planeOfPatch(const TopoDS_Face& face, double& strayed)
{
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    if (surface.IsNull())
        return {};
    std::vector<gp_Pnt> poles;
    if (const auto spline = Handle(Geom_BSplineSurface)::DownCast(surface)) {
        const TColgp_Array2OfPnt& net = spline->Poles();
        for (int i = net.LowerRow(); i <= net.UpperRow(); ++i)
            for (int j = net.LowerCol(); j <= net.UpperCol(); ++j)
                poles.push_back(net(i, j));
    } else if (const auto bezier = Handle(Geom_BezierSurface)::DownCast(surface)) {
        const TColgp_Array2OfPnt& net = bezier->Poles();
        for (int i = net.LowerRow(); i <= net.UpperRow(); ++i)
            for (int j = net.LowerCol(); j <= net.UpperCol(); ++j)
                poles.push_back(net(i, j));
    } else {
        return {};
    }
    for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
        TopLoc_Location location;
        double first = 0.0;
        double last = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, location, first, last);
        if (BRep_Tool::Degenerated(edge) || curve.IsNull() || !projectable(curve))
            return {};
    }
    double u0 = 0.0;
    double u1 = 0.0;
    double v0 = 0.0;
    double v1 = 0.0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    gp_Pnt middle;
    gp_Vec du;
    gp_Vec dv;
    surface->D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), middle, du, dv);
    const gp_Vec normal = du.Crossed(dv);
    if (!(normal.Magnitude() > 1e-9 * du.Magnitude() * dv.Magnitude()) || !(du.Magnitude() > 0.0))
        return {};
    const gp_Ax3 frame(middle, gp_Dir(normal), gp_Dir(du));
    const gp_Vec up(frame.Direction());
    strayed = 0.0;
    for (const gp_Pnt& pole : poles)
        strayed = std::max(strayed, std::abs(gp_Vec(middle, pole).Dot(up)));
    if (strayed > kFlat)
        return {};
    return new Geom_Plane(frame);
}

// The line along a straight spline edge that runs at an even pace; none
// for any other edge.
StraightRun straightRun(const TopoDS_Edge& edge)
{
    if (BRep_Tool::Degenerated(edge) || !BRep_Tool::SameRange(edge))
        return {};
    double first = 0.0;
    double last = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    if (curve.IsNull() || !(last > first) || !isStraightCurve(BRepAdaptor_Curve(edge)))
        return {};
    const gp_Pnt start = curve->Value(first);
    const gp_Pnt end = curve->Value(last);
    const double length = start.Distance(end);
    if (!(length > kFlat))
        return {};
    // The curves on the faces match the spline parameter for parameter; they
    // can follow the line exactly only when the spline's pace is even.
    const double slack = 0.1 * BRep_Tool::Tolerance(edge);
    for (int k = 1; k < 16; ++k) {
        const double s = k / 16.0;
        const gp_Pnt even(start.XYZ() + (end.XYZ() - start.XYZ()) * s);
        if (curve->Value(first + (last - first) * s).Distance(even) > slack)
            return {};
    }
    return {new Geom_Line(start, gp_Dir(gp_Vec(start, end))), first, length / (last - first)};
}

class PlanesAndLines : public BRepTools_Modification {
public:
    PlanesAndLines(const TopoDS_Shape& moved, const TopTools_IndexedMapOfShape& wasPlane,
                   const TopTools_IndexedMapOfShape& wasLine)
    {
        TopExp::MapShapes(moved, TopAbs_FACE, faces_);
        TopExp::MapShapes(moved, TopAbs_EDGE, edges_);
        TopExp::MapShapes(moved, TopAbs_VERTEX, vertices_);
        planes_.resize(faces_.Extent() + 1);
        faceGrowth_.assign(faces_.Extent() + 1, 0.0);
        runs_.resize(edges_.Extent() + 1);
        edgeGrowth_.assign(edges_.Extent() + 1, 0.0);
        vertexGrowth_.assign(vertices_.Extent() + 1, 0.0);

        for (int f = 1; f <= faces_.Extent(); ++f) {
            const TopoDS_Face& face = TopoDS::Face(faces_(f));
            double strayed = 0.0;
            if (!wasPlane.Contains(face) || (planes_[f] = planeOfPatch(face, strayed)).IsNull())
                continue;
            // Rounding in the poles can leave the patch a hair off its plane.
            if (strayed > 1e-9) {
                faceGrowth_[f] = strayed;
                for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next())
                    grow(edgeGrowth_, edges_.FindIndex(it.Current()), strayed);
                for (TopExp_Explorer it(face, TopAbs_VERTEX); it.More(); it.Next())
                    grow(vertexGrowth_, vertices_.FindIndex(it.Current()), strayed);
            }
        }

        TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
        TopExp::MapShapesAndAncestors(moved, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
        for (int e = 1; e <= edges_.Extent(); ++e) {
            const TopoDS_Edge& edge = TopoDS::Edge(edges_(e));
            if (!wasLine.Contains(edge))
                continue;
            StraightRun run = straightRun(edge);
            if (run.line.IsNull())
                continue;
            bool follows = true;
            for (const TopoDS_Shape& face : edgeFaces.FindFromKey(edge)) {
                if (!planes_[faces_.FindIndex(face)].IsNull())
                    continue;
                for (const TopAbs_Orientation side : {TopAbs_FORWARD, TopAbs_REVERSED}) {
                    double first = 0.0;
                    double last = 0.0;
                    const Handle(Geom2d_Curve) curve
                        = BRep_Tool::CurveOnSurface(TopoDS::Edge(edge.Oriented(side)), TopoDS::Face(face), first, last);
                    follows = follows && !curve.IsNull() && !alongLine(curve, first, last, run).IsNull();
                }
            }
            if (follows)
                runs_[e] = run;
        }
    }

    Standard_Boolean NewSurface(const TopoDS_Face& F, Handle(Geom_Surface)& S, TopLoc_Location& L,
                                Standard_Real& Tol, Standard_Boolean& RevWires, Standard_Boolean& RevFace) override
    {
        RevWires = Standard_False;
        RevFace = Standard_False;
        const int f = faces_.FindIndex(F);
        Tol = BRep_Tool::Tolerance(F) + (f > 0 ? faceGrowth_[f] : 0.0);
        if (f > 0 && !planes_[f].IsNull()) {
            S = planes_[f];
            L = TopLoc_Location();
            return Standard_True;
        }
        S = BRep_Tool::Surface(F, L);
        return !S.IsNull();
    }

    Standard_Boolean NewCurve(const TopoDS_Edge& E, Handle(Geom_Curve)& C, TopLoc_Location& L,
                              Standard_Real& Tol) override
    {
        const int e = edges_.FindIndex(E);
        Tol = BRep_Tool::Tolerance(E) + (e > 0 ? edgeGrowth_[e] : 0.0);
        if (e > 0 && !runs_[e].line.IsNull()) {
            C = runs_[e].line;
            L = TopLoc_Location();
            return Standard_True;
        }
        double first = 0.0;
        double last = 0.0;
        // A null curve makes the rebuilt edge one without a 3D curve, as a degenerated edge is.
        C = BRep_Tool::Curve(E, L, first, last);
        return Standard_True;
    }

    Standard_Boolean NewPoint(const TopoDS_Vertex& V, gp_Pnt& P, Standard_Real& Tol) override
    {
        const int v = vertices_.FindIndex(V);
        P = BRep_Tool::Pnt(V);
        Tol = BRep_Tool::Tolerance(V) + (v > 0 ? vertexGrowth_[v] : 0.0);
        return Standard_True;
    }

    // Called with a null new face and edge too, so only the old ones are read.
    Standard_Boolean NewCurve2d(const TopoDS_Edge& E, const TopoDS_Face& F, const TopoDS_Edge&, const TopoDS_Face&,
                                Handle(Geom2d_Curve)& C, Standard_Real& Tol) override
    {
        const int e = edges_.FindIndex(E);
        const int f = faces_.FindIndex(F);
        Tol = BRep_Tool::Tolerance(E) + (e > 0 ? edgeGrowth_[e] : 0.0);
        const StraightRun* run = e > 0 && !runs_[e].line.IsNull() ? &runs_[e] : nullptr;
        if (f > 0 && !planes_[f].IsNull()) {
            double first = 0.0;
            double last = 0.0;
            const Handle(Geom_Curve) curve = run ? Handle(Geom_Curve)(run->line) : BRep_Tool::Curve(E, first, last);
            C = onPlane(curve, planes_[f]->Position());
            return Standard_True;
        }
        double first = 0.0;
        double last = 0.0;
        C = BRep_Tool::CurveOnSurface(E, F, first, last);
        if (C.IsNull())
            return Standard_False;
        if (run)
            C = alongLine(C, first, last, *run);
        return Standard_True;
    }

    Standard_Boolean NewParameter(const TopoDS_Vertex& V, const TopoDS_Edge& E, Standard_Real& P,
                                  Standard_Real& Tol) override
    {
        const int e = edges_.FindIndex(E);
        if (e == 0 || runs_[e].line.IsNull())
            return Standard_False;
        const int v = vertices_.FindIndex(V);
        P = runs_[e].onLine(BRep_Tool::Parameter(V, E));
        Tol = BRep_Tool::Tolerance(V) + (v > 0 ? vertexGrowth_[v] : 0.0);
        return Standard_True;
    }

    GeomAbs_Shape Continuity(const TopoDS_Edge& E, const TopoDS_Face& F1, const TopoDS_Face& F2, const TopoDS_Edge&,
                             const TopoDS_Face&, const TopoDS_Face&) override
    {
        return BRep_Tool::Continuity(E, F1, F2);
    }

private:
    static void grow(std::vector<double>& growth, int index, double by)
    {
        if (index > 0)
            growth[static_cast<std::size_t>(index)] = std::max(growth[static_cast<std::size_t>(index)], by);
    }

    TopTools_IndexedMapOfShape faces_;
    TopTools_IndexedMapOfShape edges_;
    TopTools_IndexedMapOfShape vertices_;
    std::vector<Handle(Geom_Plane)> planes_;
    std::vector<StraightRun> runs_;
    std::vector<double> faceGrowth_;
    std::vector<double> edgeGrowth_;
    std::vector<double> vertexGrowth_;
};

} // namespace

TopoDS_Shape generalTransformShape(const TopoDS_Shape& shape, const gp_GTrsf& transform)
{
    BRepBuilderAPI_GTransform general(shape, transform, Standard_True);
    const TopoDS_Shape moved = general.Shape();

    // What was a plane or a line before, found in the transformed shape.
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    TopTools_IndexedMapOfShape wasPlane;
    TopTools_IndexedMapOfShape wasLine;
    for (int f = 1; f <= faces.Extent(); ++f)
        if (BRepAdaptor_Surface(TopoDS::Face(faces(f)), Standard_False).GetType() == GeomAbs_Plane)
            wasPlane.Add(general.ModifiedShape(faces(f)));
    for (int e = 1; e <= edges.Extent(); ++e) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(e));
        TopLoc_Location location;
        double first = 0.0;
        double last = 0.0;
        if (!BRep_Tool::Degenerated(edge) && !BRep_Tool::Curve(edge, location, first, last).IsNull()
            && BRepAdaptor_Curve(edge).GetType() == GeomAbs_Line)
            wasLine.Add(general.ModifiedShape(edge));
    }
    if (wasPlane.IsEmpty() && wasLine.IsEmpty())
        return moved;
    BRepTools_Modifier restored(moved, new PlanesAndLines(moved, wasPlane, wasLine));
    return restored.ModifiedShape(moved);
}

} // namespace ruvo
