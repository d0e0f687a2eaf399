/*
 * Places points at equal arc-length steps around a closed CAD wire. The wire is walked once to
 * measure each edge in loop order, and a second pass advances through those edges and converts
 * each distance into a curve parameter. Bad profiles are refused by exception before sampling
 * starts, even when count is zero or negative, which otherwise yields an empty list.
 */
#include "mesh/editing/cad_profile_sampling.h"

#include "geometry/solids/profile_wire.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// first and last are the curve's own parameters and ignore the edge's orientation, so `reversed`
// tells which of them the loop enters by.
struct Segment {
    BRepAdaptor_Curve curve;
    double first = 0.0;
    double last = 0.0;
    double length = 0.0;
    bool reversed = false;
};

// The indexed map holds a shape once, so an edge reached twice counts once.
int distinctCount(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    return map.Extent();
}

} // namespace

std::vector<Vec3> sampleCadProfile(const TopoDS_Shape& shape, int count)
{
    if (shape.IsNull())
        throw std::runtime_error("The selected profile has no CAD geometry.");
    if (shape.ShapeType() == TopAbs_FACE && distinctCount(shape, TopAbs_WIRE) != 1)
        throw std::runtime_error("Select a closed curve or a face without holes.");
    const TopoDS_Wire wire = profileWire(shape);
    if (wire.IsNull() || !BRep_Tool::IsClosed(wire))
        throw std::runtime_error("Select one closed CAD curve for each SubD section.");

    std::vector<Segment> segments;
    double total = 0.0;
    for (BRepTools_WireExplorer walk(wire); walk.More(); walk.Next()) {
        const TopoDS_Edge& edge = walk.Current();
        Segment segment{BRepAdaptor_Curve(edge), 0.0, 0.0, 0.0, edge.Orientation() == TopAbs_REVERSED};
        segment.first = segment.curve.FirstParameter();
        segment.last = segment.curve.LastParameter();
        segment.length = GCPnts_AbscissaPoint::Length(segment.curve, segment.first, segment.last);
        // Catches NaN and infinite lengths as well as tiny ones.
        if (!std::isfinite(segment.length) || !(segment.length > 1e-7))
            throw std::runtime_error("A CAD profile contains a collapsed edge.");
        total += segment.length;
        segments.push_back(std::move(segment));
    }
    // The explorer follows connected edges and stops where it finds no next one, so a count that
    // differs from the wire's distinct edges means the walk was not one simple loop.
    if (segments.empty() || static_cast<int>(segments.size()) != distinctCount(wire, TopAbs_EDGE))
        throw std::runtime_error("A CAD profile must be a single connected loop.");

    std::vector<Vec3> points;
    if (count <= 0)
        return points;
    points.reserve(static_cast<std::size_t>(count));
    std::size_t current = 0;
    double startOfCurrent = 0.0;
    for (int i = 0; i < count; ++i) {
        // A total of 100 with four points gives 0, 25, 50 and 75, so the closing point is not
        // reached.
        const double s = i * total / count;
        // A point exactly at the end of an edge starts the next one.
        while (current + 1 < segments.size() && s >= startOfCurrent + segments[current].length) {
            startOfCurrent += segments[current].length;
            ++current;
        }
        const Segment& segment = segments[current];
        const double delta = s - startOfCurrent;
        // A reversed edge is entered at its last parameter and measured backwards, hence the
        // negative distance below.
        const double u0 = segment.reversed ? segment.last : segment.first;
        double u = u0;
        // Next to the edge's start, its parameter is used directly without a solver call.
        if (delta > 1e-7) {
            GCPnts_AbscissaPoint along(segment.curve, segment.reversed ? -delta : delta, u0);
            if (!along.IsDone())
                throw std::runtime_error("Could not sample the selected CAD profile by arc length.");
            u = along.Parameter();
        }
        const gp_Pnt p = segment.curve.Value(u);
        points.push_back({p.X(), p.Y(), p.Z()});
    }
    return points;
}

} // namespace ruvo
