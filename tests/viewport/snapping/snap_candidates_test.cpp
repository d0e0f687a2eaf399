// The candidate search on real display objects under a top view in which one
// pixel is one millimetre: screen (x, 512 - y) shows world (x, y, z).
#include "geometry/exact/entity_shape.h"
#include "model/records/performance_log.h"
#include "viewport/display/display_object.h"
#include "viewport/snapping/snap_settings.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <QSettings>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ruvo;

namespace {

constexpr int side = 512;

// Maps world x and y from 0 to 512 onto the full view. The depth range of 1024 either way keeps
// geometry lifted off z = 0, such as the line at z = 10, inside the frustum.
QMatrix4x4 topView()
{
    QMatrix4x4 m;
    m.ortho(0.0f, float(side), 0.0f, float(side), -1024.0f, 1024.0f);
    return m;
}

// The id is set explicitly because the tests compare it with the objectId in the results.
DisplayObject shapeObject(const QString& id, const TopoDS_Shape& shape)
{
    Entity e = makeBrepEntity(shape, id, QString(), {});
    e.id = id;
    return buildDisplayObject(e, nullptr, nullptr);
}

DisplayObject line(const QString& id, Vec3 a, Vec3 b)
{
    return shapeObject(id, BRepBuilderAPI_MakeEdge(gp_Pnt(a.x, a.y, a.z), gp_Pnt(b.x, b.y, b.z)).Edge());
}

DisplayObject circle(const QString& id, Vec3 c, double r)
{
    return shapeObject(id, BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(c.x, c.y, c.z), gp::DZ()), r)).Edge());
}

QPointF screenOf(double x, double y) { return {x, side - y}; }

// Holds the objects and settings for one search and supplies the two callbacks findCandidates
// needs, both built on the same top view so that cursor positions and world points agree.
struct Scene {
    std::vector<DisplayObject> objects;
    SnapSettings settings;
    QMatrix4x4 matrix = topView();

    std::vector<SnapResult> at(QPointF cursor, std::optional<FaceFrame> plane = {}, std::optional<Vec3> reference = {},
                               bool projectToPlane = false, SnapGrid grid = {}) const
    {
        const QMatrix4x4 m = matrix;
        auto project = [m](const Vec3& p) { return projectWithW(m, QSize(side, side), p).position; };
        auto onPlane = [](const QPointF& c, const FaceFrame& f) -> std::optional<Vec3> {
            // The view ray runs along -z through (c.x, side - c.y).
            const Vec3 o{c.x(), side - c.y(), 0.0};
            // The ray direction is (0, 0, -1), so its dot product with the normal is -normal.z.
            // For the plane z = 10 facing up, dn is -1, t is -10 and the hit is at z = 10. An
            // upright plane is seen edge-on and has no hit, which the next check catches before
            // the division.
            const double dn = -f.normal.z;
            if (std::fabs(dn) < 1e-12)
                return std::nullopt;
            const double t = dot(f.origin - o, f.normal) / dn;
            return o + Vec3{0, 0, -1} * t;
        };
        return settings.findCandidates(cursor, objects, project, onPlane, plane, reference, std::nullopt, grid, {},
                                       std::nullopt, projectToPlane, matrix, QSize(side, side));
    }
};

void expectPoint(const Vec3& actual, const Vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

class SnapCandidatesTest : public ::testing::Test {
protected:
    // L1 and L2 cross at (250, 100), L1 and L3 share the end (300, 100), and the circle stands
    // apart from the lines. "Up" lies at z = 10, off the work plane, for the projection test. The
    // stored settings are cleared before SnapSettings is built, so saved values cannot change the
    // defaults the tests rely on.
    void SetUp() override
    {
        QSettings().clear();
        scene.settings = SnapSettings();
        scene.objects.push_back(line("L1", {100, 100, 0}, {300, 100, 0}));
        scene.objects.push_back(line("L2", {250, 50, 0}, {250, 170, 0}));
        scene.objects.push_back(line("L3", {300, 100, 0}, {300, 200, 0}));
        scene.objects.push_back(circle("C", {400, 300, 0}, 50));
        scene.objects.push_back(line("Up", {100, 400, 10}, {200, 400, 10}));
    }
    Scene scene;
};

} // namespace

TEST_F(SnapCandidatesTest, TableOfSnapsOnLinesAndCircles)
{
    // Puts the first cursor 5 px from the endpoint, as 24 + 1 = 25.
    const double r24 = std::sqrt(24.0);
    const FaceFrame xy;
    struct Case {
        const char* name;
        QPointF cursor;
        std::optional<Vec3> reference;
        const char* label;
        const char* objectId;
        Vec3 point;
    } cases[] = {
        // 5 px from the endpoint and 1 px from the edge: -3 beats 1.
        {"endpoint before on-edge", screenOf(100 + r24, 101), {}, "Endpoint", "L1", {100, 100, 0}},
        {"midpoint", screenOf(200, 103), {}, "Midpoint", "L1", {200, 100, 0}},
        {"on edge", screenOf(160, 102), {}, "On Edge", "L1", {160, 100, 0}},
        {"crossing", screenOf(252, 101), {}, "Intersection", "L1", {250, 100, 0}},
        {"centre", screenOf(402, 301), {}, "Center", "C", {400, 300, 0}},
        {"quadrant before the seam vertex", screenOf(451, 301), {}, "Quadrant", "C", {450, 300, 0}},
        {"quadrant", screenOf(401, 351), {}, "Quadrant", "C", {400, 350, 0}},
        {"tangent from outside", screenOf(443, 326), Vec3{400, 400, 0}, "Tangent", "C",
         {400 + 25 * std::sqrt(3.0), 325, 0}},
        {"tangent other side", screenOf(357, 326), Vec3{400, 400, 0}, "Tangent", "C",
         {400 - 25 * std::sqrt(3.0), 325, 0}},
    };
    // Only the first result is checked, so each case tests ranking as well as position. For the
    // tangents, the reference is 100 from the centre of a circle of radius 50. The contact points
    // then lie 50 * 50 / 100 = 25 towards the reference, at y = 325, and sqrt(2500 - 625) = 25 *
    // sqrt(3), about 43.3, to either side.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto results = scene.at(c.cursor, xy, c.reference);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.front().label.toStdString(), c.label);
        EXPECT_EQ(results.front().objectId.toStdString(), c.objectId);
        expectPoint(results.front().point, c.point);
    }
}

TEST_F(SnapCandidatesTest, SharedVertexIsNoIntersection)
{
    // L1 and L3 merely meet end to end at (300, 100), which is an endpoint of both and must not be
    // offered as a crossing too.
    for (const SnapResult& r : scene.at(screenOf(301, 101)))
        EXPECT_NE(r.kind(), QStringLiteral("Intersection"));
    // The end of L2 would lie on L1's middle if it reached it; a T gives one.
    scene.objects.push_back(line("T", {150, 100, 0}, {150, 20, 0}));
    // T ends on the inside of L1, so only one of the two lines has an endpoint there, and that
    // does count as an intersection.
    bool found = false;
    for (const SnapResult& r : scene.at(screenOf(151, 101)))
        if (r.kind() == QStringLiteral("Intersection")) {
            found = true;
            expectPoint(r.point, {150, 100, 0});
        }
    EXPECT_TRUE(found);
}

TEST_F(SnapCandidatesTest, SensitivityEdgeIsInclusive)
{
    scene.objects = {line("P", {100, 100, 0}, {100, 300, 0})};
    // Looks through all candidates, not just the best, since the on-edge and other snaps of the
    // same line may be offered too.
    auto hasEndpoint = [&](QPointF cursor) {
        for (const SnapResult& r : scene.at(cursor))
            if (r.label == QStringLiteral("Endpoint") && length(r.point - Vec3{100, 100, 0}) < 1e-9)
                return true;
        return false;
    };
    // The cursor is exactly 16 px left of the endpoint and must still catch it; one millionth of a
    // pixel further must not.
    EXPECT_TRUE(hasEndpoint(screenOf(84, 100)));
    EXPECT_FALSE(hasEndpoint(screenOf(84 - 1e-6, 100)));
}

TEST_F(SnapCandidatesTest, WorkPlaneProjection)
{
    const FaceFrame xy;
    // The line's end is at z = 10 and the plane at z = 0. With projection on, the point drops to
    // the plane, the label gains a qualifier that kind() leaves out, and the true position is kept
    // in unprojectedPoint.
    const auto moved = scene.at(screenOf(101, 400), xy, {}, true);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.front().label, QStringLiteral("Endpoint") + projectedQualifier);
    EXPECT_EQ(moved.front().kind(), QStringLiteral("Endpoint"));
    expectPoint(moved.front().point, {100, 400, 0});
    ASSERT_TRUE(moved.front().unprojectedPoint);
    expectPoint(*moved.front().unprojectedPoint, {100, 400, 10});

    // Passing a plane without the projection flag leaves the point at its own height.
    const auto kept = scene.at(screenOf(101, 400), xy, {}, false);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().label, QStringLiteral("Endpoint"));
    expectPoint(kept.front().point, {100, 400, 10});
    EXPECT_FALSE(kept.front().unprojectedPoint);
}

TEST_F(SnapCandidatesTest, GridSnapAndAxisInference)
{
    scene.settings.grid = true;
    SnapGrid grid;
    grid.spacing = 10;
    grid.origin = {100, 100, 0};
    // Grid coordinates (23.4, -25) round to (20, -30), half-way away from zero.
    const auto results = scene.at(screenOf(123.4, 75), FaceFrame{}, {}, false, grid);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front().label, QStringLiteral("Grid Snap"));
    // A grid point belongs to no object. L1 is the nearest line but is 25 px away, out of reach,
    // so the grid point comes first.
    EXPECT_TRUE(results.front().objectId.isEmpty());
    expectPoint(results.front().point, {120, 70, 0});

    // A vertical work plane does not hold the XY grid point: dropped.
    FaceFrame wall;
    // The wall is the plane y = 75, and the grid point (120, 70, 0) lies 5 mm off it.
    wall.origin = {0, 75, 0};
    wall.xAxis = {1, 0, 0};
    wall.yAxis = {0, 0, 1};
    wall.normal = {0, -1, 0};
    for (const SnapResult& r : scene.at(screenOf(123.4, 75), wall, {}, false, grid))
        EXPECT_NE(r.label, QStringLiteral("Grid Snap"));

    // Axis inference from a reference: both points, in offer order, on the plane.
    scene.objects.clear();
    scene.settings.grid = false;
    // From the reference (200, 200), the cursor at (205, 203) gives one point on the x axis line,
    // 3 px away, and one on the y axis line, 5 px away. With the objects cleared and the grid off,
    // no other snap source is in play.
    const auto axes = scene.at(screenOf(205, 203), FaceFrame{}, Vec3{200, 200, 0});
    std::vector<Vec3> points;
    for (const SnapResult& r : axes)
        if (r.label == QStringLiteral("Axis Inference"))
            points.push_back(r.point);
    // Must be fatal, as both elements are indexed below.
    ASSERT_EQ(points.size(), 2u);
    expectPoint(points[0], {205, 200, 0});
    expectPoint(points[1], {200, 203, 0});
}

TEST_F(SnapCandidatesTest, AtMostSixtyFourEdgesIntersect)
{
    scene.objects.clear();
    // The 70 upright lines stand 0.2 apart from x = 300 to 313.8, so none is more than 7 px from
    // the cursor at 307 and all are within reach.
    for (int k = 0; k < 70; ++k)
        scene.objects.push_back(line(QString("V%1").arg(k), {300 + k * 0.2, 200, 0}, {300 + k * 0.2, 300, 0}));
    // The log is a shared instance: it is emptied before the search so that only this call is
    // counted, and switched off and emptied afterwards so that nothing carries over to other
    // tests.
    PerformanceLog& log = PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    scene.at(screenOf(307, 250));
    // Of the 70 lines, 64 are paired: 64 * 63 / 2 = 2016 pairs, against 2415 without the limit.
    EXPECT_EQ(log.countersSnapshot().value("snap_intersection_pairs"), 64.0 * 63.0 / 2.0);
    log.setEnabled(false);
    log.clear();
}

TEST_F(SnapCandidatesTest, MasterSwitchOffAndExclusions)
{
    scene.settings.active = false;
    EXPECT_TRUE(scene.at(screenOf(100, 100)).empty());
    scene.settings.active = true;
    auto project = [m = scene.matrix](const Vec3& p) { return projectWithW(m, QSize(side, side), p).position; };
    // Calls findCandidates directly because Scene::at passes an empty exclusion list. The cursor
    // is right on L1's endpoint, which would otherwise be offered.
    const auto results = scene.settings.findCandidates(screenOf(100, 100), scene.objects, project,
        [](const QPointF&, const FaceFrame&) { return std::optional<Vec3>(); }, std::nullopt, std::nullopt,
        std::nullopt, {}, {"L1"}, std::nullopt, false, scene.matrix, QSize(side, side));
    for (const SnapResult& r : results)
        EXPECT_NE(r.objectId, QStringLiteral("L1"));
}

TEST(SnapGeometry, ClipAndGridFrame)
{
    const QMatrix4x4 m = topView();
    // A zero direction describes no line, so there is nothing to clip.
    Vec3 zero{0, 0, 0};
    EXPECT_FALSE(clipLineToFrustum({10, 10, 0}, zero, m, QSize(side, side)));
    Vec3 along{2, 0, 0};
    // Parallel to the top clip plane and above it.
    EXPECT_FALSE(clipLineToFrustum({10, 600, 0}, along, m, QSize(side, side)));
    const auto piece = clipLineToFrustum({10, 100, 0}, along, m, QSize(side, side));
    ASSERT_TRUE(piece);
    // The direction is passed by reference and comes back as a unit vector: (2, 0, 0) has become
    // (1, 0, 0).
    EXPECT_EQ(along, (Vec3{1, 0, 0}));
    // The infinite line is cut to the view's width, x = 0 to 512, and y = 100 shows at 512 - 100 =
    // 412 on screen.
    EXPECT_NEAR(piece->start.x, 0.0, 1e-9);
    EXPECT_NEAR(piece->end.x, side, 1e-9);
    EXPECT_NEAR(piece->screenStart.y(), side - 100, 1e-9);
    SnapGrid grid;
    // Plane 1 faces -y and plane 2 faces +x; a flipped sign would turn the grid frame round.
    grid.plane = 1;
    EXPECT_EQ(axisPlaneFrame(grid).normal, (Vec3{0, -1, 0}));
    grid.plane = 2;
    EXPECT_EQ(axisPlaneFrame(grid).normal, (Vec3{1, 0, 0}));
}
