// varno_scene: the project, one page of objects, the selection and the edit context.
#include "mcp/tools/scene_listing.h"
#include "model/document/document.h"
#include "model/document/selection_manager.h"
#include "model/records/polygon_mesh.h"
#include "tests/mcp/mcp_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using mcp_test::parsed;
using varno_test::errorOf;

namespace {

// Keeps the reply's order, so comparing the result with a list of ids checks both the content and
// the sequence.
QStringList idsOf(const QJsonObject& reply)
{
    QStringList ids;
    for (const QJsonValue& each : reply.value("objects").toArray())
        ids.append(each.toObject().value("object_id").toString());
    return ids;
}

// `top` top-level boxes, then a group holding `children` boxes.
struct Scene {
    ruvo::Document document;
    ruvo::SelectionManager selection;
    // Holds the group's id too, as its last entry, when the scene has children.
    QStringList top;
    QStringList children;
    QString group;

    Scene(int topCount, int childCount)
    {
        ruvo::ProjectData project;
        for (int i = 0; i < topCount; ++i) {
            project.objects.emplace_back(ruvo::EntityKind::Rectangle);
            top.append(project.objects.back().id);
        }
        if (childCount > 0) {
            // The group goes into the project ahead of its children, so project order is the
            // top-level ids followed by the child ids. The paging and filter tests compare against
            // exactly that order.
            ruvo::Entity folder(ruvo::EntityKind::Group);
            group = folder.id;
            top.append(group);
            project.objects.push_back(folder);
            for (int i = 0; i < childCount; ++i) {
                ruvo::Entity child(ruvo::EntityKind::Rectangle);
                child.parentId = group;
                children.append(child.id);
                project.objects.push_back(child);
            }
        }
        document.reset(project);
    }

    // Takes the tool arguments as JSON text. Errors thrown by the listing pass through, which is
    // what errorOf relies on in the refusal tests.
    QJsonObject list(const char* arguments) const
    {
        return ruvo::mcpSceneListing(document, selection, parsed(arguments));
    }
};

} // namespace

TEST(McpSceneListing, PagesInProjectOrder)
{
    // With 30 objects and the default page of 24, the first page ends at next_offset 24 and the
    // second holds the remaining 6. A page that reaches the end carries no next_offset key at all.
    const Scene scene(30, 0);
    const QJsonObject first = scene.list("{}");
    EXPECT_EQ(idsOf(first), scene.top.mid(0, 24));
    EXPECT_EQ(first.value("next_offset"), QJsonValue(24));
    const QJsonObject second = scene.list(R"({"offset": 24})");
    EXPECT_EQ(idsOf(second), scene.top.mid(24));
    EXPECT_FALSE(second.contains("next_offset"));
    // An offset past the last object gives an empty page, not an error.
    EXPECT_TRUE(idsOf(scene.list(R"({"offset": 31})")).isEmpty());
    EXPECT_FALSE(scene.list(R"({"offset": 31})").contains("next_offset"));
    EXPECT_EQ(idsOf(scene.list(R"({"offset": 5, "limit": 1})")), scene.top.mid(5, 1));
    EXPECT_EQ(idsOf(scene.list(R"({"limit": 100})")).size(), 30);
    // Paging numbers that are not whole 32-bit numbers take their defaults.
    EXPECT_EQ(idsOf(scene.list(R"({"offset": 2.5, "limit": "3"})")), scene.top.mid(0, 24));

    EXPECT_EQ(first.value("project_id"), QJsonValue(scene.document.data().projectId));
    EXPECT_EQ(first.value("revision"), QJsonValue(QString::number(scene.document.revision())));
    EXPECT_EQ(first.value("units"), QJsonValue("mm"));
    EXPECT_EQ(first.value("object_count"), QJsonValue(30));
    EXPECT_EQ(first.value("mcp_version"), QJsonValue("1.7.0"));
    EXPECT_EQ(first.value("edit_context"), QJsonValue(""));
    EXPECT_EQ(first.value("selected"), QJsonValue(QJsonArray{}));

    // The boundary case: 24 objects fill one default page exactly, so there must be no next_offset
    // pointing at an empty second page.
    const Scene exact(24, 0);
    EXPECT_EQ(idsOf(exact.list("{}")).size(), 24);
    EXPECT_FALSE(exact.list("{}").contains("next_offset"));
}

TEST(McpSceneListing, PagingLimitsAreRefused)
{
    const Scene scene(3, 0);
    // 0 and 101 sit just outside the allowed limits of 1 to 100. Unlike fractions or text, these
    // are whole numbers, so they are refused and not replaced by defaults.
    for (const char* arguments : {R"({"limit": 0})", R"({"limit": 101})", R"({"offset": -1})"})
        EXPECT_EQ(errorOf([&] { scene.list(arguments); }),
                  "Use an offset of zero or more and a page limit from 1 to 100.")
            << arguments;
}

TEST(McpSceneListing, ParentFilterListsOneLevel)
{
    // Two boxes, one group and three children make six objects, three of them at the top level.
    const Scene scene(2, 3);
    EXPECT_EQ(idsOf(scene.list("{}")), scene.top + scene.children);
    // Leaving parent_id out lists all levels, while an empty string lists the top level only.
    EXPECT_EQ(idsOf(scene.list(R"({"parent_id": ""})")), scene.top);
    const QJsonObject inside = ruvo::mcpSceneListing(scene.document, scene.selection, {{"parent_id", scene.group}});
    EXPECT_EQ(idsOf(inside), scene.children);
    // The count stays that of the whole project.
    EXPECT_EQ(inside.value("object_count"), QJsonValue(6));
    // An existing box without children gives an empty page; only an id that matches no object is
    // an error.
    EXPECT_TRUE(idsOf(ruvo::mcpSceneListing(scene.document, scene.selection, {{"parent_id", scene.top.first()}}))
                    .isEmpty());
    EXPECT_EQ(errorOf([&] { scene.list(R"({"parent_id": "nowhere"})"); }), "The requested group does not exist.");
    // A parent id that is no text reads as the top level.
    EXPECT_EQ(idsOf(scene.list(R"({"parent_id": 5})")), scene.top);
}

TEST(McpSceneListing, SelectionAndObjectDescriptions)
{
    Scene scene(1, 2);
    // Works on a copy of the project and resets the document with it. The ids must survive that
    // round trip, because the expectations below still use the ones collected by Scene.
    ruvo::ProjectData project = scene.document.data();
    ruvo::Entity mesh(ruvo::EntityKind::Mesh);
    ruvo::PolygonMesh triangle;
    triangle.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    triangle.triangles = {{0, 1, 2}};
    mesh.geometryData = ruvo::encodePolygonMeshData(triangle);
    mesh.name = QStringLiteral("Vase");
    mesh.layer = QStringLiteral("Decor");
    mesh.locked = true;
    mesh.visible = false;
    project.objects.push_back(mesh);
    scene.document.reset(project);
    scene.selection.editContext = scene.group;
    // The middle number selects the part and the last is its index: 1 reads as face, 2 as edge and
    // 3 as point. The 9 used for the mesh below matches none of these and reads as object.
    scene.selection.items.push_back({scene.children[0], 1, 7});
    scene.selection.items.push_back({scene.children[1], 2, 3});
    scene.selection.items.push_back({scene.top[0], 3, 1});
    scene.selection.items.push_back({mesh.id, 9, 0});
    // Brings the selection to 154 entries, so the 100 expected below shows that the reply cuts it
    // off. The first four stay in front and can be checked by position.
    for (int i = 0; i < 150; ++i)
        scene.selection.items.push_back({scene.top[0], 0, 0});

    const QJsonObject reply = scene.list("{}");
    const QJsonArray selected = reply.value("selected").toArray();
    ASSERT_EQ(selected.size(), 100);
    EXPECT_EQ(selected.at(0).toObject(), (QJsonObject{{"object_id", scene.children[0]}, {"part", "face"}, {"index", 7}}));
    EXPECT_EQ(selected.at(1).toObject().value("part"), QJsonValue("edge"));
    EXPECT_EQ(selected.at(2).toObject().value("part"), QJsonValue("point"));
    EXPECT_EQ(selected.at(3).toObject().value("part"), QJsonValue("object"));
    EXPECT_EQ(reply.value("edit_context"), QJsonValue(scene.group));

    const QJsonArray objects = reply.value("objects").toArray();
    // Whole-object equality also fails on an additional key, so this fixes the complete
    // description of an object.
    EXPECT_EQ(objects.last().toObject(),
              (QJsonObject{{"object_id", mesh.id}, {"parent_id", ""}, {"name", "Vase"}, {"kind", "mesh"},
                           {"layer", "Decor"}, {"locked", true}, {"visible", false}}));
    // Position 0 is the box, 1 the group and 2 the group's first child.
    EXPECT_EQ(objects.at(1).toObject().value("kind"), QJsonValue("group"));
    EXPECT_EQ(objects.at(2).toObject().value("parent_id"), QJsonValue(scene.group));
}
