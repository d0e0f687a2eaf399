#pragma once

#include "model/records/entity.h"
#include "surfaces/operations/nurbs_face_grid.h"

#include <BRepTools_Modification.hxx>
#include <Geom_Surface.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace ruvo {

// Gives one face a new support surface while every edge keeps its 3D curve
// and its UV curve, and every vertex its point: the topology stays as it was.
// A face counts as the target when it is the same shape in the same place,
// whatever its orientation.
class NurbsSupportModification : public BRepTools_Modification {
public:
    // keepContinuity false records the target's edges as C0: the new support
    // may leave its neighbours at an angle.
    NurbsSupportModification(const TopoDS_Face& face, const Handle(Geom_Surface)& surface,
                             const TopLoc_Location& location, bool keepContinuity);
    ~NurbsSupportModification() override = default;

    Standard_Boolean NewSurface(const TopoDS_Face& F, Handle(Geom_Surface)& S, TopLoc_Location& L,
                                Standard_Real& Tol, Standard_Boolean& RevWires, Standard_Boolean& RevFace) override;
    Standard_Boolean NewCurve(const TopoDS_Edge& E, Handle(Geom_Curve)& C, TopLoc_Location& L,
                              Standard_Real& Tol) override;
    Standard_Boolean NewPoint(const TopoDS_Vertex& V, gp_Pnt& P, Standard_Real& Tol) override;
    Standard_Boolean NewCurve2d(const TopoDS_Edge& E, const TopoDS_Face& F, const TopoDS_Edge& NewE,
                                const TopoDS_Face& NewF, Handle(Geom2d_Curve)& C, Standard_Real& Tol) override;
    Standard_Boolean NewParameter(const TopoDS_Vertex& V, const TopoDS_Edge& E, Standard_Real& P,
                                  Standard_Real& Tol) override;
    GeomAbs_Shape Continuity(const TopoDS_Edge& E, const TopoDS_Face& F1, const TopoDS_Face& F2,
                             const TopoDS_Edge& NewE, const TopoDS_Face& NewF1, const TopoDS_Face& NewF2) override;

private:
    TopoDS_Face face;
    Handle(Geom_Surface) surface;
    TopLoc_Location location;
    bool keepContinuity;
};

// The grid's shape with the face standing on support (placed at the grid's
// surface location) instead of its own surface.
TopoDS_Shape replaceNurbsSupport(const NurbsFaceGrid& grid, const Handle(Geom_Surface)& support,
                                 bool keepContinuity);

// The entity with the face on a refined support of the same shape (more
// knots or a higher degree): only its geometry bytes change.
Entity applyRefinedNurbsSupport(const NurbsFaceGrid& grid, Entity entity, const Handle(Geom_Surface)& support);

} // namespace ruvo
