// Which poles of a NURBS face may move, and what moving them does to the face.

#include "surfaces/operations/nurbs_pole_moves.h"

#include "geometry/exact/entity_shape.h"
#include "surface_fixtures.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <gtest/gtest.h>

#include <limits>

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
    grid.adjoined = true; // as if it shared a boundary with a neighbour
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j)
            EXPECT_EQ(ruvo::isNurbsPoleMovable(grid, i, j), (i == 5 || i == 6) && (j == 5 || j == 6)) << i << "," << j;
    EXPECT_FALSE(ruvo::isNurbsPoleMovable(grid, 0, 4));
    EXPECT_FALSE(ruvo::isNurbsPoleMovable(grid, 5, 11));

    // A face on its own moves any pole.
    grid.adjoined = false;
    EXPECT_TRUE(ruvo::isNurbsPoleMovable(grid, 1, 1));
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

} // namespace
