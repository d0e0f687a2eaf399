#pragma once

#include "geometry/exact/face_frame.h"

#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>

#include <cstddef>
#include <vector>

namespace ruvo {

// Shape of the segment that ends at a station.
enum class TurnSegment : int {
    Straight = 0,
    Smooth = 1,
    OutwardArc = 2,
    InwardArc = 3,
};

// What a turn profile becomes; any other value is read as a solid.
enum class TurnResult : int {
    RevolvedSolid = 0,
    RevolvedSurface = 1,
    SectionOnly = 2,
};

// One station along the axis: where, how wide, and how it is reached.
struct TurnStation {
    double position = 0.0;
    double diameter = 0.0;
    int segment = static_cast<int>(TurnSegment::Straight);
    double radius = 10.0;

    friend bool operator==(const TurnStation&, const TurnStation&) = default;
};

// The result in world coordinates through the axis frame (x along the axis,
// y the radial direction of the outline).
TopoDS_Shape turnProfileShape(const std::vector<TurnStation>& stations, int result, const FaceFrame& axisFrame);

// The open half outline in the frame's local coordinates.
TopoDS_Wire turnProfileWire(const std::vector<TurnStation>& stations);

// The half section closed along the axis, a planar face.
TopoDS_Face turnSectionFace(const std::vector<TurnStation>& stations);

// The half outline revolved once about the local x axis.
TopoDS_Shape turnRevolvedSurface(const std::vector<TurnStation>& stations);

// The edge from station i - 1 to station i (i >= 1) by that segment's own rule:
// a straight line, a monotone cubic that flattens at both ends and at local
// extremes, or an arc of the station's radius (refused below half the chord).
TopoDS_Edge turnSegmentEdge(const std::vector<TurnStation>& stations, std::size_t i);

// A cubic with the given end slopes dr/dx.
TopoDS_Edge turnCurveEdge(const gp_Pnt& p, const gp_Pnt& q, double startSlope, double endSlope);

// The minor arc of the radius from p to q, bulging away from the axis when outward.
TopoDS_Edge turnArcEdge(const gp_Pnt& p, const gp_Pnt& q, double radius, bool outward);

// The stations followed by their mirror image about the last station.
std::vector<TurnStation> mirrorTurnProfile(std::vector<TurnStation> stations);

} // namespace ruvo
