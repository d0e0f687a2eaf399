/*
 * Pins the text shown for a selection, using a small scene with a box, a group, a component, a
 * mesh and a line. selectionDescription condenses the items into counts per kind, and
 * selectionInfoText puts that line before one detail entry per item. Both look objects up in the
 * entity list and get geometry through a callback, so stale ids and face numbers can be tested as
 * well as valid ones.
 */
#include "viewport/snapping/selection_description.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS_Edge.hxx>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

struct Scene {
    std::vector<Entity> entities;
    // Captures this, so a Scene must stay where it was built: a copy's callback would still read
    // the first object's entities. Groups and unknown ids give a null shape.
    ShapeOfObject shapeOf = [this](const QString& id) -> TopoDS_Shape {
        const Entity* e = findEntity(entities, id);
        return e && e->kind != EntityKind::Group ? entityWorldShape(*e) : TopoDS_Shape();
    };

    Scene()
    {
        Entity box(EntityKind::Rectangle);
        box.id = "box";
        box.width = 100;
        box.depth = 50;
        box.height = 20;
        Entity group(EntityKind::Group);
        group.id = "group";
        Entity component(EntityKind::Group);
        component.id = "component";
        // A component is a group entity with a componentId; nothing else sets the two apart here.
        component.componentId = "def";
        Entity mesh(EntityKind::Mesh);
        mesh.id = "mesh";
        mesh.width = 600;
        mesh.depth = 400;
        mesh.height = 18;
        Entity line = makeBrepEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(30, 40, 0)).Edge(), "l", {}, {});
        line.id = "line";
        entities = {box, group, component, mesh, line};
    }
};

} // namespace

TEST(SelectionDescription, TableOfSelections)
{
    Scene s;
    struct Case {
        std::vector<SelectionItem> items;
        const char* text;
    } cases[] = {
        {{}, "Selected: None / 未選取"},
        {{{"box", 1, 1}, {"box", 1, 2}, {"box", 0, 0}}, "Selected: 2 Face / 面, 1 Solid / 實體"},
        {{{"group", 0, 0}, {"component", 0, 0}}, "Selected: 1 Component / 元件, 1 Group / 群組"},
        {{{"mesh", 0, 0}, {"line", 0, 0}, {"gone", 0, 0}}, "Selected: 1 Mesh / 網格, 2 Object / 物件"},
        {{{"line", 2, 1}, {"box", 3, 1}}, "Selected: 1 Edge / 邊, 1 Vertex / 頂點"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectionDescription(c.items, s.entities, s.shapeOf).toStdString(), c.text);
}

TEST(SelectionDescription, InspectorEntriesAndStaleReferences)
{
    Scene s;
    // Seven items give six entries plus the description. The box exists but has no face 99, so it
    // yields the stale notice, while the missing object is skipped silently.
    const std::vector<SelectionItem> items{{"mesh", 0, 0}, {"line", 2, 1}, {"box", 1, 99}, {"group", 0, 0},
                                           {"gone", 1, 1}, {"component", 0, 0}, {"box", 0, 0}};
    const QString description = selectionDescription(items, s.entities, s.shapeOf);
    const QStringList entries = selectionInfoText(description, items, s.entities, s.shapeOf).split("\n\n");
    ASSERT_EQ(entries.size(), 7); // the missing object adds nothing
    EXPECT_EQ(entries[0], description);
    EXPECT_EQ(entries[1], QStringLiteral("Selection Type: Polygon Mesh / 多邊形網格\nObject ID: mesh\nLocal size: 600 × 400 × 18 mm"));
    EXPECT_EQ(entries[2], QStringLiteral("Selection Type: Edge\nEdge ID: line / Edge 1\nLength: 50.000 mm\n"
                                         "Start Point: (0.000, 0.000, 0.000) mm\nEnd Point: (30.000, 40.000, 0.000) mm"));
    EXPECT_EQ(entries[3], QStringLiteral("幾何參照已失效，請重新選取。"));
    EXPECT_EQ(entries[4], QStringLiteral("Selection Type: Group\nObject ID: group"));
    EXPECT_EQ(entries[5], QStringLiteral("Selection Type: Component\nObject ID: component"));
    EXPECT_EQ(entries[6], QStringLiteral("Selection Type: Solid\nObject ID: box"));

    const QString face = selectionInfoText("d", {{"box", 1, 1}}, s.entities, s.shapeOf);
    // The 100 x 50 x 20 box has faces of 5000, 2000 and 1000 mm²; each is accepted, so the test
    // does not depend on which face is number 1.
    EXPECT_TRUE(face.contains(QRegularExpression("Face ID: box / Face 1\nArea: (5000|1000|2000)\\.000 mm²"))) << face.toStdString();
}

TEST(SelectionDescription, OnlyThirtyTwoItemsAreDetailed)
{
    Scene s;
    // The same face 32 times still makes 32 entries, so repeats are not merged. With the
    // description that is 33 parts; one more item replaces all details with a single notice.
    std::vector<SelectionItem> faces(32, SelectionItem{"box", 1, 1});
    EXPECT_EQ(selectionInfoText("d", faces, s.entities, s.shapeOf).split("\n\n").size(), 33);
    faces.push_back(SelectionItem{"box", 1, 2});
    EXPECT_EQ(selectionInfoText("d", faces, s.entities, s.shapeOf),
              QStringLiteral("d\n\n共選取 33 個幾何項目。選取 32 個或以下可查看逐項 ID、座標及尺寸。 / Select up to 32 items to inspect individual details."));
}
