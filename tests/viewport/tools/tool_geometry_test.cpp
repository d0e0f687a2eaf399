/*
 * Runs the drawing tools' geometry as plain functions, with no view on screen. Typed measurements
 * are checked against the end points they give, copy-array text against its count and offsets, and
 * a pull against both the edited entity and its preview mesh. The push/pull test is a chain: a
 * flat rectangle becomes a parametric box, then a push on one face of that box turns it into a
 * Brep, so its steps depend on their order. Refused input shows as std::runtime_error.
 */
#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/copy_array.h"
#include "viewport/tools/profile_geometry.h"
#include "viewport/tools/push_pull_edit.h"
#include "viewport/tools/push_pull_preview.h"
#include "viewport/tools/tool_kind.h"

#include <TopAbs_ShapeEnum.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using ruvo::Tool;
using ruvo::Vec3;

// Compares each component with an absolute tolerance of 1e-9. The expectations do not stop the
// test, so one wrong point can report up to three failures under the same label.
void expectNear(const Vec3& a, const Vec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

TEST(ProfileGeometry, TypedValuesSetTheEndPoint)
{
    ruvo::FaceFrame ground;
    const Vec3 start{100, 50, 0};
    // The cursor lies 300 along +X from the start, which gives single values their direction: a
    // Line of 250 ends at x = 100 + 250 = 350, a Circle of 75 at 175.
    const Vec3 cursor{400, 50, 0};
    struct Case {
        Tool tool;
        std::vector<double> typed;
        Vec3 end;
    };
    // Two or three values are offsets from the start: 1200, 600 ends at (1300, 650, 0). A Board's
    // third value, 18, leaves the end point at z = 0, while a Line's third value raises it to 30.
    const Case cases[] = {
        {Tool::Rectangle, {1200, 600}, {1300, 650, 0}}, {Tool::Board, {600, 400, 18}, {700, 450, 0}},
        {Tool::Line, {250}, {350, 50, 0}},              {Tool::Line, {10, 20, 30}, {110, 70, 30}},
        {Tool::Circle, {75}, {175, 50, 0}},              {Tool::Polygon, {40}, {140, 50, 0}}};
    for (const Case& c : cases)
        expectNear(ruvo::profileEndPoint(int(c.tool), ground, start, cursor, c.typed), c.end, "typed end");
    expectNear(ruvo::profileEndPoint(int(Tool::Rectangle), ground, start, cursor, std::nullopt), cursor, "cursor");

    const std::pair<Tool, std::vector<double>> refused[] = {
        {Tool::Rectangle, {1200}}, {Tool::Rectangle, {1, 2, 3}}, {Tool::Circle, {1, 2}}, {Tool::Board, {5}}};
    // Paired by index with the refused inputs above; the loop bound of 4 has to follow both
    // arrays.
    const char* messages[] = {"Rectangle needs width, depth", "Rectangle needs width, depth", "Enter radius",
                              "Board needs width, depth, and optional thickness"};
    for (int i = 0; i < 4; ++i) {
        // Caught by hand because the message is compared as well as the type.
        try {
            ruvo::profileEndPoint(int(refused[i].first), ground, start, cursor, refused[i].second);
            ADD_FAILURE() << "accepted case " << i;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), messages[i]);
        }
    }
}

TEST(ProfileGeometry, RectangleFollowsATiltedFrameAndPullsIntoABox)
{
    ruvo::FaceFrame ground;
    // A cursor above the plane along X tilts the rectangle up about the X axis.
    const ruvo::FaceFrame tilted = ruvo::tiltedProfileFrame(int(Tool::Rectangle), ground, {0, 0, 0}, {300, 0, 200});
    // The cursor has no Y part, so the rectangle spans 300 along X and 200 along Z.
    expectNear(tilted.xAxis, {1, 0, 0}, "x axis kept");
    expectNear(tilted.yAxis, {0, 0, 1}, "y turned up");

    // The corner at (1200, 600, 0) is passed before the origin, and the position still has to come
    // out at the lower corner.
    ruvo::Entity rectangle = ruvo::freeRectangleEntity(ground, {1200, 600, 0}, {0, 0, 0});
    EXPECT_EQ(rectangle.kind, ruvo::EntityKind::Rectangle);
    EXPECT_DOUBLE_EQ(rectangle.width, 1200);
    EXPECT_DOUBLE_EQ(rectangle.depth, 600);
    expectNear(rectangle.position, {0, 0, 0}, "lower corner");
    std::vector<ruvo::Entity> entities{rectangle};
    // The rectangle has height 0 here, so pulling its face 1 by 720 only sets the height.
    ruvo::pushPullEdit(entities, rectangle.id, 1, 720, false);
    EXPECT_DOUBLE_EQ(entities[0].height, 720); // stays parametric
    const TopoDS_Shape box = ruvo::entityWorldShape(entities[0]);
    EXPECT_NEAR(ruvo::solidVolume(box), 1200.0 * 600.0 * 720.0, 1e-3);

    // A face of the solid now goes through the exact push/pull.
    const int top = [&] {
        // Face numbers start at 1 and their order is not assumed. Each face is pushed by -20 on a
        // copy, and the top is the one whose push lowers the highest point from 720 to 700.
        for (int i = 1; i <= ruvo::subShapeCount(box, TopAbs_FACE); ++i) {
            std::vector<ruvo::Entity> trial = entities;
            try {
                ruvo::pushPullEdit(trial, rectangle.id, i, -20, false);
            } catch (const std::exception&) {
                // A face that refuses the push is passed over; the search goes on.
                continue;
            }
            const ruvo::Bounds b = ruvo::shapeBounds(ruvo::entityWorldShape(trial[0]));
            if (std::abs(b.max.z - 700.0) < 1e-6)
                return i;
        }
        // No face has number 0, so the assertion below can tell a failed search.
        return 0;
    }();
    ASSERT_GT(top, 0);
    std::vector<ruvo::Entity> pushed = entities;
    ruvo::pushPullEdit(pushed, rectangle.id, top, -20, false);
    // Pushing a face of the solid gives up the parametric form: the kind becomes Brep and the
    // volume 1200 × 600 × 700.
    EXPECT_EQ(pushed[0].kind, ruvo::EntityKind::Brep);
    EXPECT_NEAR(ruvo::solidVolume(ruvo::entityWorldShape(pushed[0])), 1200.0 * 600.0 * 700.0, 1e-2);
    // A distance of zero and an unknown id are refused with an exception rather than ignored.
    EXPECT_THROW(ruvo::pushPullEdit(pushed, rectangle.id, top, 0.0, false), std::runtime_error);
    EXPECT_THROW(ruvo::pushPullEdit(pushed, QStringLiteral("missing"), 1, 5.0, false), std::runtime_error);

    // Locked, the pull that would only set a height refuses as the exact push does.
    std::vector<ruvo::Entity> locked{rectangle};
    // rectangle itself was never edited, only its copy in entities, so this one starts at height 0
    // and must still have it after the refusal.
    locked[0].locked = true;
    EXPECT_THROW(ruvo::pushPullEdit(locked, rectangle.id, 1, 720, false), std::runtime_error);
    EXPECT_DOUBLE_EQ(locked[0].height, 0);
}

TEST(CopyArray, CountsAndOffsets)
{
    struct Case {
        const char* text;
        int count;
        bool divide;
    };
    // The sign may stand before or after the number, in either case of x and with spaces around
    // it. The × and ÷ signs are why the text is read as UTF-8.
    for (const Case& c : {Case{"*4", 4, false}, Case{" 4 * ", 4, false}, Case{"x3", 3, false}, Case{"5X", 5, false},
                          Case{"/4", 4, true}, Case{"4÷", 4, true}, Case{"×2", 2, false}, Case{"*1000", 1000, false}}) {
        const ruvo::CopyArrayRequest request = ruvo::parseCopyArray(QString::fromUtf8(c.text));
        EXPECT_EQ(request.count, c.count) << c.text;
        EXPECT_EQ(request.divide, c.divide) << c.text;
    }
    // 1000 is accepted above and 1001 refused here, which pins the upper limit; a number without a
    // sign and a sign without a number are refused too.
    for (const char* bad : {"*0", "*1001", "*2.5", "*-3", "**4", "4", "*"})
        EXPECT_THROW(ruvo::parseCopyArray(QString::fromUtf8(bad)), std::runtime_error) << bad;

    EXPECT_TRUE(ruvo::isCopyArrayText(QStringLiteral("*4"), false));
    EXPECT_TRUE(ruvo::isCopyArrayText(QStringLiteral("/4"), false));
    EXPECT_FALSE(ruvo::isCopyArrayText(QStringLiteral("4x"), false)); // a value unless a copy is remembered
    EXPECT_TRUE(ruvo::isCopyArrayText(QStringLiteral("4x"), true));
    EXPECT_FALSE(ruvo::isCopyArrayText(QStringLiteral("1200,600"), true));

    // Repeating adds the whole offset each time: 100, 200, 300, 400.
    const auto repeat = ruvo::copyArrayOffsets({100, 0, 0}, {4, false});
    ASSERT_EQ(repeat.size(), 4u);
    expectNear(repeat.back(), {400, 0, 0}, "fourth copy");
    // Dividing splits the same offset into four steps of 25, so the copies land at 25, 50, 75 and
    // 100.
    const auto divided = ruvo::copyArrayOffsets({100, 0, 0}, {4, true});
    ASSERT_EQ(divided.size(), 4u);
    expectNear(divided.front(), {25, 0, 0}, "first step");
    expectNear(divided.back(), {100, 0, 0}, "last copy where the single copy was");
}

TEST(PushPullPreview, MovesOnlyThePickedFaceAndAddsWalls)
{
    ruvo::Mesh mesh;
    auto vertex = [](float x, float y, float z) {
        ruvo::MeshVertex v;
        v.position = {x, y, z};
        return v;
    };
    mesh.vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 0, 5), vertex(1, 0, 5),
                     vertex(1, 1, 5)};
    // Face 1 is the triangle at z = 0, from vertex 0 on; face 2 is the one at z = 5, from vertex 3
    // on.
    mesh.faceRanges = {{1, 0, 3}, {2, 3, 3}};
    mesh.lineVertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 0, 5), vertex(1, 0, 5)};
    mesh.edgeRanges = {{1, 0, 2}, {2, 2, 2}};
    const ruvo::Mesh moved = ruvo::pushPullPreviewMesh(mesh, {1}, 1, {0, 0, 1}, 10.0);
    EXPECT_FLOAT_EQ(moved.vertices[0].position[2], 10.0f);
    EXPECT_FLOAT_EQ(moved.vertices[2].position[2], 10.0f);
    EXPECT_FLOAT_EQ(moved.vertices[3].position[2], 5.0f); // another face stays
    // Six more vertices in each list are three line segments and two triangles, as much as the
    // wall along one edge takes.
    EXPECT_EQ(moved.lineVertices.size(), mesh.lineVertices.size() + 6);
    EXPECT_EQ(moved.vertices.size(), mesh.vertices.size() + 6);
    // Face numbers start at 1, so a last range with index 0 names no face of the solid.
    EXPECT_EQ(moved.faceRanges.back().index, 0);
    EXPECT_TRUE(ruvo::isProfileTool(int(Tool::Board)));
    EXPECT_TRUE(ruvo::isPushTool(int(Tool::Fillet)));
    EXPECT_FALSE(ruvo::isTransformTool(int(Tool::TapeMeasure)));
}

} // namespace
