#pragma once

#include "model/records/vec3.h"

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// A planar profile face revolved about an axis in its plane by up to 360°
// either way; a profile on both sides of the axis is split and united.
TopoDS_Shape revolveProfile(const TopoDS_Face& profile, const Vec3& axisStart, const Vec3& axisEnd,
                            double angleDegrees);

// The steps, in the axis frame where the axis is the local x axis.
TopoDS_Shape revolveFace(const TopoDS_Face& face, double angleDegrees);
TopoDS_Shape revolveSplitProfile(const TopoDS_Face& face, const Bounds& bounds, double angleDegrees);
std::vector<TopoDS_Shape> sectionSide(const TopoDS_Face& face, const Bounds& bounds, bool positiveSide);
TopoDS_Shape collectSolids(const TopoDS_Shape& shape);

} // namespace ruvo
