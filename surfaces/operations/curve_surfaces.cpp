/*
 * Turns picked curves, outlines and corner points into wires and faces with Open CASCADE. Input
 * that does not fit is refused by a thrown runtime_error with text in two languages. Joining works
 * on two CurveEnd records, which are chosen by distance, sampled, cut back if needed and then
 * bridged. Filling first gathers its input into one closed wire, then tries a flat face and after
 * that two fitting passes, the second with higher limits. Corner points become either a flat face
 * or a four-pole surface, depending on whether they share a plane.
 */
#include "surfaces/operations/curve_surfaces.h"

#include "geometry/exact/exact_validation.h"
#include "surfaces/operations/face_operations.h"
#include "geometry/solids/profile_wire.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <BRepProj_Projection.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Curve.hxx>
#include <Message_ProgressScope.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Points this close or closer count as one. It is also the shortest usable tangent and the
// tolerance of the four-point surface.
constexpr double kZero = 1e-7;

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

gp_Pnt toPnt(const Vec3& v)
{
    return gp_Pnt(v.x, v.y, v.z);
}

// One end of a curve: its point and the tangent pointing along the join.
struct CurveEnd {
    TopoDS_Edge edge;
    // Curve parameter of the joining end; cutBack moves it to the cut.
    double parameter = 0.0;
    // Parameter of the opposite end, which stays in place. It is the smaller of the two when atEnd
    // is true.
    double far = 0.0;
    // True when the joining end lies at the curve's last parameter, whatever the orientation of
    // the edge.
    bool atEnd = false;
    gp_Pnt point;
    // The raw derivative, not a unit vector, so its length has to be tested before it is used as a
    // direction.
    gp_Vec tangent;
};

// Point and derivative at the chosen end; the tangent leaves A and enters B.
void sampleEnd(CurveEnd& end, bool isFirstCurve)
{
    // The adaptor applies the edge's location but ignores its orientation, so start and end here
    // follow the curve parameter.
    BRepAdaptor_Curve curve(end.edge);
    curve.D1(end.parameter, end.point, end.tangent);
    // Out of A: negate at A's start. Into B: negate at B's end.
    if ((isFirstCurve && !end.atEnd) || (!isFirstCurve && end.atEnd))
        end.tangent.Reverse();
}

TopoDS_Edge orientedEdge(const TopoDS_Edge& edge, bool forward)
{
    // Only the orientation flag of this handle changes; the geometry stays shared with the input.
    // The flag is set outright and not combined with the one the edge came with.
    TopoDS_Edge oriented = edge;
    oriented.Orientation(forward ? TopAbs_FORWARD : TopAbs_REVERSED);
    return oriented;
}

// Cuts the curve back by a tenth of its length from its chosen end.
void cutBack(CurveEnd& end, bool isFirstCurve)
{
    BRepAdaptor_Curve adaptor(end.edge);
    const double total = GCPnts_AbscissaPoint::Length(adaptor);
    // Signed so that the step leads into the curve: on a length of 50 it is -5 from the last
    // parameter and +5 from the first.
    const double step = 0.1 * total * (end.atEnd ? -1.0 : 1.0);
    // Converts the arc length into a parameter, as the two need not be proportional.
    GCPnts_AbscissaPoint abscissa(adaptor, step, end.parameter);
    if (!abscissa.IsDone())
        refuse("未能量度曲線過渡位置 / Unable to locate the blend on the curve");
    const double cut = abscissa.Parameter();
    double curveFirst = 0.0, curveLast = 0.0;
    // Already placed by the edge's location.
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(end.edge, curveFirst, curveLast);
    // The range has to ascend. On a curve from 0 to 1, a cut at 0.9 near the end keeps 0 to 0.9,
    // and a cut at 0.1 near the start keeps 0.1 to 1.
    BRepBuilderAPI_MakeEdge maker(curve, std::min(cut, end.far), std::max(cut, end.far));
    end.edge = maker.Edge();
    end.parameter = cut;
    // The old point and tangent belong to the end that was just removed.
    sampleEnd(end, isFirstCurve);
}

} // namespace

// Accepts an edge, or a wire or other shape that holds exactly one distinct edge. The end points
// are not compared here; joinCurves does that.
TopoDS_Edge singleOpenEdge(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    if (edges.Extent() != 1 || BRep_Tool::Degenerated(TopoDS::Edge(edges(1))))
        refuse("請揀兩條非退化開放曲線 / Select two non-degenerate open curves");
    return TopoDS::Edge(edges(1));
}

TopoDS_Wire joinCurves(const TopoDS_Shape& first, const TopoDS_Shape& second, bool tangent)
{
    const TopoDS_Edge edgeA = singleOpenEdge(first);
    const TopoDS_Edge edgeB = singleOpenEdge(second);
    BRepAdaptor_Curve curveA(edgeA);
    BRepAdaptor_Curve curveB(edgeB);
    const gp_Pnt startA = curveA.Value(curveA.FirstParameter());
    const gp_Pnt endA = curveA.Value(curveA.LastParameter());
    const gp_Pnt startB = curveB.Value(curveB.FirstParameter());
    const gp_Pnt endB = curveB.Value(curveB.LastParameter());
    // On a closed curve both ends coincide, and choosing the nearer one would mean nothing.
    if (startA.Distance(endA) <= kZero || startB.Distance(endB) <= kZero)
        refuse("接合需要開放曲線 / Joining requires open curves");

    // (A end?, B end?) in the order the pairs are measured; earlier wins a tie.
    const bool pairs[4][2] = {{true, false}, {true, true}, {false, false}, {false, true}};
    int best = 0;
    double d = 0.0;
    // With A from x = 0 to 10 and B from x = 25 to 12, the distances are 15, 2, 25 and 12. Pair 1
    // wins, so both curves join at their last parameter.
    for (int i = 0; i < 4; ++i) {
        const gp_Pnt& a = pairs[i][0] ? endA : startA;
        const gp_Pnt& b = pairs[i][1] ? endB : startB;
        const double distance = a.Distance(b);
        if (i == 0 || distance < d) {
            d = distance;
            best = i;
        }
    }

    CurveEnd a;
    a.edge = edgeA;
    a.atEnd = pairs[best][0];
    a.parameter = a.atEnd ? curveA.LastParameter() : curveA.FirstParameter();
    a.far = a.atEnd ? curveA.FirstParameter() : curveA.LastParameter();
    CurveEnd b;
    b.edge = edgeB;
    b.atEnd = pairs[best][1];
    b.parameter = b.atEnd ? curveB.LastParameter() : curveB.FirstParameter();
    b.far = b.atEnd ? curveB.FirstParameter() : curveB.LastParameter();
    sampleEnd(a, true);
    sampleEnd(b, false);

    bool blend = false;
    if (tangent) {
        if (a.tangent.Magnitude() <= kZero || b.tangent.Magnitude() <= kZero)
            refuse("端點無有效切線 / An endpoint has no usable tangent");
        // A gap is bridged by a blend between the uncut curves. Curves that touch and already
        // agree in direction within 1e-5 radians need nothing. Curves that touch at a corner leave
        // no room for a blend, so both are cut back first.
        if (d > kZero) {
            blend = true;
        } else if (a.tangent.Angle(b.tangent) > 1e-5) {
            cutBack(a, true);
            cutBack(b, false);
            blend = true;
        }
    }

    BRepBuilderAPI_MakeWire wire;
    // A is turned to run towards the join and B, further down, away from it, so the wire leads
    // from A's free end to B's free end.
    wire.Add(orientedEdge(a.edge, a.atEnd));
    if (blend) {
        // Measured anew from the points, because d still holds the distance from before any cut.
        const double h = a.point.Distance(b.point) / 3.0;
        if (h <= kZero || a.tangent.Magnitude() <= kZero || b.tangent.Magnitude() <= kZero)
            refuse("曲線端點無法建立相切過渡 / The endpoints cannot form a tangent blend");
        const gp_Vec ua = a.tangent.Normalized();
        const gp_Vec ub = b.tangent.Normalized();
        TColgp_Array1OfPnt poles(1, 4);
        // A cubic Bezier curve leaves its first pole towards the second and reaches its last from
        // the third, so placing the inner poles along the tangents makes both joints smooth. For
        // ends at x = 0 and 3 with both tangents along X, h is 1 and the poles lie at 0, 1, 2 and
        // 3.
        poles(1) = a.point;
        poles(2) = a.point.Translated(ua * h);
        poles(3) = b.point.Translated(-ub * h);
        poles(4) = b.point;
        wire.Add(BRepBuilderAPI_MakeEdge(new Geom_BezierCurve(poles)).Edge());
    } else if (d > kZero) {
        // Reached only without `tangent`, since a gap with it sets blend. Ends that already touch
        // get no edge in between.
        wire.Add(BRepBuilderAPI_MakeEdge(a.point, b.point).Edge());
    }
    wire.Add(orientedEdge(b.edge, !b.atEnd));
    if (!wire.IsDone())
        refuse("曲線無法接合 / The curves could not be connected");
    return wire.Wire();
}

TopoDS_Wire fillBoundaryWire(const std::vector<TopoDS_Shape>& inputs)
{
    Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape();
    for (const TopoDS_Shape& input : inputs) {
        const TopoDS_Shape source =
            (!input.IsNull() && input.ShapeType() == TopAbs_FACE) ? TopoDS_Shape(profileWire(input)) : input;
        // Copies the geometry but not the mesh, so work on these edges does not reach the caller's
        // shapes.
        const TopoDS_Shape copy = BRepBuilderAPI_Copy(source, Standard_True, Standard_False).Shape();
        TopTools_IndexedMapOfShape distinct;
        TopExp::MapShapes(copy, TopAbs_EDGE, distinct);
        // Repeated edges collapse within one input only; the same edge given in two inputs arrives
        // as two separate copies.
        for (int i = 1; i <= distinct.Extent(); ++i)
            edges->Append(distinct(i));
    }
    if (edges->IsEmpty())
        refuse("請點圍住嗰塊面嘅線 / Select the curves around the area");

    Handle(TopTools_HSequenceOfShape) wires;
    // The false flag joins ends by distance, here up to 0.01, and does not require them to share a
    // vertex.
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, 0.01, Standard_False, wires);
    if (!wires.IsNull() && wires->Length() == 1 && BRep_Tool::IsClosed(wires->Value(1))) {
        const TopoDS_Wire wire = TopoDS::Wire(wires->Value(1));
        TopTools_IndexedMapOfShape wireEdges;
        TopExp::MapShapes(wire, TopAbs_EDGE, wireEdges);
        // A closed wire that lacks one of the gathered edges shows up as a difference in these
        // counts.
        if (wireEdges.Extent() != edges->Length())
            refuse("補面需要一圈連續、冇分叉嘅外邊 / Fill needs a single loop without branches");
        validateExactShape(wire);
        return wire;
    }
    refuse("輪廓未收口。畫線時開啟端點吸附，再接實每個交位 / Close the outline with endpoint snapping");
}

TopoDS_Face fillBoundary(const std::vector<TopoDS_Shape>& inputs, const Message_ProgressRange& progress)
{
    const TopoDS_Wire outline = fillBoundaryWire(inputs);
    // With the flag set only a plane is tried, so failure here means the outline is not flat
    // enough and leads on to the fitting below.
    BRepBuilderAPI_MakeFace planar(outline, Standard_True);
    if (planar.IsDone()) {
        validateExactShape(planar.Face());
        return planar.Face();
    }

    std::vector<TopoDS_Edge> edges;
    for (BRepTools_WireExplorer it(outline); it.More(); it.Next())
        edges.push_back(it.Current());
    // A single closed curve is split into four sides for the filling. The cuts are even in
    // parameter, not in length: a range of 0 to 8 gives 0-2, 2-4, 4-6 and 6-8.
    if (edges.size() == 1) {
        double first = 0.0, last = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edges.front(), first, last);
        if (curve.IsNull())
            refuse("輪廓缺少曲線 / The outline has no 3D curve");
        edges.clear();
        for (int i = 0; i < 4; ++i) {
            const double a = first + (last - first) * i / 4.0;
            const double b = first + (last - first) * (i + 1) / 4.0;
            edges.push_back(BRepBuilderAPI_MakeEdge(curve, a, b).Edge());
        }
    }

    const char* notFitted =
        "未能貼住三維輪廓補面。請檢查輪廓有冇交叉或重疊 / Could not fit the 3D boundary; check for crossed or "
        "overlapping curves";
    Message_ProgressScope scope(progress, "Fitting surface", 2);
    // The first pass samples 20 points per curve with 2 iterations, degree up to 8 and 9 segments;
    // the second raises these to 36, 4, 12 and 18.
    for (int k = 0; k < 2; ++k) {
        if (scope.UserBreak())
            refuse(notFitted);
        Message_ProgressRange step = scope.Next();
        TopoDS_Face face;
        try {
            BRepOffsetAPI_MakeFilling filling(3, 20 + 16 * k, 2 + 2 * k, Standard_False, 1e-5, 1e-4, 0.01, 0.1,
                                              8 + 4 * k, 9 + 9 * k);
            // C0 asks the surface only to meet the edge, not to match any tangent there.
            for (const TopoDS_Edge& edge : edges)
                filling.Add(edge, GeomAbs_C0, Standard_True);
            filling.Build(step);
            // A surface that strays more than 0.02 from its boundary counts as a failed pass.
            if (!filling.IsDone() || filling.G0Error() > 0.02)
                continue;
            face = TopoDS::Face(filling.Shape());
        } catch (const Standard_Failure&) {
            // A kernel exception costs only this pass, so the one with higher limits still gets
            // its turn.
            continue;
        }
        // Stands outside the try block, so an exception from here leaves the function and does not
        // start another pass.
        validateExactShape(face);
        return face;
    }
    refuse(notFitted);
}

std::vector<TopoDS_Shape> projectCurve(const TopoDS_Shape& curve, const TopoDS_Shape& target, int direction)
{
    // Directions 0, 1 and 2 stand for X, Y and Z, and 3 for the normal of a flat target. Z is the
    // preset below, which is why 2 has no branch.
    if (direction < 0 || direction > 3 || !TopExp_Explorer(target, TopAbs_FACE).More())
        refuse("先選曲線，再選目標曲面同投影方向 / Select a curve, a target surface and a projection axis");
    gp_Dir axis(0.0, 0.0, 1.0);
    if (direction == 0) {
        axis = gp_Dir(1.0, 0.0, 0.0);
    } else if (direction == 1) {
        axis = gp_Dir(0.0, 1.0, 0.0);
    } else if (direction == 3) {
        // Only the surface type and its plane are needed, so the adaptor is told not to work out
        // the face's parameter bounds.
        BRepAdaptor_Surface surface(singleFace(target), Standard_False);
        if (surface.GetType() != GeomAbs_Plane)
            refuse("曲面請選 X、Y 或 Z 軸投影 / Choose X, Y or Z for a non-planar target");
        axis = surface.Plane().Axis().Direction();
    }
    const TopoDS_Wire wire = profileWire(curve);
    BRepProj_Projection projection(wire, target, axis);
    std::vector<TopoDS_Shape> wires;
    if (projection.IsDone()) {
        // One curve can land as several wires, for instance where the target has a hole.
        for (; projection.More(); projection.Next())
            wires.push_back(projection.Current());
    }
    if (wires.empty())
        refuse("曲線沿指定軸未碰到曲面 / The curve does not project onto the target along this axis");
    return wires;
}

TopoDS_Face cornerPatch(const std::vector<Vec3>& corners)
{
    if (corners.size() != 3 && corners.size() != 4)
        refuse("請揀三或四個角點 / Pick three or four corners");
    std::vector<gp_Pnt> points;
    double size = 0.0;
    for (const Vec3& corner : corners) {
        // Must come before the distance tests, since a NaN distance would pass them as a distinct
        // point.
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y) || !std::isfinite(corner.z))
            refuse("角點座標無效 / A corner has invalid coordinates");
        const gp_Pnt p = toPnt(corner);
        for (const gp_Pnt& earlier : points) {
            if (p.Distance(earlier) <= kZero)
                refuse("角點重複，請揀另一點 / Pick distinct corners");
            // Ends up as the largest distance between two corners and scales the collinearity test
            // below.
            size = std::max(size, p.Distance(earlier));
        }
        points.push_back(p);
    }

    gp_Vec normal;
    // Keeps the longest cross product, so three corners in a row do not spoil the normal. For
    // (0,0), (1,0), (2,0) and (0,2) the lengths are 0, 2 and 4, and the last one is used.
    for (size_t i = 1; i < points.size(); ++i) {
        for (size_t j = i + 1; j < points.size(); ++j) {
            const gp_Vec candidate = gp_Vec(points[0], points[i]).Crossed(gp_Vec(points[0], points[j]));
            if (candidate.Magnitude() > normal.Magnitude())
                normal = candidate;
        }
    }
    // A cross product grows with the square of the size, so the limit is scaled as well: corners
    // at most 100 apart need a length above 1e-5.
    if (normal.Magnitude() <= size * kZero)
        refuse("角點需要圍出一塊面 / The corners cannot all be collinear");
    const gp_Pln plane(points[0], gp_Dir(normal));
    bool planar = true;
    for (const gp_Pnt& p : points)
        planar = planar && plane.Distance(p) <= kZero;

    if (points.size() == 4 && !planar) {
        TColgp_Array2OfPnt poles(1, 2, 1, 2);
        // The poles follow the corners around the patch, so each side joins two consecutive
        // corners. Two poles in each direction keep all four sides straight.
        poles(1, 1) = points[0];
        poles(2, 1) = points[1];
        poles(2, 2) = points[2];
        poles(1, 2) = points[3];
        BRepBuilderAPI_MakeFace maker(new Geom_BezierSurface(poles), 0.0, 1.0, 0.0, 1.0, kZero);
        if (!maker.IsDone())
            refuse("未能建立四點曲面 / Could not build a four-point surface");
        return maker.Face();
    }

    if (points.size() == 4) {
        auto apart = [](const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& c, const gp_Pnt& d) {
            BRepExtrema_DistShapeShape distance(BRepBuilderAPI_MakeEdge(a, b).Edge(),
                                                BRepBuilderAPI_MakeEdge(c, d).Edge());
            return distance.IsDone() && distance.Value() > kZero;
        };
        // Only opposite sides are compared, as neighbours share a corner. For (0,0), (1,1), (1,0),
        // (0,1) the first and third sides cross at (0.5, 0.5), so their distance is 0 and the
        // order is refused.
        if (!apart(points[0], points[1], points[2], points[3]) || !apart(points[1], points[2], points[3], points[0]))
            refuse("角點次序令邊線交叉，請沿外圍逐點揀 / Pick consecutive corners around the perimeter");
    }
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt& p : points)
        polygon.Add(p);
    polygon.Close();
    if (!polygon.IsDone())
        refuse("未能連接角點 / The corners did not form a boundary");
    BRepBuilderAPI_MakeFace face(polygon.Wire(), Standard_True);
    if (!face.IsDone())
        refuse("未能建立平面 / Could not build a planar face");
    return face.Face();
}

} // namespace ruvo
