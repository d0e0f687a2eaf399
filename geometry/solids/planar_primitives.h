#pragma once

#include "geometry/exact/face_frame.h"

#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

namespace ruvo {

// Drawing-tool primitives in a planar frame; each returns a validated shape or throws.
TopoDS_Shape makeRectangleFace(const FaceFrame& frame, const gp_Pnt& cornerA, const gp_Pnt& cornerB);
TopoDS_Shape makeCircleFace(const FaceFrame& frame, const gp_Pnt& centre, double radius);
TopoDS_Shape makePolygonFace(const FaceFrame& frame, const gp_Pnt& centre, double radius, int sides,
                             double startAngle, bool clockwise);
TopoDS_Shape makeThreePointArc(const gp_Pnt& start, const gp_Pnt& through, const gp_Pnt& end);
TopoDS_Shape makeRadiusArc(const FaceFrame& frame, const gp_Pnt& centre, const gp_Pnt& start, const gp_Pnt& end);

} // namespace ruvo
