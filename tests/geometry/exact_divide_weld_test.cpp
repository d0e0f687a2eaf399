/*
 * Checks dividing connected edges into parts of equal arc length and welding edges into one wire.
 * Edges are chosen by number, counted from 1, and a selection is treated as one path whatever
 * order or repeats it is given in. The tests compare lengths, points and counts of vertices, edges
 * and wires, which show whether pieces share their ends or merely touch. A division makes new
 * edges, so numbers for a following weld must come from the divided shape.
 */
#include "exact_test_support.h"

#include "geometry/solids/divide_weld.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/planar_regions.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

#include <algorithm>

using exact_test::count;
using exact_test::errorOf;

namespace {

// Each call makes two new vertices, so segments that meet at a point do not share a vertex until
// an operation joins them.
TopoDS_Shape segment(gp_Pnt a, gp_Pnt b) { return BRepBuilderAPI_MakeEdge(a, b).Shape(); }

// The map holds an edge shared by two faces once, so its length is not counted twice. The result
// is sorted ascending, which leaves the tests independent of edge order.
std::vector<double> edgeLengths(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    std::vector<double> lengths;
    for (int i = 1; i <= edges.Extent(); ++i)
        lengths.push_back(GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(TopoDS::Edge(edges(i)))));
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

// Gives 1 to n, the numbering that the divide and weld calls expect.
std::vector<int> allEdges(const TopoDS_Shape& shape)
{
    std::vector<int> numbers(static_cast<std::size_t>(count(shape, TopAbs_EDGE)));
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = static_cast<int>(i) + 1;
    return numbers;
}

TEST(ExactDivideWeld, SplitsAlongThePathNotPerEdge)
{
    // 30 mm then 70 mm: halving puts the point 20 mm into the second line.
    const TopoDS_Shape chain = ruvo::makeCompound(
        {segment(gp_Pnt(0, 0, 0), gp_Pnt(30, 0, 0)), segment(gp_Pnt(30, 0, 0), gp_Pnt(30, 70, 0))});
    // Edge 2 is named twice but counts once: the path is 30 + 70 = 100 long and each half 50.
    // Counting it twice would give 170 and halves of 85. Two parts yield three points, as both
    // ends are included.
    const ruvo::DivisionPreview preview = ruvo::divisionPoints(chain, {1, 2, 2}, 2);
    EXPECT_DOUBLE_EQ(preview.partLength, 50);
    ASSERT_EQ(preview.points.size(), 3u);
    EXPECT_NEAR(preview.points[1].x, 30, 1e-9);
    EXPECT_NEAR(preview.points[1].y, 20, 1e-9);

    // Named in reverse order, with the same outcome. The 30 line stays whole and the 70 line
    // splits into 20 and 50.
    const TopoDS_Shape divided = ruvo::divideEdges(chain, {2, 1}, 2);
    EXPECT_TRUE(ruvo::checkExactShape(divided));
    const std::vector<double> lengths = edgeLengths(divided);
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 20, 1e-9);
    EXPECT_NEAR(lengths[1], 30, 1e-9);
    EXPECT_NEAR(lengths[2], 50, 1e-9);
    // Three pieces in a row need four vertices, so the two that met at the corner have become one.
    EXPECT_EQ(count(divided, TopAbs_VERTEX), 4);
}

// A line, an arc and a line divided into equal arc lengths, then welded back
// into one wire of the same length.
TEST(ExactDivideWeld, ChainDividedEquallyAndWeldedBack)
{
    // The quarter circle from (20, 10) to (10, 20) about (10, 10), with a length of 10 * pi / 2 =
    // 5 * pi.
    const gp_Circ arc(gp_Ax2(gp_Pnt(10, 10, 0), gp_Dir(0, 0, 1)), 10);
    const TopoDS_Shape curve = BRepBuilderAPI_MakeEdge(arc, gp_Pnt(20, 10, 0), gp_Pnt(10, 20, 0)).Shape();
    const TopoDS_Shape chain = ruvo::makeCompound({segment(gp_Pnt(20, -15, 0), gp_Pnt(20, 10, 0)), curve,
                                                   segment(gp_Pnt(10, 20, 0), gp_Pnt(-20, 20, 0))});
    // About 70.71, so a part is about 10.10 long. The old joints lie at 25 and about 40.71 along
    // the path and the nearest cuts at about 20.2, 30.3 and 40.4, so no cut meets a joint.
    const double total = 25 + M_PI * 5 + 30;
    const ruvo::DivisionPreview preview = ruvo::divisionPoints(chain, {1, 2, 3}, 7);
    EXPECT_NEAR(preview.totalLength, total, 1e-7);

    const TopoDS_Shape divided = ruvo::divideEdges(chain, {1, 2, 3}, 7);
    ASSERT_TRUE(ruvo::checkExactShape(divided));
    // Every division point is a vertex; the arc-length from one division point
    // to the next, summed over the pieces between them, is total / 7.
    for (const ruvo::Vec3& p : preview.points) {
        bool found = false;
        // The explorer visits a shared vertex more than once, which does no harm to a search.
        for (TopExp_Explorer it(divided, TopAbs_VERTEX); it.More(); it.Next())
            found = found || BRep_Tool::Pnt(TopoDS::Vertex(it.Current())).Distance(gp_Pnt(p.x, p.y, p.z)) < 1e-7;
        EXPECT_TRUE(found) << p.x << " " << p.y;
    }
    double sum = 0;
    for (double l : edgeLengths(divided))
        sum += l;
    EXPECT_NEAR(sum, total, 1e-7);
    EXPECT_EQ(count(divided, TopAbs_EDGE), 3 + 6);  // no division point falls on an old vertex here

    // The nine pieces are numbered anew from the divided shape; the chain's own 1 to 3 would name
    // only some of them.
    const TopoDS_Shape welded = ruvo::weldEdges(divided, allEdges(divided));
    ASSERT_TRUE(ruvo::checkExactShape(welded));
    EXPECT_EQ(count(welded, TopAbs_WIRE), 1);
    GProp_GProps props;
    BRepGProp::LinearProperties(welded, props);
    // For linear properties the mass is the length. A piece left outside the wire as a second copy
    // would make it too long, a lost one too short.
    EXPECT_NEAR(props.Mass(), total, 1e-7);
}

TEST(ExactDivideWeld, CircleAndSolidEdges)
{
    const TopoDS_Shape circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 4)).Shape();
    const ruvo::DivisionPreview preview = ruvo::divisionPoints(circle, {1}, 4);
    // A closed curve still reports both ends, so four parts give five points and the last repeats
    // the first.
    ASSERT_EQ(preview.points.size(), 5u);
    EXPECT_NEAR(preview.points.front().x, preview.points.back().x, 1e-9);
    EXPECT_NEAR(preview.points.front().y, preview.points.back().y, 1e-9);
    const std::vector<double> arcs = edgeLengths(ruvo::divideEdge(circle, 1, 4));
    ASSERT_EQ(arcs.size(), 4u);
    // The circumference is 8 * pi, so each quarter is 2 * pi.
    for (double l : arcs)
        EXPECT_NEAR(l, 2 * M_PI, 1e-9);

    // An edge shared by two faces of a solid: both faces get the pieces.
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    const TopoDS_Shape divided = ruvo::divideEdge(box, 1, 3);
    ASSERT_TRUE(ruvo::checkExactShape(divided));
    // A box has 12 edges and one of them becomes three: 12 - 1 + 3 = 14. Separate pieces for each
    // of the two faces would give 17.
    EXPECT_EQ(count(divided, TopAbs_EDGE), 14);
    EXPECT_EQ(count(divided, TopAbs_SOLID), 1);
    EXPECT_NEAR(ruvo::solidVolume(divided), 6000, 1e-6);
}

TEST(ExactDivideWeld, NearlyTouchingEndsWeldIntoOneVertex)
{
    // The ends are 5e-8 apart, below the toolkit's usual tolerance of 1e-7, but they are still two
    // vertices, hence four in all.
    const TopoDS_Shape chain = ruvo::makeCompound(
        {segment(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)), segment(gp_Pnt(10, 5e-8, 0), gp_Pnt(10, 10, 0))});
    ASSERT_EQ(count(chain, TopAbs_VERTEX), 4);
    const TopoDS_Shape divided = ruvo::divideEdges(chain, {1, 2}, 4);
    // The path is about 20 long, so the cuts fall at 5, 10 and 15, and the middle one lands on the
    // joint. It must merge with the joint and not leave a tiny edge there: four edges, five
    // vertices.
    EXPECT_EQ(count(divided, TopAbs_VERTEX), 5);
    EXPECT_EQ(count(divided, TopAbs_EDGE), 4);
}

TEST(ExactDivideWeld, RefusedSelections)
{
    // The three lines of the star meet at the origin, so that point has three branches and no
    // single path runs through it.
    const gp_Pnt o(0, 0, 0);
    const TopoDS_Shape star = ruvo::makeCompound({segment(o, gp_Pnt(10, 0, 0)), segment(o, gp_Pnt(0, 10, 0)),
                                                  segment(o, gp_Pnt(0, 0, 10))});
    const TopoDS_Shape twoChains =
        ruvo::makeCompound({segment(o, gp_Pnt(10, 0, 0)), segment(gp_Pnt(0, 5, 0), gp_Pnt(10, 5, 0))});
    // Two joined lines and a circle apart from them: one open path plus a closed one, which is
    // refused with a different message from two separate open lines.
    const TopoDS_Shape chainAndLoop = ruvo::makeCompound(
        {segment(o, gp_Pnt(10, 0, 0)), segment(gp_Pnt(10, 0, 0), gp_Pnt(20, 0, 0)),
         BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(50, 0, 0), gp_Dir(0, 0, 1)), 4)).Shape()});
    // Divided by five, this leaves parts of 1e-6, which count as too short.
    const TopoDS_Shape tiny = segment(o, gp_Pnt(5e-6, 0, 0));
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();

    struct Case {
        std::function<void()> run;
        const char* message;
    };
    // The star has three edges, so 0 and 4 lie just outside its numbers, as 1 and 1001 lie just
    // outside the allowed 2 to 1000 parts. Naming edge 1 twice for a weld counts as one edge and
    // so falls short of the two needed.
    const std::vector<Case> cases = {
        {[&] { ruvo::divideEdges(star, {}, 2); }, "請選取一條線或一組相連、沒有分叉的曲線。"},
        {[&] { ruvo::divideEdges(star, {0}, 2); }, "線條參照已失效，請重新選取。"},
        {[&] { ruvo::divideEdges(star, {4}, 2); }, "線條參照已失效，請重新選取。"},
        {[&] { ruvo::divideEdges(star, {1, 2, 3}, 2); }, "平分需要沒有分叉的連續線或曲線。"},
        {[&] { ruvo::divideEdges(twoChains, {1, 2}, 2); }, "選取線條沒有構成一條連續路徑。"},
        {[&] { ruvo::divideEdges(chainAndLoop, {1, 2, 3}, 2); }, "選取包含分離路徑，請分別執行平分。"},
        {[&] { ruvo::divideEdges(tiny, {1}, 5); }, "平分後線段短於幾何容差，已取消。"},
        {[&] { ruvo::divisionPoints(twoChains, {1}, 1); }, "平分段數須為 2 至 1000 的整數。"},
        {[&] { ruvo::divideEdges(twoChains, {1}, 1001); }, "平分段數須為 2 至 1000 的整數。"},
        {[&] { ruvo::weldEdges(twoChains, {1, 1}); }, "Weld 至少需要兩條相連線段。"},
        {[&] { ruvo::weldEdges(box, {1, 2}); },
         "Weld 目前適用於獨立線條；面的邊界請使用 Divide 或頂點編輯，以保留共用拓撲。"},
    };
    // The index is printed on failure, since several cases share a message.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(errorOf(cases[i].run), cases[i].message) << i;
}

TEST(ExactDivideWeld, WeldKeepsTheRestOfTheObject)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 10, 10, 10).Shape();
    const TopoDS_Shape shape = ruvo::makeCompound(
        {segment(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)), segment(gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0)), box});
    // The segments come first in the compound, so 1 and 2 name them and not edges of the box.
    const TopoDS_Shape welded = ruvo::weldEdges(shape, {1, 2});
    // One wire from the weld and one around each of the box's six faces.
    EXPECT_EQ(count(welded, TopAbs_WIRE), 1 + 6);
    EXPECT_EQ(count(welded, TopAbs_SOLID), 1);
    EXPECT_NEAR(ruvo::solidVolume(welded), 1000, 1e-9);
    // Welding joins the two segments at a shared vertex but keeps them as separate edges, next to
    // the box's twelve.
    EXPECT_EQ(count(welded, TopAbs_EDGE), 2 + 12);
}

}  // namespace
