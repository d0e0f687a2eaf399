/*
 * Checks the geometry rules behind picking and cutting: which side of a face an edge lies on,
 * where a numeric cut plane falls, how picked profiles are ordered, which direction a surface
 * takes, and what entities made from a source inherit. Shapes with simple coordinates are built in
 * memory, so each expected number can be read off them. The sorting functions reorder the caller's
 * vector in place, while the others return their answer. Side, axis, reference and direction are
 * plain integers, and the tests fix what each tested value yields.
 */
#include "surface_fixtures.h"
#include "tests/support/error_text.h"
#include "surfaces/operations/workbench_geometry.h"

#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <Standard_Failure.hxx>
#include <gtest/gtest.h>

using namespace ruvo;
using namespace surfaces_test;
using varno_test::errorOf;

namespace {

// Finds an edge by a point on it, so a test need not rely on the order in which edges were built.
// The first edge within 1e-9 wins, so give a point inside an edge: a corner lies on several.
TopoDS_Edge edgeThrough(const TopoDS_Shape& shape, const gp_Pnt& point)
{
    // The map holds an edge shared by two faces once, and its indices start at 1.
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        if (distance(point, edges(i)) < 1e-9)
            return TopoDS::Edge(edges(i));
    }
    // A null edge means that no edge passes through the point.
    return {};
}

double centreX(const TopoDS_Shape& shape)
{
    return shapeCentre(shape).x;
}

TEST(WorkbenchGeometry, ExtendSideOfARectangle)
{
    const TopoDS_Face face = rectangleFace(100, 50);
    // The side at x = 100 is 0 and the side at y = 0 is 3.
    EXPECT_EQ(extendSide(face, edgeThrough(face, gp_Pnt(100, 25, 0))), 0);
    EXPECT_EQ(extendSide(face, edgeThrough(face, gp_Pnt(50, 0, 0))), 3);
    // This line runs parallel to the face but 5 above it, so it matches none of its edges.
    EXPECT_EQ(errorOf([&] { extendSide(face, line({0, 0, 5}, {1, 0, 5})); }),
              "請點所選面嘅外邊。 / Click an edge on the selected face.");
}

TEST(WorkbenchGeometry, CutPlaneByNumbers)
{
    const TopoDS_Shape target = box(100, 100, 100);
    // An untouched PreciseCut halves the box across z: the origin is at 50 and the normal points
    // up.
    PreciseCut cut;
    auto [origin, normal] = surfaceCutPlane(target, gp_Trsf(), cut);
    EXPECT_NEAR(origin.z, 50.0, 1e-6);
    EXPECT_NEAR(normal.z, 1.0, 1e-12);
    // Reference 2 measures inwards from the far end, so an offset of 10 gives 100 - 10 = 90.
    cut.reference = 2;
    cut.offset = 10.0;
    EXPECT_NEAR(surfaceCutPlane(target, gp_Trsf(), cut).first.z, 90.0, 1e-6);
    // Starts afresh, or the reference and offset set above would carry over into the turn.
    cut = PreciseCut{};
    cut.axis = 0;
    // Axis 0 has its normal along x, and a turn of 90 degrees brings it to +y.
    cut.turn = 90.0;
    const Vec3 turned = surfaceCutPlane(target, gp_Trsf(), cut).second;
    EXPECT_NEAR(turned.y, 1.0, 1e-12);
    // In an object's frame turned a quarter about z, its x axis is world y.
    gp_Trsf frame;
    frame.SetRotation(gp::OZ(), M_PI / 2);
    cut = PreciseCut{};
    cut.axis = 0;
    EXPECT_NEAR(surfaceCutPlane(target, frame, cut).second.y, 1.0, 1e-12);
    // Reference 3 relies on a snap point, and this cut has none.
    cut.reference = 3;
    EXPECT_EQ(errorOf([&] { surfaceCutPlane(target, gp_Trsf(), cut); }), "請先揀磁吸基準點 / Pick a snap reference first");
    // Leaves reference 3 first, so that the NaN tilt is the only thing left to refuse.
    cut.reference = 0;
    cut.tilt = std::nan("");
    EXPECT_EQ(errorOf([&] { surfaceCutPlane(target, gp_Trsf(), cut); }),
              "切割位置或角度無效 / Enter a valid position and angle");
}

TEST(WorkbenchGeometry, ProfilesAlongTheirSpread)
{
    auto at = [](double x) { return TopoDS_Shape(circleWire(10, 0, gp_Pnt(x, 0, 0))); };
    // Picked out of order on purpose. The first pick stays at the start and the rest follow by
    // distance: 0, 200, 100 becomes 0, 100, 200.
    std::vector<TopoDS_Shape> picked{at(0), at(200), at(100)};
    sortProfilesAlongSpread(picked);
    EXPECT_EQ(centreX(picked[0]), 0.0);
    EXPECT_EQ(centreX(picked[1]), 100.0);
    // The same circles picked from the other end run 200, 100, 0, so the order of picking decides
    // the direction.
    picked = {at(200), at(0), at(100)};
    sortProfilesAlongSpread(picked);
    EXPECT_NEAR(centreX(picked[0]), 200.0, 1e-6);
    EXPECT_NEAR(centreX(picked[1]), 100.0, 1e-6);
    // Circles about one centre have no spread to sort along, so the picked order must survive.
    std::vector<TopoDS_Shape> same{circleWire(10, 0), circleWire(20, 0), circleWire(5, 0)};
    const std::vector<TopoDS_Shape> original = same;
    sortProfilesAlongSpread(same);
    for (size_t i = 0; i < same.size(); ++i)
        EXPECT_TRUE(same[i].IsEqual(original[i]));
}

TEST(WorkbenchGeometry, ProfilesAlongTheRail)
{
    // Distance along the rail decides, not a coordinate: the circles lie at 180, 10 and 120 along
    // it. The last two on the second leg share x = 100, so sorting by x could not tell them apart.
    // The rail itself stays first.
    const TopoDS_Shape rail = polygon({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, false);
    std::vector<TopoDS_Shape> shapes{rail, circleWire(5, 0, gp_Pnt(100, 80, 0)), circleWire(5, 0, gp_Pnt(10, 0, 0)),
                                     circleWire(5, 0, gp_Pnt(100, 20, 0))};
    sortProfilesAlongRail(shapes);
    EXPECT_TRUE(shapes[0].IsEqual(rail));
    EXPECT_NEAR(shapeCentre(shapes[1]).x, 10.0, 1e-6);
    EXPECT_NEAR(shapeCentre(shapes[2]).y, 20.0, 1e-6);
    EXPECT_NEAR(shapeCentre(shapes[3]).y, 80.0, 1e-6);
}

TEST(WorkbenchGeometry, AutomaticDirection)
{
    // No point is picked here, and the flat face gives 3.
    EXPECT_EQ(automaticSurfaceDirection(rectangleFace(10, 10), std::nullopt, circleWire(1, 5)), 3);
    TopoDS_Shape side;
    // Keeps the curved face and passes over the two flat ends.
    for (const TopoDS_Shape& face : faces(BRepPrimAPI_MakeCylinder(20, 50).Shape())) {
        if (BRepAdaptor_Surface(TopoDS::Face(face)).GetType() == GeomAbs_Cylinder)
            side = face;
    }
    // On the cylinder's +y side the normal points along y.
    EXPECT_EQ(automaticSurfaceDirection(side, Vec3{0, 20, 25}, circleWire(1, 0)), 1);
    // The same face gives 1 at +y and 0 at +x, so on a curved face the picked point decides, not
    // the face alone.
    EXPECT_EQ(automaticSurfaceDirection(side, Vec3{20, 0, 25}, circleWire(1, 0)), 0);
}

TEST(WorkbenchGeometry, CutPiecesAreNamedAfterTheSource)
{
    Entity panel = entityOf(box(100, 100, 10), QStringLiteral("Panel"));
    panel.componentId = QStringLiteral("definition");
    // Any value other than 1 would do: it shows below whether a piece carries the source's
    // revision on or starts again at 1.
    panel.revision = 7;
    SurfaceSource source{panel, panel.id, 0, 0, std::nullopt, false};
    // The widths 50, 25 and 25 add up to the panel's 100, and each piece already sits where it was
    // cut.
    const std::vector<TopoDS_Shape> pieces{box(50, 100, 10), box(25, 100, 10, gp_Pnt(50, 0, 0)),
                                           box(25, 100, 10, gp_Pnt(75, 0, 0))};
    std::vector<Entity> made;
    for (int n = 0; n < 3; ++n)
        made.push_back(cutPieceEntity(pieces[static_cast<size_t>(n)], source, panel, n));
    // Piece 0 carries on as the source, with its name, component and revision. Later pieces are
    // new entities: they are numbered from 2, belong to no component, start at revision 1 and take
    // an id of their own.
    EXPECT_EQ(made[0].name, QStringLiteral("Panel"));
    EXPECT_EQ(made[1].name, QStringLiteral("Panel · 2"));
    EXPECT_EQ(made[2].name, QStringLiteral("Panel · 3"));
    EXPECT_EQ(made[0].componentId, QStringLiteral("definition"));
    EXPECT_TRUE(made[1].componentId.isEmpty());
    EXPECT_EQ(made[0].revision, 7u);
    EXPECT_EQ(made[2].revision, 1u);
    EXPECT_NE(made[1].id, panel.id);
    // The third piece still starts at x = 75 in the world, so making the entity must not move it.
    EXPECT_NEAR(shapeBounds(entityWorldShape(made[2])).min.x, 75.0, 1e-6);
}

TEST(WorkbenchGeometry, ResultTakesThePickedFaceLook)
{
    Entity block = entityOf(box(10, 10, 10), QStringLiteral("Block"));
    block.layer = QStringLiteral("JOINERY");
    // Colour and material are keyed by face number, and the source below must name the same
    // number, 2, to find them.
    block.faceColors.insert(2, QColor(1, 2, 3));
    block.renderFaceMaterials.insert(2, QStringLiteral("oak"));
    const SurfaceSource face{block, block.id, 1, 2, std::nullopt, false};
    const Entity result = surfaceResultEntity(rectangleFace(5, 5), &face, QStringLiteral("Result"), {}, {block});
    EXPECT_EQ(result.layer, QStringLiteral("JOINERY"));
    EXPECT_EQ(result.color, QColor(1, 2, 3));
    EXPECT_EQ(result.renderMaterial, QStringLiteral("oak"));
    // With 0, 0 the source is the whole block, so the result takes the block's own colour and not
    // that of face 2.
    const SurfaceSource whole{block, block.id, 0, 0, std::nullopt, false};
    EXPECT_EQ(surfaceResultEntity(rectangleFace(5, 5), &whole, "R", {}, {block}).color, block.color);
    // A face source yields that one face, not the box with its six.
    EXPECT_EQ(count(sourceShape(face), TopAbs_FACE), 1);
}

} // namespace
