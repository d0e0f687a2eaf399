/*
 * Flat faces with straight or curved outlines, some with holes, get corners lifted through
 * ruvo::moveVertices, and the tests check which kind of surface comes back: a filled face, a cone,
 * ruled strips, a loft, fold triangles or a refusal. The helpers build the input and express
 * corners as points on a ring of radius 50. Targets are keyed by vertex-map index, so the lookup
 * has to run on the very shape that is then edited.
 */
#include "geometry/topology/vertex_rebuild.h"

#include "topology_shapes.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace topology_test;

namespace {

// The points must be distinct and not in line, since otherwise no circle passes through them and
// Value() throws.
TopoDS_Edge arcEdge(const gp_Pnt& a, const gp_Pnt& middle, const gp_Pnt& b)
{
    return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(a, middle, b).Value()).Edge();
}

// Corner i sits at angle 2πi/n, so onRing(1, 4, 100) is (0, 50, 100) up to rounding in the cosine.
// Lookups by coordinate therefore need a tolerance.
gp_Pnt onRing(int i, int n, double z = 0.0)
{
    const double a = 2.0 * M_PI * i / n;
    return gp_Pnt(50.0 * std::cos(a), 50.0 * std::sin(a), z);
}

TopoDS_Wire circleHole(double x, double y, double r)
{
    const gp_Circ circle(gp_Ax2(gp_Pnt(x, y, 0), gp_Dir(0, 0, 1)), r);
    // The circle runs anticlockwise about +z like the outline; reversing it makes the wire bound a
    // hole, with the material outside the circle.
    return TopoDS::Wire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire().Reversed());
}

// A flat regular n-gon of radius 50 in z = 0, with the given holes.
TopoDS_Shape polygonPlate(int n, const std::vector<TopoDS_Wire>& holes)
{
    BRepBuilderAPI_MakePolygon polygon;
    for (int i = 0; i < n; ++i)
        polygon.Add(onRing(i, n));
    polygon.Close();
    BRepBuilderAPI_MakeFace maker(polygon.Wire(), true);
    for (const TopoDS_Wire& hole : holes)
        maker.Add(hole);
    return maker.Face();
}

// Every other corner of the ring lifted to z = height.
std::map<int, gp_Pnt> crownTargets(const TopoDS_Shape& shape, int n, double height)
{
    std::map<int, gp_Pnt> targets;
    // Odd corners move and even ones stay: 1, 3, 5 and 7 for an octagon. A corner that is not
    // found would be entered under key 0, which is no valid vertex index.
    for (int i = 1; i < n; i += 2)
        targets[vertexAt(shape, onRing(i, n))] = onRing(i, n, height);
    return targets;
}

// A shape without faces also counts as planar, so callers check the number of faces as well.
bool allPlanar(const TopoDS_Shape& shape)
{
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        if (BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() != GeomAbs_Plane)
            return false;
    }
    return true;
}

// Flat 100 mm quad whose far side is an arc.
TopoDS_Shape curvedQuad()
{
    BRepBuilderAPI_MakeWire wire;
    wire.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(100, 0, 0), gp_Pnt(100, 100, 0)).Edge());
    // The arc's ends must meet the straight sides exactly for the wire to close; its middle bulges
    // 20 mm beyond the line y = 100.
    wire.Add(arcEdge(gp_Pnt(100, 100, 0), gp_Pnt(50, 120, 0), gp_Pnt(0, 100, 0)));
    wire.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 100, 0), gp_Pnt(0, 0, 0)).Edge());
    const TopoDS_Shape face = BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
    return face;
}

} // namespace

TEST(TopologySurfaceFilling, CurvedQuadWithRaisedCornerIsFilled)
{
    const TopoDS_Shape face = curvedQuad();
    const TopoDS_Shape result = ruvo::moveVertices(face, {{vertexAt(face, gp_Pnt(0, 0, 0)), gp_Pnt(0, 0, 15)}});
    EXPECT_TRUE(isValid(result));
    ASSERT_EQ(count(result, TopAbs_FACE), 1);
    EXPECT_FALSE(allPlanar(result));
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(0, 0, 15)));
    EXPECT_EQ(count(result, TopAbs_EDGE), 4);
    // The lifted surface is larger than the flat face it replaces.
    EXPECT_GT(areaOf(result), areaOf(face));
}

TEST(TopologySurfaceFilling, UnfillableBoundaryBecomesAConeToItsCentre)
{
    // An octagon with one curved side cannot fold; lifting every other corner
    // by 40 mm leaves a boundary the filling does not meet closely enough.
    const int n = 8;
    BRepBuilderAPI_MakeWire wire;
    // The arc's middle lies halfway in angle between corners 0 and 1, at radius 55 instead of 50,
    // which puts it outside the straight chord.
    wire.Add(arcEdge(onRing(0, n), gp_Pnt(55.0 * std::cos(M_PI / n), 55.0 * std::sin(M_PI / n), 0), onRing(1, n)));
    // Side 0 is the arc, so the straight sides start at 1; the modulo joins corner 7 back to
    // corner 0.
    for (int i = 1; i < n; ++i)
        wire.Add(BRepBuilderAPI_MakeEdge(onRing(i, n), onRing((i + 1) % n, n)).Edge());
    const TopoDS_Shape face = BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
    const TopoDS_Shape result = ruvo::moveVertices(face, crownTargets(face, n, 40.0));
    EXPECT_TRUE(isValid(result));
    // Every boundary edge gives one face to the apex. Four corners at 40 and four at 0 put the
    // apex at 160 / 8 = 20, while x and y cancel.
    EXPECT_EQ(count(result, TopAbs_FACE), n);
    // The apex is the mean of the eight corners.
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(0, 0, 20)));
}

TEST(TopologySurfaceFilling, SquareAroundACircularHoleBecomesStrips)
{
    // The square's sides are about 35.4 from the centre, so a hole of radius 25 fits inside.
    const TopoDS_Shape plate = polygonPlate(4, {circleHole(0, 0, 25)});
    const TopoDS_Shape result = ruvo::moveVertices(plate, crownTargets(plate, 4, 100.0));
    EXPECT_TRUE(isValid(result));
    // One ruled strip per side, each between the side and a quarter of the hole.
    EXPECT_EQ(count(result, TopAbs_FACE), 4);
    EXPECT_TRUE(hasVertexAt(result, onRing(1, 4, 100.0)));
    EXPECT_TRUE(hasVertexAt(result, onRing(0, 4)));
}

TEST(TopologySurfaceFilling, TwoHolesThatCannotBeFilledAreRefusedWithTheBoundaryError)
{
    // The holes span 15 to 25 on either side of the centre, clear of one another and of the
    // outline.
    const TopoDS_Shape plate = polygonPlate(8, {circleHole(-20, 0, 5), circleHole(20, 0, 5)});
    std::string message;
    try {
        ruvo::moveVertices(plate, crownTargets(plate, 8, 40.0));
    } catch (const std::runtime_error& error) {
        // If the edit returns normally, message stays empty and the prefix check below fails.
        message = error.what();
    }
    const std::string head = "曲面重建失敗（邊界誤差 ";
    const std::string tail = " mm）；請拆分此曲面後再編輯。原模型可繼續使用。";
    ASSERT_EQ(message.rfind(head, 0), 0u) << message;
    // This must hold before the substr calls: a shorter message would make the length subtraction
    // wrap around, and an equal one would leave no number to parse.
    ASSERT_GT(message.size(), head.size() + tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    const std::string number = message.substr(head.size(), message.size() - head.size() - tail.size());
    // std::stod throws on text that does not start with a number, so this also checks that a
    // figure was printed.
    EXPECT_GT(std::stod(number), 1e-4);
    EXPECT_LE(number.size(), 14u); // at most eight significant digits
    EXPECT_TRUE(isValid(plate));
}

TEST(TopologySurfaceFilling, FlatPolygonWithLiftedCornersFoldsInsteadOfFilling)
{
    // Straight sides and one boundary: ear clipping gives n - 2 triangles.
    const TopoDS_Shape plate = polygonPlate(8, {});
    const TopoDS_Shape result = ruvo::moveVertices(plate, crownTargets(plate, 8, 40.0));
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_FACE), 6);
    EXPECT_TRUE(allPlanar(result));
}

TEST(TopologySurfaceFilling, SquareAroundASquareHoleIsLofted)
{
    // The hole is not a circle, so no strips: a ruled loft from the lifted
    // outline down to the hole, one face per side.
    const TopoDS_Wire hole = BRepBuilderAPI_MakePolygon(gp_Pnt(-10, -10, 0), gp_Pnt(10, -10, 0), gp_Pnt(10, 10, 0),
                                                        gp_Pnt(-10, 10, 0), true)
                                 .Wire();
    const TopoDS_Shape plate = polygonPlate(4, {TopoDS::Wire(hole.Reversed())});
    const TopoDS_Shape result = ruvo::moveVertices(plate, crownTargets(plate, 4, 100.0));
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_FACE), 4);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(10, 10, 0)));
    EXPECT_TRUE(hasVertexAt(result, onRing(1, 4, 100.0)));
}

TEST(TopologySurfaceFilling, ReversedFaceIsFilledReversed)
{
    const TopoDS_Shape face = curvedQuad();
    const auto normalOfResult = [](const TopoDS_Shape& input) {
        const TopoDS_Shape result =
            ruvo::moveVertices(input, {{vertexAt(input, gp_Pnt(0, 0, 0)), gp_Pnt(0, 0, 15)}});
        TopExp_Explorer it(result, TopAbs_FACE);
        const TopoDS_Face filled = TopoDS::Face(it.Current());
        double u1, u2, v1, v2;
        BRepTools::UVBounds(filled, u1, u2, v1, v2);
        // The normal is taken at the middle of the parameter range; first derivatives are enough
        // for it.
        BRepLProp_SLProps props(BRepAdaptor_Surface(filled), (u1 + u2) / 2, (v1 + v2) / 2, 1, 1e-9);
        gp_Dir normal = props.Normal();
        // The surface normal ignores the face's orientation flag, so it has to be flipped for a
        // reversed face.
        return filled.Orientation() == TopAbs_REVERSED ? normal.Reversed() : normal;
    };
    const gp_Dir forward = normalOfResult(face);
    const gp_Dir backward = normalOfResult(face.Reversed());
    // A dot product of -1 between unit vectors means exactly opposite directions.
    EXPECT_NEAR(forward.Dot(backward), -1.0, 1e-9);
}
