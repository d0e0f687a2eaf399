/*
 * Exercises the steps that turn loose or rebuilt pieces back into topology: sewing faces into
 * shells and solids, remapping wires onto rebuilt edges, rebuilding a holed face and cutting one
 * shape by another. The sewing tests feed face lists to sewTopology and inspect the type, order
 * and counts of what it appends. The rebuild tests go through movedTables first, then
 * rebuildEdges, and only then build an EdgeRemap, because the remap reads the edges that
 * rebuildEdges produced. Expected areas and volumes are worked out by hand from the coordinates.
 */
#include "geometry/topology/edge_rebuild.h"
#include "geometry/topology/rebuild_pieces.h"
#include "geometry/topology/topology_sewing.h"

#include "topology_shapes.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>

#include <gtest/gtest.h>

#include <functional>

using namespace topology_test;

namespace {

// Faces come in the explorer's order, which the sewing tests rely on when they pick box sides by
// position.
std::vector<TopoDS_Shape> facesOf(const TopoDS_Shape& shape)
{
    std::vector<TopoDS_Shape> faces;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        faces.push_back(it.Current());
    return faces;
}

// The corners run counter-clockwise seen from +Z, and the last polygon argument closes the wire.
// Each call builds new vertices and edges, so two squares share no topology even where they touch.
TopoDS_Face square(double x0, double y0, double size, double z = 0.0)
{
    return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakePolygon(gp_Pnt(x0, y0, z), gp_Pnt(x0 + size, y0, z),
                                                              gp_Pnt(x0 + size, y0 + size, z),
                                                              gp_Pnt(x0, y0 + size, z), true)
                                       .Wire(),
                                   true)
        .Face();
}

// Rebuild tables of a shape with the given vertices moved (no welding).
ruvo::VertexRebuildTables movedTables(const TopoDS_Shape& shape, const std::map<int, gp_Pnt>& targets)
{
    // Vertices without a target keep their original shape, so edges between them need no change.
    // The keys of targets must be indices from the vertex map of this same shape, since they
    // address the slots directly. The edge results stay unset here: rebuildEdges has to run on the
    // returned tables before they are used.
    ruvo::VertexRebuildTables tables;
    TopExp::MapShapes(shape, TopAbs_VERTEX, tables.vertexMap);
    TopExp::MapShapes(shape, TopAbs_EDGE, tables.edgeMap);
    TopExp::MapShapes(shape, TopAbs_FACE, tables.faceMap);
    tables.rebuiltVertices.assign(static_cast<size_t>(tables.vertexMap.Extent()) + 1, TopoDS_Vertex());
    for (int k = 1; k <= tables.vertexMap.Extent(); ++k)
        tables.rebuiltVertices[static_cast<size_t>(k)] = TopoDS::Vertex(tables.vertexMap(k));
    for (const auto& [index, point] : targets) {
        tables.rebuiltVertices[static_cast<size_t>(index)] = BRepBuilderAPI_MakeVertex(point).Vertex();
        tables.moved.insert(index);
    }
    return tables;
}

// Takes the face orientation into account, which the bare plane axis does not, so that a flipped
// face yields the opposite normal.
gp_Dir planeNormal(const TopoDS_Shape& shape)
{
    const TopoDS_Face face = TopoDS::Face(shape);
    gp_Dir normal = BRepAdaptor_Surface(face).Plane().Axis().Direction();
    return face.Orientation() == TopAbs_REVERSED ? normal.Reversed() : normal;
}

} // namespace

TEST(TopologySewing, BoxFacesBecomeASolidOrAClosedShell)
{
    const std::vector<TopoDS_Shape> faces = facesOf(box());
    std::vector<TopoDS_Shape> solids;
    ruvo::sewTopology(solids, faces, true);
    ASSERT_EQ(solids.size(), 1u);
    EXPECT_EQ(solids[0].ShapeType(), TopAbs_SOLID);
    EXPECT_NEAR(volumeOf(solids[0]), 1e6, 1e-6);
    EXPECT_TRUE(isValid(solids[0]));

    // The same six faces with the flag off stop at the closed shell.
    std::vector<TopoDS_Shape> shells;
    ruvo::sewTopology(shells, faces, false);
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_EQ(shells[0].ShapeType(), TopAbs_SHELL);
    EXPECT_TRUE(BRep_Tool::IsClosed(shells[0]));
}

TEST(TopologySewing, EmptyInputAndCoplanarFaces)
{
    // The output starts with one shape to show that empty input adds nothing and leaves earlier
    // results in place.
    std::vector<TopoDS_Shape> output{box()};
    ruvo::sewTopology(output, {}, true);
    EXPECT_EQ(output.size(), 1u);

    // Faces of one plane enclose nothing: one face comes back as it was.
    const TopoDS_Face one = square(0, 0, 10);
    std::vector<TopoDS_Shape> single;
    ruvo::sewTopology(single, {one}, true);
    ASSERT_EQ(single.size(), 1u);
    // IsEqual also compares the orientation, so a rebuilt or flipped copy would fail here.
    EXPECT_TRUE(single[0].IsEqual(one));

    std::vector<TopoDS_Shape> joined;
    // The squares meet along x = 10, each with its own edge there. Sewing merges the two, giving 4
    // + 4 - 1 edges.
    ruvo::sewTopology(joined, {square(0, 0, 10), square(10, 0, 10)}, true);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(count(joined[0], TopAbs_FACE), 2);
    EXPECT_EQ(count(joined[0], TopAbs_EDGE), 7); // the shared side counts once
}

TEST(TopologySewing, OpenFacesMakeAShellAndLooseGeometryComesLast)
{
    std::vector<TopoDS_Shape> faces = facesOf(box());
    faces.pop_back(); // an open box
    std::vector<TopoDS_Shape> output;
    ruvo::sewTopology(output, faces, true);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0].ShapeType(), TopAbs_SHELL);
    EXPECT_EQ(count(output[0], TopAbs_FACE), 5);

    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Pnt(500, 0, 0), gp_Pnt(600, 0, 0)).Edge();
    // Crosses the first edge at (550, 0, 0), inside both lines, so fusing them has to split each
    // one.
    const TopoDS_Edge crossing = BRepBuilderAPI_MakeEdge(gp_Pnt(550, -50, 0), gp_Pnt(550, 50, 0)).Edge();
    const TopoDS_Vertex point = BRepBuilderAPI_MakeVertex(gp_Pnt(900, 0, 0)).Vertex();

    std::vector<TopoDS_Shape> withEdge;
    ruvo::sewTopology(withEdge, {faces[0], faces[2], edge}, false); // two adjacent sides
    ASSERT_EQ(withEdge.size(), 2u);
    EXPECT_EQ(withEdge[0].ShapeType(), TopAbs_SHELL);
    // A single loose edge comes back as the same shape, after the sewn faces.
    EXPECT_TRUE(withEdge.back().IsEqual(edge));

    // Faces that share nothing stay free faces.
    std::vector<TopoDS_Shape> apart;
    // Sides 0 and 1 of the box lie opposite each other, unlike 0 and 2 above, so there is no
    // common edge to sew.
    ruvo::sewTopology(apart, {faces[0], faces[1]}, false);
    EXPECT_EQ(apart.size(), 2u);

    // Two crossing loose lines and a point are fused into one shape, last.
    std::vector<TopoDS_Shape> withLines;
    ruvo::sewTopology(withLines, {faces[0], edge, crossing, point}, false);
    ASSERT_EQ(withLines.size(), 2u);
    // Each line is split in two at the crossing, which gives 4 edges. The vertices are 4 line
    // ends, the crossing and the separate point.
    EXPECT_EQ(count(withLines.back(), TopAbs_EDGE), 4);
    EXPECT_EQ(count(withLines.back(), TopAbs_VERTEX), 6);
}

TEST(TopologySewing, SliverShellIsNotMadeASolid)
{
    // Two distinct faces on one square, facing opposite ways, sew into a closed
    // shell that encloses no volume. (A face and its own reversed copy share
    // their topology and would count as one face.) The face at z = 5 keeps
    // the input out of the one-plane shortcut.
    const TopoDS_Face bottom = square(0, 0, 10);
    const TopoDS_Face top = TopoDS::Face(square(0, 0, 10).Reversed());
    std::vector<TopoDS_Shape> output;
    EXPECT_NO_THROW(ruvo::sewTopology(output, {bottom, top, square(0, 0, 10, 5)}, true));
    int closedShells = 0;
    for (const TopoDS_Shape& shape : output) {
        EXPECT_NE(shape.ShapeType(), TopAbs_SOLID);
        // The two-face count singles out the shell made of the coincident squares.
        if (shape.ShapeType() == TopAbs_SHELL && BRep_Tool::IsClosed(shape) && count(shape, TopAbs_FACE) == 2)
            ++closedShells;
    }
    // The shell was built and is closed, and a solid made of it would pass the
    // gate: only its volume keeps it from becoming one.
    EXPECT_EQ(closedShells, 1);
}

TEST(TopologyRebuildPieces, OrderedEdgesFollowTheWire)
{
    const TopoDS_Face face = square(0, 0, 10);
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    ruvo::VertexRebuildTables unchanged = movedTables(face, {});
    ruvo::rebuildEdges(unchanged, {});
    const ruvo::EdgeRemap same{face, unchanged.rebuiltEdges, unchanged.edgeMap};
    const std::vector<TopoDS_Shape> edges = same.orderedEdges(outer);
    ASSERT_EQ(edges.size(), 4u);
    size_t i = 0;
    // The wire explorer walks edges in connection order, so comparing step by step checks the
    // sequence and orientation as well as the set of edges.
    for (BRepTools_WireExplorer it(outer, face); it.More(); it.Next(), ++i)
        EXPECT_TRUE(edges[i].IsEqual(it.Current()));

    // Weld one corner onto its neighbour: one edge vanishes.
    ruvo::VertexRebuildTables welded = movedTables(face, {});
    const int a = vertexAt(face, gp_Pnt(10, 10, 0));
    const int b = vertexAt(face, gp_Pnt(10, 0, 0));
    // Both ends of the side from (10, 0) to (10, 10) now are one vertex, so that side collapses.
    // The side from (10, 10) to (0, 10) starts at (10, 0) instead, leaving a closed triangle.
    welded.rebuiltVertices[static_cast<size_t>(a)] = welded.rebuiltVertices[static_cast<size_t>(b)];
    welded.moved.insert(a);
    ruvo::rebuildEdges(welded, {});
    const ruvo::EdgeRemap fewer{face, welded.rebuiltEdges, welded.edgeMap};
    EXPECT_EQ(fewer.orderedEdges(outer).size(), 3u);
    const TopoDS_Wire triangle = fewer.rebuildWire(outer);
    ASSERT_FALSE(triangle.IsNull());
    EXPECT_TRUE(BRep_Tool::IsClosed(triangle));

    // Null entries stand for edges that vanished. With all of them gone there is no wire to build,
    // and the result is null instead of an empty wire.
    std::vector<TopoDS_Edge> none(unchanged.rebuiltEdges.size());
    const ruvo::EdgeRemap empty{face, none, unchanged.edgeMap};
    EXPECT_TRUE(empty.orderedEdges(outer).empty());
    EXPECT_TRUE(empty.rebuildWire(outer).IsNull());
}

TEST(TopologyRebuildPieces, RegionsOfAHoledFaceKeepTheHoleAndTheOrientation)
{
    BRepBuilderAPI_MakeFace maker(square(0, 0, 100));
    const TopoDS_Wire hole = BRepTools::OuterWire(square(40, 40, 20));
    // An inner wire has to run against the outer one to bound a hole, hence the reversal. The
    // whole face is then reversed too, so that the test can tell whether the rebuild keeps the
    // orientation.
    maker.Add(TopoDS::Wire(hole.Reversed()));
    const TopoDS_Face face = TopoDS::Face(maker.Face().Reversed());
    ASSERT_TRUE(isValid(face));

    // One outer and one hole corner move, both within z = 0, so the rebuilt face stays planar.
    ruvo::VertexRebuildTables tables = movedTables(face, {{vertexAt(face, gp_Pnt(100, 100, 0)), gp_Pnt(120, 100, 0)},
                                                         {vertexAt(face, gp_Pnt(60, 60, 0)), gp_Pnt(70, 60, 0)}});
    ruvo::rebuildEdges(tables, {});
    const ruvo::EdgeRemap remap{face, tables.rebuiltEdges, tables.edgeMap};
    std::vector<TopoDS_Shape> output;
    ruvo::rebuildFaceFromRegions(remap, BRepTools::OuterWire(face), tables.rebuiltVertices, tables.vertexMap, face,
                                 output);
    ASSERT_EQ(output.size(), 1u);
    const std::vector<TopoDS_Shape> faces = facesOf(output[0]);
    ASSERT_EQ(faces.size(), 1u);
    // Outer quadrilateral (0,0) (100,0) (120,100) (0,100) minus the hole
    // (40,40) (60,40) (70,60) (40,60).
    EXPECT_NEAR(areaOf(faces[0]), 11000.0 - 500.0, 1e-6);
    EXPECT_LT(planeNormal(faces[0]).Z(), 0.0);
    EXPECT_TRUE(isValid(output[0]));
}

TEST(TopologyRebuildPieces, JunctionCutOfDisjointShapesKeepsTheFirst)
{
    const TopoDS_Shape first = box(10, 10, 10);
    // The tool starts at x = 50 while the first box ends at x = 10, so nothing is removed.
    const TopoDS_Shape tool = BRepPrimAPI_MakeBox(gp_Pnt(50, 0, 0), 10, 10, 10).Shape();
    const TopoDS_Shape cut = ruvo::junctionCut(first, tool);
    EXPECT_NEAR(volumeOf(cut), 1000.0, 1e-6);
    // This tool covers x from 5 to 15 and takes away half of the first box, leaving 5 * 10 * 10.
    const TopoDS_Shape overlapping = BRepPrimAPI_MakeBox(gp_Pnt(5, 0, 0), 10, 10, 10).Shape();
    EXPECT_NEAR(volumeOf(ruvo::junctionCut(first, overlapping)), 500.0, 1e-6);
    // Neither cut may alter its input shape.
    EXPECT_NEAR(volumeOf(first), 1000.0, 1e-9);
}
