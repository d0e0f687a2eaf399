/*
 * Moves control points of one B-spline face and stores the resulting shape in the entity.
 * moveNurbsPoles tests each request with isNurbsPoleMovable against the unedited grid, so earlier
 * moves do not affect which later ones are allowed, and applies them to a copy of the surface. An
 * adjoined face then keeps its topology and has the surface exchanged beneath it, while a
 * free-standing face is rebuilt from its bounds or UV trims and substituted in the shape. The
 * shape is stored only after checkExactShape accepts it.
 */
#include "surfaces/operations/nurbs_pole_moves.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "surfaces/operations/nurbs_support.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <Bnd_Box2d.hxx>
#include <Geom2d_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Knots repeated by their multiplicities, counted from 1.
TColStd_Array1OfReal flatKnots(const Geom_BSplineSurface& s, bool alongU)
{
    const int count = alongU ? s.NbUKnots() : s.NbVKnots();
    TColStd_Array1OfInteger multiplicities(1, count);
    if (alongU)
        s.UMultiplicities(multiplicities);
    else
        s.VMultiplicities(multiplicities);
    // The array must be exactly as long as the sequence written into it. Degree 3 with
    // multiplicities 4, 1, 4 gives 9 flat knots, which belong to 9 - 3 - 1 = 5 poles.
    const int length = BSplCLib::KnotSequenceLength(multiplicities, alongU ? s.UDegree() : s.VDegree(),
                                                    alongU ? s.IsUPeriodic() : s.IsVPeriodic());
    TColStd_Array1OfReal knots(1, length);
    if (alongU)
        s.UKnotSequence(knots);
    else
        s.VKnotSequence(knots);
    return knots;
}

TopoDS_Face rebuildNurbsFace(const NurbsFaceGrid& grid, const Handle(Geom_Surface)& support)
{
    // The trim is the parameter rectangle itself, so the bounds are enough and fresh edges can be
    // made; other trims are carried over below as UV curves.
    if (grid.fourSided) {
        BRepBuilderAPI_MakeFace maker(support, grid.uMin, grid.uMax, grid.vMin, grid.vMax, 1e-7);
        if (!maker.IsDone())
            throw std::runtime_error("The edited NURBS poles do not span a valid face.");
        return maker.Face();
    }
    const TopoDS_Face face = TopoDS::Face(grid.face.Oriented(TopAbs_FORWARD));
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    TopoDS_Wire newOuter;
    std::vector<TopoDS_Wire> holes;
    for (TopoDS_Iterator it(face); it.More(); it.Next()) {
        if (it.Value().ShapeType() != TopAbs_WIRE)
            continue;
        const TopoDS_Wire wire = TopoDS::Wire(it.Value());
        BRepBuilderAPI_MakeWire builder;
        for (BRepTools_WireExplorer edges(wire, face); edges.More(); edges.Next()) {
            const TopoDS_Edge& edge = edges.Current();
            // A degenerated edge has no 3D extent and a seam has two UV curves on the face, while
            // this loop rebuilds an edge from a single UV curve.
            if (BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, face))
                throw std::runtime_error("This trimmed seam or singular edge requires a separate NURBS patch.");
            double first = 0.0, last = 0.0;
            const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
            if (curve.IsNull())
                throw std::runtime_error("The trim has no editable UV curve.");
            // The edge is defined by its old UV curve and range on the new surface, so the trim
            // follows the surface wherever the moved poles take it. The new edge is forward, hence
            // the orientation copied back below.
            BRepBuilderAPI_MakeEdge made(curve, support, first, last);
            if (!made.IsDone())
                throw std::runtime_error("The edited face could not rebuild a trim edge.");
            builder.Add(TopoDS::Edge(made.Edge().Oriented(edge.Orientation())));
            if (!builder.IsDone())
                throw std::runtime_error("The edited trim boundary could not be connected.");
        }
        if (wire.IsSame(outer))
            newOuter = builder.Wire();
        else
            holes.push_back(builder.Wire());
    }
    if (newOuter.IsNull())
        throw std::runtime_error("This face has no outer trim boundary.");
    BRepBuilderAPI_MakeFace maker(support, newOuter, Standard_True);
    for (const TopoDS_Wire& hole : holes)
        maker.Add(hole);
    if (!maker.IsDone())
        throw std::runtime_error("The edited NURBS trim did not form a face.");
    TopoDS_Face rebuilt = maker.Face();
    // Edges made from UV curves have no 3D curve yet. They must get one before SameParameter,
    // which brings the 3D and UV curves into step.
    BRepLib::BuildCurves3d(rebuilt);
    BRepLib::SameParameter(rebuilt, 1e-7, Standard_True);
    return rebuilt;
}

} // namespace

bool nurbsPoleMovable(const NurbsFaceGrid& grid, int i, int j)
{
    const std::vector<Bnd_Box2d>& boxes = grid.protectedBoxes;
    // No boxes means the boundary's extent could not be established or was not collected, so the
    // pole is refused.
    if (boxes.empty())
        return false;
    const Geom_BSplineSurface& s = *grid.surface;
    const TColStd_Array1OfReal uKnots = flatKnots(s, true);
    const TColStd_Array1OfReal vKnots = flatKnots(s, false);
    // Pole i influences the surface between flat knots i and i + degree + 1. With degree 3 and
    // knots 0, 0, 0, 0, 0.5, 1, 1, 1, 1, pole 1 reaches from 0 to 0.5 and pole 2 from 0 to 1.
    const double u0 = uKnots.Value(i);
    const double u1 = uKnots.Value(i + s.UDegree() + 1);
    const double v0 = vKnots.Value(j);
    const double v1 = vKnots.Value(j + s.VDegree() + 1);
    if (!(u0 < u1) || !(v0 < v1))
        return false;
    Bnd_Box2d support;
    support.Update(u0, v0, u1, v1);
    support.SetGap(0.0);
    for (const Bnd_Box2d& box : boxes)
        if (!support.IsOut(box))
            return false;
    // The support rectangle touches no boundary box, so it lies wholly on one side of the trims.
    // Testing one point of it is enough to tell inside from outside.
    const gp_Pnt2d centre(u0 + (u1 - u0) / 2.0, v0 + (v1 - v0) / 2.0);
    const BRepClass_FaceClassifier classifier(grid.face, centre, 1e-9, Standard_False, 0.1);
    return classifier.State() == TopAbs_IN;
}

bool isNurbsPoleMovable(const NurbsFaceGrid& grid, int i, int j)
{
    const int rows = grid.surface->NbUPoles();
    const int columns = grid.surface->NbVPoles();
    // Indices outside the grid are refused here, before the knot lookups and SetPole, which both
    // need valid ones.
    if (i < 1 || j < 1 || i > rows || j > columns)
        return false;
    if (!grid.adjoined)
        return true;
    // The outer rows and columns shape the edges shared with neighbours and stay fixed. A 4 by 4
    // grid leaves the four poles with both indices 2 or 3.
    if (grid.naturalBoundary)
        return i > 1 && i < rows && j > 1 && j < columns;
    return nurbsPoleMovable(grid, i, j);
}

Entity moveNurbsPoles(const NurbsFaceGrid& grid, Entity entity, const std::vector<NurbsPoleUpdate>& moves)
{
    const Handle(Geom_BSplineSurface) support = Handle(Geom_BSplineSurface)::DownCast(grid.surface->Copy());
    // Targets are in the entity's frame but poles are stored in the surface's frame. If the
    // surface is placed 10 along X, a target at x = 12 becomes a pole at x = 2.
    const gp_Trsf toSurface = grid.surfaceLocation.Transformation().Inverted();
    for (const NurbsPoleUpdate& move : moves) {
        if (!isNurbsPoleMovable(grid, move.u, move.v))
            throw std::runtime_error(
                "This pole is fixed to protect a trim or adjoining face. Select a movable interior pole.");
        const Vec3& t = move.target;
        const double largest = std::max({std::abs(t.x), std::abs(t.y), std::abs(t.z)});
        // The limit applies to each coordinate in either direction. NaN would pass a plain
        // comparison with it, so finiteness is tested separately.
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z) || largest > 10000000.0)
            throw std::runtime_error("Invalid NURBS control-point position.");
        // SetPole leaves a rational surface's weight as it was. When the same pole occurs twice in
        // the list, the later target wins.
        support->SetPole(move.u, move.v, gp_Pnt(t.x, t.y, t.z).Transformed(toSurface));
    }
    TopoDS_Shape result;
    if (grid.adjoined) {
        // Movable poles of a trimmed face keep clear of its boundaries, so its
        // edges stay where they were on the edited support and keep their
        // continuity. Interior poles of a natural patch bend the surface up
        // to its edges, which then meet the neighbours at an angle.
        result = replaceNurbsSupport(grid, support, !grid.naturalBoundary);
    } else {
        TopoDS_Face rebuilt = rebuildNurbsFace(grid, support);
        // The face was rebuilt in the surface's own frame and facing forward, so it needs the
        // original placement and orientation before it can stand in for the old face.
        rebuilt.Location(grid.surfaceLocation);
        rebuilt.Orientation(grid.face.Orientation());
        Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
        reshape->Replace(grid.face, rebuilt);
        result = reshape->Apply(grid.shape, TopAbs_SHAPE);
    }
    if (result.IsNull())
        throw std::runtime_error("The pole movement would invalidate the NURBS face or its trims.");
    if (!checkExactShape(result))
        throw std::runtime_error("Invalid exact geometry");
    std::vector<Entity> one{entity};
    setLocalShape(one, entity.id, result);
    return one.front();
}

} // namespace ruvo
