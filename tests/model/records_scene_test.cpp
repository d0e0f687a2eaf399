/*
 * Checks the validation of entity lists: the limit on their length, ids and parents, field and
 * shape faults, and which fault is reported when there are several. The performance counters show
 * how much work was done: validated_shapes counts shapes really checked, and
 * identical_geometry_validation_hits counts those answered by an equal shape.
 * validateEntityRecords covers the record checks alone, while validatePreview compares a list with
 * its earlier state and skips geometry that did not change.
 */
#include "records_fixtures.h"
#include "records_support.h"

#include "model/document/scene_validation.h"

#include <gtest/gtest.h>

using namespace ruvo;
using records_test::errorOf;
using records_test::group;
using records_test::LogSession;
using records_test::rectangle;

namespace {

// Builds boxes 700 apart with the ids box-0, box-1 and so on. Apart from id and position they are
// identical, so shape validation has one shape to check however long the list is.
std::vector<Entity> boxes(int count)
{
    std::vector<Entity> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Entity e = rectangle("", 700.0 * i);
        e.id = QStringLiteral("box-%1").arg(i);
        e.height = 10;
        list.push_back(e);
    }
    return list;
}

} // namespace

TEST(RecordsScene, CountLimitComesFirst)
{
    LogSession log;
    // Exactly 10,000 entities are still allowed: one shape is validated and the other 9,999 are
    // hits.
    std::vector<Entity> list = boxes(10'000);
    EXPECT_EQ(errorOf([&] { validateEntities(list); }), "");
    EXPECT_EQ(log.counter("validated_shapes"), 1.0) << "identical geometry is validated once";
    EXPECT_EQ(log.counter("identical_geometry_validation_hits"), 9'999.0);

    list.push_back(rectangle("extra"));
    // Adds a second fault at the very front of the list; the limit must still be reported, so it
    // is tested before any entity is looked at.
    list.front().id.clear();
    EXPECT_EQ(errorOf([&] { validateEntities(list); }), "Phase 1 limit: 10,000 entities");
}

TEST(RecordsScene, IdsAndHierarchy)
{
    struct Case {
        const char* what;
        std::vector<Entity> list;
        const char* message;
    };
    Entity child = rectangle("c");
    child.parentId = "r";
    Entity orphan = rectangle("o");
    orphan.parentId = "nowhere";
    Entity self = rectangle("s");
    self.parentId = "s";
    Entity badFirst = rectangle("bad");
    badFirst.layer.clear();
    Entity nested = rectangle("n");
    nested.parentId = "inner";
    // The orphan stands before the entity with the empty layer name, yet the layer is reported:
    // fields are checked over the whole list before parents are looked up. An entity that is its
    // own parent counts as a field fault, not as a cycle. An empty message means the list must
    // pass.
    const std::vector<Case> cases = {
        {"duplicate groups", {group("g"), group("g")}, "Duplicate object ID"},
        {"cycle", {group("a", "b"), group("b", "a")}, "Cyclic group hierarchy"},
        {"rectangle parent", {rectangle("r"), child}, "Missing group parent"},
        {"missing parent", {orphan}, "Missing group parent"},
        {"own parent", {self}, "Invalid parent ID"},
        {"entity fault before hierarchy", {orphan, badFirst}, "Invalid CAD layer name"},
        {"nested groups", {group("outer"), group("inner", "outer"), nested}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { validateEntities(c.list); }), c.message) << c.what;
        // The record checks must give the same answers without the shape checks.
        EXPECT_EQ(errorOf([&] { validateEntityRecords(c.list); }), c.message) << c.what;
    }
}

TEST(RecordsScene, GeometryErrorsPassThrough)
{
    Entity mesh(EntityKind::Mesh);
    mesh.geometryData = "VNM1";
    EXPECT_EQ(errorOf([&] { validateEntities({mesh}); }), "Invalid varno polygon mesh data.");

    Entity brep(EntityKind::Brep);
    brep.geometryData = "not a b-rep";
    // Only that some error comes out is tested here, not its wording.
    EXPECT_NE(errorOf([&] { validateEntities({brep}); }), "");
    // The record checks alone build nothing.
    EXPECT_EQ(errorOf([&] { validateEntityRecords({mesh, brep}); }), "");
}

// A long list is checked on all cores; the fault reported is still the first one
// met going through the list in order, whichever chunk holds it.
TEST(RecordsScene, LongListReportsTheFirstFaultInOrder)
{
    Entity mesh(EntityKind::Mesh);
    mesh.geometryData = "VNM1";
    const char* const meshFault = "Invalid varno polygon mesh data.";
    // Takes its entity by value, so the caller gets a changed copy that still has its id.
    const auto badLayer = [](Entity e) {
        e.layer.clear();
        return e;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<int, Entity>> faults;
        const char* message;
    };
    // Entities from boxes(1) carry the id box-0 and so repeat the first entity's id. Where such an
    // entity also has a bad layer, the layer is expected to be reported, so an entity's own fields
    // come before the search for repeated ids.
    const std::vector<Case> cases = {
        {"field fault before a shape fault", {{40, badLayer(boxes(1)[0])}, {900, mesh}}, "Invalid CAD layer name"},
        {"shape fault before a field fault", {{40, mesh}, {900, badLayer(boxes(1)[0])}}, meshFault},
        {"duplicate ID before a shape fault", {{30, boxes(1)[0]}, {900, mesh}}, "Duplicate object ID"},
        {"shape fault before a duplicate ID", {{30, mesh}, {900, boxes(1)[0]}}, meshFault},
        {"only the last one", {{999, mesh}}, meshFault},
    };
    for (const Case& c : cases) {
        std::vector<Entity> list = boxes(1000);
        for (const auto& [index, entity] : c.faults) {
            // The id is saved before the entity is overwritten and then put back, unless the fault
            // is box-0, whose repeated id must stay. A mesh thus brings only its shape fault.
            const QString id = list[std::size_t(index)].id;
            list[std::size_t(index)] = entity;
            if (entity.id != QStringLiteral("box-0"))
                list[std::size_t(index)].id = id;
        }
        EXPECT_EQ(errorOf([&] { validateEntities(list); }), c.message) << c.what;
    }
}

TEST(RecordsScene, UnchangedGeometrySkipsValidation)
{
    const std::vector<Entity> before = boxes(200);
    {
        LogSession log;
        std::vector<Entity> moved = before;
        for (Entity& e : moved) {
            e.position.z += 5;
            e.rotation.z = 30;
            e.color = Qt::red;
            e.name = "Renamed";
        }
        // Position, rotation, colour and name are not part of the geometry. An entity whose shape
        // is unchanged is skipped outright, so it does not even count as a hit.
        validatePreview(moved, before);
        EXPECT_EQ(log.counter("validated_shapes"), 0.0);
        EXPECT_EQ(log.counter("identical_geometry_validation_hits"), 0.0);
    }
    {
        LogSession log;
        std::vector<Entity> edited = before;
        edited[57].width = 321; // one changed entity in the list
        validatePreview(edited, before);
        EXPECT_EQ(log.counter("validated_shapes"), 1.0);
    }
    {
        LogSession log;
        std::vector<Entity> copied = before;
        Entity copy = before[3];
        // The new id has no counterpart in the earlier list, so the copy cannot be skipped as
        // unchanged. Its shape equals one already known, which makes it a hit instead of a
        // validation.
        copy.id = "copy";
        copy.position = {5, 5, 5};
        copied.push_back(copy);
        validatePreview(copied, before);
        EXPECT_EQ(log.counter("validated_shapes"), 0.0);
        EXPECT_EQ(log.counter("identical_geometry_validation_hits"), 1.0);
    }
}

TEST(RecordsScene, TwoIdenticalBoxesValidateOnce)
{
    LogSession log;
    Entity a(EntityKind::Brep);
    a.geometryData = records_test::boxBrep();
    // Both entities hold the same B-rep data; the different placement and id must not lead to a
    // second check.
    Entity b = a;
    b.id = "second";
    b.position = {500, 0, 0};
    b.rotation = {0, 0, 45};
    validateEntities({a, b});
    EXPECT_EQ(log.counter("validated_shapes"), 1.0);
    EXPECT_EQ(log.counter("identical_geometry_validation_hits"), 1.0);
}
