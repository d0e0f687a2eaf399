/*
 * Checks how an electrical point goes from its settings (kind, existing or new, size and angle) to
 * something placed in a scene. The symbol tests look at 2D curves and hatches in unit proportions,
 * before size and angle apply. The point tests then follow the same symbols into exact edge shapes
 * and into a pair of entities, a group with its strokes as child, set on a wall frame. Refused
 * settings and locked targets must throw and leave the entity list at its old length.
 */
#include "import/electrical/electrical_points.h"
#include "import/electrical/electrical_symbols.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "tests/support/error_text.h"

#include <TopExp_Explorer.hxx>
#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo;

namespace {

// The kind is a plain number so that tests can loop over the kinds and also pass values outside
// the enumeration, such as 26. The angle is in degrees.
ElectricalMetadata metadata(int kind, bool existing = false, double size = 90.0, double angle = 0.0)
{
    return ElectricalMetadata{static_cast<ElectricalKind>(kind), existing, size, angle};
}

// The explorer visits an edge once for each place it is used, so an edge shared by two faces would
// count twice. Symbols made of loose strokes give their true number.
int countEdges(const TopoDS_Shape& shape)
{
    int n = 0;
    for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next())
        ++n;
    return n;
}

// A right-handed frame on an upright wall: X runs along the wall, Y points up the world's Z axis,
// and their cross product is the normal (0, -1, 0).
FaceFrame wallFrame(Vec3 origin)
{
    FaceFrame f;
    f.origin = origin;
    f.xAxis = {1, 0, 0};
    f.yAxis = {0, 0, 1};
    f.normal = {0, -1, 0};
    return f;
}

} // namespace

TEST(ElectricalSymbols, BlocksHaveThePlanPrimitives)
{
    const DrawingBlock socket20 = electricalSymbolBlock(QStringLiteral("b"), ElectricalKind::Socket20A, false);
    EXPECT_EQ(socket20.name, "b");
    ASSERT_EQ(socket20.curves.size(), 2u);
    ASSERT_EQ(socket20.hatches.size(), 1u);
    const std::vector<QPointF>& half = socket20.hatches[0].boundaries.at(0);
    // The boundary has 50 points and ends at the origin, while the round hatch of the single
    // switch below has 49 and no such extra point.
    ASSERT_EQ(half.size(), 50u);
    EXPECT_EQ(half.back(), QPointF(0, 0));
    EXPECT_EQ(socket20.hatches[0].layer, "ELECTRICAL_NEW");

    const DrawingBlock oneGang = electricalSymbolBlock({}, ElectricalKind::SingleSwitch, true);
    ASSERT_EQ(oneGang.curves.size(), 3u);
    EXPECT_EQ(oneGang.curves[0].type, DrawingCircle);
    ASSERT_EQ(oneGang.hatches.size(), 1u);
    EXPECT_EQ(oneGang.hatches[0].boundaries.at(0).size(), 49u);
    for (const DrawingCurve& c : oneGang.curves) {
        EXPECT_EQ(c.layer, "ELECTRICAL_EXISTING");
        EXPECT_EQ(c.color, "#0066cc");
    }

    // Three gang strokes at 0.42, 0.54, 0.66, then the two-way line.
    const DrawingBlock twoWay = electricalSymbolBlock({}, ElectricalKind::TripleTwoWaySwitch, false);
    // Two curves come before the strokes, so the count is 2 + 3 gangs + 1 two-way line = 6. The
    // single switch above follows the same sum with 2 + 1 = 3.
    ASSERT_EQ(twoWay.curves.size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(twoWay.curves[2 + i].start.y(), 0.42 + 0.12 * i, 1e-12);
    EXPECT_EQ(twoWay.curves[5].end, QPointF(-0.16, -0.38));

    // "TV": the T spans -0.27 .. -0.062, the V starts at 0.002, all within 0.19 .. 0.51.
    const DrawingBlock tv = electricalSymbolBlock({}, ElectricalKind::Tv, false);
    double minX = 1e9;
    double minY = 1e9;
    double maxY = -1e9;
    // The lettering starts at index 5, after the curves of the symbol itself. Both ends of each
    // stroke are taken, since a letter's outermost point may be either one.
    for (std::size_t i = 5; i < tv.curves.size(); ++i) {
        for (QPointF p : {tv.curves[i].start, tv.curves[i].end}) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    EXPECT_NEAR(minX, -0.27, 1e-12);
    EXPECT_NEAR(minY, 0.19, 1e-12);
    EXPECT_NEAR(maxY, 0.51, 1e-12);
    // Letters are 0.51 - 0.19 = 0.32 high and the T is 0.65 of that wide, so its bar ends at -0.27
    // + 0.208 = -0.062. The V starts 0.272 after the T, which is 0.85 x 0.32.
    EXPECT_NEAR(tv.curves[5].end.x(), -0.27 + 0.65 * 0.32, 1e-12);
    EXPECT_NEAR(tv.curves[7].start.x(), 0.002, 1e-12);
}

TEST(ElectricalSymbols, ExistingFlagChangesOnlyStyleAndCurvesPickFaceplateOrPlan)
{
    // Kinds 0 to 25 are the valid ones; 26 is refused below. A new kind has to raise this bound to
    // be covered.
    for (int kind = 0; kind <= 25; ++kind) {
        SCOPED_TRACE(kind);
        DrawingBlock a = electricalSymbolBlock({}, static_cast<ElectricalKind>(kind), false);
        DrawingBlock b = electricalSymbolBlock({}, static_cast<ElectricalKind>(kind), true);
        EXPECT_FALSE(a.curves.empty());
        ASSERT_EQ(a.curves.size(), b.curves.size());
        for (std::size_t i = 0; i < a.curves.size(); ++i) {
            // With layer and colour copied over, the comparison of whole curves covers all their
            // other fields, so a difference in geometry or type would still show.
            b.curves[i].layer = a.curves[i].layer;
            b.curves[i].color = a.curves[i].color;
            EXPECT_EQ(a.curves[i], b.curves[i]);
        }
    }
    // Twin socket faceplate: 1.7 wide, plate plus two patterns of three slots.
    const std::vector<DrawingCurve> twin = electricalSymbolCurves(ElectricalKind::DoubleSocket, false);
    EXPECT_EQ(twin.size(), 4u + 2 * 3 * 4);
    // Half of 1.7, so the plate is centred on the origin.
    EXPECT_NEAR(twin[0].end.x(), 0.85, 1e-12);
    EXPECT_EQ(electricalSymbolCurves(ElectricalKind::Socket20A, false),
              electricalSymbolBlock({}, ElectricalKind::Socket20A, false).curves);
}

TEST(ElectricalPoints, LabelsStylingAndSymbolSizes)
{
    // A kind outside the enumeration gives an empty label instead of throwing, on both sides of
    // the range.
    EXPECT_EQ(electricalKindLabel(ElectricalKind(26)), "");
    EXPECT_EQ(electricalKindLabel(ElectricalKind(-1)), "");
    EXPECT_EQ(electricalKindLabel(ElectricalKind::SwitchedSocket), "單蘇（有開關）");
    for (int k : {2, 3, 4, 18, 19, 20})
        EXPECT_TRUE(isSwitchKind(ElectricalKind(k))) << k;
    for (int k : {0, 1, 5, 17, 21, 25, 26, -1})
        EXPECT_FALSE(isSwitchKind(ElectricalKind(k))) << k;
    EXPECT_TRUE(isSwitchOrLightKind(ElectricalKind::LedStrip));

    std::vector<Entity> entities;
    // One call adds two entities, the group first and its strokes second, and returns the group's
    // id. Name, colour, layer, phase and settings are the same on both.
    const QString id = placeElectricalPoints(entities, {}, wallFrame({0, 0, 0}), metadata(1, true));
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0].id, id);
    EXPECT_EQ(entities[1].parentId, id);
    for (const Entity& e : entities) {
        EXPECT_EQ(e.name, "牆出13A孖蘇 · 原有");
        EXPECT_EQ(e.color, QColor("#0066cc"));
        EXPECT_EQ(e.layer, "ELECTRICAL_EXISTING");
        EXPECT_EQ(e.phase, "Existing");
        EXPECT_EQ(e.electrical, metadata(1, true));
    }
    // The twin plate is 1.7 wide for a height of 1, so a size of 90 gives 1.7 x 90 = 153.
    EXPECT_NEAR(entities[1].width, 153.0, 1e-9);
    EXPECT_NEAR(entities[1].depth, 90.0, 1e-9);
    // The same 28 strokes as the faceplate curves above: 4 for the plate and 2 x 3 x 4 for the
    // slots.
    EXPECT_EQ(countEdges(readBrepPayload(entities[1].geometryData)), 28);

    const Entity single = makeElectricalEntity(metadata(0), id);
    EXPECT_NEAR(single.width, 90.0, 1e-9);
    EXPECT_NEAR(single.depth, 90.0, 1e-9);
    EXPECT_EQ(single.height, 0.0);

    // A quarter turn swaps the twin plate's extents.
    const Bounds turned = shapeBounds(electricalSymbolShape(metadata(1, false, 90.0, 90.0)));
    EXPECT_NEAR(turned.max.x - turned.min.x, 90.0, 1e-9);
    EXPECT_NEAR(turned.max.y - turned.min.y, 153.0, 1e-9);
}

TEST(ElectricalPoints, PlacementInGroupsAndRefusals)
{
    std::vector<Entity> entities;
    Entity group(EntityKind::Group);
    group.position = {1000, 0, 0};
    entities.push_back(group);
    placeElectricalPoints(entities, group.id, wallFrame({1500, 0, 1300}), metadata(2));
    ASSERT_EQ(entities.size(), 3u);
    // The frame is in world coordinates and the stored position is relative to the parent, so 1500
    // becomes 1500 - 1000 = 500.
    EXPECT_NEAR(entities[1].position.x, 500, 1e-9);
    EXPECT_NEAR(entities[1].position.y, 0, 1e-9);
    EXPECT_NEAR(entities[1].position.z, 1300, 1e-9);
    const gp_Pnt world = gp_Pnt(0, 1, 0).Transformed(worldTransform(entities, entities[1].id));
    EXPECT_NEAR(world.Z(), 1301, 1e-9); // the symbol's Y axis stands up the wall

    // One case for each setting, plus NaN. NaN compares false with any limit, so a check such as
    // size < minimum would let it through.
    const struct {
        const char* name;
        ElectricalMetadata metadata;
        const char* error;
    } bad[] = {{"tiny", metadata(0, false, 0.5), "Invalid electrical symbol settings"},
               {"overturned", metadata(0, false, 90, 400), "Invalid electrical symbol settings"},
               {"kind 26", metadata(26), "Invalid electrical symbol settings"},
               {"nan size", metadata(0, false, std::nan("")), "Invalid electrical symbol settings"}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // The list must keep its length when the call throws, so neither the group nor its strokes
        // may be left behind.
        const std::size_t before = entities.size();
        EXPECT_EQ(varno_test::errorOf([&] { placeElectricalPoints(entities, {}, wallFrame({}), c.metadata); }), c.error);
        EXPECT_EQ(entities.size(), before);
    }

    Entity rectangle(EntityKind::Rectangle);
    EXPECT_EQ(varno_test::errorOf([&] { applyElectricalSymbol(rectangle, metadata(0)); }),
              "Electrical symbol requires a group or exact strokes");

    // Locked target, or a target inside a locked group.
    Entity outer(EntityKind::Group);
    // Only the outer group is locked. The inner one is refused through its parent, so the check
    // has to walk up the ancestors and not just look at the target.
    outer.locked = true;
    Entity inner(EntityKind::Group);
    inner.parentId = outer.id;
    entities.push_back(outer);
    entities.push_back(inner);
    for (const QString& target : {outer.id, inner.id}) {
        const std::size_t before = entities.size();
        EXPECT_EQ(varno_test::errorOf([&] { placeElectricalPoints(entities, target, wallFrame({}), metadata(0)); }),
                  "此群組已鎖定；請先解鎖再放電掣。");
        EXPECT_EQ(entities.size(), before);
    }
}
