/*
 * Exchanges the surface under one face of a shape while the edges, vertices and neighbouring faces
 * keep their geometry. replaceNurbsSupport runs a BRepTools_Modifier over the whole shape, and the
 * modifier asks NurbsSupportModification what changes for each part. applyRefinedNurbsSupport adds
 * validation and storage for surfaces whose shape has not changed.
 */
#include "surfaces/operations/nurbs_support.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/exact_validation.h"

#include <BRepTools.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>

#include <stdexcept>

namespace ruvo {

NurbsSupportModification::NurbsSupportModification(const TopoDS_Face& face, const Handle(Geom_Surface)& surface,
                                                   const TopLoc_Location& location, bool keepContinuity)
    : face(face)
    , surface(surface)
    , location(location)
    , keepContinuity(keepContinuity)
{
}

Standard_Boolean NurbsSupportModification::NewSurface(const TopoDS_Face& F, Handle(Geom_Surface)& S,
                                                      TopLoc_Location& L, Standard_Real& Tol,
                                                      Standard_Boolean& RevWires, Standard_Boolean& RevFace)
{
    // Returning false tells the modifier that this face keeps its present surface, which is the
    // answer for each face but the target.
    if (!F.IsSame(face))
        return Standard_False;
    S = surface;
    L = location;
    // The boundary curves are unchanged, so the old face's tolerance is carried over, and neither
    // the wires nor the face need reversing.
    Tol = BRep_Tool::Tolerance(F);
    RevWires = Standard_False;
    RevFace = Standard_False;
    return Standard_True;
}

Standard_Boolean NurbsSupportModification::NewCurve(const TopoDS_Edge&, Handle(Geom_Curve)&, TopLoc_Location&,
                                                    Standard_Real&)
{
    return Standard_False;
}

Standard_Boolean NurbsSupportModification::NewPoint(const TopoDS_Vertex&, gp_Pnt&, Standard_Real&)
{
    return Standard_False;
}

Standard_Boolean NurbsSupportModification::NewCurve2d(const TopoDS_Edge& E, const TopoDS_Face& F, const TopoDS_Edge&,
                                                      const TopoDS_Face&, Handle(Geom2d_Curve)& C, Standard_Real& Tol)
{
    if (!F.IsSame(face))
        return Standard_False;
    double first = 0.0, last = 0.0;
    // A UV curve is stored in the edge per surface, so even an unchanged one must be handed over
    // again for the new surface. Without it the edge would have no trim curve on the edited face.
    C = BRep_Tool::CurveOnSurface(E, F, first, last);
    Tol = BRep_Tool::Tolerance(E);
    return !C.IsNull();
}

Standard_Boolean NurbsSupportModification::NewParameter(const TopoDS_Vertex&, const TopoDS_Edge&, Standard_Real&,
                                                        Standard_Real&)
{
    return Standard_False;
}

GeomAbs_Shape NurbsSupportModification::Continuity(const TopoDS_Edge& E, const TopoDS_Face& F1, const TopoDS_Face& F2,
                                                   const TopoDS_Edge&, const TopoDS_Face&, const TopoDS_Face&)
{
    // F1 and F2 are the faces before the change, so they can be compared with the stored target.
    // Edges between two other faces keep their recorded continuity in either mode.
    if (!keepContinuity && (F1.IsSame(face) || F2.IsSame(face)))
        return GeomAbs_C0;
    return BRep_Tool::Continuity(E, F1, F2);
}

TopoDS_Shape replaceNurbsSupport(const NurbsFaceGrid& grid, const Handle(Geom_Surface)& support, bool keepContinuity)
{
    const Handle(NurbsSupportModification) modification =
        new NurbsSupportModification(grid.face, support, grid.surfaceLocation, keepContinuity);
    BRepTools_Modifier modifier(grid.shape);
    modifier.Perform(modification);
    if (!modifier.IsDone())
        throw std::runtime_error("The NURBS support could not be updated without changing its boundaries.");
    const TopoDS_Shape modified = modifier.ModifiedShape(grid.shape);
    // The rebuilt edges still carry their UV curves and continuities on the
    // old support; dropped, so the stored text does not grow by a surface at
    // every edit.
    BRepTools::RemoveUnusedPCurves(modified);
    return modified;
}

Entity applyRefinedNurbsSupport(const NurbsFaceGrid& grid, Entity entity, const Handle(Geom_Surface)& support)
{
    // Refinement leaves the surface's shape alone, so tangency with neighbours still holds and the
    // recorded continuity can be kept.
    const TopoDS_Shape refined = replaceNurbsSupport(grid, support, true);
    if (refined.IsNull())
        throw std::runtime_error("Refining the NURBS grid would invalidate the face or its trims.");
    if (!checkExactShape(refined))
        throw std::runtime_error("Invalid exact geometry");
    // Written after both checks, so a failed refinement throws before the entity changes. The
    // extents are the same as before, which is why no size fields are updated.
    entity.geometryData = writeBrep(refined);
    return entity;
}

} // namespace ruvo
