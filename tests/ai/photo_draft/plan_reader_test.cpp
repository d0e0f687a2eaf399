/*
 * Tests the path from a generated JSON plan to scene entities: the schema, single parts, walls
 * split around openings, then whole plans with their limits, grouping, calibration, camera and
 * worker. Most tests change one value in a valid fixture and compare either the built entities or
 * the exact failure text. Small wrappers turn a refusal into a string, with an empty string for
 * success. Where calibration is tested, sizes are also measured again from the built geometry, so
 * that the draft's own bounds are not their only witness.
 */
#include "ai/photo_draft/plan_build.h"
#include "ai/photo_draft/plan_parts.h"
#include "ai/photo_draft/plan_schema.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/polygon_mesh.h"
#include "plan_fixtures.h"
#include "tests/support/error_text.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Compound.hxx>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>

using namespace ruvo;
using namespace photo_test;
using varno_test::errorOf;

namespace {

// Zero for a width, depth or height means that no target size was supplied for that axis. The null
// pointer means the build has no cancel flag.
PhotoDraftResult build(const QJsonObject& p, double w = 0, double d = 0, double h = 0, const QString& scope = {})
{
    return buildPhotoDraft(text(p), w, d, h, nullptr, scope);
}

// Gives the text of the refusal, or an empty string when the plan is accepted, so the same helper
// serves both sides of a limit.
std::string buildError(const QJsonObject& p, double w = 0, double d = 0, double h = 0, const QString& scope = {})
{
    return errorOf([&] { build(p, w, d, h, scope); });
}

// Builds the part alone, so the message has no "Part N: " prefix; that is added only when a whole
// plan is built.
std::string partError(const QJsonObject& part)
{
    return errorOf([&] { buildPlanPart(part, nullptr); });
}

const std::string rangeMessage = "A generated size, coordinate or angle is outside the supported range.";
const std::string pointMessage = "A generated point must have three coordinates.";

void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

std::vector<const Entity*> children(const PhotoDraftResult& r, const QString& parent)
{
    std::vector<const Entity*> list;
    for (const Entity& e : r.entities)
        if (e.parentId == parent)
            list.push_back(&e);
    return list;
}

double worldVolume(const PhotoDraftResult& r)
{
    double volume = 0.0;
    for (const Entity& e : r.entities) {
        // Only box solids are summed, which covers floors and wall pieces. Groups and other kinds
        // are passed over. Each solid counts in full, so a volume shared by two overlapping solids
        // is counted twice.
        if (e.kind != EntityKind::Rectangle)
            continue;
        GProp_GProps props;
        BRepGProp::VolumeProperties(entityWorldShape(e), props);
        volume += props.Mass();
    }
    return volume;
}


// What was built, measured without the draft's own bounds: a solid's exact
// box, a mesh's vertices placed at its position.
Bounds measuredBounds(const Entity& e)
{
    if (e.kind == EntityKind::Mesh) {
        // The loop below adds only the position to each vertex, so the result would be wrong for a
        // mesh with a rotation of its own.
        EXPECT_EQ(e.rotation, Vec3{});
        const PolygonMesh mesh = decodePolygonMeshData(e.geometryData);
        // Both corners start at the first vertex rather than at the origin, which might lie
        // outside the mesh and would stretch the box. The mesh must therefore have at least one
        // vertex.
        Bounds b{mesh.vertices.front() + e.position, mesh.vertices.front() + e.position};
        for (const Vec3& v : mesh.vertices) {
            const Vec3 w = v + e.position;
            b.min = {std::min(b.min.x, w.x), std::min(b.min.y, w.y), std::min(b.min.z, w.z)};
            b.max = {std::max(b.max.x, w.x), std::max(b.max.y, w.y), std::max(b.max.z, w.z)};
        }
        return b;
    }
    Bnd_Box box;
    // The two false arguments leave out any stored triangulation and the shape tolerances, either
    // of which could shift the box by more than the 1e-6 the callers allow.
    BRepBndLib::AddOptimal(entityWorldShape(e), box, false, false);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return {{x0, y0, z0}, {x1, y1, z1}};
}
} // namespace

TEST(PlanSchema, RequiredListsAndVariantOrder)
{
    const QJsonObject brief = modellingBriefSchema();
    // JSON arrays compare in order, so this pins the sequence of the names as well as the set. The
    // brief keeps its own sequence, while the plan's list below is alphabetical.
    EXPECT_EQ(brief["required"].toArray(), (QJsonArray{"scope", "modellingPrompt", "checkpoints"}));
    const QJsonObject plan = constructionPlanSchema();
    EXPECT_EQ(plan["required"].toArray(), (QJsonArray{"assumptions", "camera", "name", "parts", "scope"}));
    const QJsonArray variants = plan["properties"]["parts"]["items"]["anyOf"].toArray();
    ASSERT_EQ(variants.size(), 7);
    // The position in this list matters: the checks below reach the box as variant 0 and the mesh
    // as variant 5.
    const char* kinds[] = {"box", "ellipsoid", "floor", "cylinder", "loft", "mesh", "wall"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(variants[i]["properties"]["type"]["enum"].toArray(), QJsonArray{kinds[i]});
    EXPECT_EQ(variants[0]["required"].toArray(),
              (QJsonArray{"center", "color", "group", "name", "rotation", "size", "type"}));
    EXPECT_EQ(variants[5]["properties"]["triangles"]["items"]["items"]["type"].toString(), "integer");
    // The second alternative lets a plan state that it has no camera, as the plan() fixture does.
    EXPECT_EQ(plan["properties"]["camera"]["anyOf"][1]["type"].toString(), "null");
    EXPECT_EQ(photoDraftScopes(), (QJsonArray{"object", "arrangement", "interior", "exterior"}));
}

TEST(PlanParts, BoxesAndCylindersSitAtTheirCentre)
{
    Entity box = buildPlanPart(boxPart("box", vec(0, 0, 450), vec(600, 400, 900)), nullptr);
    EXPECT_EQ(box.kind, EntityKind::Rectangle);
    // The plan gives a centre but the entity is placed by its lower corner: half of 600, 400 and
    // 900 taken from (0, 0, 450) gives (-300, -200, 0).
    expectNear(box.position, {-300, -200, 0});
    EXPECT_EQ(box.width, 600);
    EXPECT_EQ(box.depth, 400);
    EXPECT_EQ(box.height, 900);
    Entity turned = buildPlanPart(boxPart("box", vec(0, 0, 450), vec(600, 400, 900), vec(0, 0, 90)), nullptr);
    // The box turns about its centre, so its corner has to move. A quarter turn takes (x, y) to
    // (-y, x), and (-300, -200) becomes (200, -300).
    expectNear(turned.position, {200, -300, 0});
    Entity floor = buildPlanPart(boxPart("floor", vec(0, 0, 450), vec(600, 400, 900), vec(0, 0, 90)), nullptr);
    // Entities compare by id too, so the ids are made equal first. What remains shows that a floor
    // is built exactly like a box.
    floor.id = turned.id;
    EXPECT_EQ(floor, turned);
    Entity cylinder = buildPlanPart(cylinderPart(vec(0, 0, 500), 300, 1000), nullptr);
    EXPECT_EQ(cylinder.kind, EntityKind::Circle);
    // A cylinder is placed by the centre of its base: 500 less half the height of 1000 gives z =
    // 0.
    expectNear(cylinder.position, {0, 0, 0});
    EXPECT_EQ(cylinder.radius, 300);
    EXPECT_EQ(partError(cylinderPart(vec(0, 0, 500), 40000, 1000)), "");
}

TEST(PlanParts, RefusalsCarryTheirMessages)
{
    // The part is taken by value, so each row spoils its own copy and calls can be nested to spoil
    // two keys at once.
    auto with = [](QJsonObject part, const char* key, const QJsonValue& value) {
        part[key] = value;
        return part;
    };
    const QJsonObject box = boxPart("box", vec(0, 0, 450), vec(600, 400, 900));
    // Three faces of the tetrahedron. The full four are accepted in the next test, so the count
    // alone is at fault.
    QJsonObject tooFewTriangles = meshPart();
    tooFewTriangles["triangles"] = QJsonArray{vec(0, 2, 1), vec(0, 1, 3), vec(0, 3, 2)};
    QJsonObject fractional = meshPart();
    fractional["triangles"] = QJsonArray{vec(0, 2, 1), vec(0, 1, 3), vec(0, 3, 2), vec(1, 2, 2.5)};
    // Four vertices allow indices 0 to 3, so 4 is the first one past the end.
    QJsonObject outOfRange = meshPart();
    outOfRange["triangles"] = QJsonArray{vec(0, 2, 1), vec(0, 1, 3), vec(0, 3, 2), vec(1, 2, 4)};
    // The last face goes to the extra vertex 4 instead of 3. Every index is valid, but edges 1-3
    // and 2-3 now belong to one triangle each, so the surface does not close.
    QJsonObject open = meshPart();
    open["vertices"] = QJsonArray{vec(0, 0, 0), vec(100, 0, 0), vec(0, 100, 0), vec(0, 0, 100), vec(100, 100, 100)};
    open["triangles"] = QJsonArray{vec(0, 2, 1), vec(0, 1, 3), vec(0, 3, 2), vec(1, 2, 4)};
    QJsonObject oneSection = loftPart(false);
    oneSection["sections"] = QJsonArray{oneSection["sections"][0]};
    // Rows with two faults pin the order of the checks: a bad colour is reported before a blank
    // name, and a malformed centre before an unknown type. A string in place of a coordinate
    // counts as out of range, not as a missing coordinate. The colour with a trailing newline is
    // there because a pattern ending in $ can match just before one.
    const struct {
        QJsonObject part;
        std::string message;
    } cases[] = {
        {with(box, "color", "#A8906"), "A generated part has an invalid colour."},
        {with(with(box, "color", "A89068a"), "name", ""), "A generated part has an invalid colour."},
        {with(box, "color", "red"), "A generated part has an invalid colour."},
        {with(box, "color", "#A89068\n"), "A generated part has an invalid colour."},
        {with(box, "name", "   "), "A generated part is missing a name."},
        {with(box, "type", "sphere"), "The draft contains an unsupported construction type."},
        {with(with(box, "type", "sphere"), "center", QJsonArray{0, 0}), pointMessage},
        {with(box, "center", QJsonObject{}), pointMessage},
        {with(box, "center", QJsonArray{"0", 0, 0}), rangeMessage},
        {with(box, "size", vec(0.05, 10, 10)), rangeMessage},
        {with(box, "rotation", vec(0, 0, 361)), rangeMessage},
        {with(box, "center", vec(0, 0, 100001)), rangeMessage},
        {with(cylinderPart(vec(0, 0, 0), 300, 100), "radius", 0.05), rangeMessage},
        {with(cylinderPart(vec(0, 0, 0), 300, 100), "height", "100"), rangeMessage},
        {tooFewTriangles, "The generated triangle count is outside the draft limit."},
        {fractional, "Mesh triangle indices must be whole numbers."},
        {outOfRange, rangeMessage},
        {oneSection, "Invalid generated loft sections."},
        {with(loftPart(false), "smooth", "true"), "Invalid generated loft sections."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(partError(c.part), c.message) << text(c.part).toStdString();
    // Only a refusal is required here; the wording is left open.
    EXPECT_NE(partError(open), "");
}

TEST(PlanParts, MeshesLoftsAndEllipsoids)
{
    const Entity mesh = buildPlanPart(meshPart(), nullptr);
    EXPECT_EQ(mesh.kind, EntityKind::Mesh);
    EXPECT_EQ(decodePolygonMeshData(mesh.geometryData).triangles.size(), 4u);
    // The width of a mesh entity is its extent along X, here from 0 to 100.
    EXPECT_DOUBLE_EQ(mesh.width, 100);
    const Entity smooth = buildPlanPart(loftPart(true), nullptr);
    EXPECT_EQ(smooth.meshEditing["subd"]["level"].toInt(), 2);
    const Entity plain = buildPlanPart(loftPart(false), nullptr);
    // Without smoothing the key must be absent altogether, not present with level 0.
    EXPECT_TRUE(plain.meshEditing["subd"].isUndefined());
    const Entity ellipsoid = buildPlanPart(boxPart("ellipsoid", vec(10, 20, 30), vec(400, 200, 100), vec(0, 0, 45)), nullptr);
    // Unlike a box, an ellipsoid is placed by its centre, so turning it by 45 degrees leaves the
    // position as given. Width and height are full sizes, not radii.
    expectNear(ellipsoid.position, {10, 20, 30});
    expectNear(ellipsoid.rotation, {0, 0, 45});
    EXPECT_NEAR(ellipsoid.width, 400, 1e-6);
    EXPECT_NEAR(ellipsoid.height, 100, 1e-6);
}

TEST(PlanWalls, PiecesFillTheWallAroundItsOpenings)
{
    // Expected lower corner and size of one solid. The wall runs along X and is 100 thick about
    // its centreline, hence y = -50 in every row.
    struct Piece {
        double x, y, z, width, height;
    };
    // Pieces come in order along the wall and from bottom to top at one opening. In the fourth row
    // two openings share a stretch and are listed upper first: they cover 1500 to 2000 and 300 to
    // 800, which leaves solids at 0, 800 and 2000 with heights 300, 700 and 600. In the last row
    // the opening ends at 4000.005, just past the wall; it is accepted and its lintel is cut to
    // 1000.
    const struct {
        QJsonArray openings;
        std::vector<Piece> pieces;
    } cases[] = {
        {{}, {{0, -50, 0, 4000, 2600}}},
        {{opening(1000, 900, 0, 2100)}, {{0, -50, 0, 1000, 2600}, {1000, -50, 2100, 900, 500}, {1900, -50, 0, 2100, 2600}}},
        {{opening(1000, 1200, 900, 1200)},
         {{0, -50, 0, 1000, 2600}, {1000, -50, 0, 1200, 900}, {1000, -50, 2100, 1200, 500}, {2200, -50, 0, 1800, 2600}}},
        {{opening(1000, 1000, 1500, 500), opening(1000, 1000, 300, 500)},
         {{0, -50, 0, 1000, 2600}, {1000, -50, 0, 1000, 300}, {1000, -50, 800, 1000, 700}, {1000, -50, 2000, 1000, 600},
          {2000, -50, 0, 2000, 2600}}},
        {{opening(3000, 1000.005, 0, 2000)}, {{0, -50, 0, 3000, 2600}, {3000, -50, 2000, 1000, 600}}},
    };
    for (const auto& c : cases) {
        PhotoDraftResult r;
        r.addWall(wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600, c.openings), "root");
        // The extra entity is the wall's own group, which comes first and is the parent of the
        // pieces.
        ASSERT_EQ(r.entities.size(), c.pieces.size() + 1) << text(QJsonObject{{"o", c.openings}}).toStdString();
        EXPECT_EQ(r.entities[0].kind, EntityKind::Group);
        EXPECT_EQ(r.entities[0].parentId, "root");
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const Entity& e = r.entities[i + 1];
            // Pieces are numbered from 1 in the order they are added.
            EXPECT_EQ(e.name, QStringLiteral("Wall %1").arg(i + 1));
            EXPECT_EQ(e.parentId, r.entities[0].id);
            expectNear(e.position, {c.pieces[i].x, c.pieces[i].y, c.pieces[i].z});
            EXPECT_NEAR(e.width, c.pieces[i].width, 1e-6);
            EXPECT_EQ(e.depth, 100);
            EXPECT_NEAR(e.height, c.pieces[i].height, 1e-6);
        }
    }
    PhotoDraftResult side;
    side.addWall(wallPart(vec(0, 0, 0), vec(0, 3000, 0), 100, 2600), {});
    // The wall runs along +Y, so its pieces turn by 90 degrees. The corner that sat at (0, -50)
    // beside the start point swings round to (50, 0).
    expectNear(side.entities[1].position, {50, 0, 0});
    expectNear(side.entities[1].rotation, {0, 0, 90});
}

TEST(PlanWalls, Refusals)
{
    auto wallError = [](const QJsonObject& wall) {
        return errorOf([&] {
            PhotoDraftResult r;
            r.addWall(wall, {});
        });
    };
    auto named = [](QJsonObject wall, const char* name) {
        wall["name"] = name;
        return wall;
    };
    // Two faults in one wall: no name and an opening wider than the wall. The range message must
    // win, so openings are measured before the name is checked.
    QJsonObject unnamed = wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600, {opening(0, 5000, 0, 100)});
    unnamed["name"] = "";
    QJsonObject noOpenings = wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600);
    noOpenings.remove("openings");
    // The last opening ends at 3300, within the 4000 mm wall, so only the count of nine can cause
    // the refusal.
    QJsonArray nine;
    for (int i = 0; i < 9; ++i)
        nine.append(opening(i * 400, 100, 0, 100));
    // An opening wider than the whole wall, such as 4001 on 4000, is a range error. One that would
    // fit but starts too far along gets the door or window message. The end at 4000.02 is refused,
    // while the test above accepts 4000.005, so the tolerance lies between 0.005 and 0.02 mm.
    const struct {
        QJsonObject wall;
        std::string message;
    } cases[] = {
        {wallPart(vec(0, 0, 0), vec(4000, 0, 0.02), 100, 2600), "Wall endpoints must form a horizontal centreline."},
        {wallPart(vec(0, 0, 0), vec(0.5, 0, 0), 100, 2600), "Wall endpoints must form a horizontal centreline."},
        {wallPart(vec(0, 0, 0), vec(4000, 0, 0), 0.5, 2600), rangeMessage},
        {noOpenings, "A wall must specify a list of up to eight openings."},
        {wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600, nine), "A wall must specify a list of up to eight openings."},
        {wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600, {opening(3000, 1000.02, 0, 100)}),
         "A door or window extends beyond its wall."},
        {wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600, {opening(0, 4000, 0, 2600)}),
         "The openings remove the entire wall."},
        {wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600, {opening(0, 4001, 0, 100)}), rangeMessage},
        {unnamed, rangeMessage},
        {named(wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600, {opening(0, 100, 0, 100)}), ""),
         "A wall needs a name and an RGB colour."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wallError(c.wall), c.message) << text(c.wall).toStdString();
}

TEST(PlanBuild, WholePlanChecks)
{
    QByteArray exact = text(plan({boxPart("box", vec(0, 0, 450), vec(600, 400, 900))}));
    // Pads with spaces just before the closing brace, where JSON allows them, so the text reaches
    // the limit exactly and still parses. The limit itself is accepted and one more byte is not.
    exact.insert(exact.size() - 1, QByteArray(constructionPlanLimit - exact.size(), ' '));
    ASSERT_EQ(exact.size(), constructionPlanLimit);
    EXPECT_EQ(errorOf([&] { buildPhotoDraft(exact, 0, 0, 0, nullptr, {}); }), "");
    EXPECT_EQ(errorOf([&] { buildPhotoDraft(exact + ' ', 0, 0, 0, nullptr, {}); }),
              "The generated plan is missing or too large.");
    EXPECT_EQ(errorOf([&] { buildPhotoDraft({}, 0, 0, 0, nullptr, {}); }), "The generated plan is missing or too large.");
    EXPECT_EQ(errorOf([&] { buildPhotoDraft("[1]", 0, 0, 0, nullptr, {}); }),
              "The AI service did not return a valid construction plan.");
    // The boxes are valid and stand apart, so their number is the only fault.
    QJsonArray many;
    for (int i = 0; i < 73; ++i)
        many.append(boxPart("box", vec(i * 10, 0, 0), vec(5, 5, 5)));
    EXPECT_EQ(buildError(plan(many)), "Invalid generated plan structure.");
    // An object in place of the array must be refused, not read as an empty list of parts.
    QJsonObject partsObject = plan({});
    partsObject["parts"] = QJsonObject{};
    EXPECT_EQ(buildError(partsObject), "Invalid generated plan structure.");
    QJsonObject noAssumptions = plan({boxPart("box", vec(0, 0, 0), vec(5, 5, 5))});
    noAssumptions.remove("assumptions");
    EXPECT_EQ(buildError(noAssumptions), "Invalid generated plan structure.");
    // The plan says "object" while the caller asked for "interior"; the caller's scope is the one
    // named in the message.
    EXPECT_EQ(buildError(plan({boxPart("box", vec(0, 0, 0), vec(5, 5, 5))}), 0, 0, 0, "interior"),
              "Rebuild the requested scope: interior.");
    QJsonObject blankName = plan({boxPart("box", vec(0, 0, 0), vec(5, 5, 5))});
    blankName["name"] = "   ";
    EXPECT_EQ(buildError(blankName), "The generated plan is missing a model name.");
    EXPECT_EQ(buildError(plan({boxPart("floor", vec(0, 0, 0), vec(5, 5, 5))}, "interior")),
              "An interior plan must include a floor and at least one wall, as well as the visible furnishings.");
    // Parts are numbered from 1 in the message, and the valid first part does not hide the fault
    // in the second.
    EXPECT_EQ(buildError(plan({boxPart("box", vec(0, 0, 0), vec(5, 5, 5)), cylinderPart(vec(0, 0, 0), 0.01, 10)})),
              "Part 2: " + rangeMessage);

    // A plan with no parts is not an error. It yields no entities, not even a root group, but the
    // assumptions still come through.
    const PhotoDraftResult empty = build(plan({}));
    EXPECT_TRUE(empty.entities.empty());
    EXPECT_TRUE(empty.groupId.isEmpty());
    EXPECT_EQ(empty.assumptions, "Estimated depth.");
}

TEST(PlanBuild, EntityLimitNamesThePartThatCrossesIt)
{
    // A wall of eight windows is its group, nine stretches, eight sills and
    // eight lintels: 26 entities. With the root, 19 walls hold 495; the
    // 20th crosses 512 while its pieces are added.
    QJsonArray openings;
    for (int i = 0; i < 8; ++i)
        openings.append(opening(100 + i * 400, 100, 1000, 100));
    PhotoDraftResult probe;
    probe.addWall(wallPart(vec(0, 0, 0), vec(3400, 0, 0), 100, 2600, openings, {}), {});
    // Checks the count that the sums above depend on. If walls were split differently, this would
    // fail first and explain the failure below.
    ASSERT_EQ(probe.entities.size(), 26u);
    QJsonArray walls;
    for (int w = 0; w < 20; ++w)
        walls.append(wallPart(vec(0, w * 1000, 0), vec(3400, w * 1000, 0), 100, 2600, openings, {}));
    EXPECT_EQ(buildError(plan(walls)), "Part 20: The draft exceeds the scene geometry limit.");
    // 495 entities stay under the limit, so the same plan with one wall fewer must build.
    walls.removeLast();
    EXPECT_EQ(buildError(plan(walls)), "");
}

TEST(PlanBuild, CancelBetweenPartsIsNotPrefixed)
{
    // The flag is set before the call, so the build stops without finishing a part. The message
    // carries no part number because no part is to blame.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(errorOf([&] {
                  buildPhotoDraft(text(plan({boxPart("box", vec(0, 0, 0), vec(5, 5, 5))})), 0, 0, 0, &cancel, {});
              }),
              "Photo draft cancelled.");
}

TEST(PlanBuild, GroupsShareTrimmedNames)
{
    // Outer spaces are dropped and the inner run becomes one space, so " Chair  A " and "Chair A"
    // name one group. The third box has no group and hangs directly from the root.
    const PhotoDraftResult r = build(plan({boxPart("box", vec(0, 0, 50), vec(100, 100, 100), vec(0, 0, 0), " Chair  A "),
                                           boxPart("box", vec(300, 0, 50), vec(100, 100, 100), vec(0, 0, 0), "Chair A"),
                                           boxPart("box", vec(600, 0, 50), vec(100, 100, 100))}));
    ASSERT_EQ(r.entities.size(), 5u);
    EXPECT_EQ(r.entities[0].id, r.groupId);
    EXPECT_EQ(r.entities[0].name, "Model");
    EXPECT_EQ(r.entities[1].name, "Chair A");
    EXPECT_EQ(r.entities[2].parentId, r.entities[1].id);
    EXPECT_EQ(r.entities[3].parentId, r.entities[1].id);
    EXPECT_EQ(r.entities[4].parentId, r.groupId);
    // Counts the parts of the plan: five entities, less the root and the shared group.
    EXPECT_EQ(r.partCount, 3);
}

TEST(PlanBuild, RoomWallsHoldTheWallMinusItsOpenings)
{
    const PhotoDraftResult r = build(roomPlan(), 0, 0, 0, "interior");
    double walls = 0.0;
    // Each wall gives its face area less the opening, times the thickness of 100. For the front
    // wall that is (3200 x 2600 - 900 x 2100) x 100. Neighbouring walls overlap at the corners,
    // but both sides of the comparison count that volume twice.
    for (const auto& [length, open] : {std::pair{3200.0, 900.0 * 2100}, {2400.0, 1200.0 * 1200}, {3200.0, 0.0}, {2400.0, 0.0}})
        walls += (length * 2600 - open) * 100;
    const double floor = 3200.0 * 2400 * 100;
    EXPECT_NEAR(worldVolume(r), walls + floor, 1e-3);
    // Re-centred in X and Y with the floor's underside at zero.
    EXPECT_NEAR(r.bounds.min.z, 0, 1e-6);
    EXPECT_NEAR(r.bounds.min.x + r.bounds.max.x, 0, 1e-6);
    // The side walls' centrelines are 3200 apart and half a thickness of 50 lies outside each.
    EXPECT_NEAR(r.bounds.max.x - r.bounds.min.x, 3300, 1e-6);
}

TEST(PlanBuild, CalibratesToTheLargestTarget)
{
    // Uncalibrated, the box sets the width of 1400 and depth of 600, and the ellipsoid on top
    // brings the height to 1200.
    const QJsonObject p = plan({boxPart("box", vec(100, 100, 300), vec(1400, 600, 600)),
                                boxPart("ellipsoid", vec(100, 100, 900), vec(400, 400, 600)),
                                meshPart(), loftPart(true)});
    // A zero in extent means that axis is not checked. In the last row one factor cannot meet both
    // targets: the width wins the tie with 2000 / 1400, which leaves the depth near 857.
    const struct {
        double w, d, h;
        Vec3 extent;
    } cases[] = {
        {1200, 0, 0, {1200, 0, 0}},
        {0, 0, 2400, {0, 0, 2400}},
        {2000, 2000, 0, {2000, 0, 0}},
    };
    for (const auto& c : cases) {
        const PhotoDraftResult r = build(p, c.w, c.d, c.h);
        const Vec3 extent = r.bounds.max - r.bounds.min;
        if (c.extent.x > 0)
            EXPECT_NEAR(extent.x, c.extent.x, 1.0);
        if (c.extent.z > 0)
            EXPECT_NEAR(extent.z, c.extent.z, 1.0);
        EXPECT_NEAR(r.bounds.min.z, 0, 1e-6);
        EXPECT_NEAR(r.bounds.min.y + r.bounds.max.y, 0, 1e-6);
    }
    // A smooth loft keeps its SubD record and level through the rescale.
    const PhotoDraftResult scaled = build(p, 3000, 0, 0);
    // The loft is the last part of the plan, so its entity is the last in the list.
    EXPECT_EQ(scaled.entities.back().meshEditing["subd"]["level"].toInt(), 2);
    // Growing from 10 to 1000 is a factor of 100, the largest accepted; 1000.1 goes just past it.
    // Shrinking from 1000 to 1, a factor of 0.001, is still accepted.
    EXPECT_EQ(buildError(plan({boxPart("box", vec(0, 0, 0), vec(10, 10, 10))}), 1000, 0, 0), "");
    EXPECT_EQ(buildError(plan({boxPart("box", vec(0, 0, 0), vec(10, 10, 10))}), 1000.1, 0, 0),
              "The supplied size is too far from the generated proportions.");
    EXPECT_EQ(buildError(plan({boxPart("box", vec(0, 0, 0), vec(1000, 10, 10))}), 1, 0, 0), "");
}

TEST(PlanBuild, CalibrationScalesWhatIsBuilt)
{
    // X spans 1400 mm, so a width of 2100 mm is a factor of 1.5 about the
    // base centre: every built part, measured, is its uncalibrated self times
    // 1.5, and the draft's bounds are the union of what was measured.
    const QJsonObject p = plan({boxPart("box", vec(100, 100, 300), vec(1400, 600, 600)),
                                cylinderPart(vec(-300, 0, 200), 150, 400), meshPart(), loftPart(true)});
    // An uncalibrated build is re-centred as well, so both drafts have their base centre at the
    // origin and plain multiplication by the factor compares them.
    const PhotoDraftResult plain = build(p);
    const double factor = 1.5;
    const PhotoDraftResult scaled = build(p, 1400 * factor, 0, 0);
    // The loop pairs entities by index, so both builds must produce the same list.
    ASSERT_EQ(plain.entities.size(), scaled.entities.size());
    std::optional<Bounds> all;
    int measured = 0;
    for (std::size_t i = 0; i < scaled.entities.size(); ++i) {
        // Groups have no geometry of their own to measure.
        if (scaled.entities[i].kind == EntityKind::Group)
            continue;
        SCOPED_TRACE(scaled.entities[i].name.toStdString());
        const Bounds before = measuredBounds(plain.entities[i]);
        const Bounds after = measuredBounds(scaled.entities[i]);
        expectNear(after.min, before.min * factor, 1e-6);
        expectNear(after.max, before.max * factor, 1e-6);
        all = all ? Bounds{{std::min(all->min.x, after.min.x), std::min(all->min.y, after.min.y),
                            std::min(all->min.z, after.min.z)},
                           {std::max(all->max.x, after.max.x), std::max(all->max.y, after.max.y),
                            std::max(all->max.z, after.max.z)}}
                  : after;
        ++measured;
    }
    // One for each part of the plan, so the loop cannot pass by having skipped something.
    EXPECT_EQ(measured, 4);
    ASSERT_TRUE(all);
    expectNear(scaled.bounds.min, all->min, 1e-6);
    expectNear(scaled.bounds.max, all->max, 1e-6);
    EXPECT_NEAR(all->max.x - all->min.x, 2100, 1e-6);
    EXPECT_NEAR(all->min.z, 0, 1e-6);
}

TEST(PlanBuild, CameraAfterCalibration)
{
    QJsonObject p = plan({boxPart("box", vec(0, 0, 500), vec(1000, 1000, 1000))});
    p["camera"] = QJsonObject{{"eye", vec(0, -6000, 1200)}, {"target", vec(0, -3000, 1200)}, {"verticalFov", 50}};
    // The box is 1000 wide, so the factor is 2. Its base centre is already at the origin, and the
    // camera is scaled without being shifted.
    const PhotoDraftResult r = build(p, 2000, 0, 0);
    ASSERT_TRUE(r.camera);
    // Eye and target share x and height, with the view along +Y, which is yaw 0 and pitch 0. Their
    // distance of 3000 doubles to 6000, and the target doubles in each coordinate.
    EXPECT_NEAR(r.camera->yaw, 0, 1e-9);
    EXPECT_NEAR(r.camera->pitch, 0, 1e-9);
    EXPECT_NEAR(r.camera->distance, 6000, 1e-9);
    expectNear(r.camera->target, {0, -6000, 2400});
    EXPECT_TRUE(r.camera->perspective);
    // An unusable camera does not fail the build; it is left out and the model is kept. Here the
    // field of view is too narrow, and in the next case the eye is only 5 mm from the target.
    p["camera"] = QJsonObject{{"eye", vec(0, -6000, 1200)}, {"target", vec(0, -3000, 1200)}, {"verticalFov", 19}};
    EXPECT_FALSE(build(p).camera);
    p["camera"] = QJsonObject{{"eye", vec(0, -3005, 1200)}, {"target", vec(0, -3000, 1200)}, {"verticalFov", 50}};
    EXPECT_FALSE(build(p).camera);
}

TEST(PlanBuild, WorkerKeepsTheFailureText)
{
    PlanBuild job;
    job.reply = text(plan({boxPart("box", vec(0, 0, 0), vec(5, 5, 5)), meshPart()}));
    // The colour occurs only in the mesh part, so replacing it in the serialised text spoils part
    // 2 and leaves part 1 valid.
    job.reply.replace("#336699", "blue");
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    runPlanBuild(job);
    // The worker stores the failure in the job instead of letting it escape the call. The result
    // stays empty even though the first part was sound, so no half-built draft is handed on.
    EXPECT_EQ(job.error, "Part 2: A generated part has an invalid colour.");
    EXPECT_TRUE(job.result.entities.empty());
}
