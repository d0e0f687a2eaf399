// Walls and electrical points from the layers and block insertions of an
// imported plan: a two-room flat drawn by ezdxf in both wall modes, the
// outline rules, the points' placement and the refusals.
#include "cad_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "import/cad/cad_walls.h"
#include "model/records/scene_hierarchy.h"
#include "tests/support/error_text.h"

#include <gp_Pnt.hxx>

#include <cmath>
#include <numbers>

using namespace cad_test;

namespace {

constexpr double pi = std::numbers::pi;

// Two rooms side by side inside 100 mm walls: an 8000 x 4000 outline, two
// room outlines (holes), sockets and switches as blocks, in metres.
const char* const kTwoRooms = R"(
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = 6
doc.layers.add('A-WALL', color=7)
doc.layers.add('A-WALL-CENTRE', color=3)
doc.layers.add('E-POWER', color=1)
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (8, 0), (8, 4), (0, 4)], close=True, dxfattribs={'layer': 'A-WALL'})
msp.add_lwpolyline([(0.1, 0.1), (3.95, 0.1), (3.95, 3.9), (0.1, 3.9)], close=True, dxfattribs={'layer': 'A-WALL'})
msp.add_lwpolyline([(4.05, 0.1), (7.9, 0.1), (7.9, 3.9), (4.05, 3.9)], close=True, dxfattribs={'layer': 'A-WALL'})
for a, b in [((0.05, 0.05), (7.95, 0.05)), ((7.95, 0.05), (7.95, 3.95)), ((7.95, 3.95), (0.05, 3.95)),
             ((0.05, 3.95), (0.05, 0.05)), ((4, 0.05), (4, 3.95))]:
    msp.add_line(a, b, dxfattribs={'layer': 'A-WALL-CENTRE'})
socket = doc.blocks.new('SOCKET')
socket.add_circle((0, 0), 0.05)
switch = doc.blocks.new('SWITCH')
switch.add_line((0, 0), (0.05, 0.05))
light = doc.blocks.new('LIGHT')
light.add_circle((0, 0), 0.1)
msp.add_blockref('SOCKET', (1, 0.1), dxfattribs={'layer': 'E-POWER'})
msp.add_blockref('SOCKET', (5, 3.9), dxfattribs={'layer': 'E-POWER', 'rotation': 180})
msp.add_blockref('SWITCH', (3.95, 2), dxfattribs={'layer': 'E-POWER', 'rotation': 90})
msp.add_blockref('LIGHT', (2, 2), dxfattribs={'layer': 'E-POWER', 'rotation': 30})
msp.add_blockref('UNKNOWN', (0, 0))
unknown = doc.blocks.new('UNKNOWN')
unknown.add_line((0, 0), (0.01, 0))
doc.saveas(path)
)";

const ruvo::CadImportResult& twoRooms()
{
    // Both statics are created on the first call, so the ezdxf script runs once and the tests
    // share one import. Callers get a const reference because a change would reach the other
    // tests.
    static CadFiles files;
    static const ruvo::CadImportResult result = importFile(files.ezdxf("rooms.dxf", QString::fromLatin1(kTwoRooms)));
    return result;
}

// The pointers point into the result's entity vector, so the result must outlive them and its
// vector must not change meanwhile.
std::vector<const ruvo::Entity*> walls(const ruvo::CadWallResult& result)
{
    std::vector<const ruvo::Entity*> found;
    for (const ruvo::Entity& e : result.entities)
        if (e.layer == "CAD_WALLS")
            found.push_back(&e);
    return found;
}

std::vector<const ruvo::Entity*> pointGroups(const ruvo::CadWallResult& result)
{
    std::vector<const ruvo::Entity*> found;
    // Both conditions matter: the result's top group is also a Group but stands for no electrical
    // point.
    for (const ruvo::Entity& e : result.entities)
        if (e.kind == ruvo::EntityKind::Group && e.electrical)
            found.push_back(&e);
    return found;
}

gp_Pnt world(const ruvo::CadWallResult& result, const ruvo::Entity& group, gp_Pnt local)
{
    // The group's transform includes its parents, so a local point such as the origin comes out in
    // model millimetres.
    return local.Transformed(ruvo::worldTransform(result.entities, group.id));
}

ruvo::CadWallOptions options(const QString& layer, bool centreline = false)
{
    // Fields not set here keep their defaults. The tests' expected values rest on these: walls
    // 2700 mm high, centreline walls 100 mm thick and a floor at 0.
    ruvo::CadWallOptions o;
    o.wallLayers = {layer};
    o.centrelineMode = centreline;
    return o;
}

// A plan made of closed LWPOLYLINEs (x0, y0, x1, y1 rectangles) and open lines, in millimetres.
ruvo::CadImportResult rectangles(std::initializer_list<std::array<double, 4>> boxes,
                                 std::initializer_list<std::array<double, 4>> lines = {})
{
    DxfText dxf;
    dxf.section("ENTITIES");
    for (const auto& b : boxes) {
        // Code 90 gives the number of vertices and flag 1 under code 70 closes the polyline, so
        // the first corner is not repeated.
        dxf.group(0, "LWPOLYLINE").group(8, "W").group(90, "4").group(70, "1");
        // The corners run round the box: (x0, y0), (x1, y0), (x1, y1), (x0, y1). Seventeen
        // significant digits let each double survive the trip through text unchanged.
        for (const auto& [x, y] : {std::pair{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}})
            dxf.group(10, QString::number(x, 'g', 17)).group(20, QString::number(y, 'g', 17));
    }
    for (const auto& l : lines)
        dxf.line("W", l[0], l[1], l[2], l[3]);
    return importBytes(dxf.endSection().eof());
}

void expectNear(const ruvo::Vec3& a, const ruvo::Vec3& b)
{
    // The tolerance is a billionth of a millimetre, so this suits coordinates that should come out
    // practically exact, not measured volumes.
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

// Circles about the origin on layer W, one closed edge each; a negative
// radius draws it seen from below (extrusion -Z), its seam at -X.
ruvo::CadImportResult circles(std::initializer_list<double> radii)
{
    // No centre is written, which leaves the circles at the origin. A radius of -500 is written as
    // radius 500 with an extrusion Z of -1.
    DxfText dxf;
    dxf.section("ENTITIES");
    for (double r : radii)
        dxf.group(0, "CIRCLE").group(8, "W").group(40, QString::number(std::fabs(r))).group(230, r < 0 ? "-1" : "1");
    return importBytes(dxf.endSection().eof());
}

double totalVolume(const ruvo::CadWallResult& result)
{
    // The volume is measured from the stored solids, which makes it independent of the wallVolume
    // the builder reports.
    double volume = 0;
    for (const ruvo::Entity* wall : walls(result))
        volume += ruvo::solidVolume(ruvo::readBrepPayload(wall->geometryData));
    return volume;
}

} // namespace

// Outline mode takes the drawn faces of the walls, so thickness comes from the drawing and not
// from the options. The same call turns mapped block insertions into electrical points under the
// same top group.
TEST(CadWalls, TwoRoomsFromClosedOutlinesAndPointsAtTheirInsertions)
{
    ruvo::CadWallOptions o = options("A-WALL");
    // A raised floor shows that walls and points are both lifted: the walls run from 150 to 150 +
    // 2700 = 2850.
    o.floorZ = 150;
    // Each block name maps to a kind, a flag for an existing point and an extra turn in degrees.
    // UNKNOWN is left out on purpose to produce the unmapped count and its warning.
    o.blockMapping = {{"SOCKET", {ruvo::ElectricalKind::DoubleSocket, false, 0}},
                      {"SWITCH", {ruvo::ElectricalKind::SingleSwitch, true, 0}},
                      {"LIGHT", {ruvo::ElectricalKind::CeilingLight, false, 0}}};
    const ruvo::CadWallResult result = ruvo::buildWallsFromCad(twoRooms(), o, {});

    // One ring of walls with the two rooms as holes: 100 mm thick everywhere.
    ASSERT_EQ(result.wallCount, 1);
    const std::vector<const ruvo::Entity*> solids = walls(result);
    ASSERT_EQ(solids.size(), 1u);
    // The outline covers 32,000,000 mm² and the two rooms take away 29,260,000, leaving 2,740,000
    // mm² of wall in plan.
    const double area = 8000.0 * 4000.0 - 2 * 3850.0 * 3800.0;
    EXPECT_NEAR(totalVolume(result), area * 2700, 1e-3);
    EXPECT_NEAR(result.wallVolume, area * 2700, 1e-3);
    const ruvo::Bounds box = ruvo::shapeBounds(ruvo::readBrepPayload(solids[0]->geometryData));
    expectNear(box.min, {0, 0, 150});
    expectNear(box.max, {8000, 4000, 2850});
    EXPECT_EQ(solids[0]->name, "牆 1");
    EXPECT_EQ(solids[0]->parentId, result.groupId);
    EXPECT_EQ(solids[0]->color, QColor("#DEE4EB"));
    EXPECT_EQ(result.entities.front().name, "CAD 牆身及電位");
    EXPECT_EQ(result.entities.front().id, result.groupId);

    // A point per mapped insertion, at its insertion point and the kind's height.
    ASSERT_EQ(result.electricalCount, 4);
    EXPECT_EQ(result.unmappedBlockCount, 1);
    EXPECT_EQ(result.warnings,
              QStringList{"1 個未對應 Block 留在 CAD 底圖，未轉成 3D 電位。散線符號須手動放電位。"});
    // The groups come in the order of the insertions in the drawing, which the expected table
    // relies on.
    const std::vector<const ruvo::Entity*> points = pointGroups(result);
    ASSERT_EQ(points.size(), 4u);
    // Heights are measured from the floor at 150: sockets sit 200 above it, the switch 1300 and
    // the ceiling light 2700.
    const struct {
        ruvo::ElectricalKind kind;
        gp_Pnt at;
        double turn; // degrees of the point's X axis
        bool upright;
    } expected[] = {
        {ruvo::ElectricalKind::DoubleSocket, {1000, 100, 350}, 0, true},
        {ruvo::ElectricalKind::DoubleSocket, {5000, 3900, 350}, 180, true},
        {ruvo::ElectricalKind::SingleSwitch, {3950, 2000, 1450}, 90, true},
        {ruvo::ElectricalKind::CeilingLight, {2000, 2000, 2850}, 30, false},
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i]->electrical->kind, expected[i].kind);
        EXPECT_EQ(points[i]->parentId, result.groupId);
        EXPECT_EQ(points[i]->electrical->size, 90);
        EXPECT_NEAR(world(result, *points[i], {0, 0, 0}).Distance(expected[i].at), 0, 1e-6);
        // Subtracting the transformed origin leaves the direction of the local X axis alone,
        // whatever the position.
        const gp_Vec x(world(result, *points[i], {0, 0, 0}), world(result, *points[i], {1, 0, 0}));
        EXPECT_NEAR(x.X(), std::cos(expected[i].turn * pi / 180), 1e-9);
        EXPECT_NEAR(x.Y(), std::sin(expected[i].turn * pi / 180), 1e-9);
        // An upright point has its local Y axis along the model's Z, giving 1 here; the ceiling
        // light lies flat and gives 0.
        const gp_Vec y(world(result, *points[i], {0, 0, 0}), world(result, *points[i], {0, 1, 0}));
        EXPECT_NEAR(y.Z(), expected[i].upright ? 1 : 0, 1e-9);
    }
    // Index 2 is the switch, the one mapping whose flag is set. The flag also decides the layer.
    EXPECT_TRUE(points[2]->electrical->existing);
    EXPECT_EQ(points[2]->layer, "ELECTRICAL_EXISTING");
}

TEST(CadWalls, TwoRoomsFromCentrelinesFuseIntoOneNotchedSolid)
{
    // Centreline mode thickens each line by half the thickness to either side, so here the options
    // and not the drawing set the 100 mm.
    ruvo::CadWallOptions o = options("A-WALL-CENTRE", true);
    o.wallThickness = 100;
    const ruvo::CadWallResult result = ruvo::buildWallsFromCad(twoRooms(), o, {});
    ASSERT_EQ(result.wallCount, 1);
    // Rectangles end at the line ends: each outer corner misses a 50 x 50 square.
    const double area = 2 * 7900.0 * 100 + 3 * 3900.0 * 100 - 4 * 50.0 * 50 - 2 * 100.0 * 50;
    // The five strips add up to 2,750,000 mm². The corners overlap by 4 x 2,500 and the middle
    // wall's ends by 2 x 5,000, so the fused plan is 2,730,000 mm², with no overlap counted twice.
    EXPECT_NEAR(totalVolume(result), area * 2700, 1e-2);
    // The lines lie 50 mm inside the outer faces, so half the thickness brings the box back to the
    // full 8000 x 4000 despite the notched corners.
    const ruvo::Bounds box = ruvo::shapeBounds(ruvo::readBrepPayload(walls(result)[0]->geometryData));
    expectNear(box.min, {0, 0, 0});
    expectNear(box.max, {8000, 4000, 2700});
    // Unmapped insertions are counted and do not stop the walls from being built.
    EXPECT_EQ(result.unmappedBlockCount, 5); // nothing mapped
    EXPECT_EQ(result.electricalCount, 0);
}

TEST(CadWalls, OutlinesNestOverlapOrRepeat)
{
    // An empty error means the plan must build, and the remaining fields are then checked.
    // Otherwise the message is the whole expectation.
    const struct {
        const char* name;
        ruvo::CadImportResult plan;
        const char* error;
        int walls;
        // Plan area in mm², to be multiplied by the 2700 mm height. Nesting alternates solid and
        // hole: the ring with a column gives 1,000,000 - 640,000 + 40,000 = 400,000 mm² in two
        // walls.
        double area;
        // Open outlines default to 0, so just the case with a stray line has to name a count.
        int open = 0;
    } cases[] = {
        {"ring with a column inside", rectangles({{0, 0, 1000, 1000}, {100, 100, 900, 900}, {400, 400, 600, 600}}), "",
         2, 1000.0 * 1000 - 800.0 * 800 + 200.0 * 200},
        // Its seam on the other side, the mirrored copy is a loop of its own.
        {"a circle and its mirror image", circles({500, -500}), "所選圖層有重複牆輪廓，請只選一套牆身底圖。"},
        // Copies sharing their seam chain into a loop that runs round twice,
        // which would count its area twice: refused as a crossing outline.
        {"the same circle twice", circles({500, 500}), "牆輪廓有交叉或退化邊，請在 CAD 修正。"},
        // The connector chains the copies' shared corners into one crossing
        // loop, which is refused before any overlap is measured.
        {"the same rectangle twice", rectangles({{0, 0, 1000, 1000}, {0, 0, 1000, 1000}}),
         "牆輪廓有交叉或退化邊，請在 CAD 修正。"},
        {"a circle inside another", circles({500, 200}), "", 1, pi * (500.0 * 500 - 200.0 * 200)},
        {"two rectangles overlapping in part", rectangles({{0, 0, 1000, 1000}, {500, 500, 1500, 1500}}),
         "牆輪廓局部重疊；請先合併 CAD 輪廓，避免重複牆體。"},
        {"a first vertex on the larger outline", rectangles({{0, 0, 1000, 1000}, {0, 200, 500, 800}}),
         "牆輪廓相接或交叉，請使用各自完整的牆體輪廓。"},
        {"two rectangles apart", rectangles({{0, 0, 1000, 1000}, {2000, 0, 3000, 500}}), "", 2,
         1000.0 * 1000 + 1000.0 * 500},
        {"an open line beside a closed outline", rectangles({{0, 0, 1000, 1000}}, {{2000, 0, 3000, 0}}), "", 1,
         1000.0 * 1000, 1},
        {"only open lines", rectangles({}, {{0, 0, 1000, 0}, {1000, 0, 1000, 1000}}),
         "沒有可起牆的封閉輪廓。請選牆身雙線外框（封閉），或明確改用中心線加厚。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the lambda so that the built walls remain available after errorOf has
        // caught any exception.
        ruvo::CadWallResult result;
        const std::string error = varno_test::errorOf([&] { result = ruvo::buildWallsFromCad(c.plan, options("W"), {}); });
        EXPECT_EQ(error, c.error);
        if (!error.empty())
            continue;
        EXPECT_EQ(result.wallCount, c.walls);
        // The tolerance is one millionth of the expected volume, so it scales with the plan: a
        // 1,000,000 mm² plan may differ by 2700 mm³.
        EXPECT_NEAR(totalVolume(result), c.area * 2700, 1e-6 * c.area * 2700);
        EXPECT_EQ(result.openOutlineCount, c.open);
        if (c.open)
            EXPECT_EQ(result.warnings, QStringList{"1 條未封閉輪廓未起牆；請核對缺口，不能當作完整牆身。"});
    }
}

// Centreline mode sorts lines by shape and length: short ones are dropped quietly, curved ones
// stop the build, and a straight line counts as straight whatever curve type stores it.
TEST(CadWalls, CentrelinesAreStraightAndLongerThanTheTolerance)
{
    // A line no longer than the tolerance is passed over; an arc is refused.
    const ruvo::CadWallResult result =
        ruvo::buildWallsFromCad(rectangles({}, {{0, 0, 1000, 0}, {1000, 0, 1000, 1000}, {0, 0, 0.05, 0}}),
                                options("W", true), {});
    EXPECT_EQ(result.wallCount, 1);
    // The two strips meet at (1000, 0) and share a 50 x 50 corner, leaving 197,500 mm² in plan.
    // The 0.05 mm line adds nothing.
    EXPECT_NEAR(totalVolume(result), (2 * 1000.0 * 100 - 50.0 * 50) * 2700, 1e-3);

    // With no start angle given the arc begins at 0 and ends at 90 degrees, a quarter circle of
    // radius 500.
    const ruvo::CadImportResult arc =
        importBytes(DxfText().section("ENTITIES").group(0, "ARC").group(8, "W").group(40, "500").group(51, "90")
                        .endSection().eof());
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::buildWallsFromCad(arc, options("W", true), {}); }),
              "中心線模式目前支援直線；曲牆請用封閉輪廓模式。");
    // The same arc on a layer that was not chosen gives the message for an empty selection, so
    // curves outside the chosen layers do not count.
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::buildWallsFromCad(arc, options("Other", true), {}); }),
              "所選圖層沒有可用牆線。");

    // A line of a block stretched to twice its length comes in as a B-spline, still straight.
    DxfText stretched;
    stretched.section("BLOCKS").group(0, "BLOCK").group(2, "B").line("W", 0, 0, 500, 0).group(0, "ENDBLK").endSection();
    // Codes 41 and 42 scale X by 2 and Y by 1, which turns the 500 mm line into a 1000 mm wall.
    stretched.section("ENTITIES").group(0, "INSERT").group(2, "B").group(8, "W").group(10, "0").group(20, "0")
        .group(41, "2").group(42, "1");
    const ruvo::CadWallResult wall =
        ruvo::buildWallsFromCad(importBytes(stretched.endSection().eof()), options("W", true), {});
    EXPECT_EQ(wall.wallCount, 1);
    EXPECT_NEAR(totalVolume(wall), 1000.0 * 100 * 2700, 1e-3);
}

TEST(CadWalls, WallLinesMustLieFlat)
{
    // The closed square lies at z = 0, while a separate line on the same layer climbs from 0 to
    // 0.2 through code 31. Flatness is judged over the chosen lines together, so this one line is
    // enough for a refusal.
    DxfText dxf;
    dxf.section("ENTITIES").group(0, "LWPOLYLINE").group(8, "W").group(90, "4").group(70, "1");
    for (const auto& [x, y] : {std::pair{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})
        dxf.group(10, QString::number(x)).group(20, QString::number(y));
    dxf.group(0, "LINE").group(8, "W").group(10, "2000").group(11, "3000").group(31, "0.2");
    const ruvo::CadImportResult plan = importBytes(dxf.endSection().eof());
    ruvo::CadWallOptions o = options("W");
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::buildWallsFromCad(plan, o, {}); }),
              "起牆需要水平 XY 平面線；所選圖層含立體線，請改選牆身平面圖層。");
    // A join tolerance of 0.5 also covers the 0.2 height difference, so the plan that was just
    // refused now builds.
    o.joinTolerance = 0.5;
    o.floorZ = -300;
    const ruvo::CadWallResult result = ruvo::buildWallsFromCad(plan, o, {});
    // The sloping line is accepted as flat but closes no outline, so it is counted as open and
    // raises no wall.
    EXPECT_EQ(result.openOutlineCount, 1);
    // The whole entity moved so its mid-height (0.1) lies at the floor.
    const ruvo::Bounds box = ruvo::shapeBounds(ruvo::readBrepPayload(walls(result)[0]->geometryData));
    // The square lay 0.1 below the mid-height, so its wall starts at -300 - 0.1 = -300.1 and keeps
    // the full 2700 mm height.
    EXPECT_NEAR(box.min.z, -300.1, 1e-9);
    EXPECT_NEAR(box.max.z, -300.1 + 2700, 1e-9);

    // One line past the limit is enough for the refusal, which asks for the plan to be split into
    // areas.
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::buildWallsFromCad(importBytes(linesDxf("A", 10'001)), options("A"), {}); }),
              "所選牆線超過 10000 條，請分區起牆。");
}

namespace {

// Builds an insertion by hand, without a drawing, so that a test can choose its axes, nesting and
// visibility directly.
ruvo::CadBlockPlacement placed(const QString& block, ruvo::Vec3 at, double degrees, QStringList path = {})
{
    ruvo::CadBlockPlacement p;
    p.block = block;
    p.position = at;
    // The axes have length 2, like a block inserted at double size. The points must still get unit
    // axes, so a builder that kept the block's scale would fail the checks.
    p.xAxis = {std::cos(degrees * pi / 180) * 2, std::sin(degrees * pi / 180) * 2, 0};
    p.yAxis = {-std::sin(degrees * pi / 180) * 2, std::cos(degrees * pi / 180) * 2, 0};
    // The path names the enclosing blocks from which the insertion came; it is empty for one
    // placed directly in the drawing.
    p.path = std::move(path);
    return p;
}

} // namespace

TEST(CadWalls, PointsOnlyTheirHeightsTurnsAndSkips)
{
    ruvo::CadImportResult plan;
    // The floor socket's insertion has z = 999, yet its expected height is the floor's -50: height
    // comes from the options, not from the insertion.
    plan.blockPlacements = {placed("FLOOR", {100, 200, 999}, 0), placed("WALL_LIGHT", {300, 0, 0}, 0),
                            placed("CEILING", {0, 500, 0}, 0), placed("TURNED", {0, 0, 0}, 30),
                            placed("SOCKET", {7, 7, 0}, 0, {"TURNED"}), placed("STRAY", {0, 0, 0}, 0)};
    plan.blockPlacements.push_back(placed("HIDDEN", {0, 0, 0}, 0));
    plan.blockPlacements.back().visible = false;
    ruvo::CadWallOptions o;
    // With walls off, neither a wall layer nor any geometry is needed, so a plan holding nothing
    // but placements is enough.
    o.buildWalls = false;
    // Both lights end at -50 + 2400 = 2350, and the data point at -50 + 200 = 150.
    o.floorZ = -50;
    o.lightHeight = 2400;
    // The extra 60 degrees for TURNED adds to the insertion's own 30, so its X axis must point
    // along Y. STRAY has no entry and becomes the one unmapped insertion.
    o.blockMapping = {{"FLOOR", {ruvo::ElectricalKind::FloorSocket, false, 0}},
                      {"WALL_LIGHT", {ruvo::ElectricalKind::WallLight, false, 0}},
                      {"CEILING", {ruvo::ElectricalKind::CeilingLight, false, 0}},
                      {"TURNED", {ruvo::ElectricalKind::Data, false, 60}},
                      {"SOCKET", {ruvo::ElectricalKind::SingleSocket, false, 0}},
                      {"HIDDEN", {ruvo::ElectricalKind::SingleSocket, false, 0}}};
    const ruvo::CadWallResult result = ruvo::buildWallsFromCad(plan, o, {});
    EXPECT_EQ(result.wallCount, 0);
    // The socket inside the mapped TURNED block is neither placed nor unmapped; the hidden one is skipped.
    EXPECT_EQ(result.electricalCount, 4);
    EXPECT_EQ(result.unmappedBlockCount, 1);
    const std::vector<const ruvo::Entity*> points = pointGroups(result);
    ASSERT_EQ(points.size(), 4u);
    const struct {
        gp_Pnt at;
        gp_Vec x;
        gp_Vec y;
    } expected[] = {
        {{100, 200, -50}, {1, 0, 0}, {0, 1, 0}},  // the floor socket lies flat on the floor
        {{300, 0, 2350}, {1, 0, 0}, {0, 0, 1}},   // a wall light stands upright
        {{0, 500, 2350}, {1, 0, 0}, {0, 1, 0}},   // a ceiling light lies flat
        {{0, 0, 150}, {0, 1, 0}, {0, 0, 1}},      // 30 degrees and 60 more point along Y
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const gp_Pnt origin = world(result, *points[i], {0, 0, 0});
        EXPECT_NEAR(origin.Distance(expected[i].at), 0, 1e-9);
        // The length of the difference between two vectors checks direction and unit length at
        // once.
        EXPECT_NEAR(gp_Vec(origin, world(result, *points[i], {1, 0, 0})).Subtracted(expected[i].x).Magnitude(), 0, 1e-9);
        EXPECT_NEAR(gp_Vec(origin, world(result, *points[i], {0, 1, 0})).Subtracted(expected[i].y).Magnitude(), 0, 1e-9);
    }
    // With the hidden ones included, the hidden insertion counts too.
    o.includeHidden = true;
    // HIDDEN has a mapping, so including it raises the count from four to five.
    EXPECT_EQ(ruvo::buildWallsFromCad(plan, o, {}).electricalCount, 5);

    ruvo::CadImportResult tilted;
    tilted.blockPlacements = {placed("FLOOR", {0, 0, 0}, 0)};
    // The Y axis rises by 0.5, which tips the block out of the horizontal plane. The mapping for
    // FLOOR is still set, so the insertion is not passed over as unmapped.
    tilted.blockPlacements[0].yAxis = {0, 1, 0.5};
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::buildWallsFromCad(tilted, o, {}); }), "電位 Block 必須位於水平 CAD 平面。");
    // Without mappings and with walls off there is nothing to produce, which is an error and not
    // an empty result.
    o.blockMapping.clear();
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::buildWallsFromCad(plan, o, {}); }),
              "沒有起牆或對應電位；請選牆身圖層或設定 Block 種類。");
}

TEST(CadWalls, OptionsAreCheckedFirstAndCancellingSaysNothingChanged)
{
    // Starts from default options with walls off and applies one change last, so a case can also
    // switch walls back on. Nothing is mapped either, so without an early options check these
    // cases would end in the message for nothing to build.
    const auto with = [](auto change) {
        ruvo::CadWallOptions o;
        o.buildWalls = false;
        change(o);
        return o;
    };
    // NaN compares false with any bound, so a plain test for too small or too large would let it
    // through.
    const double nan = std::nan("");
    // Each case breaks a single option, so the message shows which check refused it. Heights of
    // points, non-finite sizes, ranges and a missing wall layer have separate messages.
    const struct {
        const char* name;
        ruvo::CadWallOptions options;
        const char* error;
    } cases[] = {
        {"negative socket height", with([](auto& o) { o.socketHeight = -1; }), "電位高度須在 0–20000 mm 之間。"},
        {"light above 20 m", with([](auto& o) { o.lightHeight = 20001; }), "電位高度須在 0–20000 mm 之間。"},
        {"switch not a number", with([&](auto& o) { o.switchHeight = nan; }), "電位高度須在 0–20000 mm 之間。"},
        {"wall height not a number", with([&](auto& o) { o.wallHeight = nan; }), "起牆尺寸無效。"},
        {"infinite floor", with([](auto& o) { o.floorZ = INFINITY; }), "起牆尺寸無效。"},
        {"thin wall", with([](auto& o) { o.wallThickness = 0.5; }), "請檢查牆高、厚度、樓面標高及接線容差。"},
        {"floor out of range", with([](auto& o) { o.floorZ = -1e7 - 1; }), "請檢查牆高、厚度、樓面標高及接線容差。"},
        {"tolerance above 1", with([](auto& o) { o.joinTolerance = 1.5; }), "請檢查牆高、厚度、樓面標高及接線容差。"},
        {"no wall layer", with([](auto& o) { o.buildWalls = true; }), "請勾選 CAD 牆身圖層；只加電位時可取消「起牆」。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The plan itself is good and is shared with other tests, so the error can come from the
        // options alone.
        EXPECT_EQ(varno_test::errorOf([&] { ruvo::buildWallsFromCad(twoRooms(), c.options, {}); }), c.error);
    }
    // The callback asks to cancel from its fourth call on, so the build must poll at least four
    // times, and it stops with an exception after work has begun.
    int polls = 0;
    EXPECT_EQ(varno_test::errorOf([&] {
        ruvo::buildWallsFromCad(twoRooms(), options("A-WALL"), [&] { return ++polls > 3; });
    }), "已取消起牆，工程未改動。");
}
