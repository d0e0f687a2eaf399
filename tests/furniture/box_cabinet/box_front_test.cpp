// Which objects count as a box, and the cabinet frames of its four sides.
#include "furniture/generators/box_front.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The wording the refusal cases expect. It is compared as a whole C string, so both languages and
// the spacing must match exactly.
const char* refusal = "請選一個完整的長方體，然後選直立正面。 / Select a rectangular solid and then pick an upright front.";

// Sets only the kind and the three sizes. A case that needs a placement, a guide flag or panel
// data changes the returned entity itself.
ruvo::Entity rectangleBox(double w, double d, double h)
{
    ruvo::Entity box(ruvo::EntityKind::Rectangle);
    box.width = w;
    box.depth = d;
    box.height = h;
    return box;
}

// setLocalShape finds its entity by id in a list, so the entity sits in a one-element list while
// it receives the shape. The caller gets a copy that outlives that list.
ruvo::Entity brepOf(const TopoDS_Shape& shape)
{
    std::vector<ruvo::Entity> list{ruvo::Entity(ruvo::EntityKind::Brep)};
    ruvo::setLocalShape(list, list.front().id, shape);
    return list.front();
}

// Takes a point from a front's own frame into the box's coordinates. In that frame x runs along
// the width, y goes inward from the front and z goes up.
gp_Pnt mapped(const gp_Trsf& t, double x, double y, double z)
{
    return gp_Pnt(x, y, z).Transformed(t);
}

void expectPoint(const gp_Pnt& p, double x, double y, double z)
{
    EXPECT_NEAR(p.X(), x, 1e-6);
    EXPECT_NEAR(p.Y(), y, 1e-6);
    EXPECT_NEAR(p.Z(), z, 1e-6);
}

// The box is placed and turned, yet the expected corners stay at 0, 600 and 400, so the frames are
// in the box's own coordinates.
TEST(BoxFronts, AnAxisAlignedBoxOffersItsFourSidesWithTheirFrames)
{
    ruvo::Entity box = rectangleBox(600, 400, 2000);
    box.position = {5000, 7000, 300}; // the placement plays no part
    box.rotation = {0, 0, 45};
    const std::vector<ruvo::BoxFront> fronts = ruvo::findBoxFronts(box);
    ASSERT_EQ(fronts.size(), 4u);
    // Starting from 0 makes the comparison below demand face numbers of at least 1, strictly
    // rising, which also rules out the same face being offered twice.
    int previous = 0;
    int seen = 0;
    for (const ruvo::BoxFront& f : fronts) {
        EXPECT_GT(f.faceIndex, previous);
        previous = f.faceIndex;
        EXPECT_NEAR(f.height, 2000, 1e-9);
        // The frame's corners are the box's corners, the front at y = 0.
        const gp_Pnt far = mapped(f.placement, f.width, f.depth, f.height);
        const gp_Pnt origin = mapped(f.placement, 0, 0, 0);
        // Two opposite corners are enough to tie the frame to the box. For the side facing +X,
        // width 400 and depth 600 put the origin at (600, 0) and the far corner at (600 - 600,
        // 400) = (0, 400).
        for (const gp_Pnt& p : {origin, far}) {
            EXPECT_TRUE(std::abs(p.X()) < 1e-6 || std::abs(p.X() - 600) < 1e-6);
            EXPECT_TRUE(std::abs(p.Y()) < 1e-6 || std::abs(p.Y() - 400) < 1e-6);
        }
        // One unit along the frame's y. Subtracting the matching point on the front leaves the
        // inward direction without the frame's origin, and that direction tells which side this
        // is.
        const gp_Pnt inward = mapped(f.placement, f.width / 2, 1, 0);
        const gp_Pnt onFront = mapped(f.placement, f.width / 2, 0, 0);
        const gp_Vec into(onFront, inward);
        if (into.IsEqual(gp_Vec(0, 1, 0), 1e-9, 1e-9)) { // the side facing -Y
            ++seen;
            EXPECT_NEAR(f.width, 600, 1e-9);
            EXPECT_NEAR(f.depth, 400, 1e-9);
            // A pure translation to the minimum corner.
            expectPoint(origin, 0, 0, 0);
            expectPoint(mapped(f.placement, 1, 2, 3), 1, 2, 3);
        }
        if (into.IsEqual(gp_Vec(-1, 0, 0), 1e-9, 1e-9)) { // the side facing +X
            ++seen;
            EXPECT_NEAR(f.width, 400, 1e-9);
            EXPECT_NEAR(f.depth, 600, 1e-9);
            expectPoint(origin, 600, 0, 0);
            // On this side the frame's x runs along the box's +Y, so 400 along the front ends at
            // (600, 400, 0).
            expectPoint(mapped(f.placement, 400, 0, 0), 600, 400, 0);
        }
    }
    // Without this count the two direction branches could be skipped and the loop would still
    // pass.
    EXPECT_EQ(seen, 2);
}

// Height is measured along the box's own upright edges, so it stays 2000 after the 30 degree turn.
TEST(BoxFronts, ATiltedBoxGivesATiltedFrame)
{
    gp_Trsf tilt;
    tilt.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 0)), 30.0 * M_PI / 180.0);
    // The last argument asks for copied geometry, so the turn is worked into the faces instead of
    // being kept as a location on the shape.
    const TopoDS_Shape shape = BRepBuilderAPI_Transform(BRepPrimAPI_MakeBox(600, 400, 2000).Shape(), tilt, true).Shape();
    const std::vector<ruvo::BoxFront> fronts = ruvo::findBoxFronts(brepOf(shape));
    ASSERT_EQ(fronts.size(), 4u);
    for (const ruvo::BoxFront& f : fronts) {
        EXPECT_NEAR(f.height, 2000, 1e-6);
        // The step of one unit along the frame's z must be the turned Z axis, about (0.5, 0,
        // 0.866) for 30 degrees around Y.
        const gp_Vec up(mapped(f.placement, 0, 0, 0), mapped(f.placement, 0, 0, 1));
        EXPECT_TRUE(up.IsEqual(gp_Vec(gp_Dir(0, 0, 1).Transformed(tilt)), 1e-9, 1e-9));
    }
}

TEST(BoxFronts, EverythingButACompleteBoxIsRefused)
{
    const TopoDS_Shape solid = BRepPrimAPI_MakeBox(600, 400, 2000).Shape();
    BRepFilletAPI_MakeFillet fillet(solid);
    // Rounding the first edge the explorer meets is enough: one 20 mm fillet already disqualifies
    // the box.
    fillet.Add(20.0, TopoDS::Edge(TopExp_Explorer(solid, TopAbs_EDGE).Current()));
    // The cylinder runs from z = -10 to 2990, past both ends of the 2000 high box, so the cut goes
    // right through.
    const TopoDS_Shape hole =
        BRepAlgoAPI_Cut(solid, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(300, 200, -10), gp_Dir(0, 0, 1)), 50, 3000).Shape())
            .Shape();

    // The next four entities keep the size of a valid box and differ in one property, so a refusal
    // can be put down to that property alone.
    ruvo::Entity guide = rectangleBox(600, 400, 2000);
    guide.guide = true;
    ruvo::Entity panel = rectangleBox(600, 400, 2000);
    panel.panel = ruvo::PanelMetadata{};
    ruvo::Entity curved = brepOf(solid);
    curved.curve = ruvo::CurveDefinition{};
    ruvo::Entity mesh = rectangleBox(600, 400, 2000);
    mesh.kind = ruvo::EntityKind::Mesh;

    const std::pair<const char*, ruvo::Entity> cases[] = {
        {"flat rectangle", rectangleBox(600, 400, 0)},
        {"cylinder", brepOf(BRepPrimAPI_MakeCylinder(300, 2000).Shape())},
        {"filleted edge", brepOf(fillet.Shape())},
        {"hole", brepOf(hole)},
        {"mesh", mesh},
        {"guide", guide},
        {"furniture panel", panel},
        {"curve definition", curved},
    };
    for (const auto& [what, entity] : cases) {
        SCOPED_TRACE(what);
        try {
            ruvo::findBoxFronts(entity);
            // Reached when nothing was thrown. The failure is recorded and the loop goes on to the
            // next case.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), refusal);
        }
    }
}

} // namespace
