/*
 * Builds turned profiles from a list of stations, drawn in a local plane where x runs along the
 * axis and y is the radius. turnProfileWire checks the stations and joins the edges that
 * turnSegmentEdge makes; the section face and the revolved surface both start from that wire, so
 * they share its checks. turnProfileShape picks the result and moves it to the world as its last
 * step, so the other builders can assume that the axis is the local x axis. Bad input ends in a
 * runtime_error with a bilingual message.
 */
#include "surfaces/operations/turn_profile.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "surfaces/operations/revolve_profile.h"
#include "surfaces/operations/solid_union.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_BezierCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

// Lengths at or below this count as zero, the same size as OCCT's default confusion tolerance,
// under which two points merge into one.
constexpr double kZero = 1e-7;

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

// A station at position 10 with diameter 30 becomes the point (10, 15, 0).
gp_Pnt stationPoint(const TurnStation& station)
{
    return gp_Pnt(station.position, station.diameter / 2.0, 0.0);
}

// Monotone cubic slope at a station between the steps before and after it.
double harmonicSlope(double r0, double x0, double r1, double x1, double r2, double x2)
{
    const double a = x1 - x0;
    const double b = x2 - x1;
    // A step without axial length is a shoulder with no finite slope, so the curve meets it flat;
    // the test also keeps the divisions below from a zero divisor.
    if (a <= kZero || b <= kZero)
        return 0.0;
    const double s1 = (r1 - r0) / a;
    const double s2 = (r2 - r1) / b;
    // Steps of opposite sign mark a local extreme and a zero step a level run. A zero slope there
    // stops the curve from overshooting the station, and the sum below cannot be zero.
    if (s1 * s2 <= 0.0)
        return 0.0;
    // The harmonic mean leans to the gentler step: slopes 1 and 3 give 1.5. It stays below twice
    // the smaller slope, within the factor of three that keeps a cubic monotone.
    return 2.0 * s1 * s2 / (s1 + s2);
}

double radiusAt(const std::vector<TurnStation>& stations, size_t i)
{
    return stations[i].diameter / 2.0;
}

// The start and end slopes dr/dx of the smooth segment that ends at station i (i >= 1):
// a monotone cubic run that flattens at both ends and at local extremes.
std::pair<double, double> turnSmoothSlopes(const std::vector<TurnStation>& stations, std::size_t i)
{
    const std::size_t last = stations.size() - 1;
    // The end slope of one segment and the start slope of the next use the same three stations, so
    // adjoining smooth segments meet in a common tangent. The first station has nothing before it
    // and starts flat, which also keeps i - 2 in range.
    const double startSlope = i - 1 == 0
        ? 0.0
        : harmonicSlope(radiusAt(stations, i - 2), stations[i - 2].position, radiusAt(stations, i - 1),
                        stations[i - 1].position, radiusAt(stations, i), stations[i].position);
    const double endSlope = i == last
        ? 0.0
        : harmonicSlope(radiusAt(stations, i - 1), stations[i - 1].position, radiusAt(stations, i),
                        stations[i].position, radiusAt(stations, i + 1), stations[i + 1].position);
    return {startSlope, endSlope};
}

} // namespace

TopoDS_Edge turnCurveEdge(const gp_Pnt& p, const gp_Pnt& q, double startSlope, double endSlope)
{
    // A cubic Bezier leaves its end pole along the line to the next one, so poles a third of the
    // way in carry the slopes. From (0, 10) to (30, 20) with flat ends they are (0, 10), (10, 10),
    // (20, 20) and (30, 20). Even x spacing makes x linear in the parameter, so the curve cannot
    // double back along the axis.
    const double h = (q.X() - p.X()) / 3.0;
    TColgp_Array1OfPnt poles(1, 4);
    poles(1) = p;
    poles(2) = gp_Pnt(p.X() + h, p.Y() + startSlope * h, 0.0);
    poles(3) = gp_Pnt(q.X() - h, q.Y() - endSlope * h, 0.0);
    poles(4) = q;
    return BRepBuilderAPI_MakeEdge(new Geom_BezierCurve(poles)).Edge();
}

TopoDS_Edge turnArcEdge(const gp_Pnt& p, const gp_Pnt& q, double radius, bool outward)
{
    const double halfChord = p.Distance(q) / 2.0;
    // This also keeps the square root below real; a radius equal to half the chord is accepted and
    // gives a semicircle.
    if (!std::isfinite(radius) || radius < halfChord)
        refuse("圓弧 R 太細，至少要有兩點距離嘅一半 / Arc radius must be at least half the chord");
    // Equal to radius - sqrt(radius² - halfChord²), but without subtracting two nearly equal
    // numbers when the radius is large. Radius 10 over a chord of 12 gives 36 / (10 + 8) = 2.
    const double sagitta = halfChord * halfChord / (radius + std::sqrt(radius * radius - halfChord * halfChord));
    // The left-hand normal of p to q points away from the axis only while x increases from p to q;
    // swapped ends would turn outward into inward.
    const gp_Vec normal = gp_Vec(-(q.Y() - p.Y()), q.X() - p.X(), 0.0).Normalized();
    const gp_Pnt middle = gp_Pnt((p.X() + q.X()) / 2.0, (p.Y() + q.Y()) / 2.0, (p.Z() + q.Z()) / 2.0)
                              .Translated(normal * (outward ? sagitta : -sagitta));
    GC_MakeArcOfCircle arc(p, middle, q);
    if (!arc.IsDone())
        refuse("未能建立指定 R 嘅圓弧 / Could not create the specified radius");
    return BRepBuilderAPI_MakeEdge(arc.Value()).Edge();
}

TopoDS_Edge turnSegmentEdge(const std::vector<TurnStation>& stations, std::size_t i)
{
    const gp_Pnt p = stationPoint(stations[i - 1]);
    const gp_Pnt q = stationPoint(stations[i]);
    const auto segment = static_cast<TurnSegment>(stations[i].segment);
    if (segment == TurnSegment::OutwardArc || segment == TurnSegment::InwardArc)
        return turnArcEdge(p, q, stations[i].radius, segment == TurnSegment::OutwardArc);
    if (segment == TurnSegment::Smooth) {
        const auto [startSlope, endSlope] = turnSmoothSlopes(stations, i);
        return turnCurveEdge(p, q, startSlope, endSlope);
    }
    // Values that name no curved kind also end here as a straight line.
    return BRepBuilderAPI_MakeEdge(p, q).Edge();
}

TopoDS_Wire turnProfileWire(const std::vector<TurnStation>& stations)
{
    if (stations.size() < 2)
        refuse("最少輸入兩行截面尺寸 / Enter at least two profile stations");
    // Written as a negated comparison so that a NaN position is refused as well.
    if (!(stations.back().position - stations.front().position > kZero))
        refuse("截面需要有軸向長度 / The profile needs axial length");
    for (const TurnStation& station : stations) {
        if (!std::isfinite(station.position) || !std::isfinite(station.diameter) || station.diameter < 0.0)
            refuse("請檢查軸向尺寸同直徑 / Enter finite stations and non-negative diameters");
    }

    BRepBuilderAPI_MakeWire wire;
    for (size_t i = 1; i < stations.size(); ++i) {
        const TurnStation& from = stations[i - 1];
        const TurnStation& to = stations[i];
        const gp_Pnt p = stationPoint(from);
        const gp_Pnt q = stationPoint(to);
        const auto segment = static_cast<TurnSegment>(to.segment);
        // Only a straight segment may stand still along the axis, as from diameter 20 to 30 at
        // position 10. A smooth segment or an arc needs x to advance, for its pole spacing or its
        // outward side.
        if (!(from.position <= to.position) || p.Distance(q) <= kZero
            || (segment != TurnSegment::Straight && to.position - from.position <= kZero))
            refuse("由左至右填尺寸，同位置只可用直線做台階 / Enter stations in order; equal stations must form a "
                   "straight shoulder");
        wire.Add(turnSegmentEdge(stations, i));
        if (!wire.IsDone())
            refuse("截面邊未能接上 / The profile edges could not be connected");
    }
    const TopoDS_Wire result = wire.Wire();
    // Radii at the stations are not negative, but an inward arc can dip between them: radius 2 at
    // positions 0 and 20 with R 10 reaches y = -8.
    if (shapeBounds(result).min.y < -kZero)
        refuse("有一段曲線越過中心軸 / A curve crosses the centre axis");
    return result;
}

TopoDS_Face turnSectionFace(const std::vector<TurnStation>& stations)
{
    BRepBuilderAPI_MakeWire wire(turnProfileWire(stations));
    const gp_Pnt first = stationPoint(stations.front());
    const gp_Pnt last = stationPoint(stations.back());
    const gp_Pnt firstFoot(stations.front().position, 0.0, 0.0);
    const gp_Pnt lastFoot(stations.back().position, 0.0, 0.0);
    // An end that already lies on the axis gets no closing edge, since an edge of zero length
    // cannot be built. The edges run down, back along the axis and up, so each one touches the
    // wire so far.
    if (radiusAt(stations, stations.size() - 1) > kZero)
        wire.Add(BRepBuilderAPI_MakeEdge(last, lastFoot).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(lastFoot, firstFoot).Edge());
    if (first.Distance(firstFoot) > kZero)
        wire.Add(BRepBuilderAPI_MakeEdge(firstFoot, first).Edge());
    if (!wire.IsDone())
        refuse("未能收口形成截面 / The section could not be closed");
    BRepBuilderAPI_MakeFace face(wire.Wire(), Standard_True);
    if (!face.IsDone())
        refuse("截面未能圍成有效平面，請檢查相交位置 / Check the section for crossing edges");
    validateExactShape(face.Face());
    return face.Face();
}

TopoDS_Shape turnRevolvedSurface(const std::vector<TurnStation>& stations)
{
    const TopoDS_Wire outline = turnProfileWire(stations);
    // Revolving a wire yields faces without end discs, so the surface stays open wherever the
    // outline ends off the axis.
    BRepPrimAPI_MakeRevol revolve(outline, gp::OX(), 2.0 * std::numbers::pi, Standard_True);
    if (!revolve.IsDone() || revolve.Shape().IsNull() || listSubshapes(revolve.Shape(), TopAbs_FACE).empty()
        || !checkExactShape(revolve.Shape()))
        refuse("未能轉出曲面，請檢查截面 / Could not revolve the curve into a surface");
    return revolve.Shape();
}

TopoDS_Shape turnProfileShape(const std::vector<TurnStation>& stations, int result, const FaceFrame& axisFrame)
{
    TopoDS_Shape local;
    if (result == static_cast<int>(TurnResult::RevolvedSurface)) {
        local = turnRevolvedSurface(stations);
    } else {
        const TopoDS_Face section = turnSectionFace(stations);
        if (result == static_cast<int>(TurnResult::SectionOnly)) {
            local = section;
        } else {
            // The section's extent in x supplies two distinct points on the axis for the full
            // turn.
            const Bounds box = shapeBounds(section);
            local = revolveProfile(section, Vec3{box.min.x, 0.0, 0.0}, Vec3{box.max.x, 0.0, 0.0}, 360.0);
        }
    }
    const Vec3& x = axisFrame.xAxis;
    const Vec3& y = axisFrame.yAxis;
    const Vec3& n = axisFrame.normal;
    const Vec3& o = axisFrame.origin;
    gp_Trsf placement;
    // SetValues takes rows, so each frame axis fills a column: local x follows xAxis, the radius
    // follows yAxis, and the origin is the last column.
    placement.SetValues(x.x, y.x, n.x, o.x, x.y, y.y, n.y, o.y, x.z, y.z, n.z, o.z);
    return BRepBuilderAPI_Transform(local, placement, Standard_False).Shape();
}

std::vector<TurnStation> mirrorTurnProfile(std::vector<TurnStation> stations)
{
    // Also keeps size() - 1 below from wrapping round on an empty list.
    if (stations.size() < 2)
        return stations;
    const double end = stations.back().position;
    // Walks back from the last station, which is not repeated: positions 0, 10, 30 gain 50 and 60.
    // The index starts from the original size, so the entries added on the way are not read.
    for (size_t i = stations.size() - 1; i >= 1; --i) {
        TurnStation mirrored;
        mirrored.position = 2.0 * end - stations[i - 1].position;
        mirrored.diameter = stations[i - 1].diameter;
        // A segment belongs to the station where it ends, so the mirrored station i - 1 takes the
        // kind and radius of station i.
        mirrored.segment = stations[i].segment;
        mirrored.radius = stations[i].radius;
        stations.push_back(mirrored);
    }
    return stations;
}

} // namespace ruvo
