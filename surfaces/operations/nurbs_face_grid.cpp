/*
 * Reads one B-spline face of an exact object into a NurbsFaceGrid, then adds knots to it or raises
 * its degree. findNurbsFaceGrid resolves the face index, measures the parameter bounds, classifies
 * the boundary and the face's ties to the rest of the shape, and adds protected boxes when those
 * findings call for them. The two refinements work on a copy of the grid's surface and pass it to
 * applyRefinedNurbsSupport. Grid and entity must belong together: the new geometry is built from
 * the grid's shape and overwrites the entity's.
 */
#include "surfaces/operations/nurbs_face_grid.h"

#include "geometry/exact/entity_shape.h"
#include "surfaces/operations/nurbs_support.h"

#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_Add2dCurve.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include <cfloat>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

namespace ruvo {
namespace {

bool nearBound(double value, double bound)
{
    // The tolerance is relative for bounds beyond 1 and a flat 1e-8 below that: a bound of 200
    // allows 2e-6, a bound of 0.5 allows 1e-8. A NaN value compares false and so is not near.
    return std::abs(value - bound) <= std::max(std::abs(bound), 1.0) * 1e-8;
}

} // namespace

bool hasFourSidedBoundary(const NurbsFaceGrid& grid)
{
    int wires = 0;
    for (TopoDS_Iterator it(grid.face); it.More(); it.Next())
        wires += it.Value().ShapeType() == TopAbs_WIRE ? 1 : 0;
    // Each hole is a further wire directly under the face, so a second wire already rules out a
    // plain rectangle.
    if (wires != 1)
        return false;
    std::set<int> sides;
    int edges = 0;
    for (BRepTools_WireExplorer it(BRepTools::OuterWire(grid.face), grid.face); it.More(); it.Next()) {
        ++edges;
        double first = 0.0, last = 0.0;
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(it.Current(), grid.face, first, last);
        if (curve.IsNull() || !std::isfinite(first) || !std::isfinite(last))
            return false;
        const double bounds[4] = {grid.uMin, grid.uMax, grid.vMin, grid.vMax};
        bool onSide = false;
        // Sides 0 and 1 compare U with uMin and uMax, sides 2 and 3 compare V with vMin and vMax,
        // in the order of bounds.
        for (int side = 0; side < 4; ++side) {
            bool all = true;
            for (int k = 0; k <= 8 && all; ++k) {
                // Nine samples at eighths of the edge's range must all lie on the same bound. For
                // a range 0 to 4 they fall at 0, 0.5, 1 and so on up to 4; one sample off the
                // bound ends the test for that side.
                const gp_Pnt2d p = curve->Value(first + (last - first) * k / 8.0);
                all = nearBound(side < 2 ? p.X() : p.Y(), bounds[side]);
            }
            if (all) {
                sides.insert(side);
                onSide = true;
            }
        }
        if (!onSide)
            return false;
    }
    // Both counts are needed: a side split into two edges still gives four sides but five edges,
    // and two edges on one side give four edges but too few sides.
    return edges == 4 && sides.size() == 4;
}

// The result is all or nothing. One edge that cannot be boxed empties the whole list, and
// nurbsPoleMovable reads an empty list as a refusal for every pole, so a partial list must not be
// returned.
std::vector<Bnd_Box2d> protectedParameterBoxes(const NurbsFaceGrid& grid)
{
    std::vector<Bnd_Box2d> boxes;
    // The explorer combines the face's orientation with that of its edges; a forward face leaves
    // the edges as the wires orient them.
    const TopoDS_Face face = TopoDS::Face(grid.face.Oriented(TopAbs_FORWARD));
    for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
        // A seam, or a trim whose extent is unknown, could be reached by any
        // pole's support: then no pole is safe to move.
        if (BRep_Tool::IsClosed(edge, face))
            return {};
        double first = 0.0, last = 0.0;
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
        if (curve.IsNull() || !std::isfinite(first) || !std::isfinite(last) || !(first < last))
            return {};
        const Geom2dAdaptor_Curve adaptor(curve, first, last);
        if (adaptor.GetType() == GeomAbs_OffsetCurve || adaptor.GetType() == GeomAbs_OtherCurve)
            return {};
        Bnd_Box2d box;
        BndLib_Add2dCurve::Add(adaptor, 1e-9, box);
        // A box open on some side has no finite extent there, so it could not be tested against a
        // pole's support.
        if (box.IsVoid() || box.IsOpenXmin() || box.IsOpenXmax() || box.IsOpenYmin() || box.IsOpenYmax())
            return {};
        boxes.push_back(box);
    }
    return boxes;
}

NurbsFaceGrid findNurbsFaceGrid(const Entity& entity, int faceIndex)
{
    if (entity.kind != EntityKind::Brep)
        throw std::runtime_error("Select an existing NURBS face.");
    NurbsFaceGrid grid;
    grid.shape = entityShape(entity);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(grid.shape, TopAbs_FACE, faces);
    // Index 0 is resolved only when the object has one face. On a shape with six faces it stays 0
    // and fails the range check below.
    if (faceIndex == 0 && faces.Extent() == 1)
        faceIndex = 1;
    if (faceIndex < 1 || faceIndex > faces.Extent())
        throw std::runtime_error("Select one NURBS face on the object.");
    grid.faceIndex = faceIndex;
    grid.face = TopoDS::Face(faces(faceIndex));
    // This overload returns the surface in its own frame and the placement separately. The poles
    // are therefore not in the entity's frame, and surfaceLocation is needed to convert them. The
    // cast gives null for other surface types, such as a plane.
    grid.surface = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(grid.face, grid.surfaceLocation));
    if (grid.surface.IsNull())
        throw std::runtime_error("The selected face has no NURBS control grid.");

    TopTools_IndexedDataMapOfShapeListOfShape vertexFaces;
    TopExp::MapShapesAndAncestors(grid.shape, TopAbs_VERTEX, TopAbs_FACE, vertexFaces);
    for (TopExp_Explorer it(grid.face, TopAbs_VERTEX); it.More() && !grid.adjoined; it.Next()) {
        // A face can be listed more than once for a vertex, as when two of its edges meet there,
        // so distinct faces are counted rather than list entries.
        TopTools_IndexedMapOfShape distinct;
        for (const TopoDS_Shape& face : vertexFaces.FindFromKey(it.Current()))
            distinct.Add(face);
        grid.adjoined = distinct.Extent() >= 2;
    }
    // A face that closes a solid by itself has no neighbour to share a vertex with, but its edges
    // still must not be rebuilt on their own, so belonging to a solid also counts.
    for (TopExp_Explorer solid(grid.shape, TopAbs_SOLID); solid.More() && !grid.adjoined; solid.Next()) {
        for (TopExp_Explorer it(solid.Current(), TopAbs_FACE); it.More() && !grid.adjoined; it.Next())
            grid.adjoined = it.Current().IsSame(grid.face);
    }

    // The order matters from here: hasFourSidedBoundary reads these bounds, naturalBoundary needs
    // fourSided, and the boxes depend on both naturalBoundary and adjoined.
    BRepTools::UVBounds(grid.face, grid.uMin, grid.uMax, grid.vMin, grid.vMax);
    grid.fourSided = hasFourSidedBoundary(grid);
    double su0 = 0.0, su1 = 0.0, sv0 = 0.0, sv1 = 0.0;
    grid.surface->Bounds(su0, su1, sv0, sv1);
    const Geom_BSplineSurface& s = *grid.surface;
    // An end multiplicity above the degree means the surface is clamped there, so its edge is
    // shaped by the outermost pole row alone. With degree 3 the end knot must have multiplicity 4.
    grid.naturalBoundary = grid.fourSided && !s.IsUPeriodic() && !s.IsVPeriodic() && nearBound(grid.uMin, su0)
        && nearBound(grid.uMax, su1) && nearBound(grid.vMin, sv0) && nearBound(grid.vMax, sv1)
        && s.UMultiplicity(1) > s.UDegree() && s.UMultiplicity(s.NbUKnots()) > s.UDegree()
        && s.VMultiplicity(1) > s.VDegree() && s.VMultiplicity(s.NbVKnots()) > s.VDegree();
    if (!grid.naturalBoundary && grid.adjoined && !s.IsUPeriodic() && !s.IsVPeriodic())
        grid.protectedBoxes = protectedParameterBoxes(grid);
    return grid;
}

namespace {

// Knot insertion and degree elevation keep the surface and its
// parameterisation, so every trim curve on it stays exact: only the face's
// support is replaced, on a copy.
Entity refineSupport(const NurbsFaceGrid& grid, Entity entity, const std::function<void(Geom_BSplineSurface&)>& refine)
{
    // The handle in the grid shares its geometry with the shape, so refining it in place would
    // alter the shape behind the grid.
    const Handle(Geom_BSplineSurface) support = Handle(Geom_BSplineSurface)::DownCast(grid.surface->Copy());
    refine(*support);
    return applyRefinedNurbsSupport(grid, std::move(entity), support);
}

} // namespace

Entity insertNurbsKnot(const NurbsFaceGrid& grid, Entity entity, bool alongV, double fraction)
{
    if (!(fraction > 0.0 && fraction < 1.0))
        throw std::runtime_error("Choose a knot fraction strictly between 0 and 1.");
    const double a = alongV ? grid.vMin : grid.uMin;
    const double b = alongV ? grid.vMax : grid.uMax;
    const double knot = std::lerp(a, b, fraction);
    // The tolerance is a trillionth of the visible range, with a floor that keeps it above zero.
    // For a range 2 to 6 and fraction 0.25 the knot is 3 and the tolerance 4e-12. The negated
    // comparisons below also refuse NaN.
    const double tolerance = std::max((b - a) * 1e-12, DBL_MIN);
    if (!std::isfinite(knot) || !(knot - a > tolerance) || !(b - knot > tolerance))
        throw std::runtime_error("Choose a knot away from the end of the visible parameter range.");
    const int before = alongV ? grid.surface->NbVPoles() : grid.surface->NbUPoles();
    return refineSupport(grid, std::move(entity), [&](Geom_BSplineSurface& surface) {
        if (alongV)
            surface.InsertVKnot(knot, 1, tolerance, Standard_True);
        else
            surface.InsertUKnot(knot, 1, tolerance, Standard_True);
        // With the add flag set, a knot that already exists gains one multiplicity, up to the
        // degree. Once it is full the pole count stays the same, so the count shows whether
        // anything was inserted.
        if ((alongV ? surface.NbVPoles() : surface.NbUPoles()) <= before)
            throw std::runtime_error("This knot is already at its maximum multiplicity.");
    });
}

Entity raiseNurbsDegree(const NurbsFaceGrid& grid, Entity entity, bool alongV, int targetDegree)
{
    const int current = alongV ? grid.surface->VDegree() : grid.surface->UDegree();
    if (targetDegree <= current || targetDegree > Geom_BSplineSurface::MaxDegree())
        throw std::runtime_error("Choose a higher degree within the NURBS kernel's supported range.");
    return refineSupport(grid, std::move(entity), [&](Geom_BSplineSurface& surface) {
        if (alongV)
            surface.IncreaseDegree(surface.UDegree(), targetDegree);
        else
            surface.IncreaseDegree(targetDegree, surface.VDegree());
    });
}

} // namespace ruvo
