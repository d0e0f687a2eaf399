#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

// Parallel copy of a planar profile at a signed distance (mm). A profile with
// faces offsets face faceIndex (1-based): positive moves the outline inwards.
// A profile without faces must chain into one wire and is offset to one side.
TopoDS_Shape offsetProfile(const TopoDS_Shape& profile, int faceIndex, double distance);

} // namespace ruvo
