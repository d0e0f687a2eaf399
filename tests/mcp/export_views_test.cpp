// The drawing views an agent's DXF export asks for.
#include "mcp/tools/export_views.h"
#include "model/records/project_data.h"
#include "tests/mcp/desktop_fixture.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using varno_test::errorOf;

namespace {

// A project with the least an export needs: one group, one box inside it and two saved drawings.
// Tests hold it as const and reach the objects through the ids kept here.
struct Exported {
    ruvo::ProjectData project;
    QString groupId;
    QString boxId;

    Exported()
    {
        const ruvo::Entity cabinets = mcp_test::group("Cabinets");
        const ruvo::Entity cabinet = mcp_test::box("Cabinet", {0, 0, 0}, 100, cabinets.id);
        groupId = cabinets.id;
        boxId = cabinet.id;
        project.objects = {cabinets, cabinet};
        for (const char* name : {"Kitchen plan", "Kitchen front"}) {
            ruvo::DrawingView saved;
            // Each saved drawing gets its own id, because drawings are asked for by id and a
            // repeated one is refused. Fields other than id and name keep their defaults.
            saved.id = ruvo::newId();
            saved.name = QString::fromLatin1(name);
            project.drawings.push_back(saved);
        }
    }

    // `arguments` is taken by value, so adding the operation leaves the caller's object as it was.
    // `views({})` therefore stands for an export with no settings at all.
    std::vector<ruvo::DrawingView> views(QJsonObject arguments, const QList<QString>& objectIds = {}) const
    {
        arguments.insert("operation", "export");
        return ruvo::mcpExportViews(project, arguments, objectIds);
    }
};

// Reduces the views to their type numbers, so that one comparison covers both the count and the
// order.
QList<int> typesOf(const std::vector<ruvo::DrawingView>& views)
{
    QList<int> types;
    for (const ruvo::DrawingView& view : views)
        types.append(view.type);
    return types;
}

} // namespace

TEST(McpExportViews, FreshProjectionsFollowTheNamesInTheirOrder)
{
    const Exported fixture;
    const std::vector<ruvo::DrawingView> plan = fixture.views({});
    // Stops the test here on a wrong count, since the checks below index the first view.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].type, ruvo::DrawingTop);
    EXPECT_EQ(plan[0].name, "Top / 頂視");
    EXPECT_EQ(plan[0].sourceProjectId, fixture.project.projectId);
    // No object ids were passed, so the view names no sources.
    EXPECT_TRUE(plan[0].sources.isEmpty());
    EXPECT_TRUE(plan[0].hiddenLines);
    EXPECT_FALSE(plan[0].id.isEmpty());

    const std::vector<ruvo::DrawingView> all = fixture.views(
        {{"views", QJsonArray{"iso", "section", "back", "left", "right", "front", "plan"}}, {"hidden_lines", false},
         {"section_depth_mm", -250}},
        {fixture.boxId});
    // The names were given in an order that is neither ascending nor the enum's, so a sorted
    // result would fail: iso is 6, section 3, back 5, and so on down to plan, 0.
    EXPECT_EQ(typesOf(all), (QList<int>{6, 3, 5, 4, 2, 1, 0}));
    for (const ruvo::DrawingView& view : all) {
        EXPECT_EQ(view.sources, QList<QString>{fixture.boxId});
        EXPECT_FALSE(view.hiddenLines);
        EXPECT_TRUE(view.frameGroupId.isEmpty());
        // The depth of -250 reaches the section view alone. The other six are compared with a
        // default-constructed view, so a changed default needs no edit here.
        EXPECT_EQ(view.sectionDepth, view.type == ruvo::DrawingSection ? -250.0 : ruvo::DrawingView().sectionDepth);
    }
    EXPECT_EQ(all[0].name, "ISO / 等角");
    // Fresh views are never stored.
    EXPECT_EQ(fixture.project.drawings.size(), 2u);
}

// A frame group is set when the export names exactly one object and that object is a group. A
// group together with a box, or a box alone, leaves it empty.
TEST(McpExportViews, OneGroupFramesEveryFreshView)
{
    const Exported fixture;
    for (const ruvo::DrawingView& view : fixture.views({{"views", QJsonArray{"plan", "front"}}}, {fixture.groupId}))
        EXPECT_EQ(view.frameGroupId, fixture.groupId);
    for (const ruvo::DrawingView& view : fixture.views({}, {fixture.groupId, fixture.boxId}))
        EXPECT_TRUE(view.frameGroupId.isEmpty());
    for (const ruvo::DrawingView& view : fixture.views({}, {fixture.boxId}))
        EXPECT_TRUE(view.frameGroupId.isEmpty());
}

TEST(McpExportViews, SavedDrawingsAreCopiedInTheOrderAsked)
{
    const Exported fixture;
    const auto& saved = fixture.project.drawings;
    // Asks for the second drawing before the first, so a result in the project's own order would
    // fail.
    const std::vector<ruvo::DrawingView> views = fixture.views({{"drawing_ids", QJsonArray{saved[1].id, saved[0].id}}});
    ASSERT_EQ(views.size(), 2u);
    // Compares whole records, id included: a saved drawing keeps its id when exported.
    EXPECT_EQ(views[0], saved[1]);
    EXPECT_EQ(views[1], saved[0]);
}

TEST(McpExportViews, RefusesWhatCannotBeExported)
{
    const Exported fixture;
    const QString saved = fixture.project.drawings[0].id;
    // One more than the limit of 24. It repeats a single valid id, yet the expected message is the
    // one about the count, so the count is checked before distinctness.
    QJsonArray twentyFive;
    for (int i = 0; i < 25; ++i)
        twentyFive.append(saved);
    // Each row pairs arguments with the exact message expected. The row of eight views also
    // repeats "plan" but expects the count message, so there too the length is checked before
    // duplicates.
    const struct {
        QJsonObject arguments;
        const char* error;
    } cases[] = {
        {{{"views", QJsonArray{"plan", "plan"}}}, "Choose distinct plan, front, back, left, right, iso or section views."},
        {{{"views", QJsonArray{"Plan"}}}, "Choose distinct plan, front, back, left, right, iso or section views."},
        {{{"views", QJsonArray{7}}}, "Choose distinct plan, front, back, left, right, iso or section views."},
        {{{"views", QJsonArray{}}}, "Supply up to seven distinct views."},
        {{{"views", "plan"}}, "Supply up to seven distinct views."},
        {{{"views", QJsonArray{"plan", "front", "right", "section", "left", "back", "iso", "plan"}}},
         "Supply up to seven distinct views."},
        {{{"views", QJsonArray{"plan"}}, {"section_depth_mm", 100}}, "section_depth_mm requires a section view."},
        {{{"views", QJsonArray{"section"}}, {"section_depth_mm", 2e7}},
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {{{"hidden_lines", "true"}}, "Use true or false for boolean parameters."},
        {{{"drawing_ids", QJsonArray{saved}}, {"hidden_lines", false}},
         "Use saved drawing_ids or specify settings for a fresh projection."},
        {{{"drawing_ids", QJsonArray{saved}}, {"views", QJsonArray{"plan"}}},
         "Use saved drawing_ids or specify settings for a fresh projection."},
        {{{"drawing_ids", QJsonArray{}}}, "Supply up to 24 saved drawing IDs."},
        {{{"drawing_ids", twentyFive}}, "Supply up to 24 saved drawing IDs."},
        {{{"drawing_ids", QJsonArray{saved, saved}}}, "Drawing IDs must be distinct and present in varno_project inspect."},
        {{{"drawing_ids", QJsonArray{"missing"}}}, "Drawing IDs must be distinct and present in varno_project inspect."},
        {{{"format", "dwg"}}, "Unexpected surface parameter: format"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(errorOf([&] { fixture.views(each.arguments); }), each.error)
            << QJsonDocument(each.arguments).toJson().toStdString();
}
