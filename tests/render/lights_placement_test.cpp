// Room lights and their balancing on a two-room fixture: the counts, heights
// and spacing of the laid-out spots, and the strength, reach, beam and colour
// each gets, checked against values worked out here from the rules.
#include "render/lights/light_balancing.h"
#include "render/lights/room_lights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

using ruvo::Bounds;
using ruvo::NamedBounds;
using ruvo::RenderLight;
using ruvo::Vec3;

// The name goes through fromUtf8 because the fixture uses a Chinese one. The item gets no
// material, so it is known by its box alone until withMaterial adds a probe.
NamedBounds item(const char* name, Vec3 min, Vec3 max) { return {QString::fromUtf8(name), Bounds{min, max}}; }

// Two rooms side by side under one ceiling board, parted by a wall, with an
// island in the first room: floors 0 at the top, the board's bottom at 2600.
std::vector<NamedBounds> twoRooms()
{
    // Order matters here: the first item seeds roomOf, and a later test erases the second one to
    // take away room B's floor. The ceiling board spans both rooms, so the room keeps its 7400
    // width even without that floor.
    return {item("Floor A", {0, 0, -20}, {4200, 3000, 0}), item("地板 B", {4400, 0, -20}, {7400, 3000, 0}),
        item("Wall", {4200, 0, 0}, {4400, 3000, 2700}), item("Island", {2500, 500, 0}, {3050, 1000, 900}),
        item("Ceiling", {0, 0, 2600}, {7400, 3000, 2620})};
}

Bounds roomOf(const std::vector<NamedBounds>& items)
{
    // Seeded with the first item's box, so the union holds nothing but real items; the list must
    // not be empty. For twoRooms it gives x 0..7400, y 0..3000 and z -20..2700, the top coming
    // from the wall and not from the board.
    Bounds room = items.front().box;
    for (const NamedBounds& each : items)
        room.unite(each.box);
    return room;
}

RenderLight spotAt(Vec3 p, const char* id)
{
    // Strength, range, angles and temperature keep their defaults. The switched-off light in the
    // balancing test below shows them: 3, 5000, 60 outer, 30 inner and 3000.
    RenderLight light;
    light.id = QString::fromLatin1(id);
    light.spot = true;
    light.position = p;
    return light;
}

TEST(RoomLights, TwoRoomsGetAGridUnderTheCeilingBoardOverTheirFloors)
{
    const auto items = twoRooms();
    const Bounds room = roomOf(items);
    const auto lights = ruvo::planRoomLights(items, room, {});

    // 7400 × 3000: ceil(7400 / 2100) = 4 columns, ceil(3000 / 2100) = 2 rows,
    // 90 mm under the board; every cell centre lies over one of the floors.
    ASSERT_EQ(lights.size(), 8u);
    // Lights come row by row, x running fastest: k = 5 is column 1 of row 1, at x = 1.5 × 1850 =
    // 2775 and y = 1.5 × 1500 = 2250.
    for (int k = 0; k < 8; ++k) {
        const RenderLight& l = lights[k];
        const int i = k % 4;
        const int o = k / 4;
        EXPECT_DOUBLE_EQ(l.position.x, (i + 0.5) * 7400 / 4) << k;
        EXPECT_DOUBLE_EQ(l.position.y, (o + 0.5) * 3000 / 2) << k;
        EXPECT_DOUBLE_EQ(l.position.z, 2510) << k;
        EXPECT_EQ(l.name, QStringLiteral("自動射燈 %1 / Auto spot %1").arg(k + 1));
        EXPECT_TRUE(l.spot && l.enabled);
        EXPECT_EQ(l.id.size(), 36) << "a UUID without braces";
        EXPECT_DOUBLE_EQ(l.strength, 2.8);
        EXPECT_DOUBLE_EQ(l.temperature, 3200);
        EXPECT_DOUBLE_EQ(l.innerAngle, 42);
        EXPECT_DOUBLE_EQ(l.outerAngle, 82);
        // The height is taken from the room's lowest point, the floors' underside at -20, and not
        // from their top at 0: 1.7 × 2530 = 4301, inside both limits.
        EXPECT_DOUBLE_EQ(l.range, std::clamp(1.7 * (2510 + 20), 2000.0, 6500.0));
        // Compares each pair once. The closest cells are 1500 apart across the rows, well over the
        // 450 that two lights at one height must keep.
        for (int m = 0; m < k; ++m)
            EXPECT_GE(std::hypot(l.position.x - lights[m].position.x, l.position.y - lights[m].position.y), 450);
    }

    // Laid out again over its own lights, the room takes nothing more.
    EXPECT_TRUE(ruvo::planRoomLights(items, room, lights).empty());
}

TEST(RoomLights, CellsOffTheFloorsAndFixturesChangeTheLayout)
{
    // Without the second floor the cells over room B are skipped, numbering kept.
    auto items = twoRooms();
    // Drops floor B. The grid stays 4 × 2, but the columns at x = 4625 and 6475 now lie over no
    // floor, which takes out cells 3, 4, 7 and 8.
    items.erase(items.begin() + 1);
    auto lights = ruvo::planRoomLights(items, roomOf(items), {});
    QStringList names;
    // The second word of a name such as "自動射燈 5 / Auto spot 5" is the cell number, so the list
    // shows which cells were left out.
    for (const RenderLight& l : lights)
        names << l.name.section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(names, (QStringList{"1", "2", "5", "6"}));

    // A pendant high in the room replaces the grid by one light below it.
    items = twoRooms();
    // The capitals check that the word is found whatever its case. The light hangs under the
    // middle of the box, (900 + 1300) / 2 = 1100 and (1200 + 1600) / 2 = 1400, 45 mm below its
    // bottom: 2000 - 45 = 1955.
    items.push_back(item("Kitchen PENDANT lamp", {900, 1200, 2000}, {1300, 1600, 2600}));
    lights = ruvo::planRoomLights(items, roomOf(items), {});
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].name, QStringLiteral("Kitchen PENDANT lamp"));
    EXPECT_EQ(lights[0].position, (Vec3{1100, 1400, 1955}));

    // Too narrow or too low a room gets nothing.
    for (const Bounds& small : {Bounds{{0, 0, 0}, {850, 3000, 2700}}, Bounds{{0, 0, 0}, {4000, 3000, 1600}}})
        EXPECT_TRUE(ruvo::planRoomLights({{QStringLiteral("Box"), small}}, small, {}).empty());
}

TEST(RoomLights, ACandidateIsDroppedNearTheSidesNearALightOrInsideAnItem)
{
    const Bounds room{{0, 0, 0}, {4000, 4000, 2700}};
    const std::vector<NamedBounds> items{item("Cabinet", {1000, 1000, 0}, {1600, 1600, 2000})};
    const std::vector<RenderLight> existing{spotAt({3000, 3000, 2500}, "old")};
    // The points come in pairs on both sides of a limit. 180 mm from a side is enough and 179 is
    // not. Near the old light a candidate is dropped when it is under 450 away in plan and under
    // 400 in height, so 2100 passes and 2101 fails. An item's box is widened by 40 mm sideways and
    // 20 mm upwards, limits included: x = 960 and z = 2020 still count as inside.
    const struct { Vec3 point; bool added; } cases[] = {
        {{179, 2000, 2500}, false}, {{180, 2000, 2500}, true}, {{2000, 3821, 2500}, false},
        {{3449, 3000, 2500}, false}, {{3450, 3000, 2500}, true}, {{3000, 3000, 2100}, true},
        {{3000, 3000, 2101}, false}, {{1300, 1300, 2020}, false}, {{1300, 1300, 2021}, true},
        {{960, 1300, 1500}, false}, {{959, 1300, 1500}, true}};
    for (const auto& c : cases) {
        // A fresh list for every case; a light added by an earlier case would otherwise block the
        // points near it.
        std::vector<RenderLight> planned;
        EXPECT_EQ(ruvo::makeRenderLight(room, existing, planned, items, c.point, QStringLiteral("n")), c.added)
            << c.point.x << " " << c.point.y << " " << c.point.z;
        // The return value and the list must agree: a refused candidate leaves the list untouched.
        EXPECT_EQ(planned.size(), c.added ? 1u : 0u);
    }
    // Planned lights count like existing ones.
    std::vector<RenderLight> planned;
    // An assertion that stops the test, as the range of planned[0] is read below. The second point
    // is hypot(300, 200) = 361 mm from the first, under the 450 limit, and must be refused
    // although no existing lights are passed.
    ASSERT_TRUE(ruvo::makeRenderLight(room, {}, planned, {}, {2000, 2000, 2500}, QStringLiteral("a")));
    EXPECT_FALSE(ruvo::makeRenderLight(room, {}, planned, {}, {2300, 2200, 2500}, QStringLiteral("b")));
    EXPECT_DOUBLE_EQ(planned[0].range, 4250);
}

// A material made of boxes, as the window's probe of an exact shape answers:
// a point on a box counts as in it, and a half-line meets what it touches.
std::shared_ptr<const ruvo::MaterialProbe> boxesMaterial(std::vector<Bounds> parts)
{
    // Both functions capture their own copy of the boxes, so the probe stays usable after this
    // call has returned and its argument is gone.
    auto probe = std::make_shared<ruvo::MaterialProbe>();
    probe->contains = [parts](const Vec3& p) {
        return std::any_of(parts.begin(), parts.end(), [&p](const Bounds& b) {
            return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z
                && p.z <= b.max.z;
        });
    };
    // Clips the half-line against the box one axis at a time and keeps the stretch near..far that
    // lies between all three pairs of faces. From x = 2100 along +x, a wall at 4000..4200 gives
    // 1900..2100, a hit.
    probe->meets = [parts](const Vec3& p, const Vec3& d) {
        return std::any_of(parts.begin(), parts.end(), [&](const Bounds& b) {
            // Starting at 0 rather than at minus infinity makes this a half-line. A wall behind
            // the point, at x 0..200 seen from 2100 along +x, gives far = -1900, which is below
            // near, so it is missed.
            double near = 0;
            double far = 1e12;
            const double from[] = {p.x, p.y, p.z}, along[] = {d.x, d.y, d.z};
            const double low[] = {b.min.x, b.min.y, b.min.z}, high[] = {b.max.x, b.max.y, b.max.z};
            for (int k = 0; k < 3; ++k) {
                // A line parallel to these faces would divide by zero below. It either runs
                // outside them for good, or this axis sets no limit.
                if (along[k] == 0) {
                    if (from[k] < low[k] || from[k] > high[k])
                        return false;
                    continue;
                }
                // With a negative direction the high face is reached first, hence the min and max
                // of the two.
                const double t0 = (low[k] - from[k]) / along[k], t1 = (high[k] - from[k]) / along[k];
                near = std::max(near, std::min(t0, t1));
                far = std::min(far, std::max(t0, t1));
            }
            // Equality counts as a hit, so a line that just grazes an edge or corner still meets
            // the box.
            return near <= far;
        });
    };
    return probe;
}

// 200 mm walls about x0..x1 × y0..y1 from z0 to z1, leaving out the walls
// named in `open` ("+x" the wall at x1, "-y" the one at y0 and so on).
std::vector<Bounds> walls(double x0, double y0, double x1, double y1, double z0, double z1, const std::string& open = "")
{
    // The walls run the full length of their sides and overlap at the corners. At most one can be
    // left out, and an empty `open` matches none of the names, which gives the closed ring.
    std::vector<Bounds> parts;
    if (open != "-y")
        parts.push_back({{x0, y0, z0}, {x1, y0 + 200, z1}});
    if (open != "+y")
        parts.push_back({{x0, y1 - 200, z0}, {x1, y1, z1}});
    if (open != "-x")
        parts.push_back({{x0, y0, z0}, {x0 + 200, y1, z1}});
    if (open != "+x")
        parts.push_back({{x1 - 200, y0, z0}, {x1, y1, z1}});
    return parts;
}

// A room in one solid over x0..x1 × y0..y1 × z0..z1: 200 mm walls, a 100 mm
// floor and a 200 mm top about its hollow.
std::vector<Bounds> hollowSolid(double x0, double y0, double x1, double y1, double z0, double z1)
{
    // For z 0..3200 the hollow runs from 100 to 3000, so a point at 3110 is inside the top.
    std::vector<Bounds> parts = walls(x0, y0, x1, y1, z0, z1);
    parts.push_back({{x0, y0, z0}, {x1, y1, z0 + 100}});
    parts.push_back({{x0, y0, z1 - 200}, {x1, y1, z1}});
    return parts;
}

NamedBounds withMaterial(NamedBounds item, std::vector<Bounds> parts)
{
    // The item came by value, so the caller's own stays as it was; the cases below rely on this
    // when they give `ring` other walls.
    item.material = boxesMaterial(std::move(parts));
    return item;
}

TEST(RoomLights, AnItemWhoseBoxEnclosesTheRoomFreesOnlyTheHollowItWallsIn)
{
    // A 4200 × 3000 room 3200 high; most candidates lie in its middle.
    const Bounds room{{0, 0, 0}, {4200, 3000, 3200}};
    // This ring fills the room's plan but stops at 2600, while the room is 3200 high, so a point
    // above it can be tried as well.
    const NamedBounds ring = withMaterial(item("Walls", {0, 0, 0}, {4200, 3000, 2600}), walls(0, 0, 4200, 3000, 0, 2600));
    const NamedBounds solidRoom
        = withMaterial(item("Room", {150, 150, 0}, {4050, 2850, 3200}), hollowSolid(150, 150, 4050, 2850, 0, 3200));
    // An L: the corner x 2100..4200, y 1500..3000 left out, walled off by two walls.
    std::vector<Bounds> l{{{0, 0, 0}, {4200, 200, 2600}}, {{4000, 0, 0}, {4200, 1500, 2600}},
        {{2100, 1300, 0}, {4200, 1500, 2600}}, {{2100, 1300, 0}, {2300, 3000, 2600}},
        {{0, 2800, 0}, {2300, 3000, 2600}}, {{0, 0, 0}, {200, 3000, 2600}}};
    // Each refusal has one reason. The point at x = 190 clears the 180 mm side limit, so it fails
    // by lying in the wall. At 2610 a point is over the ring's top yet within the 20 mm clearance
    // of its box. A line along +x from the L's arm at (3150, 750) meets the wall at x = 4000,
    // whereas from the notch at (3150, 2250) it meets none of the six boxes. A quarter of 3200 is
    // 800, so a box starting at 900 stands above it.
    const struct {
        const char* name;
        NamedBounds item;
        Vec3 point;
        bool added;
    } cases[] = {
        {"walls' ring from the floor to 2600", ring, {2100, 1500, 2510}, true},
        {"a room in one solid, 150 mm in from the sides", solidRoom, {2100, 1500, 2510}, true},
        {"a hollow solid 200 mm in from one side",
         withMaterial(item("Room", {200, 0, 0}, {4200, 3000, 3200}), hollowSolid(200, 0, 4200, 3000, 0, 3200)),
         {2100, 1500, 2510}, false},
        {"a box standing above the floor's quarter", item("Room", {0, 0, 900}, {4200, 3000, 3200}), {2100, 1500, 2510}, false},
        {"a platform under the ceiling's band", item("Platform", {0, 0, 0}, {4200, 3000, 2070}), {2100, 1500, 1500}, false},
        {"a thick board over the whole room", item("Board", {0, 0, 2400}, {4200, 3000, 3200}), {2100, 1500, 2510}, false},
        {"a cupboard under the point", item("Cupboard", {1800, 1200, 0}, {2400, 1800, 2500}), {2100, 1500, 2510}, false},
        {"walls' ring known by its box alone", item("Walls", {0, 0, 0}, {4200, 3000, 2600}), {2100, 1500, 2510}, false},
        {"a point in the ring's wall", ring, {190, 1500, 2510}, false},
        {"a point over the ring's top", ring, {2100, 1500, 2610}, false},
        {"an L's arm", withMaterial(item("Walls", {0, 0, 0}, {4200, 3000, 2600}), l), {3150, 750, 2510}, true},
        {"an L's notch", withMaterial(item("Walls", {0, 0, 0}, {4200, 3000, 2600}), l), {3150, 2250, 2510}, false},
        {"a point in a hollow solid's top", solidRoom, {2100, 1500, 3110}, false},
        {"a solid block", withMaterial(item("Block", {0, 0, 0}, {4200, 3000, 3200}), {{{0, 0, 0}, {4200, 3000, 3200}}}),
         {2100, 1500, 2510}, false},
        {"walls open towards +x", withMaterial(ring, walls(0, 0, 4200, 3000, 0, 2600, "+x")), {2100, 1500, 2510}, false},
        {"walls open towards -x", withMaterial(ring, walls(0, 0, 4200, 3000, 0, 2600, "-x")), {2100, 1500, 2510}, false},
        {"walls open towards +y", withMaterial(ring, walls(0, 0, 4200, 3000, 0, 2600, "+y")), {2100, 1500, 2510}, false},
        {"walls open towards -y", withMaterial(ring, walls(0, 0, 4200, 3000, 0, 2600, "-y")), {2100, 1500, 2510}, false},
    };
    for (const auto& c : cases) {
        std::vector<RenderLight> planned;
        EXPECT_EQ(ruvo::makeRenderLight(room, {}, planned, {c.item}, c.point, QStringLiteral("n")), c.added) << c.name;
    }
}

// The balanced fields of one ambient or task spot, worked out from the rules
// with every neighbour visited directly rather than through cells.
struct Expected {
    // Filled by position in expectedSpot, where the outer angle comes before the inner one.
    // Reordering these fields would swap values without a compile error.
    double strength, range, outer, inner, temperature;
};

// `others` must leave out the light itself, which would otherwise be its own nearest neighbour at
// distance 0. `weights` runs parallel to `others`.
Expected expectedSpot(const RenderLight& l, double workPlane, bool task, const std::vector<RenderLight>& others,
                      const std::vector<double>& weights)
{
    // The throw t ends at the worktop for a task spot, otherwise at 0.35 of the height, at most
    // 750. From 2510 that is 2510 - 900 = 1610 or 2510 - 750 = 1760.
    const double t = task ? l.position.z - workPlane : l.position.z - std::min(0.35 * l.position.z, 750.0);
    const double radius = std::clamp(1.25 * t, 750.0, 3000.0);
    // Stays at 3000 when no neighbour is close enough, which gives the widest beam instead of a
    // division or search failure.
    double nearest = 3000;
    double crowd = 0;
    for (std::size_t k = 0; k < others.size(); ++k) {
        const double dz = std::abs(others[k].position.z - l.position.z);
        const double d = std::hypot(others[k].position.x - l.position.x, others[k].position.y - l.position.y);
        if (dz > 900 || d >= 3000)
            continue;
        // A neighbour in range narrows the beam, but it adds to the crowd only inside the smaller
        // radius. At t = 1760 the radius is 2200, so an equally high spot of weight 1 at 1500 adds
        // 1 - 1500 / 2200 = 0.32.
        nearest = std::min(nearest, d);
        if (d < radius)
            crowd += (1 - dz / 900) * (1 - d / radius) * weights[k];
    }
    const double k = task ? 288.0 / 13 : 212.0 / 13;
    // The full angle of a cone that is 0.78 of the neighbour distance in radius at depth t. For
    // 1500 and 1760 that is about 67 degrees, which passes both clamps unchanged.
    const double a = 2 * std::atan(0.78 * nearest / t) * 180 / std::numbers::pi;
    const double outer = task ? std::clamp(a, 48.0, 72.0) : std::clamp(a, 55.0, 98.0);
    // Strength grows with the square of the throw and falls with crowding. With t = 1760 and no
    // crowd it is 212 / 13 × 0.7744 = 12.63, and the range is 2.65 × 1760 + 350 = 5014.
    return {std::clamp(k * (t / 2000) * (t / 2000) / (1 + 0.68 * crowd), 0.18, 100.0),
        std::clamp(2.65 * t + 350, 1200.0, 100000.0), outer, 0.52 * outer, task ? 3700.0 : 3200.0};
}

TEST(LightBalancing, TheTwoRoomGridIsBalancedForHeightPurposeAndNeighbours)
{
    const auto items = twoRooms();
    // Stands 90 mm in plan and 210 mm in height from the cell centre at (925, 2250, 2510), so that
    // cell gets no spot and seven remain.
    RenderLight lamp = spotAt({1000, 2200, 2300}, "lamp");
    // Three times the 2.8 that a planned spot starts with, hence the weight of 3.0 used below.
    lamp.strength = 8.4; // counts three times, capped
    RenderLight dark = spotAt({6000, 2700, 2500}, "dark");
    dark.strength = 0; // counts nothing
    const std::vector<RenderLight> existing{lamp, dark};
    const auto planned = ruvo::planRoomLights(items, roomOf(items), existing);
    ASSERT_EQ(planned.size(), 7u) << "the cell under the lamp is taken by it";
    // `planned` is kept as it was, because the expected values are worked out from the lights
    // before balancing.
    auto balanced = planned;
    ruvo::balanceRenderLights(balanced, items, existing);

    for (std::size_t i = 0; i < balanced.size(); ++i) {
        // The dark light is left out altogether: it must neither crowd a spot nor count as its
        // nearest neighbour.
        std::vector<RenderLight> others{lamp};
        std::vector<double> weights{3.0};
        for (std::size_t j = 0; j < planned.size(); ++j)
            if (j != i) {
                others.push_back(planned[j]);
                weights.push_back(1.0);
            }
        const RenderLight& l = balanced[i];
        // Only the spot over the island (its top at 900) lights a worktop.
        const bool task = l.position.x > 2500 && l.position.x < 3050 && l.position.y < 1000;
        // The spot at (2775, 750) is the one over the island. The 900 is passed for all of them
        // but is read for the task spot alone.
        const Expected e = expectedSpot(planned[i], 900, task, others, weights);
        EXPECT_NEAR(l.strength, e.strength, 1e-9) << l.name.toStdString();
        EXPECT_NEAR(l.range, e.range, 1e-9) << l.name.toStdString();
        EXPECT_NEAR(l.outerAngle, e.outer, 1e-9) << l.name.toStdString();
        EXPECT_NEAR(l.innerAngle, e.inner, 1e-9) << l.name.toStdString();
        EXPECT_DOUBLE_EQ(l.temperature, e.temperature) << l.name.toStdString();
        EXPECT_EQ(l.position, planned[i].position);
        EXPECT_EQ(l.id, planned[i].id);
    }
    EXPECT_EQ(std::count_if(balanced.begin(), balanced.end(), [](const RenderLight& l) { return l.temperature == 3700; }),
              1);

    // Balancing in the reverse order gives the same lights.
    auto reversed = planned;
    // Each light must be balanced from its neighbours' starting strengths. If results were written
    // back while others were still being worked out, the order would show in the values.
    std::reverse(reversed.begin(), reversed.end());
    ruvo::balanceRenderLights(reversed, items, existing);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, balanced);
}

TEST(LightBalancing, OneLightAloneFollowsItsKindAndRole)
{
    RenderLight spot = spotAt({0, 0, 2700}, "s");
    RenderLight point = spot;
    point.spot = false;
    point.id = QStringLiteral("p");
    point.innerAngle = 30;
    // Copied from the point light, so `spot` is false and its angles must come through unchanged,
    // at 60 and 30.
    RenderLight strip = point;
    strip.id = QStringLiteral("l");
    strip.linearLength = 2800;
    RenderLight named = spot;
    named.id = QStringLiteral("n");
    RenderLight off = spot;
    off.id = QStringLiteral("o");
    off.enabled = false;
    // The factor 0.950625 is (1950 / 2000) squared. The accent's inner angle is 0.64 of its outer
    // one, 23.04 of 36, where the ambient spot has 0.52. "Task" with a capital gives the plain
    // ambient values, so role names are matched by case. The light that is off keeps its defaults.
    const struct { RenderLight light; QString role; double strength, range, outer, inner, temperature; } cases[] = {
        // t = 2700 - 750 = 1950; nobody near: N = 3000, A = 2 atan(1.2) = 100.39.
        {spot, {}, 212.0 / 13 * 0.950625, 5517.5, 98, 50.96, 3200},
        {point, {}, 56.0 / 13 * 0.950625, 4445, 60, 30, 2800},
        // A strip is a task light, 2800 mm long: twice as bright.
        {strip, {}, 288.0 / 13 * 0.950625 * 2, 5517.5, 60, 30, 3700},
        {named, QStringLiteral("accent"), 256.0 / 13 * 0.950625, 5517.5, 36, 23.04, 3100},
        {named, QStringLiteral("Task"), 212.0 / 13 * 0.950625, 5517.5, 98, 50.96, 3200},
        {off, {}, 3, 5000, 60, 30, 3000}};
    for (const auto& c : cases) {
        // Alone in its list, with no items and no existing lights, so neither crowding nor a
        // worktop plays a part.
        std::vector<RenderLight> one{c.light};
        QHash<QString, QString> roles;
        if (!c.role.isEmpty())
            roles.insert(c.light.id, c.role);
        ruvo::balanceRenderLights(one, {}, {}, roles);
        EXPECT_NEAR(one[0].strength, c.strength, 1e-9) << c.light.id.toStdString();
        EXPECT_NEAR(one[0].range, c.range, 1e-9) << c.light.id.toStdString();
        EXPECT_NEAR(one[0].outerAngle, c.outer, 1e-9) << c.light.id.toStdString();
        EXPECT_NEAR(one[0].innerAngle, c.inner, 1e-9) << c.light.id.toStdString();
        EXPECT_DOUBLE_EQ(one[0].temperature, c.temperature) << c.light.id.toStdString();
    }

    // A desk under the light makes it a task light thrown onto the desk top,
    // and a caller that keeps temperatures keeps them.
    std::vector<RenderLight> one{spot};
    // Neither the default 3000 nor the task value 3700, so a kept temperature cannot be mistaken
    // for a computed one.
    one[0].temperature = 4100;
    ruvo::balanceRenderLights(one, {item("Desk", {-400, -300, 0}, {400, 300, 750})}, {}, {}, true);
    EXPECT_DOUBLE_EQ(one[0].temperature, 4100);
    // The desk top at 750 gives the same throw as the ambient rule, 2700 - 750 = 1950. It is the
    // 288 / 13 in the strength and the 72 degree limit on the 100.39 degree beam that show the
    // light became a task light.
    EXPECT_NEAR(one[0].range, 2.65 * 1950 + 350, 1e-9);
    EXPECT_NEAR(one[0].strength, 288.0 / 13 * 0.950625, 1e-9);
    EXPECT_NEAR(one[0].outerAngle, 72, 1e-9);
}

TEST(RenderLightEmitters, StripsSplitIntoSpotsAndDarkLightsDrop)
{
    RenderLight strip;
    strip.id = QStringLiteral("s");
    strip.linearLength = 1200;
    strip.strength = 5;
    strip.position = {1000, 0, 2400};
    RenderLight off;
    off.id = QStringLiteral("off");
    off.enabled = false;
    RenderLight dark;
    dark.id = QStringLiteral("dark");
    dark.strength = 0;
    RenderLight point;
    point.id = QStringLiteral("p");
    const auto emitters = ruvo::expandStripLights({strip, off, dark, point});
    QStringList ids;
    for (const RenderLight& e : emitters)
        ids << e.id;
    // The strip's middle piece comes first, then the point light, and the strip's other pieces
    // follow after both. The disabled light and the one of zero strength leave nothing.
    EXPECT_EQ(ids, (QStringList{"s/strip/2", "p", "s/strip/0", "s/strip/1", "s/strip/3", "s/strip/4"}));
    for (const RenderLight& e : emitters) {
        // The point light is not split and keeps its own id, so the strip's values do not apply to
        // it.
        if (e.id == QStringLiteral("p"))
            continue;
        EXPECT_TRUE(e.spot);
        // The strip's strength of 5 is shared among its five pieces, so splitting adds no light.
        EXPECT_DOUBLE_EQ(e.strength, 1);
        EXPECT_DOUBLE_EQ(e.outerAngle, 150);
        EXPECT_DOUBLE_EQ(e.innerAngle, 105);
        EXPECT_DOUBLE_EQ(e.sourceRadius, 80);
    }
    // Five pieces of 240 mm have their centres at -480, -240, 0, 240 and 480 from the strip's
    // middle. Index 2 holds piece 0, because of the order checked above.
    EXPECT_DOUBLE_EQ(emitters[2].position.x, 1000 - 480);
    EXPECT_DOUBLE_EQ(emitters[0].position.x, 1000);
    // Even a short strip gives one piece, and 6000 mm gives no more than the five of the 1200 mm
    // strip.
    for (const auto& [length, count] : {std::pair{600.0, 3u}, {299.0, 1u}, {6000.0, 5u}}) {
        strip.linearLength = length;
        EXPECT_EQ(ruvo::expandStripLights({strip}).size(), count) << length;
    }
}

} // namespace
