#pragma once

#include "model/records/vec3.h"

#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <vector>

namespace ruvo {

// Where a path begins in travel order, and its unit direction there.
struct PathStart {
    TopoDS_Vertex vertex;
    Vec3 tangent;
};

// Chains every edge of the shapes into one continuous, unbranched wire; with
// closedFace the closed loop's planar face is answered instead.
TopoDS_Shape buildPathWire(const std::vector<TopoDS_Shape>& shapes, bool closedFace);

// Start of the path at the end nearest the reference; the wire is reversed in
// place when its far end was its first.
PathStart pathStart(TopoDS_Wire& path, const gp_Pnt& reference);

// Rigid motion standing a profile (reference point, normal) upright on the
// path start; the normal is turned to the tangent's side and normalised in place.
gp_Trsf alignProfileToPath(const PathStart& start, const gp_Pnt& reference, gp_Vec& normal);

// Sweeps the first face of the profile along the path into a solid; holes of
// the face are swept and cut away.
TopoDS_Shape sweepAlongPath(const TopoDS_Shape& profile, const std::vector<TopoDS_Shape>& path);

// One closed profile wire swept along the path into a solid.
TopoDS_Shape sweepProfileWire(const TopoDS_Wire& path, const TopoDS_Vertex& start, const TopoDS_Wire& profile);

} // namespace ruvo
