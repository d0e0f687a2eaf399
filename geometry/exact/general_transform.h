#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_GTrsf.hxx>

namespace ruvo {

// A copy of the shape under an affine map. A map that is not a similarity (a
// non-uniform scale, a shear) goes through the kernel's general transform,
// which makes every curve and surface a spline; an affine map keeps a plane a
// plane and a line a line, so faces that were planes and edges that were
// lines come back as such. Curved faces and edges stay as the general
// transform leaves them.
TopoDS_Shape generalTransformShape(const TopoDS_Shape& shape, const gp_GTrsf& transform);

} // namespace ruvo
