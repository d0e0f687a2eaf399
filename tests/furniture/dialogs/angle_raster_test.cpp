// The preview's software rasteriser, with the identity as view-projection so
// that model x and y are normalised device coordinates.
#include "furniture/dialogs/angle_raster.h"

#include "model/records/performance_log.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>

#include <thread>

namespace {

using Mesh = ruvo::AngleDisplayMesh;

constexpr QRgb paper = 0xfff5f2ed;
constexpr QRgb red = 0xffff0000;
constexpr QRgb blue = 0xff0000ff;

std::shared_ptr<std::atomic<bool>> flag(bool value = false)
{
    return std::make_shared<std::atomic<bool>>(value);
}

// A square from (x0, y0) to (x1, y1) in device coordinates at depth z.
void square(Mesh& m, float x0, float y0, float x1, float y1, float z, QRgb colour)
{
    const ruvo::AngleVertex a{x0, y0, z, colour}, b{x1, y0, z, colour}, c{x1, y1, z, colour}, d{x0, y1, z, colour};
    m.vertices.insert(m.vertices.end(), {a, b, c, a, c, d});
    m.triangleVertexCount = m.vertices.size();
}

// A segment between two pixel positions of a width × height image.
void segment(Mesh& m, QPointF from, QPointF to, int width, int height, float z = 0.0f)
{
    auto at = [&](QPointF p) {
        return ruvo::AngleVertex{float(2 * p.x() / width - 1), float(1 - 2 * p.y() / height), z, 0};
    };
    m.vertices.push_back(at(from));
    m.vertices.push_back(at(to));
}

QImage render(const Mesh& m, int width = 100, int height = 100, double ratio = 1.0,
              std::shared_ptr<std::atomic<bool>> cancel = flag())
{
    return ruvo::renderAngleFrame(std::make_shared<const Mesh>(m), QMatrix4x4(), width, height, ratio, cancel);
}

TEST(AngleRaster, EmptyCancelledAndSizelessFrames)
{
    const QImage blank = render(Mesh{}, 40, 30, 2.0);
    ASSERT_FALSE(blank.isNull());
    EXPECT_EQ(blank.size(), QSize(40, 30));
    EXPECT_EQ(blank.format(), QImage::Format_RGB32);
    EXPECT_EQ(blank.devicePixelRatio(), 2.0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(blank.pixel(x, y), paper);
    EXPECT_TRUE(render(Mesh{}, 0, 30).isNull());
    EXPECT_TRUE(render(Mesh{}, 30, 0).isNull());
    Mesh one;
    square(one, -1, -1, 1, 1, 0, red);
    EXPECT_TRUE(render(one, 10, 10, 1.0, flag(true)).isNull());
}

TEST(AngleRaster, TrianglesAreDepthTestedAndTheLaterWinsAtEqualDepth)
{
    Mesh m;
    square(m, -1, -1, 0, 1, -0.2f, red);  // left half, nearer
    square(m, -1, -1, 1, 1, 0.5f, blue);  // everything, behind
    square(m, 0, -1, 1, 1, 0.5f, 0xff00ff00); // right half, same depth as blue: drawn later, so it wins
    const QImage image = render(m);
    EXPECT_EQ(image.pixel(10, 50), red);
    EXPECT_EQ(image.pixel(90, 50), 0xff00ff00u);

    // Geometry in front of the near plane is neither filled nor outlined.
    Mesh near;
    square(near, -1, -1, 1, 1, -1.5f, red);
    segment(near, {0.5, 20.5}, {100.5, 20.5}, 100, 100, -1.5f);
    const QImage clipped = render(near);
    EXPECT_EQ(clipped.pixel(50, 50), paper);
    EXPECT_EQ(clipped.pixel(20, 20), paper);
}

TEST(AngleRaster, EdgeOnTrianglesDrawNothingButTheirOutlinesDo)
{
    Mesh m;
    m.vertices = {{-1, 0, 0, red}, {1, 0, 0, red}, {0, 0, 0.5f, red}};
    m.triangleVertexCount = 3;
    segment(m, {0.5, 20.5}, {100.5, 20.5}, 128, 128);
    const QImage image = render(m, 128, 128);
    EXPECT_EQ(image.pixel(50, 64), paper);
    EXPECT_EQ(image.pixel(50, 63), paper);
    EXPECT_EQ(image.pixel(50, 20), qRgb(48, 53, 58));
}

TEST(AngleRaster, OnlyTheNearestTranslucentSurfaceIsBlended)
{
    Mesh m;
    square(m, -1, -1, 1, 1, 0.8f, blue);
    square(m, -1, -1, 1, 1, 0.2f, qRgba(255, 0, 0, 128)); // nearer
    square(m, -1, -1, 1, 1, 0.4f, qRgba(0, 255, 0, 200)); // farther
    const QImage image = render(m);
    EXPECT_EQ(image.pixel(50, 50), qRgb(255 * 128 / 255, 0, 255 * 127 / 255));

    // A translucent face behind an opaque one leaves it alone.
    Mesh hidden;
    square(hidden, -1, -1, 1, 1, 0.2f, blue);
    square(hidden, -1, -1, 1, 1, 0.6f, qRgba(255, 0, 0, 128));
    EXPECT_EQ(render(hidden).pixel(50, 50), blue);
}

TEST(AngleRaster, OutlinesAreAntialiasedAndStayOnTheirFaces)
{
    // A 128-pixel image keeps the projection exact, so the stamps fall on
    // pixel centres and the next row gets one blend of a quarter.
    Mesh centred;
    segment(centred, {0.5, 10.5}, {100.5, 10.5}, 128, 128);
    const QImage line = render(centred, 128, 128);
    EXPECT_EQ(line.pixel(50, 10), qRgb(48, 53, 58));
    EXPECT_EQ(line.pixel(50, 11), qRgb(195, 194, 192));
    EXPECT_EQ(line.pixel(50, 9), line.pixel(50, 11));
    EXPECT_EQ(line.pixel(50, 12), paper);
    // The radius is 0.75 px at ratio 1 and 1.3 px at ratio 2: a pixel centre
    // 1.5 px away is reached only by the wider line.
    Mesh between;
    segment(between, {0.5, 10}, {100.5, 10}, 128, 128);
    EXPECT_EQ(render(between, 128, 128, 1.0).pixel(50, 11), paper);
    const QImage wide = render(between, 128, 128, 2.0);
    EXPECT_EQ(wide.pixel(50, 11), qRgb(185, 185, 183));
    EXPECT_EQ(wide.pixel(50, 12), paper);

    // A face's own outline passes its depth test; a face in front hides it.
    Mesh onFace;
    square(onFace, -1, -1, 1, 1, 0.5f, blue);
    segment(onFace, {0.5, 50.5}, {100.5, 50.5}, 128, 128, 0.5f);
    EXPECT_EQ(render(onFace, 128, 128).pixel(50, 50), qRgb(48, 53, 58));
    Mesh behind;
    square(behind, -1, -1, 1, 1, 0.2f, blue);
    segment(behind, {0.5, 50.5}, {100.5, 50.5}, 128, 128, 0.5f);
    EXPECT_EQ(render(behind, 128, 128).pixel(50, 50), blue);
    // Translucent faces do not hide outlines either.
    Mesh glass;
    square(glass, -1, -1, 1, 1, 0.2f, qRgba(0, 0, 255, 100));
    segment(glass, {0.5, 50.5}, {100.5, 50.5}, 128, 128, 0.5f);
    EXPECT_EQ(render(glass, 128, 128).pixel(50, 50), qRgb(48, 53, 58));
}

TEST(AngleRaster, ACancelledFrameStopsEarly)
{
    // Enough full-frame triangles to take many seconds if the flag were ignored.
    Mesh heavy;
    for (int i = 0; i < 20000; ++i)
        square(heavy, -1, -1, 1, 1, 0.5f, red);
    auto cancel = flag();
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    QImage image(1, 1, QImage::Format_RGB32);
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] { image = render(heavy, 1500, 1500, 1.0, cancel); });
    while (log.countersSnapshot().value(QStringLiteral("angle_raster_jobs")) < 1)
        std::this_thread::yield();
    cancel->store(true);
    worker.join();
    log.setEnabled(false);
    EXPECT_TRUE(image.isNull());
    EXPECT_LT(clock.elapsed(), 3000);
}

} // namespace
