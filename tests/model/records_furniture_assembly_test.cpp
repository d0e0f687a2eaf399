#include "model/records/furniture_assembly.h"

#include "model/records/scene_hierarchy.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

Entity node(const char* id, const char* parent, EntityKind kind = EntityKind::Group, bool furniture = false)
{
    Entity e(kind);
    e.id = id;
    e.parentId = parent;
    e.furniture = furniture;
    return e;
}

// Wardrobe A (assembly) holds a door and a carcass group; B is a plain group
// with a shelf; C is an assembly nested in A (read from an old file); S is a
// loose solid; D is an assembly inside a plain group; E a plain assembly.
std::vector<Entity> scene()
{
    return {node("A", "", EntityKind::Group, true), node("door", "A", EntityKind::Rectangle), node("carcass", "A"),
            node("side", "carcass", EntityKind::Rectangle), node("C", "carcass", EntityKind::Group, true),
            node("B", ""), node("shelf", "B", EntityKind::Rectangle), node("S", "", EntityKind::Rectangle),
            node("outer", ""), node("D", "outer", EntityKind::Group, true),
            node("E", "", EntityKind::Group, true)};
}

} // namespace

TEST(FurnitureAssemblies, Lookups)
{
    const std::vector<Entity> entities = scene();
    EXPECT_EQ(furnitureAssemblyIds(entities), (QList<QString>{"A", "D", "E"})); // C lies inside A
    EXPECT_EQ(furnitureAssembliesContaining(entities, {"side"}), QList<QString>{"A"});
    EXPECT_EQ(furnitureAssembliesContaining(entities, {"outer", "door"}), (QList<QString>{"A", "D"}));
    EXPECT_TRUE(furnitureAssembliesContaining(entities, {"shelf", "missing"}).isEmpty());
    // A part of A and a plain group: the assembly first, then the group.
    EXPECT_EQ(selectedFurnitureAssemblies(entities, {"B", "door"}), (QList<QString>{"A", "B"}));
    // A plain group inside an assembly stands for the assembly.
    EXPECT_EQ(selectedFurnitureAssemblies(entities, {"carcass"}), QList<QString>{"A"});
    // A loose solid is no furniture; a group holding an assembly is that assembly.
    EXPECT_TRUE(selectedFurnitureAssemblies(entities, {"S"}).isEmpty());
    EXPECT_EQ(selectedFurnitureAssemblies(entities, {"outer"}), QList<QString>{"D"});
}

TEST(FurnitureAssemblies, MakingOne)
{
    // One solid: wrapped in a new group that carries the trimmed name.
    std::vector<Entity> entities = scene();
    QString id = makeFurnitureAssembly(entities, {"S"}, "  Desk  ", "");
    const Entity* made = findEntity(entities, id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, EntityKind::Group);
    EXPECT_TRUE(made->furniture);
    EXPECT_EQ(made->name, "Desk");
    EXPECT_EQ(findEntity(entities, "S")->parentId, id);

    // One group, or a part with its own group: that group itself.
    entities = scene();
    EXPECT_EQ(makeFurnitureAssembly(entities, {"shelf", "B"}, "Shelf unit", ""), "B");
    EXPECT_TRUE(findEntity(entities, "B")->furniture);
    EXPECT_EQ(findEntity(entities, "shelf")->parentId, "B");

    // An assembly again: same id, new name. 160 characters are accepted.
    const QString longest(160, QChar('x'));
    EXPECT_EQ(makeFurnitureAssembly(entities, {"E"}, longest, ""), "E");
    EXPECT_EQ(findEntity(entities, "E")->name, longest);
    entities = scene();
    const std::size_t count = entities.size();
    EXPECT_EQ(makeFurnitureAssembly(entities, {"S", "B"}, "Pair", "").isEmpty(), false);
    EXPECT_EQ(entities.size(), count + 1);
}

TEST(FurnitureAssemblies, RefusalsChangeNothing)
{
    std::vector<Entity> locked = scene();
    findEntity(locked, "B")->locked = true;
    struct Case {
        QList<QString> ids;
        QString name;
        QString context;
        const char* message;
        const std::vector<Entity>* entities;
    };
    const std::vector<Entity> plain = scene();
    const Case cases[] = {
        {{}, "Desk", "", "請先選取組成一件傢俬的群組／物件。", &plain},
        {{"missing"}, "Desk", "", "請先選取組成一件傢俬的群組／物件。", &plain},
        {{"S"}, "   ", "", "傢俬名稱須為 1–160 個字元。", &plain},
        {{"S"}, QString(161, QChar('x')), "", "傢俬名稱須為 1–160 個字元。", &plain},
        {{"side", "S"}, "Desk", "", "請在同一編輯層選取未鎖定的群組／物件。", &plain},
        {{"shelf"}, "Desk", "B", "請在同一編輯層選取未鎖定的群組／物件。", &locked},
        {{"door"}, "Desk", "A", "目前已在一件傢俬內；請退出群組後設定整件傢俬。", &plain},
        {{"outer"}, "Desk", "", "選取的群組已有傢俬組件；請先取消內層傢俬標記，或分別出圖。", &plain},
        {{"A"}, "Desk", "", "選取的群組已有傢俬組件；請先取消內層傢俬標記，或分別出圖。", &plain},
        {{"E", "S"}, "Desk", "", "選取已包含獨立傢俬；請先取消其傢俬標記再合併。", &plain},
    };
    for (const Case& c : cases) {
        std::vector<Entity> entities = *c.entities;
        EXPECT_EQ(QString::fromStdString(varno_test::errorOf(
                      [&] { makeFurnitureAssembly(entities, c.ids, c.name, c.context); })),
                  QString::fromUtf8(c.message))
            << c.ids.join(",").toStdString();
        EXPECT_TRUE(entities == *c.entities);
    }
}
