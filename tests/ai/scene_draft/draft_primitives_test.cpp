/*
 * Checks that drawing commands for profiles, paths, spheres and circles become entities with the
 * right geometry. The build helper parses a command and calls the builder with a fixed parent,
 * name and material, and each test then measures the shape either in the entity's own frame or
 * placed in the world. Areas, volumes and edge counts are worked out independently of the builder.
 * The last test pins which message each refused command gives.
 */
#include "ai/scene_draft/draft_primitives.h"

#include "draft_support.h"
#include "tests/support/error_text.h"

#include "geometry/exact/brep_payload.h"
#include "model/records/project_data.h"

#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace scene_draft_test;
using ruvo::buildDraftPrimitive;
using ruvo::DraftMaterial;
using varno_test::errorOf;

namespace {

// Its colour and id are looked for on the built entity, so they are distinct values that a default
// would not match.
const DraftMaterial kMaterial{QColor("#112233"), QStringLiteral("material-id"), QStringLiteral("oak")};

Entity build(const char* tool, const char* command, const Vec3& at = {}, double yaw = 0.0)
{
    return buildDraftPrimitive(json(command), QStringLiteral("root"), QStringLiteral("part"), QString::fromLatin1(tool),
                               at, yaw, kMaterial);
}

TopoDS_Shape localShape(const Entity& entity)
{
    return ruvo::entityShape(entity);
}

// Searches the whole shape for a sub-shape of the given type, so a solid also holds faces and
// edges.
bool holds(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    return TopExp_Explorer(shape, type).More();
}

} // namespace

TEST(DraftPrimitives, ProfileIsAFaceOrAPrismOfItsOutline)
{
    // An L outline, its area computed here by the shoelace formula.
    const char* points = R"([[0,0,0],[400,0,0],[400,100,0],[100,100,0],[100,300,0],[0,300,0]])";
    double area = 0.0;
    const double xy[6][2] = {{0, 0}, {400, 0}, {400, 100}, {100, 100}, {100, 300}, {0, 300}};
    // The index wraps so that the last point pairs with the first. The L comes to 400 * 100 + 100
    // * 200 = 60000.
    for (int i = 0; i < 6; ++i)
        area += xy[i][0] * xy[(i + 1) % 6][1] - xy[(i + 1) % 6][0] * xy[i][1];
    area = std::fabs(area) / 2.0;

    const Entity prism = build("profile", (std::string(R"({"points": )") + points + R"(, "height": 50})").c_str(),
                               Vec3{1000, 2000, 0});
    EXPECT_EQ(prism.kind, ruvo::EntityKind::Brep);
    EXPECT_NEAR(ruvo::solidVolume(localShape(prism)), area * 50.0, 1e-6);
    expectBox(ruvo::shapeBounds(ruvo::entityWorldShape(prism)), {1000, 2000, 0}, {1400, 2300, 50});
    EXPECT_EQ(prism.parentId, "root");
    EXPECT_EQ(prism.name, "part");
    EXPECT_EQ(prism.renderMaterial, "material-id");
    EXPECT_EQ(prism.color, QColor("#112233"));

    // A height that is absent, zero or as small as 1e-7 gives a flat face, not a sliver of a
    // solid.
    for (const char* height : {"", R"(, "height": 0)", R"(, "height": 1e-7)"}) {
        SCOPED_TRACE(height);
        const Entity face = build("profile", (std::string(R"({"points": )") + points + height + "}").c_str());
        EXPECT_FALSE(holds(localShape(face), TopAbs_SOLID));
        EXPECT_NEAR(ruvo::surfaceArea(localShape(face)), area, 1e-6);
    }
    // At height 1 the volume equals the area in number, and there is a solid again.
    const Entity thin = build("profile", (std::string(R"({"points": )") + points + R"(, "height": 1})").c_str());
    EXPECT_NEAR(ruvo::solidVolume(localShape(thin)), area, 1e-6);
}

TEST(DraftPrimitives, ClosingPointIsDroppedAndYawTurnsAboutAt)
{
    const Entity open = build("profile", R"({"points": [[0,0,0],[300,0,0],[0,200,0]]})");
    const Entity closed = build("profile", R"({"points": [[0,0,0],[300,0,0],[0,200,0],[0,0,0]]})");
    EXPECT_NEAR(ruvo::surfaceArea(localShape(closed)), 30000.0, 1e-6);
    EXPECT_NEAR(ruvo::surfaceArea(localShape(open)), 30000.0, 1e-6);
    // Keeping the repeated first point would add an edge of zero length; three edges show that it
    // was dropped.
    EXPECT_EQ(ruvo::subShapeCount(localShape(closed), TopAbs_EDGE), 3);

    const Entity turned = build("profile", R"({"points": [[0,0,0],[300,0,0],[0,200,0]]})", Vec3{500, 0, 0}, 90.0);
    expectNear(turned.rotation, {0, 0, 90});
    // A quarter turn sends {300, 0} to {0, 300} and {0, 200} to {-200, 0}; adding x = 500
    // afterwards gives 300 to 500 in x and 0 to 300 in y.
    expectBox(ruvo::shapeBounds(ruvo::entityWorldShape(turned)), {300, 0, 0}, {500, 300, 0});

    // A point within the plane tolerance keeps its z.
    const Entity nearlyFlat = build("profile", R"({"points": [[0,0,5e-8],[300,0,0],[0,200,0]]})");
    EXPECT_TRUE(holds(localShape(nearlyFlat), TopAbs_FACE));
}

// Four points give three edges and four vertices, so no closing edge is added. The second leg
// rises to z = 500, which a profile would refuse.
TEST(DraftPrimitives, PathIsAnOpenWireThatMayLeaveThePlane)
{
    const Entity path = build("path", R"({"points": [[0,0,0],[1000,0,0],[1000,0,500],[1000,800,500]]})");
    const TopoDS_Shape shape = localShape(path);
    EXPECT_FALSE(holds(shape, TopAbs_FACE));
    EXPECT_EQ(ruvo::subShapeCount(shape, TopAbs_EDGE), 3);
    EXPECT_EQ(ruvo::subShapeCount(shape, TopAbs_VERTEX), 4);
    expectBox(ruvo::shapeBounds(shape), {0, 0, 0}, {1000, 800, 500});
}

TEST(DraftPrimitives, SphereAndCircle)
{
    // The position is the sphere's centre, not its corner: 100 - 250 = -150 and 100 + 250 = 350 in
    // x.
    const Entity sphere = build("sphere", R"({"radius": 250})", Vec3{100, 200, 300});
    EXPECT_EQ(sphere.name, "part");
    EXPECT_DOUBLE_EQ(sphere.width, 500.0);
    EXPECT_DOUBLE_EQ(sphere.height, 500.0);
    EXPECT_NEAR(ruvo::solidVolume(ruvo::entityWorldShape(sphere)), 4.0 / 3.0 * std::numbers::pi * std::pow(250.0, 3),
                1e-3);
    expectBox(ruvo::shapeBounds(ruvo::entityWorldShape(sphere)), {-150, -50, 50}, {350, 450, 550}, 1e-5);

    // Without a height the circle stays a flat disc; with one it becomes a cylinder.
    const Entity disc = build("circle", R"({"radius": 40})");
    EXPECT_EQ(disc.kind, ruvo::EntityKind::Circle);
    EXPECT_DOUBLE_EQ(disc.radius, 40.0);
    EXPECT_DOUBLE_EQ(disc.height, 0.0);
    const Entity cylinder = build("circle", R"({"radius": 40, "height": 100})", Vec3{0, 0, 10});
    EXPECT_NEAR(ruvo::solidVolume(ruvo::entityWorldShape(cylinder)), std::numbers::pi * 1600.0 * 100.0, 1e-6);
}

TEST(DraftPrimitives, RefusalsInTheirOrder)
{
    const char* morePoints = "輪廓未有足夠嘅點。 / The drawing needs more profile points.";
    const char* range = "AI 回覆的設定超出範圍。 / An AI setting is out of range.";
    // The points run from 0 to 4.8 radians on a circle of radius 1000, less than a full turn, so
    // they are distinct, flat and do not close. Only their number can cause the refusal, which
    // uses the same message as too few points.
    std::string fortyNine = R"({"points": [)";
    for (int i = 0; i < 49; ++i)
        fortyNine += (i ? "," : "") + std::string("[") + std::to_string(std::cos(i * 0.1) * 1000) + ","
            + std::to_string(std::sin(i * 0.1) * 1000) + ",0]";
    fortyNine += "]}";
    // Where a command could break several rules, the message shows which check comes first. Three
    // points that end on the first pass the count, then leave two once the closing point goes, so
    // the complaint is about distinct points. A path of two equal points is reported as an overlap
    // instead. A z of 2e-7 leaves the plane, although 5e-8 is accepted above.
    const struct {
        const char* tool;
        std::string command;
        const char* message;
    } rows[] = {
        {"sphere", R"({})", "未有球體半徑。 / A sphere radius is required."},
        {"sphere", R"({"size": [1,1,1]})", "未有球體半徑。 / A sphere radius is required."},
        {"sphere", R"({"radius": 10, "size": [1,1,1]})", "請用半徑設定球體尺寸。 / Use radius to size the sphere."},
        {"sphere", R"({"radius": 0.05})", range},
        {"sphere", R"({"radius": "10"})", range},
        {"circle", R"({})", "未有圓形半徑。 / A circle radius is required."},
        {"circle", R"({"radius": 0.05})", range},
        {"circle", R"({"radius": 5, "height": -1})", range},
        {"profile", fortyNine, morePoints},
        {"profile", R"({"points": [[0,0,0],[1,0,0]]})", morePoints},
        {"profile", R"({"points": "square"})", morePoints},
        {"path", R"({"points": [[0,0,0]]})", morePoints},
        {"profile", R"({"points": [[0,0,0],[300,0,0],[0,0,0]]})",
         "輪廓未有足夠嘅不同點。 / The drawing needs distinct points."},
        {"profile", R"({"points": [[0,0,0],[300,0,2e-7],[0,200,0]]})",
         "輪廓點必須喺同一個 XY 平面。 / Profile points must be in the XY plane."},
        {"profile", R"({"points": [[0,0,0],[300,0,0],[300,0,0],[0,200,0]]})",
         "相鄰兩點重疊。 / Consecutive points overlap."},
        {"path", R"({"points": [[0,0,0],[0,0,0]]})", "相鄰兩點重疊。 / Consecutive points overlap."},
        {"path", R"({"points": [[0,0],[1,0,0]]})", "AI 回覆的座標或尺寸不完整。 / AI returned an incomplete coordinate or size."},
        {"path", R"({"points": [[0,0,0],[30001,0,0]]})",
         "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range."},
        {"profile", R"({"points": [[0,0,0],[300,0,0],[0,200,0]], "height": 20001})", range},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(errorOf([&] { build(row.tool, row.command.c_str()); }), row.message);
    }
}
