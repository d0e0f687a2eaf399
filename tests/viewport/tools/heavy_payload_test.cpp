/*
 * Checks when a drawing preview counts as heavy, judged by the geometryData size of the entities
 * involved. The size must exceed 131072 bytes. A target counts even inside a closed group; with no
 * target, a big object counts when its parent is the open edit context, where an empty context
 * means the top level.
 */
#include "viewport/tools/heavy_payload.h"

#include <gtest/gtest.h>

namespace {

ruvo::Entity solid(const char* id, qsizetype bytes, const char* parent = "")
{
    ruvo::Entity e(ruvo::EntityKind::Brep);
    e.id = QString::fromLatin1(id);
    e.parentId = QString::fromLatin1(parent);
    e.geometryData = QByteArray(bytes, 'x');
    return e;
}

TEST(HeavyPayload, TheLimitTheOwnerAndTheEditContextDecide)
{
    const struct {
        std::vector<ruvo::Entity> base;
        const char* target;
        const char* context;
        bool heavy;
        const char* what;
    } cases[] = {
        {{solid("a", 131072)}, "a", "", false, "exactly at the limit"},
        {{solid("a", 131073)}, "a", "", true, "one byte above"},
        {{solid("a", 131073)}, "", "", true, "a top-level object while drawing free"},
        {{solid("a", 131073, "g")}, "", "", false, "inside a closed group"},
        {{solid("a", 131073, "g")}, "", "g", true, "inside the open group"},
        {{solid("a", 131073, "g"), solid("b", 10)}, "a", "", true, "the face owner, wherever it sits"},
        {{solid("a", 10), solid("b", 131073, "g")}, "a", "", false, "a heavy object elsewhere"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ruvo::heavyDrawingPreview(c.base, QString::fromLatin1(c.target), QString::fromLatin1(c.context)),
                  c.heavy)
            << c.what;

    // At 200000 bytes, top level and named as target, this entity would be heavy by size and
    // place; its Group kind alone makes the answer false.
    ruvo::Entity group = solid("g", 200000);
    group.kind = ruvo::EntityKind::Group;
    EXPECT_FALSE(ruvo::heavyDrawingPreview({group}, QStringLiteral("g"), {})) << "groups never count";
}

} // namespace
