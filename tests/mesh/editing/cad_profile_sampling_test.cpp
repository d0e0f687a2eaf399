// Closed CAD curves sampled by arc length as SubD sections.
#include "mesh/editing/cad_profile_sampling.h"

#include "tests/support/error_text.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

using ruvo::Vec3;
using varno_test::errorOf;

namespace {

void expectPoints(const std::vector<Vec3>& got, const std::vector<Vec3>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-7) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-7) << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-7) << i;
    }
}

gp_Pnt at(double x, double y) { return {x, y, 0}; }

} // namespace

TEST(CadProfileSampling, EqualArcLengthsFromTheFirstVertexInWireOrder)
{
    // A circle: the quarter points, the first at its seam.
    const TopoDS_Edge circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp::XOY(), 50.0));
    expectPoints(ruvo::sampleCadProfile(BRepBuilderAPI_MakeWire(circle).Wire(), 4),
                 {{50, 0, 0}, {0, 50, 0}, {-50, 0, 0}, {0, -50, 0}});

    // A 100 mm square whose second edge is built backwards and used reversed:
    // corners and midpoints in walking order, points at edge ends starting the next edge.
    BRepBuilderAPI_MakeWire square;
    square.Add(BRepBuilderAPI_MakeEdge(at(0, 0), at(100, 0)).Edge());
    square.Add(TopoDS::Edge(BRepBuilderAPI_MakeEdge(at(100, 100), at(100, 0)).Edge().Reversed()));
    square.Add(BRepBuilderAPI_MakeEdge(at(100, 100), at(0, 100)).Edge());
    square.Add(BRepBuilderAPI_MakeEdge(at(0, 100), at(0, 0)).Edge());
    expectPoints(ruvo::sampleCadProfile(square.Wire(), 8), {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {100, 50, 0},
                                                            {100, 100, 0}, {50, 100, 0}, {0, 100, 0}, {0, 50, 0}});

    // A face without holes is sampled along its outer wire.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(square.Wire());
    EXPECT_EQ(ruvo::sampleCadProfile(face, 8).size(), 8u);
    EXPECT_TRUE(ruvo::sampleCadProfile(face, 0).empty());
}

TEST(CadProfileSampling, RefusesWhatIsNotOneClosedLoop)
{
    BRepBuilderAPI_MakeFace holed(BRepBuilderAPI_MakePolygon(at(0, 0), at(100, 0), at(100, 100), at(0, 100), true).Wire());
    holed.Add(BRepBuilderAPI_MakePolygon(at(40, 40), at(40, 60), at(60, 60), at(60, 40), true).Wire());
    const TopoDS_Wire open = BRepBuilderAPI_MakePolygon(at(0, 0), at(100, 0), at(100, 100)).Wire();
    EXPECT_EQ(errorOf([&] { ruvo::sampleCadProfile(holed.Face(), 8); }), "Select a closed curve or a face without holes.");
    EXPECT_EQ(errorOf([&] { ruvo::sampleCadProfile(open, 8); }), "Select one closed CAD curve for each SubD section.");
    EXPECT_EQ(errorOf([&] { ruvo::sampleCadProfile(TopoDS_Shape(), 8); }), "The selected profile has no CAD geometry.");
}
