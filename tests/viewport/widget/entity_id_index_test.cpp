#include "viewport/widget/entity_id_index.h"

#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Ids starting with "g" are groups.
Entity entity(const QString& id, const QString& parent = {})
{
    Entity e(id.startsWith('g') ? EntityKind::Group : EntityKind::Rectangle);
    e.id = id;
    e.parentId = parent;
    return e;
}

} // namespace

// One index kept across lists that change under it answers as the scans do on each.
TEST(EntityIdIndex, AnswersAsTheScansAcrossChangedLists)
{
    const std::vector<std::vector<Entity>> lists = {
        {entity("g1"), entity("a", "g1"), entity("b"), entity("g2", "g1"), entity("c", "g2")},
        // reordered, one removed, one added
        {entity("c", "g2"), entity("g2", "g1"), entity("d"), entity("g1"), entity("a", "g1")},
        // regrouped: "a" moves to the top, "b" into a new group
        {entity("g1"), entity("a"), entity("g3"), entity("b", "g3"), entity("g2", "g1"), entity("c", "g2")},
        // a missing parent and a loop
        {entity("a", "gone"), entity("g4", "g5"), entity("g5", "g4"), entity("e", "g5")},
        {},
    };
    const QStringList ids = {"a", "b", "c", "d", "e", "g1", "g2", "g3", "g4", "g5", "gone", ""};
    const QStringList contexts = {"", "g1", "g2", "g3", "g4", "gone"};
    EntityIdIndex index;
    // Each list twice, so the second pass reads positions the first one stored.
    for (int pass = 0; pass < 2 * static_cast<int>(lists.size()); ++pass) {
        const std::vector<Entity>& list = lists[static_cast<std::size_t>(pass / 2)];
        for (const QString& id : ids) {
            SCOPED_TRACE(testing::Message() << "list " << pass / 2 << " id " << id.toStdString());
            EXPECT_EQ(index.find(list, id), findEntity(list, id));
            for (const QString& context : contexts)
                EXPECT_EQ(index.contextChild(list, id, context), findEntity(list, contextChild(list, id, context)))
                    << "context " << context.toStdString();
        }
    }
}
