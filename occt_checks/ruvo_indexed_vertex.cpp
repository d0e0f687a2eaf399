/*
 * Tests a vertex inside a face: it must belong to the face, and each point it stores on the face's
 * surface must lie within tolerance of its 3D point. Other contexts go to BRepCheck_Vertex.
 * Findings enter the status list bound for that face, which receives NoError if there are none.
 */
#include "occt_checks/ruvo_indexed_vertex.h"

#include "occt_checks/ruvo_check_support.h"

#include <BRepCheck.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRep_PointRepresentation.hxx>
#include <BRep_TFace.hxx>
#include <BRep_TVertex.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>

RuvoIndexedVertex::RuvoIndexedVertex(const TopoDS_Vertex& theVertex,
                                     const TopTools_IndexedDataMapOfShapeListOfShape* theAncestors)
    : BRepCheck_Vertex(theVertex), myVertexAncestors(theAncestors)
{
}

void RuvoIndexedVertex::InContext(const TopoDS_Shape& theContext)
{
    if (theContext.ShapeType() != TopAbs_FACE) {
        BRepCheck_Vertex::InContext(theContext);
        return;
    }
    // The face branch takes no lock: the analyzer gives its check objects none.
    const Handle(BRepCheck_HListOfStatus) list = ruvo::bindContextList(myMap, nullptr, theContext);
    if (list.IsNull())
        return;
    BRepCheck_ListOfStatus& statuses = *list;

    if (!ruvo::ancestorsHold(*myVertexAncestors, myShape, theContext)) {
        BRepCheck::Add(statuses, BRepCheck_SubshapeNotInShape);
        return;
    }

    const auto* tvertex = static_cast<const BRep_TVertex*>(myShape.TShape().get());
    const auto* tface = static_cast<const BRep_TFace*>(theContext.TShape().get());
    const Handle(Geom_Surface)& surface = tface->Surface();
    // Maps surface coordinates into the vertex's own frame: the face's placement, then the inverse
    // of the vertex's. The stored point can then be compared without moving it.
    const TopLoc_Location location =
        (theContext.Location() * tface->Location()).Predivided(myShape.Location());

    double tol = std::max(BRep_Tool::Tolerance(TopoDS::Vertex(myShape)),
                          BRep_Tool::Tolerance(TopoDS::Face(theContext)));
    // Squared to match SquareDistance below.
    tol *= tol;

    const gp_Pnt& point = tvertex->Pnt();
    for (BRep_ListIteratorOfListOfPointRepresentation it(tvertex->Points()); it.More(); it.Next()) {
        const Handle(BRep_PointRepresentation)& rep = it.Value();
        // Points on curves or other surfaces are passed over, so a vertex with none on this
        // surface ends with NoError.
        if (!rep->IsPointOnSurface(surface, location))
            continue;
        gp_Pnt onSurface = surface->Value(rep->Parameter(), rep->Parameter2());
        onSurface.Transform(location.Transformation());
        if (point.SquareDistance(onSurface) > tol)
            BRepCheck::Add(statuses, BRepCheck_InvalidPointOnSurface);
    }

    if (statuses.IsEmpty())
        statuses.Append(BRepCheck_NoError);
}
