/*
 * Exercises looking up a numbered part of a shape and validating an entity's geometry. The lookup
 * is compared with the library's own indexed map, including numbers outside its range. Validation
 * is watched through performance counters, which show whether a check was reused or done afresh,
 * since the outcome for the caller is the same either way. The validation cache and its budget
 * outlive a single test, so tests that depend on its state clear it first and put the budget back.
 * The last test pins which fault is reported when an entity is wrong.
 */
#include "exact_test_support.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <gtest/gtest.h>

using exact_test::CounterScope;
using exact_test::errorOf;

namespace {

TEST(ExactSubShape, NumbersFollowTheIndexedMap)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(box, TopAbs_EDGE, edges);
    ASSERT_EQ(edges.Extent(), 12);  // each edge shared by two faces is numbered once
    // IsEqual compares orientation as well as the underlying shape and location, so the lookup
    // must return the very occurrence the map stored.
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(ruvo::subShape(box, TopAbs_EDGE, i).IsEqual(edges(i)));
    EXPECT_EQ(ruvo::subShape(box, TopAbs_SOLID, 1).ShapeType(), TopAbs_SOLID);

    // Numbers start at 1 and a box has 6 faces and 12 edges, so 0, 7, 13 and -1 all miss. A box
    // holds no compsolid, so there even number 1 misses.
    struct Case {
        TopAbs_ShapeEnum type;
        int index;
    };
    for (const Case& c : {Case{TopAbs_FACE, 0}, Case{TopAbs_FACE, 7}, Case{TopAbs_EDGE, 13}, Case{TopAbs_VERTEX, -1},
                          Case{TopAbs_COMPSOLID, 1}})
        EXPECT_EQ(errorOf([&] { ruvo::subShape(box, c.type, c.index); }), "Subgeometry no longer exists")
            << c.type << " " << c.index;
    EXPECT_EQ(errorOf([] { ruvo::subShape(TopoDS_Shape(), TopAbs_FACE, 1); }), "Subgeometry no longer exists");
}

TEST(ExactSubShape, EntityGeometryCheckTakesTheCheapRoadForKnownPayloads)
{
    ruvo::Entity entity(ruvo::EntityKind::Brep);
    entity.geometryData = ruvo::writeBrep(BRepPrimAPI_MakeBox(40, 50, 60).Shape());
    // Opened after the payload is written, so that counts from the writing do not mix with those
    // of the validation.
    CounterScope counters;
    ruvo::validateEntityGeometry(entity);
    EXPECT_EQ(counters["exact_entity_validation_reused"], 1);
    // Neither a hit nor a miss: the reader's cache was not consulted at all.
    EXPECT_EQ(counters["brep_validation_cache_hits"] + counters["brep_validation_cache_misses"], 0);

    // With a curve definition the shape is always built.
    ruvo::Entity curved = entity;
    curved.curve = ruvo::CurveDefinition{};
    curved.curve->points = {{0, 0, 0}, {10, 5, 0}, {20, 0, 0}};
    // Whether this curve definition is accepted does not matter here. The exception is dropped
    // because the test looks at the counter alone.
    try {
        ruvo::validateEntityGeometry(curved);
    } catch (const std::exception&) {
    }
    // Still 1 from the first call, so the curved entity did not take the short way.
    EXPECT_EQ(counters["exact_entity_validation_reused"], 1);

    // A payload from elsewhere goes through the reader.
    ruvo::clearExactValidationCache(false);
    ruvo::validateEntityGeometry(entity);
    // Counts run from the start of the scope, so a total of 1 also says that the curved check
    // above added no miss.
    EXPECT_EQ(counters["brep_validation_cache_misses"], 1);
}

// Lines, rectangles and circles are built from their fields, so a shape
// that passed once is not built and analysed again while its fields stay the
// same; any field that shapes it, placement included, makes a new check.
TEST(ExactSubShape, BuiltShapesAreCheckedOncePerDistinctFields)
{
    ruvo::clearExactValidationCache(false);
    ruvo::Entity line(ruvo::EntityKind::Line);
    line.end = {30, 40, 0};
    ruvo::Entity circle(ruvo::EntityKind::Circle);
    circle.radius = 12;
    ruvo::Entity cylinder = circle;
    cylinder.height = 25;
    ruvo::Entity turned = exact_test::rectangleEntity(5, 6, 7, 300, 18, 720);
    turned.rotation = {10, 20, 30};
    const struct {
        const char* name;
        ruvo::Entity entity;
    } cases[] = {
        {"line", line},
        {"flat rectangle", exact_test::rectangleEntity(0, 0, 0, 40, 30, 0)},
        {"board", exact_test::rectangleEntity(100, 0, 0, 600, 18, 720)},
        {"turned board", turned},
        {"disc", circle},
        {"cylinder", cylinder},
    };
    // A new scope for each case sets the counters back to zero, so the expected 0, 1, 2 hold for
    // every row.
    for (const auto& c : cases) {
        CounterScope counters;
        ruvo::validateEntityGeometry(c.entity);
        EXPECT_EQ(counters["built_geometry_validation_reused"], 0) << c.name;
        ruvo::validateEntityGeometry(c.entity);
        EXPECT_EQ(counters["built_geometry_validation_reused"], 1) << c.name;

        // Name and id do not shape the geometry, so a copy that differs in them alone must find
        // the earlier result.
        ruvo::Entity renamed = c.entity;
        renamed.name = QStringLiteral("Another name");
        renamed.id = ruvo::newId();
        ruvo::validateEntityGeometry(renamed);
        EXPECT_EQ(counters["built_geometry_validation_reused"], 2) << c.name;

        // The unary plus turns each lambda into a function pointer, giving the list one element
        // type. The first edit changes width, end and radius together, so whichever field the kind
        // uses, its shape changes.
        const auto edits = {+[](ruvo::Entity& e) { e.width += 1; e.end.x += 1; e.radius += 1; },
                            +[](ruvo::Entity& e) { e.position.z += 0.5; },
                            +[](ruvo::Entity& e) { e.rotation.x += 1; }};
        for (auto edit : edits) {
            ruvo::Entity changed = c.entity;
            edit(changed);
            ruvo::validateEntityGeometry(changed);
            // Staying at 2 means that the changed entity was checked anew.
            EXPECT_EQ(counters["built_geometry_validation_reused"], 2) << c.name;
        }
    }

    // Emptying the validation cache forgets them too.
    CounterScope counters;
    ruvo::clearExactValidationCache(false);
    // The board passed in the loop and would be reused had the clear not dropped it.
    ruvo::validateEntityGeometry(cases[2].entity);
    EXPECT_EQ(counters["built_geometry_validation_reused"], 0);

    // With no budget the validation cache keeps nothing, and neither does this.
    ruvo::setExactValidationCacheBudget(0);
    // Two calls are needed: the second is the one that would count a reuse if the first had been
    // kept.
    ruvo::validateEntityGeometry(cases[3].entity);
    ruvo::validateEntityGeometry(cases[3].entity);
    // The budget is not tied to this test, so leaving it at zero would switch off caching for
    // tests that run later in the same process.
    ruvo::setExactValidationCacheBudget(64ull << 20);
    EXPECT_EQ(counters["built_geometry_validation_reused"], 0);

    // Faults are never remembered: the same entity fails the same way each time.
    ruvo::Entity flat = exact_test::rectangleEntity(0, 0, 0, 0, 30, 0);
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(errorOf([&] { ruvo::validateEntityGeometry(flat); }), "Rectangle dimensions must be positive");
    // A curve definition on a kind other than Brep is a fault, whatever the rest of the fields
    // hold.
    ruvo::Entity curved(ruvo::EntityKind::Rectangle);
    curved.curve = ruvo::CurveDefinition{};
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(errorOf([&] { ruvo::validateEntityGeometry(curved); }), "Curve definition requires a B-Rep entity");
    EXPECT_EQ(counters["built_geometry_validation_reused"], 0);
}

TEST(ExactSubShape, EntityGeometryFaults)
{
    ruvo::Entity brokenBrep(ruvo::EntityKind::Brep);
    brokenBrep.geometryData = "not a shape";
    EXPECT_EQ(errorOf([&] { ruvo::validateEntityGeometry(brokenBrep); }), "Invalid B-Rep payload");

    ruvo::Entity mesh(ruvo::EntityKind::Mesh);
    ruvo::PolygonMesh tetra;
    tetra.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    // The triangles are wound to face outwards, and each side is shared by two of them in opposite
    // directions, so the mesh is closed.
    tetra.triangles = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    mesh.geometryData = ruvo::encodePolygonMeshData(tetra);
    EXPECT_NO_THROW(ruvo::validateEntityGeometry(mesh));
    const QByteArray full = mesh.geometryData;
    // Cutting bytes off the end leaves a payload that the decoder refuses.
    mesh.geometryData.chop(10);
    // The expected text is taken from the decoder itself, so the test demands that validation
    // passes the message on unchanged without fixing its wording.
    std::string expected;
    try {
        ruvo::decodePolygonMeshData(mesh.geometryData);
    } catch (const std::runtime_error& error) {
        expected = error.what();
    }
    // An empty string would mean that the decoder did not throw, and the comparison below would
    // then say little.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(errorOf([&] { ruvo::validateEntityGeometry(mesh); }), expected);

    // Field rules come first: a bad layer fails before the payload is looked at.
    ruvo::Entity badFields = brokenBrep;
    badFields.layer.clear();
    const std::string fieldError = errorOf([&] { ruvo::validateEntityGeometry(badFields); });
    EXPECT_FALSE(fieldError.empty());
    // Both the layer and the payload are bad, so the message shows which rule ran first.
    EXPECT_NE(fieldError, "Invalid B-Rep payload");
}

}  // namespace
