// Which poles of a NURBS face may move, and what moving them does to the face.

#include "surfaces/operations/nurbs_pole_moves.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/solid_fillet.h"
#include "surface_fixtures.h"
#include "surfaces/operations/nurbs_support.h"
#include "surfaces/operations/surface_operation.h"
#include "tests/support/face_joins.h"
#include "tests/support/spline_shapes.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

// A clamped bicubic surface of 10 × 10 poles over [0, 7]², knots at every integer.
Handle(Geom_BSplineSurface) sheetSurface()
{
    TColgp_Array2OfPnt poles(1, 10, 1, 10);
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j)
            poles(i, j) = gp_Pnt(40.0 * (i - 1), 40.0 * (j - 1), 0.0);
    TColStd_Array1OfReal knots(1, 8);
    TColStd_Array1OfInteger multiplicities(1, 8);
    for (int k = 1; k <= 8; ++k) {
        knots(k) = k - 1;
        multiplicities(k) = (k == 1 || k == 8) ? 4 : 1;
    }
    return new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, 3, 3);
}

ruvo::Entity entityOf(const TopoDS_Shape& shape)
{
    ruvo::Entity entity = ruvo::makeBrepEntity(shape, QStringLiteral("Sheet"), QString(), {});
    entity.id = QStringLiteral("sheet");
    return entity;
}

// A triangle trimmed out of the surface by lines in its parameter space.
TopoDS_Face triangleFace(const Handle(Geom_BSplineSurface)& surface)
{
    const gp_Pnt2d corners[] = {gp_Pnt2d(0.5, 0.5), gp_Pnt2d(6.5, 0.5), gp_Pnt2d(3.5, 6.5)};
    BRepBuilderAPI_MakeWire wire;
    for (int k = 0; k < 3; ++k) {
        const gp_Pnt2d& a = corners[k];
        const gp_Pnt2d& b = corners[(k + 1) % 3];
        Handle(Geom2d_Line) line = new Geom2d_Line(a, gp_Dir2d(b.X() - a.X(), b.Y() - a.Y()));
        wire.Add(BRepBuilderAPI_MakeEdge(line, surface, 0.0, a.Distance(b)).Edge());
    }
    TopoDS_Face face = BRepBuilderAPI_MakeFace(surface, wire.Wire(), Standard_True).Face();
    BRepLib::BuildCurves3d(face);
    return face;
}

TEST(NurbsPoleMoves, PolesWhoseSupportReachesABoundaryStayFixed)
{
    // The patch over [0.5, 6.5]²: only poles whose knot spans lie inside it may move.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(sheetSurface(), 0.5, 6.5, 0.5, 6.5, 1e-7).Face();
    ruvo::NurbsFaceGrid grid = ruvo::findNurbsFaceGrid(entityOf(face), 0);
    EXPECT_FALSE(grid.naturalBoundary);
    // As if it shared a boundary with a neighbour.
    grid.adjoined = true;
    grid.protectedBoxes = ruvo::protectedParameterBoxes(grid);
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j)
            EXPECT_EQ(ruvo::isNurbsPoleMovable(grid, i, j), (i == 5 || i == 6) && (j == 5 || j == 6)) << i << "," << j;
    EXPECT_FALSE(ruvo::isNurbsPoleMovable(grid, 0, 4));
    EXPECT_FALSE(ruvo::isNurbsPoleMovable(grid, 5, 11));

    // A face on its own moves any pole.
    grid.adjoined = false;
    EXPECT_TRUE(ruvo::isNurbsPoleMovable(grid, 1, 1));
}

TEST(NurbsPoleMoves, ATrimWithinItsToleranceOfASupportHoldsThePole)
{
    // The patch ends 5e-10 beyond the knot 6, where the support of pole 6
    // ends: clear of the trim by less than the trims' box tolerance.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(sheetSurface(), 0.5, 6.0 + 5e-10, 0.5, 6.5, 1e-7).Face();
    ruvo::NurbsFaceGrid grid = ruvo::findNurbsFaceGrid(entityOf(face), 0);
    grid.adjoined = true;
    grid.protectedBoxes = ruvo::protectedParameterBoxes(grid);
    ASSERT_EQ(grid.protectedBoxes.size(), 4u);
    EXPECT_TRUE(ruvo::isNurbsPoleMovable(grid, 5, 5));
    EXPECT_FALSE(ruvo::isNurbsPoleMovable(grid, 6, 5));
}

TEST(NurbsPoleMoves, ASeamOnAnAdjoinedFaceHoldsEveryPole)
{
    for (const bool periodic : {true, false}) {
        SCOPED_TRACE(periodic ? "periodic side" : "closed side with a seam");
        const TopoDS_Shape rod = varno_test::nurbsRod(periodic);
        ASSERT_TRUE(BRepCheck_Analyzer(rod).IsValid());
        const ruvo::NurbsFaceGrid grid = ruvo::findNurbsFaceGrid(entityOf(rod), 1);
        ASSERT_TRUE(grid.adjoined);
        EXPECT_EQ(grid.surface->IsUPeriodic(), periodic);
        EXPECT_TRUE(grid.protectedBoxes.empty());
        int movable = 0;
        for (int i = 1; i <= grid.surface->NbUPoles(); ++i)
            for (int j = 1; j <= grid.surface->NbVPoles(); ++j)
                movable += ruvo::isNurbsPoleMovable(grid, i, j) ? 1 : 0;
        EXPECT_EQ(movable, 0);
    }
}

TEST(NurbsPoleMoves, MovedPolesKeepTheTrimsOnTheEditedSurface)
{
    const Handle(Geom_BSplineSurface) surface = sheetSurface();
    struct Row {
        const char* name;
        TopoDS_Face face;
        bool adjoined;
    };
    const Row rows[] = {
        {"free triangle, rebuilt from its trims", triangleFace(surface), false},
        {"adjoining patch, support replaced in place",
         BRepBuilderAPI_MakeFace(surface, 0.5, 6.5, 0.5, 6.5, 1e-7).Face(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ruvo::Entity entity = entityOf(row.face);
        ruvo::NurbsFaceGrid grid = ruvo::findNurbsFaceGrid(entity, 0);
        grid.adjoined = row.adjoined;
        grid.protectedBoxes = row.adjoined ? ruvo::protectedParameterBoxes(grid) : std::vector<Bnd_Box2d>{};
        const gp_Pnt before = grid.surface->Pole(5, 6);
        const ruvo::Entity moved =
            ruvo::moveNurbsPoles(grid, entity, {{5, 6, ruvo::Vec3{before.X(), before.Y(), 60.0}}});
        const TopoDS_Shape shape = ruvo::entityShape(moved);
        EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid());
        const ruvo::NurbsFaceGrid now = ruvo::findNurbsFaceGrid(moved, 0);
        EXPECT_NEAR(now.surface->Pole(5, 6).Z(), 60.0, 1e-9);
        EXPECT_LT(now.surface->Pole(1, 1).Distance(grid.surface->Pole(1, 1)), 1e-9);
        // The bump raises the face: its size fields follow the new bounds.
        EXPECT_GT(moved.height, 1.0);
        EXPECT_NEAR(entity.height, 0.0, 1e-6);
        // The trim lines still lie on the face: its edges are within tolerance of the surface.
        for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next())
            EXPECT_LT(BRep_Tool::Tolerance(TopoDS::Edge(it.Current())), 1e-3);
    }
}

TEST(NurbsPoleMoves, RefusesFixedPolesAndWildPositions)
{
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(sheetSurface(), 0.5, 6.5, 0.5, 6.5, 1e-7).Face();
    const ruvo::Entity entity = entityOf(face);
    ruvo::NurbsFaceGrid grid = ruvo::findNurbsFaceGrid(entity, 0);
    grid.adjoined = true;
    grid.protectedBoxes = ruvo::protectedParameterBoxes(grid);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        ruvo::NurbsPoleUpdate update;
        const char* message;
    };
    const Row rows[] = {
        {{1, 1, {0, 0, 10}}, "This pole is fixed to protect a trim or adjoining face. Select a movable interior pole."},
        {{5, 5, {nan, 0, 0}}, "Invalid NURBS control-point position."},
        {{5, 5, {0, 0, 2e7}}, "Invalid NURBS control-point position."},
    };
    for (const Row& row : rows) {
        try {
            ruvo::moveNurbsPoles(grid, entity, {row.update});
            ADD_FAILURE() << "accepted " << row.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

// A 1000 x 600 x 400 box with two opposite edges rounded (radius 100) and
// every face turned into a B-spline patch: each rounded face is a natural
// patch that meets its two neighbours tangentially, recorded as G1.
ruvo::Entity roundedNurbsBox()
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(1000, 600, 400).Shape();
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(box, TopAbs_EDGE, edges);
    // The edge parallel to the first one and farthest from it.
    const auto middle = [&](int i) {
        BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
        return curve.Value(0.5 * (curve.FirstParameter() + curve.LastParameter()));
    };
    const gp_Dir along = BRepAdaptor_Curve(TopoDS::Edge(edges(1))).Line().Direction();
    int opposite = 0;
    for (int i = 2; i <= edges.Extent(); ++i) {
        const bool parallel = BRepAdaptor_Curve(TopoDS::Edge(edges(i))).Line().Direction().IsParallel(along, 1e-9);
        if (parallel && (opposite == 0 || middle(i).Distance(middle(1)) > middle(opposite).Distance(middle(1))))
            opposite = i;
    }
    const TopoDS_Shape rounded = ruvo::filletGeometry(box, 100, {1, opposite}, {});
    const TopoDS_Shape patches = ruvo::computeSurfaceOperation(ruvo::SurfaceOperation::ToNurbs, {rounded}, {},
                                                               nullptr, Message_ProgressRange());
    return entityOf(patches);
}

using Join = varno_test::FaceJoin;
using varno_test::faceJoins;

// The number of surfaces a B-rep text holds.
int surfacesInText(const QByteArray& text)
{
    const qsizetype at = text.indexOf("\nSurfaces ");
    return at < 0 ? -1 : text.mid(at + 10, 12).split('\n').front().trimmed().toInt();
}

TEST(NurbsPoleMoves, APoleMoveOnANaturalPatchRecordsItsEdgesAsC0AndLeavesOthers)
{
    const ruvo::Entity block = roundedNurbsBox();
    // The rounded faces are those on two tangential joins; their neighbours are on one.
    std::map<int, int> tangentJoins;
    for (const Join& join : faceJoins(ruvo::entityShape(block))) {
        if (join.recorded == GeomAbs_G1) {
            EXPECT_LT(join.degrees, 1e-6);
            ++tangentJoins[join.faceA];
            ++tangentJoins[join.faceB];
        }
    }
    std::vector<int> rounded;
    for (const auto& [face, count] : tangentJoins)
        if (count == 2)
            rounded.push_back(face);
    ASSERT_EQ(rounded.size(), 2u);
    const int edited = rounded.front();
    const int other = rounded.back();
    const auto touches = [](const Join& join, int face) { return join.faceA == face || join.faceB == face; };

    // Raising the degree keeps the surface, so its joins stay tangential.
    const ruvo::Entity raised = ruvo::raiseNurbsDegree(ruvo::findNurbsFaceGrid(block, edited), block, true, 3);
    for (const Join& join : faceJoins(ruvo::entityShape(raised)))
        if (touches(join, edited) || touches(join, other))
            EXPECT_EQ(join.recorded, join.degrees < 1e-6 ? GeomAbs_G1 : GeomAbs_C0) << join.faceA << "-" << join.faceB;

    const ruvo::NurbsFaceGrid grid = ruvo::findNurbsFaceGrid(raised, edited);
    ASSERT_TRUE(grid.adjoined && grid.naturalBoundary);
    const gp_Pnt pole = grid.surface->Pole(2, 2).Transformed(grid.surfaceLocation.Transformation());
    const ruvo::Entity moved =
        ruvo::moveNurbsPoles(grid, raised, {{2, 2, ruvo::Vec3{pole.X() - 30, pole.Y() - 30, pole.Z()}}});
    int bent = 0;
    int kept = 0;
    for (const Join& join : faceJoins(ruvo::entityShape(moved))) {
        if (touches(join, edited)) {
            // The move tilts the patch along its long edges: no longer tangent, and recorded so.
            EXPECT_EQ(join.recorded, GeomAbs_C0) << join.faceA << "-" << join.faceB;
            bent += join.degrees > 1.0 && join.degrees < 45.0 ? 1 : 0;
        } else if (join.recorded == GeomAbs_G1) {
            EXPECT_TRUE(touches(join, other));
            EXPECT_LT(join.degrees, 1e-6);
            ++kept;
        }
    }
    EXPECT_EQ(bent, 2);
    EXPECT_EQ(kept, 2);
    // The old supports are not carried along: the text holds one surface per face.
    for (const ruvo::Entity* each : {&raised, &moved})
        EXPECT_EQ(surfacesInText(each->geometryData), 8);
}

TEST(NurbsPoleMoves, TheSupportOfOnePlacementOfAFaceIsReplaced)
{
    // The same patch twice, the first reversed, the second moved 500 mm up.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(sheetSurface(), 0.5, 6.5, 0.5, 6.5, 1e-7).Face();
    gp_Trsf up;
    up.SetTranslation(gp_Vec(0, 0, 500));
    BRep_Builder builder;
    TopoDS_Compound pair;
    builder.MakeCompound(pair);
    builder.Add(pair, face.Reversed());
    builder.Add(pair, face.Moved(TopLoc_Location(up)));
    // Stored as it is: a new object would get a copy of each placement.
    ruvo::Entity entity(ruvo::EntityKind::Brep);
    entity.geometryData = ruvo::writeBrep(pair);
    const ruvo::NurbsFaceGrid grid = ruvo::findNurbsFaceGrid(entity, 1);
    ASSERT_TRUE(ruvo::subShape(grid.shape, TopAbs_FACE, 2).IsPartner(grid.face));
    const Handle(Geom_BSplineSurface) bumped = Handle(Geom_BSplineSurface)::DownCast(grid.surface->Copy());
    bumped->SetPole(5, 5, gp_Pnt(160, 160, 80));
    const TopoDS_Shape result = ruvo::replaceNurbsSupport(grid, bumped, true);
    EXPECT_TRUE(BRepCheck_Analyzer(result).IsValid());
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    ASSERT_EQ(faces.Extent(), 2);
    const auto pole = [&](int i) {
        TopLoc_Location location;
        const Handle(Geom_BSplineSurface) surface =
            Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(faces(i)), location));
        return surface->Pole(5, 5).Transformed(location.Transformation());
    };
    EXPECT_NEAR(pole(1).Z(), 80.0, 1e-9);
    EXPECT_NEAR(pole(2).Z(), 500.0, 1e-9);
    EXPECT_EQ(faces(1).Orientation(), TopAbs_REVERSED);
}

} // namespace
