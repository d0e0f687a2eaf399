/*
 * Vertices of solids, loose faces, wires, edges and points are moved with ruvo::moveVertices, and
 * replacement edges and faces are passed through ruvo::rebuildVertices. The tests then check which
 * edges and faces survive, fold, weld or vanish. Targets map 1-based vertex-map indices of the
 * input to new positions; those indices need not hold in the result, which is searched by
 * coordinates instead. Expected volumes and areas come from hand calculation, and several tests
 * measure the input again to show that it was not altered. The last test reads counters from a
 * shared log and so compares differences.
 */
#include "geometry/topology/vertex_rebuild.h"

#include "topology_shapes.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TopoDS_Compound.hxx>

#include "model/records/performance_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace topology_test;

namespace {

// The same message covers an index outside the vertex map and a coordinate that is not finite.
const char* const kInvalidTargets = "Invalid vertex reference / coordinates";

TopoDS_Shape compoundOf(std::initializer_list<TopoDS_Shape> shapes)
{
    BRep_Builder builder;
    TopoDS_Compound compound;
    // The compound is null until MakeCompound runs, so this must come before the first Add. Adding
    // shares the given shapes and does not copy them, which lets a test look for the same solid in
    // a result.
    builder.MakeCompound(compound);
    for (const TopoDS_Shape& shape : shapes)
        builder.Add(compound, shape);
    return compound;
}

// The ends a and b become the edge's vertices; middle picks the circle and which of its two arcs
// is used, and gets no vertex.
TopoDS_Edge arcEdge(const gp_Pnt& a, const gp_Pnt& middle, const gp_Pnt& b)
{
    return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(a, middle, b).Value()).Edge();
}

// Planar outward normal of the face whose vertices all lie on z = height.
gp_Dir faceNormalAtHeight(const TopoDS_Shape& shape, double height)
{
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        bool onTop = true;
        // The flag starts true and one vertex off the height clears it, so side faces that merely
        // touch the height are skipped.
        for (TopExp_Explorer v(it.Current(), TopAbs_VERTEX); v.More(); v.Next())
            onTop = onTop && std::abs(BRep_Tool::Pnt(TopoDS::Vertex(v.Current())).Z() - height) < 1e-9;
        if (!onTop)
            continue;
        const TopoDS_Face face = TopoDS::Face(it.Current());
        BRepAdaptor_Surface surface(face);
        // The plane's axis ignores the face's orientation flag; without the flip below, a reversed
        // face would report its inward side.
        gp_Dir normal = surface.Plane().Axis().Direction();
        if (face.Orientation() == TopAbs_REVERSED)
            normal.Reverse();
        return normal;
    }
    // This fallback has Z = 0, so a caller expecting an upward normal fails when no face lies at
    // the height.
    return gp_Dir(1, 0, 0);
}

} // namespace

TEST(TopologyVertexRebuild, TargetsThatDoNotMoveReturnTheInput)
{
    const TopoDS_Shape shape = box();
    const int corner = vertexAt(shape, gp_Pnt(100, 100, 100));
    // A shift of 5e-8 mm counts as no move. IsEqual then requires the same underlying shape,
    // location and orientation, so a rebuilt box with equal coordinates would fail.
    const TopoDS_Shape same = ruvo::moveVertices(shape, {{corner, gp_Pnt(100, 100, 100 + 5e-8)}});
    EXPECT_TRUE(same.IsEqual(shape));
    EXPECT_TRUE(ruvo::moveVertices(shape, {}).IsEqual(shape));

    // A face replacement alone touches nothing.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    const TopoDS_Shape replaced = ruvo::rebuildVertices(shape, {}, {}, {{1, TopoDS::Face(faces(2))}});
    EXPECT_TRUE(replaced.IsEqual(shape));
}

TEST(TopologyVertexRebuild, RefusesBadTargetsBeforeTouchingAnything)
{
    const TopoDS_Shape shape = box();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A box has vertices 1 to 8, so 0 and 9 lie just outside the range. Two of the cases pair a
    // good target with a bad one: one bad entry must refuse the whole request.
    const std::map<int, gp_Pnt> cases[] = {
        {{0, gp_Pnt(1, 2, 3)}},
        {{9, gp_Pnt(1, 2, 3)}},
        {{1, gp_Pnt(5, 5, 5)}, {2, gp_Pnt(nan, 0, 0)}},
        {{3, gp_Pnt(0, inf, 0)}},
        {{1, gp_Pnt(5, 5, 5)}, {4, gp_Pnt(0, 0, -inf)}},
    };
    for (const auto& targets : cases) {
        EXPECT_EQ(refusal([&] { ruvo::moveVertices(shape, targets); }), kInvalidTargets);
    }
    EXPECT_NEAR(volumeOf(shape), 1e6, 1e-6);
}

TEST(TopologyVertexRebuild, RaisedBoxCornerFoldsTopFaceAndKeepsSidesPlanar)
{
    const TopoDS_Shape shape = box();
    const int corner = vertexAt(shape, gp_Pnt(100, 100, 100));
    ASSERT_GT(corner, 0);
    // The corner rises along the line shared by the sides x = 100 and y = 100, so both stay planar
    // and the top alone has to give way.
    const TopoDS_Shape result = ruvo::moveVertices(shape, {{corner, gp_Pnt(100, 100, 110)}});

    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    // Five faces keep their planes; the top folds into two triangles.
    EXPECT_EQ(count(result, TopAbs_FACE), 7);
    // Folding adds an edge between existing corners and no new vertex.
    EXPECT_EQ(count(result, TopAbs_VERTEX), 8);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(100, 100, 110)));
    int planar = 0;
    for (TopExp_Explorer it(result, TopAbs_FACE); it.More(); it.Next())
        planar += BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() == GeomAbs_Plane ? 1 : 0;
    EXPECT_EQ(planar, 7);
    // Each fold triangle is lifted by a linear height reaching 10 mm at the
    // raised corner (a tent along the diagonal through it): 2 × 5000 × 10 / 3.
    EXPECT_NEAR(volumeOf(result), 1e6 + 2.0 * 5000.0 * 10.0 / 3.0, 1e-3);

    // The input is left as it was.
    EXPECT_TRUE(hasVertexAt(shape, gp_Pnt(100, 100, 100)));
    EXPECT_NEAR(volumeOf(shape), 1e6, 1e-6);
}

TEST(TopologyVertexRebuild, CornerMovedInTheTopPlaneKeepsOnePlanarTop)
{
    const TopoDS_Shape shape = box();
    const int corner = vertexAt(shape, gp_Pnt(100, 100, 100));
    // The corner slides along y within both z = 100 and x = 100. The side y = 100 loses its plane,
    // but the top must not be split or tilted.
    const TopoDS_Shape result = ruvo::moveVertices(shape, {{corner, gp_Pnt(100, 50, 100)}});
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    const gp_Dir up = faceNormalAtHeight(result, 100.0);
    EXPECT_NEAR(up.Z(), 1.0, 1e-12);
    // The top is now the quadrilateral (0,0) (100,0) (100,50) (0,100).
    double topArea = 0.0;
    for (TopExp_Explorer it(result, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face face = TopoDS::Face(it.Current());
        BRepAdaptor_Surface surface(face);
        // Faces are picked by their plane and not by their vertices: a plane's location lies on
        // it, so z = 100 with a vertical axis identifies the top. Summing would include every
        // piece if there were several.
        if (surface.GetType() == GeomAbs_Plane && std::abs(surface.Plane().Location().Z() - 100.0) < 1e-9 &&
            std::abs(std::abs(surface.Plane().Axis().Direction().Z()) - 1.0) < 1e-12)
            topArea += areaOf(face);
    }
    // The top is a trapezoid with parallel sides 100 and 50 at distance 100, so 150 / 2 × 100.
    EXPECT_NEAR(topArea, 7500.0, 1e-6);
}

TEST(TopologyVertexRebuild, CornerOfALoosePlanarFaceMovedInItsPlane)
{
    const TopoDS_Wire wire =
        BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), gp_Pnt(100, 100, 0), gp_Pnt(0, 100, 0), true)
            .Wire();
    const TopoDS_Shape face = BRepBuilderAPI_MakeFace(wire, true).Face();
    const int corner = vertexAt(face, gp_Pnt(100, 100, 0));
    const TopoDS_Shape result = ruvo::moveVertices(face, {{corner, gp_Pnt(150, 100, 0)}});
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_FACE), 1);
    // One side grows from 100 to 150 while the opposite one stays at 100, so the area is 125 ×
    // 100.
    EXPECT_NEAR(areaOf(result), 12500.0, 1e-6);
    EXPECT_NEAR(areaOf(face), 10000.0, 1e-6);
}

TEST(TopologyVertexRebuild, CornerWeldedOntoItsNeighbourDropsTheEdge)
{
    const TopoDS_Shape shape = box();
    const int corner = vertexAt(shape, gp_Pnt(100, 100, 100));
    // The target misses the neighbour (100, 0, 100) by 5e-8, so welding has to work by tolerance
    // and not by equal coordinates.
    const TopoDS_Shape result = ruvo::moveVertices(shape, {{corner, gp_Pnt(100, 0, 100 + 5e-8)}});
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    EXPECT_EQ(count(result, TopAbs_VERTEX), 7);
    EXPECT_FALSE(hasVertexAt(result, gp_Pnt(100, 100, 100)));
    // The x = 100 side and the top become triangles; the y = 100 side folds
    // along its first ear, the diagonal to the welded corner, which cuts away
    // two corner tetrahedra of 1e6 / 6 each instead of one.
    EXPECT_NEAR(volumeOf(result), 1e6 - 2.0 * 1e6 / 6.0, 1e-3);
    // Three untouched faces, two triangles at x = 100 and on top, and two fold triangles at y =
    // 100 make seven.
    EXPECT_EQ(count(result, TopAbs_FACE), 7);
}

TEST(TopologyVertexRebuild, VerticesMovedOntoOnePointWeld)
{
    const TopoDS_Edge a = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)).Edge();
    const TopoDS_Edge b = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 20, 0), gp_Pnt(10, 20, 0)).Edge();
    const TopoDS_Shape lines = compoundOf({a, b});
    const int end1 = vertexAt(lines, gp_Pnt(10, 0, 0));
    const int end2 = vertexAt(lines, gp_Pnt(10, 20, 0));
    // Neither target is an existing vertex; the two moved ends meet at a new point. Four vertices
    // become three while both lines survive.
    const TopoDS_Shape result =
        ruvo::moveVertices(lines, {{end1, gp_Pnt(20, 10, 0)}, {end2, gp_Pnt(20, 10, 0)}});
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_EDGE), 2);
    EXPECT_EQ(count(result, TopAbs_VERTEX), 3);
}

TEST(TopologyVertexRebuild, LooseLineWithWeldedEndsLeavesOneVertex)
{
    const TopoDS_Shape line = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)).Edge();
    const int end = vertexAt(line, gp_Pnt(10, 0, 0));
    // The line shrinks to zero length. The edge has to go, but the point where its ends met must
    // remain.
    const TopoDS_Shape result = ruvo::moveVertices(line, {{end, gp_Pnt(0, 0, 0)}});
    EXPECT_EQ(count(result, TopAbs_EDGE), 0);
    EXPECT_EQ(count(result, TopAbs_VERTEX), 1);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(0, 0, 0)));
}

TEST(TopologyVertexRebuild, LooseVertexMoves)
{
    const TopoDS_Shape point = BRepBuilderAPI_MakeVertex(gp_Pnt(1, 2, 3)).Vertex();
    // A lone vertex is entry 1 of its own map, so no lookup is needed.
    const TopoDS_Shape result = ruvo::moveVertices(point, {{1, gp_Pnt(4, 5, 6)}});
    EXPECT_EQ(count(result, TopAbs_VERTEX), 1);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(4, 5, 6)));
}

TEST(TopologyVertexRebuild, MovedLoopOfLinesGetsItsFaceBack)
{
    const TopoDS_Shape square =
        BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), gp_Pnt(100, 100, 0), gp_Pnt(0, 100, 0), true)
            .Wire();
    const int corner = vertexAt(square, gp_Pnt(100, 100, 0));
    // The input is a bare wire without a face. The moved lines still form a closed planar loop,
    // and the result is expected to carry a face on it.
    const TopoDS_Shape result = ruvo::moveVertices(square, {{corner, gp_Pnt(100, 200, 0)}});
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_FACE), 1);
    // The sides at x = 0 and x = 100 are now 100 and 200 long, so the area is 150 × 100.
    EXPECT_NEAR(areaOf(result), 15000.0, 1e-6);
}

TEST(TopologyVertexRebuild, UntouchedSolidIsKeptAsTheSameObject)
{
    const TopoDS_Shape first = box();
    // This box starts at x = 300, well clear of the first, so the edit shares no vertex with it.
    const TopoDS_Shape second = BRepPrimAPI_MakeBox(gp_Pnt(300, 0, 0), 50, 50, 50).Shape();
    const TopoDS_Shape both = compoundOf({first, second});
    const int corner = vertexAt(both, gp_Pnt(100, 100, 100));
    const TopoDS_Shape result = ruvo::moveVertices(both, {{corner, gp_Pnt(100, 100, 120)}});
    EXPECT_TRUE(isValid(result));
    ASSERT_EQ(count(result, TopAbs_SOLID), 2);
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(result, TopAbs_SOLID, solids);
    TopTools_IndexedMapOfShape secondSolid;
    TopExp::MapShapes(second, TopAbs_SOLID, secondSolid);
    // Contains matches the same underlying shape at the same location, so an equal but rebuilt
    // copy of the second box would not be found.
    EXPECT_TRUE(solids.Contains(secondSolid(1)));
    // The raised corner adds 2 × 5000 × 20 / 3 to the first box, and the second contributes 50³ =
    // 125000.
    EXPECT_NEAR(volumeOf(result), 1e6 + 2.0 * 5000.0 * 20.0 / 3.0 + 125000.0, 1e-3);
}

TEST(TopologyEdgeRebuild, ArcWithOneMovedEndBecomesASplineThroughTheNewEnds)
{
    const TopoDS_Edge arc = arcEdge(gp_Pnt(0, 0, 0), gp_Pnt(50, 30, 0), gp_Pnt(100, 0, 0));
    const int end = vertexAt(arc, gp_Pnt(100, 0, 0));
    const TopoDS_Shape result = ruvo::moveVertices(arc, {{end, gp_Pnt(110, 0, 0)}});
    ASSERT_EQ(count(result, TopAbs_EDGE), 1);
    TopExp_Explorer it(result, TopAbs_EDGE);
    const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
    EXPECT_EQ(curve.GetType(), GeomAbs_BSplineCurve);
    const gp_Pnt first = curve.Value(curve.FirstParameter());
    const gp_Pnt last = curve.Value(curve.LastParameter());
    // Taking the nearer end leaves the direction of the spline open; what matters is that both
    // points are reached.
    EXPECT_LT(std::min(first.Distance(gp_Pnt(0, 0, 0)), last.Distance(gp_Pnt(0, 0, 0))), 1e-7);
    EXPECT_LT(std::min(first.Distance(gp_Pnt(110, 0, 0)), last.Distance(gp_Pnt(110, 0, 0))), 1e-7);
    EXPECT_TRUE(isValid(result));
}

TEST(TopologyEdgeRebuild, ArcWithBothEndsMovedAlikeIsTranslated)
{
    const TopoDS_Edge arc = arcEdge(gp_Pnt(0, 0, 0), gp_Pnt(50, 30, 0), gp_Pnt(100, 0, 0));
    const gp_Vec shift(5, 7, 9);
    // Both ends get the same shift, so the arc can be carried over without changing its shape,
    // unlike the case with one moved end.
    const TopoDS_Shape result = ruvo::moveVertices(
        arc, {{vertexAt(arc, gp_Pnt(0, 0, 0)), gp_Pnt(0, 0, 0).Translated(shift)},
              {vertexAt(arc, gp_Pnt(100, 0, 0)), gp_Pnt(100, 0, 0).Translated(shift)}});
    TopExp_Explorer it(result, TopAbs_EDGE);
    ASSERT_TRUE(it.More());
    const BRepAdaptor_Curve moved(TopoDS::Edge(it.Current()));
    const BRepAdaptor_Curve original(arc);
    const gp_Circ circle = original.Circle();
    for (int i = 0; i <= 10; ++i) {
        const double u = moved.FirstParameter() + (moved.LastParameter() - moved.FirstParameter()) * i / 10.0;
        // Eleven points along the moved curve are shifted back and must lie one radius from the
        // old centre. This holds for an exact circle in whatever curve form it is stored.
        const gp_Pnt back = moved.Value(u).Translated(-shift);
        EXPECT_NEAR(back.Distance(circle.Location()), circle.Radius(), 1e-7);
    }
}

TEST(TopologyEdgeRebuild, ReplacementCurvesAreTakenOrRefused)
{
    const TopoDS_Shape line = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge();
    const TopoDS_Edge fits = arcEdge(gp_Pnt(0, 0, 0), gp_Pnt(50, 20, 0), gp_Pnt(100, 0, 0));
    // No vertex moves here; edge 1 is replaced by an arc whose ends coincide with the line's, so
    // it is accepted and stays a circle.
    const TopoDS_Shape result = ruvo::rebuildVertices(line, {}, {{1, fits}}, {});
    TopExp_Explorer it(result, TopAbs_EDGE);
    ASSERT_TRUE(it.More());
    EXPECT_EQ(BRepAdaptor_Curve(TopoDS::Edge(it.Current())).GetType(), GeomAbs_Circle);

    // This arc runs 1 mm above the line, so neither end meets the line's vertices and the
    // replacement must be refused.
    const TopoDS_Edge off = arcEdge(gp_Pnt(0, 0, 1), gp_Pnt(50, 20, 1), gp_Pnt(100, 0, 1));
    EXPECT_EQ(refusal([&] { ruvo::rebuildVertices(line, {}, {{1, off}}, {}); }), "所選曲線與共享端點不一致，已取消。");
}

TEST(TopologyFaceRebuild, CylinderTopMovedSidewaysGetsARuledSide)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(20, 50).Shape();
    // The top circle is closed and has one vertex, where the side's seam ends. Moving that vertex
    // moves both ends of the circle at once.
    const int top = vertexAt(cylinder, gp_Pnt(20, 0, 50));
    ASSERT_GT(top, 0);
    const TopoDS_Shape result = ruvo::moveVertices(cylinder, {{top, gp_Pnt(30, 0, 50)}});
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    EXPECT_EQ(count(result, TopAbs_FACE), 3);
    // Rulings join the circle to the spline by parameter, which is not quite
    // by angle: close to the sheared cylinder's volume, not equal to it.
    EXPECT_NEAR(volumeOf(result), M_PI * 400.0 * 50.0, 0.001 * M_PI * 400.0 * 50.0);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(30, 0, 50)));
    EXPECT_NEAR(volumeOf(cylinder), M_PI * 400.0 * 50.0, 1e-3);
}

TEST(TopologyFaceRebuild, LShapedFaceFoldsWithoutUsingItsReflexCorner)
{
    BRepBuilderAPI_MakePolygon outline;
    for (const gp_Pnt& p : {gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), gp_Pnt(100, 50, 0), gp_Pnt(50, 50, 0),
                            gp_Pnt(50, 100, 0), gp_Pnt(0, 100, 0)})
        outline.Add(p);
    outline.Close();
    const TopoDS_Shape face = BRepBuilderAPI_MakeFace(outline.Wire(), true).Face();
    // The two lifted corners leave the L without a common plane, so it has to fold: six corners
    // give 6 - 2 = 4 triangles.
    const TopoDS_Shape result = ruvo::moveVertices(
        face, {{vertexAt(face, gp_Pnt(100, 50, 0)), gp_Pnt(100, 50, 10)},
               {vertexAt(face, gp_Pnt(0, 100, 0)), gp_Pnt(0, 100, 25)}});
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_FACE), 4);
    // Seen from above the triangles still tile the L exactly: no triangle
    // spans the notch at the reflex corner (50, 50).
    double projected = 0.0;
    for (TopExp_Explorer it(result, TopAbs_FACE); it.More(); it.Next()) {
        std::vector<gp_Pnt> corners;
        for (TopExp_Explorer v(it.Current(), TopAbs_VERTEX); v.More(); v.Next()) {
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v.Current()));
            bool seen = false;
            // Exploring a face reaches a vertex once through each edge that uses it, so repeats
            // are dropped before the corners are counted.
            for (const gp_Pnt& q : corners)
                seen = seen || q.Distance(p) < 1e-9;
            if (!seen)
                corners.push_back(p);
        }
        ASSERT_EQ(corners.size(), 3u);
        // Half the cross product of two sides, using x and y alone, is the triangle's area as seen
        // from above; the lifted heights do not enter.
        projected += 0.5 * std::abs((corners[1].X() - corners[0].X()) * (corners[2].Y() - corners[0].Y()) -
                                    (corners[2].X() - corners[0].X()) * (corners[1].Y() - corners[0].Y()));
    }
    // The L covers 100 × 100 - 50 × 50. A triangle across the notch or overlapping another would
    // push the sum above this.
    EXPECT_NEAR(projected, 7500.0, 1e-6);
}

TEST(TopologyFaceRebuild, HoledPlateKeepsItsHoleWhenACornerMovesInPlane)
{
    BRepBuilderAPI_MakeFace maker(
        BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), gp_Pnt(100, 100, 0), gp_Pnt(0, 100, 0), true)
            .Wire(),
        true);
    // The hole is listed in the same turning sense as the outline, so it is reversed to cut
    // material away.
    maker.Add(TopoDS::Wire(
        BRepBuilderAPI_MakePolygon(gp_Pnt(40, 40, 0), gp_Pnt(60, 40, 0), gp_Pnt(60, 60, 0), gp_Pnt(40, 60, 0), true)
            .Wire()
            .Reversed()));
    const TopoDS_Shape plate = maker.Face();
    // Checking the input first means a failure below comes from the edit and not from the way the
    // plate was built.
    ASSERT_TRUE(isValid(plate));
    // The plate is edited as built and again with its orientation flipped, since the rebuilt face
    // must keep the side it faced.
    for (const bool reversed : {false, true}) {
        const TopoDS_Shape input = reversed ? plate.Reversed() : plate;
        const TopoDS_Shape result =
            ruvo::moveVertices(input, {{vertexAt(input, gp_Pnt(100, 100, 0)), gp_Pnt(100, 140, 0)},
                                       {vertexAt(input, gp_Pnt(60, 60, 0)), gp_Pnt(60, 70, 0)}});
        EXPECT_TRUE(isValid(result));
        ASSERT_EQ(count(result, TopAbs_FACE), 1);
        // One wire is the outline and one the hole, so losing the hole or turning it into an edge
        // loop elsewhere shows here.
        EXPECT_EQ(count(result, TopAbs_WIRE), 2);
        // The outline has sides of 100 and 140 at distance 100, giving 12000. The hole has sides
        // of 20 and 30 at distance 20, giving 500.
        EXPECT_NEAR(areaOf(result), 12000.0 - 500.0, 1e-6);
        TopExp_Explorer it(result, TopAbs_FACE);
        const TopoDS_Face face = TopoDS::Face(it.Current());
        gp_Dir normal = BRepAdaptor_Surface(face).Plane().Axis().Direction();
        if (face.Orientation() == TopAbs_REVERSED)
            normal.Reverse();
        // The flag is applied to the plane's axis above, so this compares the side the face really
        // shows: up for the plate, down for its reverse.
        EXPECT_NEAR(normal.Z(), reversed ? -1.0 : 1.0, 1e-12);
    }
}

TEST(TopologyFaceRebuild, TwoCurvesLeavingTheirPlaneGetARuledFace)
{
    // A disc bounded by two half circles; lifting one joint makes the two
    // deformed curves leave any common plane.
    BRepBuilderAPI_MakeWire wire;
    wire.Add(arcEdge(gp_Pnt(0, 0, 0), gp_Pnt(50, 50, 0), gp_Pnt(100, 0, 0)));
    wire.Add(arcEdge(gp_Pnt(100, 0, 0), gp_Pnt(50, -50, 0), gp_Pnt(0, 0, 0)));
    const TopoDS_Shape disc = BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
    const TopoDS_Shape result = ruvo::moveVertices(disc, {{vertexAt(disc, gp_Pnt(100, 0, 0)), gp_Pnt(100, 0, 20)}});
    EXPECT_TRUE(isValid(result));
    ASSERT_EQ(count(result, TopAbs_FACE), 1);
    TopExp_Explorer it(result, TopAbs_FACE);
    // DownCast gives a null handle for any other surface type, so it must be checked before the
    // degrees are read.
    const Handle(Geom_BSplineSurface) surface =
        Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(it.Current())));
    ASSERT_FALSE(surface.IsNull());
    // Degree 1 in one parameter direction means straight lines between the two curves; which
    // direction that is does not matter.
    EXPECT_EQ(std::min(surface->UDegree(), surface->VDegree()), 1); // straight rulings
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(100, 0, 20)));
}

TEST(TopologyFaceRebuild, FaceCollapsedToOnePointLeavesTheVertex)
{
    const TopoDS_Shape triangle =
        BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(0, 10, 0), true).Wire(),
                                true)
            .Face();
    const gp_Pnt point(5, 5, 5);
    // All three vertices go to the same point, so their numbering is irrelevant and no lookup is
    // needed.
    const TopoDS_Shape result = ruvo::moveVertices(triangle, {{1, point}, {2, point}, {3, point}});
    EXPECT_EQ(count(result, TopAbs_FACE), 0);
    EXPECT_EQ(count(result, TopAbs_EDGE), 0);
    // With every edge at zero length the face vanishes too, and the three corners weld into a
    // single vertex.
    EXPECT_EQ(count(result, TopAbs_VERTEX), 1);
    EXPECT_TRUE(hasVertexAt(result, point));
}

TEST(TopologyVertexRebuild, EveryCallRecordsOneTiming)
{
    // The log is one shared instance that other tests may have filled, so counts are read before
    // and after and their difference is tested.
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    const auto count = [&log](const char* name) { return log.timingsSnapshot().value(name).count; };
    const std::uint64_t rebuilds = count("topology_vertex_rebuild");
    const std::uint64_t sewings = count("topology_sewing");
    const TopoDS_Shape shape = box();
    ruvo::moveVertices(shape, {{1, gp_Pnt(-5, -5, -5)}});
    // Index 0 is refused by an exception, and the call must still be timed.
    EXPECT_THROW(ruvo::moveVertices(shape, {{0, gp_Pnt(0, 0, 0)}}), std::runtime_error);
    log.setEnabled(false);
    // One timing comes from the successful move and one from the refused call.
    EXPECT_EQ(count("topology_vertex_rebuild"), rebuilds + 2);
    // One sewing for the solid, one (empty) for the faces outside solids.
    EXPECT_EQ(count("topology_sewing"), sewings + 2);
}
