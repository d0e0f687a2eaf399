/*
 * Checks the path from a complete JSON plan to a scene draft and its report. A layout, if present,
 * is built first and then the commands in order, under one root group; a report entry per step
 * gives its tool, parts and world bounds. Plans are raw strings, or are put together by the
 * helpers below where a count matters. Bounds are compared with worked numbers or with boxes
 * measured from the resulting entities. A refused plan must leave the caller's report as it was.
 */
#include "ai/scene_draft/scene_draft_interpreter.h"

#include "draft_support.h"
#include "tests/support/error_text.h"

#include "model/document/selection_transforms.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <string>

using namespace scene_draft_test;
using ruvo::interpretSceneDraft;
using ruvo::SceneDraftResult;
using varno_test::errorOf;

namespace {

// Reads a report vector such as min_mm. Missing elements, or a value that is no array, read as 0.
Vec3 vec(const QJsonValue& value)
{
    const QJsonArray a = value.toArray();
    return Vec3{a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble()};
}

// The text in extra is pasted in front of "commands", so it must be empty or a whole member with
// its trailing comma. Boxes are 50 wide and start 100 apart, so they stay clear of each other.
std::string boxes(int count, const char* extra = "")
{
    std::string commands;
    for (int i = 0; i < count; ++i)
        commands += std::string(i ? "," : "") + R"({"tool": "box", "at": [)" + std::to_string(i * 100)
            + R"(, 0, 0], "size": [50, 50, 50]})";
    return std::string(R"({"name": "many", "assumptions": "", )") + extra + R"("commands": [)" + commands + "]}";
}

// The root group and seventeen cabinets of 14 objects each make 239; then
// `boxes` single boxes follow.
std::string objectsPlan(int boxCount)
{
    // 1 + 17 * 14 = 239, so one box reaches 240 objects and two make 241. Even with two boxes the
    // plan has 19 commands, under the limit of 32, so the object limit is the one that gets
    // tested.
    std::string commands;
    for (int i = 0; i < 17; ++i)
        commands += std::string(i ? "," : "")
            + R"({"tool": "cabinet", "at": [0, 0, 0], "size": [600, 560, 720], "lowerShelves": 4})";
    for (int i = 0; i < boxCount; ++i)
        commands += R"(, {"tool": "box", "at": [0, 0, 0], "size": [10, 10, 10]})";
    return R"({"commands": [)" + commands + "]}";
}

// A fragment, not a complete object: it needs an opening brace before it and, because of its
// trailing comma, another member after it.
const char* kLayout = R"("layout": {"name": "flat", "at": [0, 0, 0], "width": 5000, "depth": 4000, "wallHeight": 2600,
    "perimeter": [{"side": "front"}, {"side": "rear"}], "floorFinish": "stone"}, )";

} // namespace

TEST(SceneDraftInterpreter, EveryToolBuildsUnderTheRootGroup)
{
    // The name and assumptions carry extra spaces and a line break, which must collapse to single
    // spaces. The circle has a size beside its radius, which is allowed there, while a sphere with
    // a size is refused.
    const QJsonObject plan = json(R"({
        "name": "  Living   room ", "assumptions": "walls  estimated\n from photo",
        "layout": {"name": "flat", "at": [0, 0, 0], "width": 6000, "depth": 5000, "wallHeight": 2600,
                   "floorThickness": 150, "perimeter": [{"side": "rear"}, {"side": "left"}]},
        "commands": [
          {"tool": "room_shell", "name": "study", "at": [7000, 0, 0], "size": [3000, 3000, 2800], "yaw": 90},
          {"tool": "cabinet", "at": [200, 4000, 150], "size": [600, 560, 720], "finish": "white"},
          {"tool": "niche_cabinet", "at": [1000, 4000, 150], "size": [900, 600, 2100]},
          {"tool": "pedestal_table", "at": [2500, 2000, 150], "size": [800, 800, 750], "finish": "walnut"},
          {"tool": "panel", "name": "shelf board", "at": [100, 100, 1000], "size": [18, 400, 800], "yaw": 30},
          {"tool": "cylinder", "at": [4000, 1000, 150], "size": [300, 300, 400], "colour": "#336699"},
          {"tool": "box", "at": [3000, 3000, 150], "size": [400, 300, 450]},
          {"tool": "subtract_box", "at": [0, 0, 900], "size": [600, 400, 18], "cutSize": [100, 50], "anchor": "top_right"},
          {"tool": "circle", "at": [500, 500, 150], "radius": 200, "height": 10, "size": [1, 1, 1]},
          {"tool": "sphere", "at": [1500, 1500, 1000], "radius": 100},
          {"tool": "profile", "at": [0, 2000, 150], "points": [[0,0,0],[500,0,0],[0,500,0]], "height": 40},
          {"tool": "path", "at": [0, 0, 3000], "points": [[0,0,0],[1000,0,0],[1000,1000,200]]}
        ]})");
    // The report may already hold entries; new ones are appended, which shifts the plan's steps to
    // index 1 and up.
    QJsonArray report{QJsonObject{{"tool", "move"}}};
    const SceneDraftResult result = interpretSceneDraft(plan, &report);
    const std::vector<Entity>& objects = result.project.objects;

    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.front().id, result.groupId);
    EXPECT_EQ(objects.front().kind, ruvo::EntityKind::Group);
    EXPECT_EQ(objects.front().name, "Living room");
    EXPECT_TRUE(objects.front().parentId.isEmpty());
    EXPECT_EQ(result.assumptions, "walls estimated from photo");
    for (const Entity& entity : objects) {
        if (&entity != &objects.front())
            EXPECT_NE(findEntity(objects, entity.parentId), nullptr) << entity.name.toStdString();
        if (!entity.renderMaterial.isEmpty())
            EXPECT_TRUE(result.project.renderMaterials.contains(entity.renderMaterial)) << entity.name.toStdString();
    }

    // The caller's own entry stays first; then one entry per command, the layout first.
    ASSERT_EQ(report.size(), 14);
    EXPECT_EQ(report.at(0).toObject().value("tool").toString(), "move");
    const QStringList tools{"floor_plan", "room_shell", "cabinet", "niche_cabinet", "pedestal_table", "panel",
                            "cylinder", "box", "subtract_box", "circle", "sphere", "profile", "path"};
    for (qsizetype i = 0; i < tools.size(); ++i) {
        const QJsonObject entry = report.at(i + 1).toObject();
        EXPECT_EQ(entry.value("tool").toString(), tools[i]);
        EXPECT_TRUE(entry.value("parts").isArray());
        // True for the unrotated box tool alone; subtract_box and cylinder must not claim it,
        // though their bounds are boxes as well.
        EXPECT_EQ(entry.value("is_axis_aligned_box").toBool(), tools[i] == "box");
    }
    EXPECT_EQ(report.at(3).toObject().value("name").toString(), "cabinet") << "a nameless command takes its tool word";

    // The room shell turned 90 degrees about its corner at x = 7000.
    const QJsonObject study = report.at(2).toObject();
    // At yaw 90 the local y axis points to -x, so the depth of 3000 spans x = 7000 - 3000 = 4000
    // to 7000.
    expectNear(vec(study.value("min_mm")), {4000, 0, 0});
    expectNear(vec(study.value("max_mm")), {7000, 3000, 2800});

    // The panel: built upright at the origin, then turned about "at".
    const Entity* panel = named(objects, "shelf board");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->panel.has_value());
    EXPECT_EQ(panel->panel->role, "Custom Panel");
    const double c = std::cos(30.0 * std::numbers::pi / 180.0);
    const double s = std::sin(30.0 * std::numbers::pi / 180.0);
    const QJsonObject panelEntry = report.at(6).toObject();
    // Corner (0, 400) turns to (-400s, 400c) and gives the lowest x, 100 - 200 = -100. Corner (18,
    // 0) gives the highest x, about 115.59, and corner (18, 400) the highest y, 100 + 9 + 346.41 =
    // 455.41.
    expectNear(vec(panelEntry.value("min_mm")), {100 - 400 * s, 100, 1000}, 1e-6);
    expectNear(vec(panelEntry.value("max_mm")), {100 + 18 * c, 100 + 18 * s + 400 * c, 1800}, 1e-6);

    // The cylinder's "at" is its bounding box corner; the box's "at" its corner too.
    expectNear(vec(report.at(7).toObject().value("min_mm")), {4000, 1000, 150});
    expectNear(vec(report.at(7).toObject().value("max_mm")), {4300, 1300, 550});
    expectNear(vec(report.at(8).toObject().value("max_mm")), {3400, 3300, 600});
    EXPECT_EQ(named(objects, "cylinder")->color, QColor("#336699"));

    // The layout's floor plan stands at its own "at", its height the wall plus the slab.
    const QJsonObject flat = report.at(1).toObject();
    expectNear(vec(flat.value("min_mm")), {0, 0, 0});
    // The 2600 of wall stands on the 150 slab, which makes 2750.
    expectNear(vec(flat.value("max_mm")), {6000, 5000, 2750});
}

TEST(SceneDraftInterpreter, ReportCoversEveryPartButListsTwelve)
{
    QJsonArray report;
    const SceneDraftResult result = interpretSceneDraft(
        json(R"({"commands": [{"tool": "cabinet", "name": "tall", "at": [500, 0, 0], "size": [800, 560, 2000],
                               "lowerShelves": 8, "yaw": 0.5}]})"),
        &report);
    EXPECT_EQ(result.project.objects.front().name, "AI 設計");
    ASSERT_EQ(report.size(), 1);
    const QJsonObject entry = report.at(0).toObject();
    const QJsonArray parts = entry.value("parts").toArray();
    EXPECT_EQ(parts.size(), 12);

    // Independent union of every solid's world box, and the first twelve in order.
    Bounds all;
    // Tells whether a real box has been stored yet: the first solid's box replaces the default
    // bounds and is not united with them.
    bool any = false;
    int index = 0;
    for (const Entity& entity : result.project.objects) {
        if (entity.kind == ruvo::EntityKind::Group)
            continue;
        const Bounds box = worldBox(result.project.objects, entity);
        // Solids past the twelfth are not listed but still enter the union, so the entry's bounds
        // must cover more than its list.
        if (index < 12) {
            const QJsonObject part = parts.at(index).toObject();
            EXPECT_EQ(part.value("name").toString(), entity.name);
            expectNear(vec(part.value("min_mm")), box.min, 1e-6);
            expectNear(vec(part.value("max_mm")), box.max, 1e-6);
        }
        ++index;
        any ? all.unite(box) : void(all = box);
        any = true;
    }
    EXPECT_GT(index, 12);
    expectNear(vec(entry.value("min_mm")), all.min, 1e-6);
    expectNear(vec(entry.value("max_mm")), all.max, 1e-6);
    EXPECT_FALSE(entry.value("is_axis_aligned_box").toBool());
    const Entity& cabinet = result.project.objects.at(1);
    EXPECT_TRUE(cabinet.furniture);
    expectNear(cabinet.rotation, {0, 0, 0.5});
}

TEST(SceneDraftInterpreter, LayoutAloneAndThirtyTwoCommandsBesideIt)
{
    QJsonArray report;
    // A layout is enough on its own: no "commands" member is given, and the report gets a single
    // entry for the floor plan.
    const SceneDraftResult alone =
        interpretSceneDraft(json((std::string("{") + kLayout + R"("name": "x"})").c_str()), &report);
    ASSERT_EQ(report.size(), 1);
    const std::vector<Entity>& objects = alone.project.objects;
    EXPECT_EQ(objects.at(1).name, "flat");
    EXPECT_EQ(objects.at(1).parentId, alone.groupId);
    EXPECT_EQ(childrenOf(objects, alone.groupId).size(), 1u);
    EXPECT_EQ(alone.project.renderMaterials.value(named(objects, "地台")->renderMaterial).name, "stone");

    QJsonArray full;
    // The layout does not count towards the 32 commands, hence 33 entries. The next test shows a
    // plan of 33 commands being refused.
    interpretSceneDraft(json(boxes(32, kLayout).c_str()), &full);
    EXPECT_EQ(full.size(), 33);
}

TEST(SceneDraftInterpreter, RefusalsCommitNothingToTheReport)
{
    const char* incomplete = "AI 回覆的座標或尺寸不完整。 / AI returned an incomplete coordinate or size.";
    const char* outOfRange = "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range.";
    const char* unknownField = "AI 回覆包含未知工具設定。 / The AI command contains an unknown field.";
    const char* unsupported = "未支援 AI 要使用的建模工具。 / The proposed modelling tool is not supported.";
    const char* tooMany = "AI 建議嘅物件太多，請拆開幾部分生成。 / Split this design into smaller parts.";
    // A floor_plan command is turned away with or without a layout, and before its missing
    // position and size are noticed. A missing layout wallHeight counts as out of range, a missing
    // "at" as incomplete. Tool words are case-sensitive, and a setting the tool does not take,
    // such as nicheHeight on a plain cabinet, is an unknown field. A layout that is no object is
    // refused even beside a valid command.
    const struct {
        // Some rows lie just past a limit: 30001 for a position, 0.5 for a size, 361 for yaw, 401
        // against 400 for the cylinder's diameters. The next test has the accepted neighbours
        // 30000, 1, -360 and 400.0000001.
        std::string plan;
        const char* message;
    } rows[] = {
        {boxes(33), "AI 建議嘅建模步驟太多。 / Too many modelling steps."},
        {R"({"commands": [{"tool": "floor_plan", "at": [0,0,0], "size": [1,1,1]}]})",
         "請將全張平面圖放入同一佈局。 / Place the entire floor plan in the layout object."},
        {std::string("{") + kLayout + R"("commands": [{"tool": "floor_plan"}]})",
         "請將全張平面圖放入同一佈局。 / Place the entire floor plan in the layout object."},
        {R"({"name": "empty", "commands": []})", "AI 未提供可執行的建模步驟。 / AI did not return a usable modelling plan."},
        {R"({"commands": "box"})", "AI 未提供可執行的建模步驟。 / AI did not return a usable modelling plan."},
        {R"({"commands": [{"tool": "Box", "at": [0,0,0], "size": [1,1,1]}]})", unsupported},
        {R"({"commands": [{"at": [0,0,0], "size": [1,1,1]}]})", unsupported},
        {R"({"commands": ["box"]})", unsupported},
        {R"({"commands": [{"tool": "box", "at": [0,0,0], "size": [10,10,10], "radius": 5}]})", unknownField},
        {R"({"commands": [{"tool": "cabinet", "at": [0,0,0], "size": [600,560,720], "nicheHeight": 300}]})",
         unknownField},
        {R"({"layout": {"name": "a", "at": [0,0,0], "width": 4000, "depth": 4000}, "commands": []})", outOfRange},
        {R"({"layout": {"name": "a", "width": 4000, "depth": 4000, "wallHeight": 2600}, "commands": []})", incomplete},
        {R"({"layout": "rooms", "commands": [{"tool": "box", "at": [0,0,0], "size": [10,10,10]}]})", incomplete},
        {R"({"layout": {"at": [0,0,0], "width": 4000, "depth": 4000, "wallHeight": 2600, "floorThickness": 4},
             "commands": []})",
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {R"({"layout": {"at": [0,0,0], "width": 4000, "depth": 4000, "wallHeight": 2600, "walls": []}})", unknownField},
        {R"({"commands": [{"tool": "box", "at": [0,0], "size": [10,10,10]}]})", incomplete},
        {R"({"commands": [{"tool": "box", "at": [0,0,30001], "size": [10,10,10]}]})", outOfRange},
        {R"({"commands": [{"tool": "box", "at": [0,0,0], "size": [10,0.5,10]}]})", outOfRange},
        {R"({"commands": [{"tool": "box", "at": [0,0,0]}]})", incomplete},
        {R"({"commands": [{"tool": "box", "at": [0,0,0], "size": [10,10,10], "yaw": 361}]})",
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {R"({"commands": [{"tool": "box", "at": [0,0,0], "size": [10,10,10], "finish": "gold"}]})",
         "未知材質。 / Unknown material."},
        {R"({"commands": [{"tool": "box", "at": [0,0,0], "size": [10,10,10], "colour": "red"}]})",
         "無效顏色。 / Invalid colour."},
        {R"({"commands": [{"tool": "cylinder", "at": [0,0,0], "size": [400,401,700]}]})",
         "圓柱的兩個直徑須相同。 / Cylinder diameters must match."},
        {R"({"commands": [{"tool": "sphere", "at": [0,0,0], "radius": 10, "size": [20,20,20]}]})",
         "請用半徑設定球體尺寸。 / Use radius to size the sphere."},
        {R"({"commands": [{"tool": "box", "at": [0,0,0], "size": [10,10,10]},
                          {"tool": "box", "at": [0,0,0], "size": [10,10,10], "colour": "#12345"}]})",
         "無效顏色。 / Invalid colour."},
        {objectsPlan(2), tooMany},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plan);
        // One entry is there from the start, so the size check catches lost entries as well as
        // added ones. The plan with a valid box before a bad one shows that steps already built go
        // unreported when a later one fails.
        QJsonArray report{QJsonObject{{"tool", "move"}}};
        EXPECT_EQ(errorOf([&] { interpretSceneDraft(json(row.plan.c_str()), &report); }), row.message);
        EXPECT_EQ(report.size(), 1) << "the caller's report keeps only its own entries";
    }
}

TEST(SceneDraftInterpreter, AcceptedEdgesOfTheLimits)
{
    // Diameters equal within 1e-7, an ignored size on a circle, names cut to their lengths.
    const std::string longName(120, 'n');
    // The texts are longer than their limits: 120 letters are cut to 90 for the plan's name and to
    // 80 for a command's, and 500 to 450 for the assumptions. The circle's impossible size is
    // ignored, not range-checked.
    const QJsonObject plan = json((R"({"name": ")" + longName + R"(", "assumptions": ")" + std::string(500, 'a')
                                   + R"(", "commands": [
        {"tool": "cylinder", "name": ")" + longName + R"(", "at": [0,0,0], "size": [400, 400.0000001, 700]},
        {"tool": "circle", "at": [0,0,0], "radius": 10, "height": 5, "size": [99999, 0, -1]},
        {"tool": "box", "at": [-30000, 30000, 0], "size": [1, 20000, 1], "yaw": -360}]})")
                                      .c_str());
    QJsonArray report;
    const SceneDraftResult result = interpretSceneDraft(plan, &report);
    EXPECT_EQ(result.project.objects.front().name.size(), 90);
    EXPECT_EQ(result.assumptions.size(), 450);
    EXPECT_EQ(result.project.objects.at(1).name.size(), 80);
    EXPECT_EQ(result.project.objects.at(2).kind, ruvo::EntityKind::Circle);
    // The flag goes by the yaw value itself, so a full turn does not count as unrotated.
    EXPECT_FALSE(report.at(2).toObject().value("is_axis_aligned_box").toBool()) << "yaw -360 is not within 1e-7 of 0";

    // The report is optional, so null is accepted. 239 + 1 = 240 objects is the largest accepted
    // count, as 241 is refused above.
    EXPECT_EQ(interpretSceneDraft(json(objectsPlan(1).c_str()), nullptr).project.objects.size(), 240u);
}
