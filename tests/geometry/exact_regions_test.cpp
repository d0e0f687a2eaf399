/*
 * Checks how loose edges are turned into planar faces and how shapes of mixed dimension are
 * connected. Helpers build Open CASCADE edges and closed outlines that mostly go in as one
 * compound, and results are judged by area, wire count and what lies directly in the result
 * compound. An edge that is a direct child there is free, while edges that bound a face are found
 * only by looking deeper. Areas are sorted before they are compared, so the order in which faces
 * come back does not matter.
 */
#include "exact_test_support.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/general_fuse.h"
#include "geometry/exact/planar_regions.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <algorithm>

using exact_test::count;
using exact_test::area;

namespace {

using Shapes = std::vector<TopoDS_Shape>;

TopoDS_Shape line(double x0, double y0, double x1, double y1, double z = 0)
{
    return BRepBuilderAPI_MakeEdge(gp_Pnt(x0, y0, z), gp_Pnt(x1, y1, z)).Shape();
}

// Closed outline through the corners, one straight edge per side.
Shapes outline(const std::vector<gp_Pnt>& corners)
{
    Shapes edges;
    for (std::size_t i = 0; i < corners.size(); ++i)
        edges.push_back(BRepBuilderAPI_MakeEdge(corners[i], corners[(i + 1) % corners.size()]).Shape());
    return edges;
}

Shapes square(double x, double y, double size, double z = 0)
{
    return outline({gp_Pnt(x, y, z), gp_Pnt(x + size, y, z), gp_Pnt(x + size, y + size, z), gp_Pnt(x, y + size, z)});
}

// Joins the lists only and fuses nothing, so two squares sharing a side still carry two separate
// edges there.
Shapes operator+(Shapes a, const Shapes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Members of the result compound by type: faces and free edges.
int members(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    int n = 0;
    for (TopoDS_Iterator it(shape); it.More(); it.Next())
        n += it.Value().ShapeType() == type ? 1 : 0;
    return n;
}

double length(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::LinearProperties(shape, props);
    return props.Mass();
}

std::vector<double> faceAreas(const TopoDS_Shape& shape)
{
    std::vector<double> areas;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        areas.push_back(area(it.Current()));
    std::sort(areas.begin(), areas.end());
    return areas;
}

int wireCount(const TopoDS_Shape& face) { return count(face, TopAbs_WIRE); }

TEST(ExactRegions, ShortNetworksComeBackOrCloseACircle)
{
    const TopoDS_Shape vertexOnly = BRepBuilderAPI_MakeVertex(gp_Pnt(1, 2, 3)).Shape();
    // IsSame compares the underlying shape and its location, so it holds only if the input itself
    // comes back and not a rebuilt copy.
    EXPECT_TRUE(ruvo::rebuildFaceRegions(vertexOnly).IsSame(vertexOnly));
    const TopoDS_Shape open = line(0, 0, 10, 0);
    EXPECT_TRUE(ruvo::buildFaceRegions(open).IsSame(open));

    const TopoDS_Shape circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 5)).Shape();
    const TopoDS_Shape disk = ruvo::buildFaceRegions(circle);
    ASSERT_EQ(disk.ShapeType(), TopAbs_FACE);
    EXPECT_NEAR(area(disk), M_PI * 25, 1e-9);
}

struct RegionCase {
    const char* name;
    Shapes edges;
    std::vector<double> areas;  // sorted face areas
    // A negative value skips the edge check.
    int freeEdges;
};

TEST(ExactRegions, LineNetworksBecomeFaces)
{
    // The line at y = 4 cuts the 10 x 10 square into 40 and 60, and its parts from x = -5 to 0 and
    // from 10 to 15 stay free. The collinear lines overlap from 5 to 10, so they end up as 0-5,
    // 5-10 and 10-20, three edges.
    const std::vector<RegionCase> cases = {
        {"square", square(0, 0, 10), {100}, 0},
        {"two squares sharing a side", square(0, 0, 10) + square(10, 0, 10), {100, 100}, 0},
        {"square with a hanging line", square(0, 0, 10) + Shapes{line(10, 10, 15, 18)}, {100}, 1},
        {"line crossing a square", square(0, 0, 10) + Shapes{line(-5, 4, 15, 4)}, {40, 60}, 2},
        {"two squares apart", square(0, 0, 10) + square(20, 0, 5), {25, 100}, 0},
        {"collinear lines", Shapes{line(0, 0, 10, 0), line(5, 0, 20, 0)}, {}, 3},
        {"degenerate sliver", outline({gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(20, 1e-16, 0)}), {}, -1},
    };
    for (const RegionCase& c : cases) {
        const TopoDS_Shape result = ruvo::rebuildFaceRegions(ruvo::makeCompound(c.edges));
        EXPECT_TRUE(ruvo::checkExactShape(result)) << c.name;
        const std::vector<double> areas = faceAreas(result);
        ASSERT_EQ(areas.size(), c.areas.size()) << c.name;
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], c.areas[i], 1e-7) << c.name;
        if (c.freeEdges < 0)
            continue;
        // Next to faces, only direct children of the compound are free edges. Without faces every
        // edge is free, so the count can go through the whole shape, however deep the edges are
        // nested.
        if (!c.areas.empty())
            EXPECT_EQ(members(result, TopAbs_EDGE), c.freeEdges) << c.name;
        else
            EXPECT_EQ(count(result, TopAbs_EDGE), c.freeEdges) << c.name;
    }
}

// (area, wire count) of every face, smallest first.
std::vector<std::pair<double, int>> areasAndWires(const TopoDS_Shape& shape)
{
    std::vector<std::pair<double, int>> faces;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        faces.emplace_back(area(it.Current()), wireCount(it.Current()));
    std::sort(faces.begin(), faces.end());
    return faces;
}

// Two loops, one inside the other: the outer face gets a hole and the inner
// loop is a face of its own.
TEST(ExactRegions, NestedLoopsGiveAFaceWithAHole)
{
    const TopoDS_Shape result = ruvo::rebuildFaceRegions(ruvo::makeCompound(square(0, 0, 10) + square(3, 3, 4)));
    ASSERT_TRUE(ruvo::checkExactShape(result));
    const std::vector<std::pair<double, int>> faces = areasAndWires(result);
    ASSERT_EQ(faces.size(), 2u);
    // The inner square has 4 x 4 = 16 and a single wire. The outer one keeps 100 - 16 = 84 and
    // gains a second wire for the hole.
    EXPECT_NEAR(faces[0].first, 16, 1e-9);
    EXPECT_EQ(faces[0].second, 1);
    EXPECT_NEAR(faces[1].first, 84, 1e-9);
    EXPECT_EQ(faces[1].second, 2);

    const TopoDS_Shape three =
        ruvo::rebuildFaceRegions(ruvo::makeCompound(square(0, 0, 30) + square(5, 5, 20) + square(10, 10, 10)));
    const std::vector<std::pair<double, int>> nested = areasAndWires(three);
    ASSERT_EQ(nested.size(), 3u);
    // Each ring loses only the next loop inside it: 20 x 20 - 100 = 300 and 30 x 30 - 400 = 500.
    // The innermost square is no second hole in the outermost face, hence two wires there and not
    // three.
    EXPECT_NEAR(nested[0].first, 100, 1e-9);
    EXPECT_EQ(nested[0].second, 1);
    EXPECT_NEAR(nested[1].first, 300, 1e-9);
    EXPECT_EQ(nested[1].second, 2);
    EXPECT_NEAR(nested[2].first, 500, 1e-9);
    EXPECT_EQ(nested[2].second, 2);

    // Joined by one line, the inner loop is still a hole; the line stays free.
    const TopoDS_Shape joined = ruvo::rebuildFaceRegions(
        ruvo::makeCompound(square(0, 0, 10) + square(3, 3, 4) + Shapes{line(0, 0, 3, 3)}));
    EXPECT_EQ(faceAreas(joined).size(), 2u);
    EXPECT_NEAR(faceAreas(joined)[1], 84, 1e-9);
    EXPECT_EQ(members(joined, TopAbs_EDGE), 1);
}

TEST(ExactRegions, FreeVerticesAndNonPlanarNetworks)
{
    const Shapes withVertex = square(0, 0, 10) + Shapes{BRepBuilderAPI_MakeVertex(gp_Pnt(50, 50, 50)).Shape()};
    const TopoDS_Shape result = ruvo::rebuildFaceRegions(ruvo::makeCompound(withVertex));
    // The loose vertex is kept apart from the network: the rebuilt faces come first as a compound
    // of their own, then the vertex.
    TopoDS_Iterator it(result);
    ASSERT_TRUE(it.More());
    EXPECT_EQ(it.Value().ShapeType(), TopAbs_COMPOUND);
    it.Next();
    ASSERT_TRUE(it.More());
    EXPECT_EQ(it.Value().ShapeType(), TopAbs_VERTEX);

    // A wire-frame box closes one square in each of its six planes.
    TopTools_IndexedMapOfShape boxEdges;
    // A box edge belongs to two faces, so an explorer would meet it twice. The map keeps each of
    // the 12 edges once, and its indices start at 1.
    TopExp::MapShapes(BRepPrimAPI_MakeBox(10, 10, 10).Shape(), TopAbs_EDGE, boxEdges);
    Shapes frame;
    for (int i = 1; i <= boxEdges.Extent(); ++i)
        frame.push_back(boxEdges(i));
    const TopoDS_Shape cage = ruvo::rebuildFaceRegions(ruvo::makeCompound(frame));
    const std::vector<double> sides = faceAreas(cage);
    ASSERT_EQ(sides.size(), 6u);
    for (double side : sides)
        EXPECT_NEAR(side, 100, 1e-9);
    // Six squares with their own edges would have 24; 12 shows that neighbouring faces share them.
    EXPECT_EQ(count(cage, TopAbs_EDGE), 12);

    // The first three points lie in the plane z = y / 2, where the last one would need z = 5 and
    // not 20, so no single plane holds the chain.
    const Shapes zigzag{BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)).Shape(),
                        BRepBuilderAPI_MakeEdge(gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 5)).Shape(),
                        BRepBuilderAPI_MakeEdge(gp_Pnt(10, 10, 5), gp_Pnt(0, 10, 20)).Shape()};
    const TopoDS_Shape fused = ruvo::rebuildFaceRegions(ruvo::makeCompound(zigzag));
    EXPECT_EQ(count(fused, TopAbs_FACE), 0);
    EXPECT_EQ(count(fused, TopAbs_EDGE), 3);
}

TopoDS_Shape rectangleFace(double x0, double x1, double y0, double y1)
{
    return BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), x0, x1, y0, y1).Shape();
}

TEST(ExactRegions, GeneralFuseConnectsPiecesOfEveryDimension)
{
    const TopoDS_Shape face = rectangleFace(0, 10, 0, 10);
    // The cut runs from border to border, so the line becomes the common edge of two faces and is
    // no longer a member of its own.
    const TopoDS_Shape across = ruvo::connectEdgesToFaces({face, line(0, 4, 10, 4)});
    EXPECT_EQ(members(across, TopAbs_FACE), 2);
    EXPECT_EQ(members(across, TopAbs_EDGE), 0);
    EXPECT_NEAR(area(across), 100, 1e-9);

    // Only the half outside the face, x from -5 to 0, is left as a free edge. The other half ends
    // inside and cannot divide the face.
    const TopoDS_Shape entering = ruvo::connectEdgesToFaces({face, line(-5, 4, 5, 4)});
    EXPECT_EQ(members(entering, TopAbs_FACE), 1);
    EXPECT_EQ(members(entering, TopAbs_EDGE), 1);

    // The diagonals meet at (5, 5), where each is split in two; four ends and one shared crossing
    // make 5 vertices.
    const TopoDS_Shape crossing = ruvo::connectEdgesToFaces({line(0, 0, 10, 10), line(0, 10, 10, 0)});
    EXPECT_EQ(members(crossing, TopAbs_EDGE), 4);
    EXPECT_EQ(count(crossing, TopAbs_VERTEX), 5);

    const TopoDS_Shape pointOnLine =
        ruvo::connectEdgesToFaces({line(0, 0, 10, 0), BRepBuilderAPI_MakeVertex(gp_Pnt(3, 0, 0)).Shape()});
    EXPECT_EQ(members(pointOnLine, TopAbs_VERTEX), 0);
    EXPECT_EQ(members(pointOnLine, TopAbs_EDGE), 2);

    const TopoDS_Shape solidAndSheet =
        ruvo::connectEdgesToFaces({BRepPrimAPI_MakeBox(10, 10, 10).Shape(), rectangleFace(10, 20, 0, 10)});
    EXPECT_EQ(members(solidAndSheet, TopAbs_SOLID), 1);
    EXPECT_EQ(members(solidAndSheet, TopAbs_FACE), 1);
    // The box has 12 edges and the sheet 4, less the one they share along x = 10, z = 0.
    EXPECT_EQ(count(solidAndSheet, TopAbs_EDGE), 15);  // the contact edge is shared
    for (TopoDS_Iterator it(solidAndSheet); it.More(); it.Next())
        EXPECT_NE(it.Value().ShapeType(), TopAbs_SHELL);
}

TEST(ExactRegions, JunctionCommonMeasuresSharedParts)
{
    const TopoDS_Shape face = rectangleFace(0, 10, 0, 10);
    // The line runs from x = 5 to 15 and the face ends at 10, so 5 is common. The two faces
    // further down overlap in 5 x 10 = 50.
    EXPECT_NEAR(length(ruvo::junctionCommon(line(5, 5, 15, 5), face)), 5, 1e-9);
    EXPECT_NEAR(length(ruvo::junctionCommon(line(20, 5, 30, 5), face)), 0, 1e-12);
    EXPECT_NEAR(area(ruvo::junctionCommon(face, rectangleFace(5, 15, 0, 10))), 50, 1e-9);
}

}  // namespace
