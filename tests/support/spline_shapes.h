#pragma once

// Spline shapes whose measures and control grids the tests check, and the
// area of a whole spline patch as the tests work it out themselves.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <numbers>
#include <vector>

namespace varno_test {

inline Handle(Geom_BSplineCurve) splineCurve(const std::vector<gp_Pnt>& points, const std::vector<double>& knots,
                                             const std::vector<int>& multiplicities, int degree)
{
    TColgp_Array1OfPnt poles(1, static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        poles(static_cast<int>(i) + 1) = points[i];
    TColStd_Array1OfReal knotArray(1, static_cast<int>(knots.size()));
    TColStd_Array1OfInteger multiplicityArray(1, static_cast<int>(knots.size()));
    for (std::size_t i = 0; i < knots.size(); ++i) {
        knotArray(static_cast<int>(i) + 1) = knots[i];
        multiplicityArray(static_cast<int>(i) + 1) = multiplicities[i];
    }
    return new Geom_BSplineCurve(poles, knotArray, multiplicityArray, degree);
}

// One untrimmed face lofted between a zigzag quintic with uneven knots and
// a cubic above it: a patch whose area element swings hard within its knot
// spans.
inline TopoDS_Face splineLoftFace()
{
    const Handle(Geom_BSplineCurve) lower = splineCurve(
        {gp_Pnt(0, 0, 0), gp_Pnt(200, 900, 100), gp_Pnt(400, -800, 300), gp_Pnt(600, 900, -200), gp_Pnt(800, -700, 400),
         gp_Pnt(1000, 800, 0), gp_Pnt(1200, -900, 600), gp_Pnt(1400, 700, -300), gp_Pnt(1600, 0, 0)},
        {0, 0.1, 0.45, 0.5, 1}, {6, 1, 1, 1, 6}, 5);
    const Handle(Geom_BSplineCurve) upper =
        splineCurve({gp_Pnt(0, 0, 600), gp_Pnt(400, 700, 700), gp_Pnt(800, -700, 500), gp_Pnt(1200, 700, 800),
                     gp_Pnt(1600, 0, 600)},
                    {0, 0.5, 1}, {4, 1, 4}, 3);
    BRepOffsetAPI_ThruSections loft(Standard_False, Standard_False);
    loft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(lower)).Wire());
    loft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(upper)).Wire());
    loft.Build();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(loft.Shape(), TopAbs_FACE, faces);
    return TopoDS::Face(faces(1));
}

// The area of a face that is its whole B-spline surface: the 10-point
// Gauss-Legendre rule over every knot span, each span cut into 1, 2, 4 …
// pieces a side until two cuts in a row agree to 1e-12.
inline double wholePatchArea(const TopoDS_Face& face)
{
    const Handle(Geom_BSplineSurface) surface = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(face));
    if (surface.IsNull())
        return -1.0;
    const double nodes[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                             0.9739065285171717};
    const double weights[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                               0.0666713443086881};
    const auto knots = [](const Handle(Geom_BSplineSurface)& s, bool u) {
        std::vector<double> values;
        for (int i = 1; i <= (u ? s->NbUKnots() : s->NbVKnots()); ++i)
            values.push_back(u ? s->UKnot(i) : s->VKnot(i));
        return values;
    };
    const std::vector<double> us = knots(surface, true);
    const std::vector<double> vs = knots(surface, false);
    const auto rule = [&](double a, double b, auto&& f) {
        double sum = 0.0;
        for (int k = 0; k < 5; ++k) {
            const double offset = 0.5 * (b - a) * nodes[k];
            sum += weights[k] * (f(0.5 * (a + b) - offset) + f(0.5 * (a + b) + offset));
        }
        return 0.5 * (b - a) * sum;
    };
    double previous = 0.0;
    for (int level = 0; level < 10; ++level) {
        const int cuts = 1 << level;
        double area = 0.0;
        for (std::size_t i = 0; i + 1 < us.size(); ++i)
            for (int a = 0; a < cuts; ++a)
                for (std::size_t j = 0; j + 1 < vs.size(); ++j)
                    for (int b = 0; b < cuts; ++b) {
                        const double u0 = us[i] + (us[i + 1] - us[i]) * a / cuts;
                        const double u1 = us[i] + (us[i + 1] - us[i]) * (a + 1) / cuts;
                        const double v0 = vs[j] + (vs[j + 1] - vs[j]) * b / cuts;
                        const double v1 = vs[j] + (vs[j + 1] - vs[j]) * (b + 1) / cuts;
                        area += rule(u0, u1, [&](double u) {
                            return rule(v0, v1, [&](double v) {
                                gp_Pnt point;
                                gp_Vec du, dv;
                                surface->D1(u, v, point, du, dv);
                                return du.Crossed(dv).Magnitude();
                            });
                        });
                    }
        if (level > 0 && std::abs(area - previous) <= 1e-12 * area)
            return area;
        previous = area;
    }
    return -1.0;
}

// A closed rod whose side is one B-spline face joined to its caps along two
// circles, with its seam where the surface closes on itself: periodic round
// the rod, or closed but not periodic. Poles enough that some supports lie
// clear of the caps and the seam.
inline TopoDS_Shape nurbsRod(bool periodic)
{
    const TopoDS_Shape rod = BRepBuilderAPI_NurbsConvert(BRepPrimAPI_MakeCylinder(20, 500).Shape(), true).Shape();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(rod, TopAbs_FACE, faces);
    const Handle(Geom_BSplineSurface) side =
        Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(faces(1))));
    side->IncreaseDegree(3, 3);
    for (int k = 1; k < 12; ++k)
        side->InsertUKnot(2.0 * std::numbers::pi * k / 12.0, 1, 1e-9, Standard_True);
    for (int k = 1; k < 10; ++k)
        side->InsertVKnot(50.0 * k, 1, 1e-9, Standard_True);
    if (!periodic)
        side->SetUNotPeriodic();
    return rod;
}

} // namespace varno_test
