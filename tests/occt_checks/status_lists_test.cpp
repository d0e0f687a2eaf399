// Every status list the indexed analyzer keeps, for every sub-shape and every
// context it was checked in, must be the one BRepCheck_Analyzer keeps: on the
// shared table of shapes and on faces of many wires, sound and broken.
#include "status_lists.h"
#include "test_shapes.h"

#include "occt_checks/ruvo_indexed_analyzer.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvo::occt_checks_test {
namespace {

TEST(StatusLists, TableShapesMatchBRepCheckAnalyzerWithControlsOnAndOff)
{
    for (const NamedShape& entry : validityTable()) {
        for (const bool geomControls : {true, false}) {
            SCOPED_TRACE(entry.name + (geomControls ? " controls on" : " controls off"));
            const BRepCheck_Analyzer reference(entry.shape, geomControls);
            const RuvoIndexedAnalyzer indexed(entry.shape, geomControls, false, {});
            EXPECT_EQ(firstStatusDifference(indexed, reference, entry.shape), "");
        }
    }
}

// What is wrong, on purpose, with a perforated face.
enum class Defect {
    None,
    OverlappingHoles,  // two holes cross
    HoleOutside,       // a hole beyond the outer wire
    HoleInHole,        // a hole inside another hole
    HoleNotReversed,   // a hole running the same way as the outer wire
    OuterReversed,     // the outer wire running the way of a hole
    TwoOuterWires,     // a second outer wire instead of holes
    WireTwice,         // one hole added twice
};

const char* defectName(Defect theDefect)
{
    switch (theDefect) {
    case Defect::None: return "sound";
    case Defect::OverlappingHoles: return "overlapping_holes";
    case Defect::HoleOutside: return "hole_outside";
    case Defect::HoleInHole: return "hole_in_hole";
    case Defect::HoleNotReversed: return "hole_not_reversed";
    case Defect::OuterReversed: return "outer_reversed";
    case Defect::TwoOuterWires: return "two_outer_wires";
    case Defect::WireTwice: return "wire_twice";
    }
    return "?";
}

TopoDS_Wire squareWire(double x, double y, double side)
{
    BRepBuilderAPI_MakePolygon polygon(gp_Pnt(x, y, 0), gp_Pnt(x + side, y, 0), gp_Pnt(x + side, y + side, 0),
                                       gp_Pnt(x, y + side, 0), Standard_True);
    return polygon.Wire();
}

TopoDS_Wire circleWire(double x, double y, double radius)
{
    const gp_Circ circle(gp_Ax2(gp_Pnt(x, y, 0), gp_Dir(0, 0, 1)), radius);
    return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire();
}

// A plane face away from the origin with a columns x rows grid of holes,
// circles and squares in turn: columns * rows + 1 wires.
TopoDS_Face perforatedFace(int columns, int rows, Defect defect)
{
    const double pitch = 20.0;
    const double x0 = 500.0, y0 = 300.0;
    const TopoDS_Wire outer = squareWire(x0, y0, std::max(columns, rows) * pitch);
    // Built directly: the face makers would turn a wrongly running outer wire round.
    BRep_Builder builder;
    TopoDS_Face face;
    builder.MakeFace(face, new Geom_Plane(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))), Precision::Confusion());
    builder.Add(face, defect == Defect::OuterReversed ? outer.Reversed() : TopoDS_Shape(outer));
    int hole = 0;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j, ++hole) {
            const double cx = x0 + pitch * (i + 0.5), cy = y0 + pitch * (j + 0.5);
            const bool last = i == columns - 1 && j == rows - 1;
            TopoDS_Wire wire;
            if (last && defect == Defect::HoleOutside)
                wire = circleWire(x0 - 2 * pitch, cy, 5.0);
            else if (last && defect == Defect::OverlappingHoles)
                wire = circleWire(cx - pitch * 0.6, cy, 5.0); // crosses its left neighbour
            else if (last && defect == Defect::HoleInHole)
                wire = circleWire(cx - pitch, cy, 2.0);        // inside its left neighbour
            else if (hole % 2 == 0)
                wire = circleWire(cx, cy, 5.0);
            else
                wire = squareWire(cx - 4.0, cy - 4.0, 8.0);
            if (last && defect == Defect::TwoOuterWires) {
                builder.Add(face, squareWire(x0 - 3 * pitch, y0, pitch));
                continue;
            }
            const bool reversed = !(last && defect == Defect::HoleNotReversed);
            builder.Add(face, reversed ? TopoDS::Wire(wire.Reversed()) : wire);
            if (last && defect == Defect::WireTwice)
                builder.Add(face, TopoDS::Wire(wire.Reversed()));
        }
    }
    return face;
}

int wireCount(const TopoDS_Shape& theFace)
{
    int count = 0;
    for (TopExp_Explorer it(theFace, TopAbs_WIRE); it.More(); it.Next())
        ++count;
    return count;
}

// The face's own statuses as BRepCheck_Analyzer gives them.
std::vector<int> referenceFaceStatuses(const BRepCheck_Analyzer& theReference, const TopoDS_Shape& theFace)
{
    std::vector<int> out;
    for (BRepCheck_ListOfStatus::Iterator it(theReference.Result(theFace)->Status()); it.More(); it.Next())
        out.push_back(it.Value());
    return out;
}

struct WireFaceCase
{
    int columns, rows;
    Defect defect;
    BRepCheck_Status expected; // the face's own verdict, forward, controls on
};

TEST(StatusLists, FacesOfManyWiresMatchBRepCheckAnalyzer)
{
    const std::vector<WireFaceCase> cases = {
        {3, 3, Defect::None, BRepCheck_NoError},
        {3, 3, Defect::OverlappingHoles, BRepCheck_IntersectingWires},
        {3, 3, Defect::HoleOutside, BRepCheck_InvalidImbricationOfWires},
        {3, 3, Defect::HoleInHole, BRepCheck_InvalidImbricationOfWires},
        {3, 3, Defect::HoleNotReversed, BRepCheck_BadOrientationOfSubshape},
        {3, 3, Defect::OuterReversed, BRepCheck_BadOrientationOfSubshape},
        {3, 3, Defect::TwoOuterWires, BRepCheck_InvalidImbricationOfWires},
        {3, 3, Defect::WireTwice, BRepCheck_RedundantWire},
        {9, 11, Defect::None, BRepCheck_NoError},
        {9, 11, Defect::OverlappingHoles, BRepCheck_IntersectingWires},
        {9, 11, Defect::HoleOutside, BRepCheck_InvalidImbricationOfWires},
        {9, 11, Defect::HoleInHole, BRepCheck_InvalidImbricationOfWires},
        {9, 11, Defect::HoleNotReversed, BRepCheck_BadOrientationOfSubshape},
        {9, 11, Defect::OuterReversed, BRepCheck_BadOrientationOfSubshape},
    };
    for (const WireFaceCase& c : cases) {
        const TopoDS_Face face = perforatedFace(c.columns, c.rows, c.defect);
        for (const TopoDS_Shape& shape : {TopoDS_Shape(face), face.Reversed()}) {
            for (const bool geomControls : {true, false}) {
                SCOPED_TRACE(std::string(defectName(c.defect)) + ", " + std::to_string(wireCount(face)) + " wires"
                             + (shape.Orientation() == TopAbs_REVERSED ? ", reversed" : ", forward")
                             + (geomControls ? ", controls on" : ", controls off"));
                const BRepCheck_Analyzer reference(shape, geomControls);
                const RuvoIndexedAnalyzer indexed(shape, geomControls, false, {});
                EXPECT_EQ(firstStatusDifference(indexed, reference, shape), "");
                EXPECT_EQ(indexed.IsValid(), reference.IsValid());
                if (geomControls && shape.Orientation() == TopAbs_FORWARD)
                    EXPECT_EQ(referenceFaceStatuses(reference, shape), std::vector<int>{c.expected})
                        << "the case is not the defect it was made to be";
            }
        }
    }
}

// The lateral face of a cylinder pierced by radial holes: seam edges, periodic
// parameters and many wires on one face, in a solid.
TEST(StatusLists, PiercedCylinderMatchesBRepCheckAnalyzer)
{
    TopTools_ListOfShape tools;
    for (int ring = 0; ring < 2; ++ring) {
        for (int k = 0; k < 6; ++k) {
            const double angle = 2 * M_PI * (k + 0.5 * ring) / 6;
            const gp_Dir direction(std::cos(angle), std::sin(angle), 0);
            const gp_Pnt start(0, 0, 10.0 + 20.0 * ring);
            tools.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(start, direction), 3.0, 30.0).Shape());
        }
    }
    TopTools_ListOfShape arguments;
    arguments.Append(BRepPrimAPI_MakeCylinder(20.0, 40.0).Shape());
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.Build();
    ASSERT_TRUE(cut.IsDone());
    const TopoDS_Shape pierced = cut.Shape();

    int mostWires = 0;
    for (TopExp_Explorer it(pierced, TopAbs_FACE); it.More(); it.Next())
        mostWires = std::max(mostWires, wireCount(it.Current()));
    ASSERT_GE(mostWires, 10);

    for (const bool geomControls : {true, false}) {
        SCOPED_TRACE(geomControls ? "controls on" : "controls off");
        const BRepCheck_Analyzer reference(pierced, geomControls);
        const RuvoIndexedAnalyzer indexed(pierced, geomControls, false, {});
        EXPECT_EQ(firstStatusDifference(indexed, reference, pierced), "");
        EXPECT_TRUE(indexed.IsValid());
    }
}

// The largest face once: 900 holes, where the kernel's own check is slow.
TEST(StatusLists, FaceOfNineHundredHolesMatchesBRepCheckAnalyzer)
{
    const TopoDS_Face face = perforatedFace(30, 30, Defect::None);
    ASSERT_EQ(wireCount(face), 901);
    const BRepCheck_Analyzer reference(face, true);
    const RuvoIndexedAnalyzer indexed(face, true, false, {});
    EXPECT_EQ(firstStatusDifference(indexed, reference, face), "");
    EXPECT_TRUE(indexed.IsValid());
}

} // namespace
} // namespace ruvo::occt_checks_test
