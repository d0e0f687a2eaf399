#pragma once

#include <Bnd_Box.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace ruvo {

// The tight box of a face's exact geometry (no tolerance, no mesh), as the
// kernel's optimal box gives it. Faces on curved surfaces other than
// cylinders and cones, whose boxes the kernel finds by optimisation, are
// boxed once: the box is kept with the face's shared geometry, and a face of
// the same geometry placed elsewhere by a translation takes it moved. The
// report, the size fields and the 3D view of one result thus share one box.
Bnd_Box optimalFaceBox(const TopoDS_Face& face);

// The tight box of a whole shape: its faces' boxes, and those of the edges
// and vertices that lie on no face.
Bnd_Box optimalShapeBox(const TopoDS_Shape& shape);

} // namespace ruvo
