// Rays against the observation scene, the cameras that frame it and the
// labelled white-model images drawn through them.
#include "ai/observation/labelled_image.h"
#include "ai/observation/observation_scene.h"
#include "ai/observation/ray_queries.h"
#include "ai/observation/view_frame.h"
#include "model/records/project_data.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <cmath>
#include <limits>

using namespace ruvo::model_observation;
using observation_test::boxMesh;
using observation_test::meshEntity;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

const std::atomic<bool> notCancelled{false};
constexpr double inf = std::numeric_limits<double>::infinity();

Scene sceneOf(const std::vector<ruvo::Entity>& entities)
{
    ruvo::ProjectData project;
    project.objects = entities;
    return buildScene(project, {}, {}, false, notCancelled, {});
}

// Two triangles of one square at z = 0 sharing the diagonal from (0,0) to (1,1).
Scene square()
{
    ruvo::PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    return sceneOf({meshEntity(mesh, "Square")});
}

// Where a world point lands in the image, by the frame's own axes.
std::pair<double, double> projected(const ViewFrame& frame, const Vec3& p)
{
    const Vec3 d = p - frame.eye;
    const double depth = -ruvo::dot(d, frame.back);
    const double x = ruvo::dot(d, frame.right) / (frame.perspective ? depth : 1.0);
    const double y = ruvo::dot(d, frame.up) / (frame.perspective ? depth : 1.0);
    return {(x / frame.halfWidth + 1.0) * frame.width / 2.0, (1.0 - y / frame.halfHeight) * frame.height / 2.0};
}

} // namespace

TEST(RayQueries, BoxEntryByTheSlabs)
{
    const ruvo::Bounds box{{0, 0, 0}, {10, 10, 10}};
    struct Case {
        Vec3 origin;
        Vec3 inverse;
        double tMin, tMax, entry;
    } cases[] = {
        {{-5, 5, 5}, {1, 0, 0}, 0, 100, 5},     // straight in along +x
        {{-5, 15, 5}, {1, 0, 0}, 0, 100, inf},  // parallel to y, outside its slab
        {{5, 5, 5}, {1, 0, 0}, 2, 100, 2},      // starting inside: the lower limit
        {{-5, 5, 5}, {1, 0, 0}, 0, 4, inf},     // entry after tMax
        {{-5, 5, 5}, {1, 0, 0}, 16, 100, inf},  // exit before tMin
        {{-5, -5, 5}, {1, 1, 0}, 0, 100, 5},    // diagonal, both slabs agree
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruvo::rayBoxEntry(c.origin, c.inverse, c.tMin, c.tMax, box), c.entry)
            << c.origin.x << "," << c.origin.y;
}

TEST(RayQueries, NearestHitAndItsTies)
{
    const Scene scene = square();
    // Straight down through the shared diagonal: both triangles at t = 5, the lower index wins.
    ruvo::RayHit hit = ruvo::nearestSceneHit(scene, {0.5, 0.5, 5}, {0, 0, -1}, 0, 100);
    EXPECT_EQ(hit.triangle, 0);
    EXPECT_DOUBLE_EQ(hit.t, 5.0);
    // A hit at exactly the minimum distance counts; one just nearer does not.
    EXPECT_EQ(ruvo::nearestSceneHit(scene, {0.25, 0.75, 5}, {0, 0, -1}, 5.0, 100).triangle, 1);
    EXPECT_EQ(ruvo::nearestSceneHit(scene, {0.25, 0.75, 5}, {0, 0, -1}, 5.0000001, 100).triangle, -1);
    // Both sides of a triangle are hit; a ray beside the square misses.
    EXPECT_EQ(ruvo::nearestSceneHit(scene, {0.75, 0.25, -5}, {0, 0, 2}, 0, 100).t, 2.5);
    EXPECT_EQ(ruvo::nearestSceneHit(scene, {1.5, 0.5, 5}, {0, 0, -1}, 0, 100).triangle, -1);
    // The weights name the point: (0.75, 0.25) on triangle 0 = a + u (b - a) + v (c - a).
    hit = ruvo::nearestSceneHit(scene, {0.75, 0.25, 5}, {0, 0, -1}, 0, 100);
    EXPECT_NEAR(hit.u, 0.5, 1e-12);
    EXPECT_NEAR(hit.v, 0.25, 1e-12);
}

TEST(ViewFrames, AxesAndFitting)
{
    const Scene scene = sceneOf({meshEntity(boxMesh({0, 0, 0}, {400, 200, 100}), "Box", {100, 50, 0})});
    // Straight down: exact axes.
    const ViewFrame top = viewFrame(scene, 480, 360, 30, 90, false, 42, 0, 0, std::nullopt);
    EXPECT_EQ(top.back, (Vec3{0, 0, 1}));
    EXPECT_NEAR(top.up.x, -std::sin(30 * M_PI / 180), 1e-15);
    EXPECT_NEAR(top.up.y, std::cos(30 * M_PI / 180), 1e-15);
    EXPECT_EQ(top.up.z, 0.0);
    // Yaw 0, pitch 0 looks along +y with +x to the right and +z up.
    const ViewFrame front = viewFrame(scene, 480, 360, 0, 0, true, 42, 0, 0, std::nullopt);
    EXPECT_EQ(front.right, (Vec3{1, 0, 0}));
    EXPECT_EQ(front.back, (Vec3{0, -1, 0}));
    EXPECT_NEAR(front.halfHeight, std::tan(21 * M_PI / 180), 1e-15);
    // The target is the middle of the box, and it lands on the image centre.
    EXPECT_EQ(front.target, (Vec3{300, 150, 50}));
    const auto [cx, cy] = projected(front, front.target);
    EXPECT_NEAR(cx, 240.0, 1e-9);
    EXPECT_NEAR(cy, 180.0, 1e-9);
    // Fitted views keep every corner of the focus inside the picture, in
    // perspective and orthographic alike.
    for (const ViewFrame& frame : {front, viewFrame(scene, 300, 500, 45, 35, true, 30, 0, 0, std::nullopt),
                                   viewFrame(scene, 480, 360, -70, 20, false, 42, 0, 0, std::nullopt)}) {
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner{(i & 1) ? 500.0 : 100.0, (i & 2) ? 250.0 : 50.0, (i & 4) ? 100.0 : 0.0};
            const auto [x, y] = projected(frame, corner);
            EXPECT_GE(x, 0.0);
            EXPECT_LE(x, frame.width);
            EXPECT_GE(y, 0.0);
            EXPECT_LE(y, frame.height);
            const double depth = -ruvo::dot(corner - frame.eye, frame.back);
            EXPECT_GT(depth, frame.nearDistance);
            EXPECT_LT(depth, frame.farDistance);
        }
    }
    // A given distance and orthographic height are kept.
    const ViewFrame given = viewFrame(scene, 200, 100, 0, 0, false, 42, 5000, 800, Vec3{0, 0, 0});
    EXPECT_EQ(given.distance, 5000.0);
    EXPECT_EQ(given.halfHeight, 400.0);
    EXPECT_EQ(given.halfWidth, 800.0);
    EXPECT_EQ(given.eye, (Vec3{0, -5000, 0}));
}

TEST(LabelledImages, ShadeTheModelAndNameItsParts)
{
    // A large box labelled 7 and a small far one too small for a label.
    const Scene scene = sceneOf({meshEntity(boxMesh({0, 0, 0}, {400, 400, 400}), "Large"),
                                 meshEntity(boxMesh({0, 0, 0}, {4, 4, 4}), "Small", {900, 0, 0})});
    const ViewFrame frame = viewFrame(scene, 320, 240, 35, 23, false, 42, 0, 0, std::nullopt);
    const QImage image = renderLabelledImage(scene, frame, {7, 9}, notCancelled);
    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x27, 0x2C, 0x35));
    // Model pixels are grey between 121 and 234.
    int grey = 0, labelBox = 0, white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 121 && qRed(c) <= 234)
                ++grey;
            if (c == qRgb(0x12, 0x3E, 0x55))
                ++labelBox;
            if (c == qRgb(255, 255, 255))
                ++white;
        }
    }
    EXPECT_GT(grey, 2000);
    // One label of 20 rows with text in it: only the large box has one.
    EXPECT_GT(labelBox, 20 * 16);
    EXPECT_LT(labelBox, 20 * 60);
    EXPECT_GT(white, 10) << "the label text was drawn";
    // Without label numbers nothing is written.
    const QImage plain = renderLabelledImage(scene, frame, {0, 0}, notCancelled);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            ASSERT_NE(plain.pixel(x, y), qRgb(0x12, 0x3E, 0x55));
    const std::atomic<bool> stop{true};
    EXPECT_EQ(errorOf([&] { renderLabelledImage(scene, frame, {7, 9}, stop); }), "Scene analysis was stopped.");
}

TEST(LabelledImages, TheLabelFontsAreTheInstalledOnes)
{
    // Arial is answered by the metric-compatible Liberation Sans, so labels
    // measure the same on every machine; Chinese text has the Noto CJK face.
    QFont label(QStringLiteral("Arial"), 10, QFont::Bold);
    EXPECT_EQ(QFontInfo(label).family(), "Liberation Sans");
    QFont chinese(QStringLiteral("Noto Sans CJK TC"), 10);
    EXPECT_EQ(QFontInfo(chinese).family(), "Noto Sans CJK TC");
    const QFontMetrics metrics(chinese);
    EXPECT_TRUE(metrics.inFont(QChar(0x6A21))); // 模
}
