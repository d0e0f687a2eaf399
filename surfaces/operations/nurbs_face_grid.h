#pragma once

#include "model/records/entity.h"

#include <Bnd_Box2d.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// One NURBS face of an exact object, as control edits read it.
struct NurbsFaceGrid {
    TopoDS_Shape shape; // the entity's local shape
    TopoDS_Face face;
    TopLoc_Location surfaceLocation;
    Handle(Geom_BSplineSurface) surface;
    double uMin = 0.0;
    double uMax = 0.0;
    double vMin = 0.0;
    double vMax = 0.0;
    int faceIndex = 0;
    bool adjoined = false;        // shares a vertex with another face, or bounds a solid
    bool fourSided = false;
    bool naturalBoundary = false; // the untrimmed, clamped, non-periodic whole surface
    // Parameter boxes of the boundary edges, which moved poles keep clear of;
    // only for trimmed, adjoined, non-periodic faces, else empty.
    std::vector<Bnd_Box2d> protectedBoxes;
};

// The grid of face faceIndex (1-based), or of the object's only face for 0.
NurbsFaceGrid findNurbsFaceGrid(const Entity& entity, int faceIndex);

// A four-sided face whose edges run along its parameter bounds.
bool hasFourSidedBoundary(const NurbsFaceGrid& grid);

// One box per boundary edge of the face, or none at all when an edge is a
// seam or its parameter curve cannot be boxed.
std::vector<Bnd_Box2d> protectedParameterBoxes(const NurbsFaceGrid& grid);

// The entity with one more knot (one more control row) at a fraction of the
// face's visible parameter range; the surface's shape does not change.
Entity insertNurbsKnot(const NurbsFaceGrid& grid, Entity entity, bool alongV, double fraction);

// The entity with the face's degree raised to targetDegree in one direction;
// the surface's shape does not change.
Entity raiseNurbsDegree(const NurbsFaceGrid& grid, Entity entity, bool alongV, int targetDegree);

} // namespace ruvo
