/*
 * Turns the JSON arguments of curve, line and arc requests into curve records, OpenCASCADE shapes
 * and plane frames, stopping with a message at the first bad value. readCurveDefinition fills a
 * record and builds no geometry, while lineEdge and readArc give finished shapes. The centre form
 * of readArc takes its plane from readPlaneFrame, which relies on unitAcross to square the X axis
 * to the normal.
 */
#include "mcp/tools/curve_arguments.h"

#include "geometry/solids/planar_primitives.h"
#include "mcp/tools/tool_arguments.h"
#include "model/records/argument_readers.h"
#include "model/records/reply_numbers.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS_Edge.hxx>
#include <QJsonArray>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {

namespace {

gp_Pnt toPnt(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

} // namespace

// A missing key and an empty array both give an empty vector, so the caller cannot tell them apart
// from the result.
std::vector<double> readCurveValues(const QJsonObject& arguments, const QString& key, int maximumCount)
{
    if (!arguments.contains(key))
        return {};
    const QJsonValue value = arguments.value(key);
    requireTrue(value.isArray() && value.toArray().size() <= maximumCount, "Too many curve values or invalid array.");
    std::vector<double> values;
    for (const QJsonValue& each : value.toArray()) {
        // A value that is not a number becomes NaN, so the one finite test below turns away wrong
        // types as well as infinities.
        const double number = each.isDouble() ? each.toDouble() : std::nan("");
        requireTrue(std::isfinite(number), "Invalid curve value.");
        values.push_back(number);
    }
    return values;
}

CurveDefinition readCurveDefinition(const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {"points", "mode", "closed", "degree", "weights", "knots"});
    CurveDefinition curve;
    curve.mode = 1;
    curve.degree = 3;
    curve.closed = false;
    const QJsonArray points = arguments.value("points").toArray();
    requireTrue(points.size() >= 2 && points.size() <= 200, "Provide 2 to 200 curve points.");
    for (const QJsonValue& each : points)
        curve.points.push_back(jsonVec3(each, -100000000.0, 100000000.0));
    // The table follows the order of the names in the next call: interpolated gives 1, bezier 0,
    // and bspline and nurbs share 2. A new name needs an entry at the same position.
    static const int modes[] = {1, 0, 2, 2};
    curve.mode = modes[mcpChoice(arguments, "mode", {"interpolated", "bezier", "bspline", "nurbs"}, 0)];
    curve.closed = optionalBool(arguments, "closed", false);
    // These tests look at the presence of a key, not its content, so even an empty weights array
    // is refused for an interpolated curve.
    requireTrue(!(curve.mode == 1 && arguments.contains("weights")), "Weights require a Bezier or B-spline curve.");
    requireTrue(curve.mode == 2 || !(arguments.contains("knots") || arguments.contains("degree")),
                "Degree and knots require a B-spline curve.");
    if (arguments.contains("degree"))
        curve.degree = mcpWholeNumber(arguments, "degree", 1, 10);
    curve.weights = readCurveValues(arguments, "weights", 200);
    // The limit of 211 equals 200 points + degree 10 + 1, the length of a full knot vector when
    // both are at their maximum.
    curve.knots = readCurveValues(arguments, "knots", 211);
    return curve;
}

TopoDS_Shape lineEdge(const Vec3& start, const Vec3& end)
{
    // Checked before the edge is made, because MakeEdge yields no edge for coinciding points and
    // Edge() would then throw its own exception instead of this message.
    const double gap = length(end - start);
    requireTrue(gap > 1e-7, "A line needs two distinct points.");
    return BRepBuilderAPI_MakeEdge(toPnt(start), toPnt(end)).Edge();
}

// Takes away the part of v along the axis, then scales the rest to length 1. For v = (3, 0, 4) and
// axis (0, 0, 1) the dot product is 4, the rest (3, 0, 0) and the result (1, 0, 0). The axis must
// already have unit length, or the wrong amount is subtracted.
Vec3 unitAcross(const Vec3& v, const Vec3& axis, const char* message)
{
    const Vec3 across = v - axis * dot(v, axis);
    requireTrue(length(across) > 1e-7, message);
    return across * (1.0 / length(across));
}

FaceFrame readPlaneFrame(const QJsonObject& arguments, const Vec3& origin)
{
    Vec3 n = arguments.contains("normal") ? mcpWorldPoint(arguments, "normal") : Vec3{0, 0, 1};
    requireTrue(length(n) > 1e-7, "The normal needs a direction.");
    n = n * (1.0 / length(n));
    // World X serves unless the normal leans close to it. Normal (1, 0, 0) takes world Y instead,
    // which cannot be parallel to a normal whose x is 0.9 or more.
    const Vec3 x = arguments.contains("x_axis") ? mcpWorldPoint(arguments, "x_axis")
                   : std::abs(n.x) < 0.9         ? Vec3{1, 0, 0}
                                                 : Vec3{0, 1, 0};
    FaceFrame frame;
    frame.origin = origin;
    frame.xAxis = unitAcross(x, n, "The X axis cannot be parallel to the normal.");
    // Both vectors are perpendicular and of unit length, so their cross product needs no scaling.
    frame.yAxis = cross(n, frame.xAxis);
    frame.normal = n;
    return frame;
}

// The presence of "at" picks the centre form; each form refuses the keys that belong to the other
// alone.
TopoDS_Shape readArc(const QJsonObject& arguments)
{
    if (!arguments.contains("at")) {
        rejectUnknownParameters(arguments, {"start", "mid", "end"});
        const Vec3 end = mcpWorldPoint(arguments, "end");
        const Vec3 mid = mcpWorldPoint(arguments, "mid");
        const Vec3 start = mcpWorldPoint(arguments, "start");
        return makeThreePointArc(toPnt(start), toPnt(mid), toPnt(end));
    }
    rejectUnknownParameters(arguments, {"at", "start", "normal", "degrees"});
    const Vec3 centre = mcpWorldPoint(arguments, "at");
    const Vec3 start = mcpWorldPoint(arguments, "start");
    const FaceFrame frame = readPlaneFrame(arguments, centre);
    const Vec3 local = frame.toLocal(start);
    requireTrue(std::abs(local.z) <= 1e-5, "The arc start must be in the circle plane.");
    // The range stops short of a full turn, where start and end would meet and three points would
    // no longer fix one circle. The sign sets the direction of the turn.
    const double degrees = requiredNumber(arguments, "degrees", -359.9999, 359.9999);
    requireTrue(std::abs(degrees) > 1e-6, "Use a nonzero arc angle.");
    const auto turned = [&](double angle) {
        return frame.toWorld({local.x * std::cos(angle) - local.y * std::sin(angle),
                              local.x * std::sin(angle) + local.y * std::cos(angle), 0.0});
    };
    const double a = degrees * std::numbers::pi / 180.0;
    // The middle point at half the angle makes the arc go the requested way, even past 180
    // degrees. From local (10, 0) with 90 degrees, the middle is about (7.07, 7.07) and the end
    // (0, 10). The start is rebuilt at height 0 so that the three points share the plane exactly.
    return makeThreePointArc(toPnt(frame.toWorld({local.x, local.y, 0.0})), toPnt(turned(a / 2)), toPnt(turned(a)));
}

} // namespace ruvo
