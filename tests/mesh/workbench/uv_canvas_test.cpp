// The UV canvas: its wireframe, the square it draws in, corner drags that
// hand back a (u, v) inside the unit square, and the exported layout picture.
#include "mesh/workbench/polygon_uv_canvas.h"
#include "mesh/workbench/uv_layout.h"

#include "mesh/editing/mesh_uv_editing.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/disk_limits.h"
#include "tests/support/error_text.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace ruvo;
using varno_test::errorOf;

namespace {

// A flat grid of 2 · cells² triangles over [0, 10]² with planar Z UVs.
PolygonMesh grid(int cells)
{
    PolygonMesh mesh;
    const int n = cells + 1;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mesh.vertices.push_back({10.0 * i / cells, 10.0 * j / cells, 0.0});
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Index of the vertex in column a and row b. With cells = 2, n is 3 and the first
            // square splits into (0, 1, 4) and (0, 4, 3), two triangles with the same winding that
            // share a diagonal.
            const auto at = [n](int a, int b) { return std::uint32_t(a + n * b); };
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    // Done last, since the projection needs the finished vertices and triangles.
    projectMeshUvs(mesh, 3);
    return mesh;
}

// One triangle with the given UV corners.
PolygonMesh triangle(MeshUv a, MeshUv b, MeshUv c)
{
    PolygonMesh mesh;
    // The positions are arbitrary, as the tests using this mesh look at its UVs.
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}};
    mesh.uvs = {a, b, c};
    return mesh;
}

// A 216 × 216 canvas: its square is 200 px from (8, 8).
struct Canvas {
    PolygonUvCanvas widget;
    // Empty until the widget reports a moved corner, which lets a test tell "no report" from a
    // report of (0, 0).
    std::optional<std::pair<int, QPointF>> moved;

    explicit Canvas(const PolygonMesh& mesh, int selected = 0)
    {
        widget.resize(216, 216);
        // The mesh is passed by pointer, so the tests declare it before the canvas and it outlives
        // the widget.
        widget.setMesh(&mesh, selected, {});
        widget.cornerMoved = [this](int corner, QPointF uv) { moved = {corner, uv}; };
    }
    // Pixel rows run downwards while v runs upwards, hence 1 - v. For example, (0.75, 0.25) lands
    // on pixel (158, 158).
    static QPoint pixel(double u, double v) { return QPoint(int(std::lround(8 + 200 * u)), int(std::lround(8 + 200 * (1 - v)))); }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&widget, Qt::LeftButton, {}, from);
        // Built by hand so that the event states the left button as held. Sending it straight to
        // the widget also allows positions outside it, such as (400, -50).
        QMouseEvent move(QEvent::MouseMove, to, widget.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&widget, &move);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
    }
};

// Each triangle of the wireframe is a subpath of its own, so this counts the triangles drawn.
int subpaths(const QPainterPath& path)
{
    return int(path.toSubpathPolygons().size());
}

} // namespace

TEST(UvCanvas, WireframeIsThinnedOutAndNeedsUvs)
{
    const PolygonMesh big = grid(150); // 45,000 triangles
    PolygonUvCanvas canvas;
    canvas.setMesh(&big, 7, {});
    EXPECT_EQ(subpaths(canvas.wireframe()), 15'000); // every third triangle
    EXPECT_TRUE(canvas.hasSelectedTriangle());
    EXPECT_EQ(subpaths(uvWireframe(big, 0)), 45'000);

    // Triangle 7 still exists in this copy, but without UVs it has no place on the canvas and does
    // not count as selected.
    PolygonMesh bare = big;
    bare.uvs.clear();
    canvas.setMesh(&bare, 7, {});
    EXPECT_TRUE(canvas.wireframe().isEmpty());
    EXPECT_FALSE(canvas.hasSelectedTriangle());
    // One past the last valid index, 44,999.
    canvas.setMesh(&big, 45'000, {});
    EXPECT_FALSE(canvas.hasSelectedTriangle());
    canvas.setMesh(nullptr, 0, {});
    EXPECT_FALSE(canvas.hasUvs());
}

TEST(UvCanvas, SquareKeepsMarginsAndShrinksToOnePixel)
{
    // The side is the shorter edge minus a margin of 8 on both sides, and the square is centred.
    // 216 × 300 gives 200 at (8, 50), 18 × 40 gives 2 at y = 19, and 17 × 40 gives 1 at y = 19.5.
    EXPECT_EQ(uvSquare({216, 300}), QRectF(8, 50, 200, 200));
    EXPECT_EQ(uvSquare({18, 40}), QRectF(8, 19, 2, 2));
    EXPECT_EQ(uvSquare({17, 40}), QRectF(8, 19.5, 1, 1));
}

TEST(UvCanvas, CornerDragsReportUvInsideTheSquare)
{
    const PolygonMesh mesh = triangle({0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75});
    // No expected value means that no move may be reported. A press about 7 px from a corner,
    // offset (5, 5), still grabs it, but one 12 px away does not. The corner follows the pointer
    // itself: (-30, 108) gives u = -0.19, pinned to 0, and v = 1 - 100 / 200 = 0.5. Likewise (400,
    // -50) gives 1.96 and 1.29, both pinned to 1.
    const struct {
        const char* name;
        QPoint from, to;
        std::optional<std::pair<int, QPointF>> expected;
    } cases[] = {
        {"corner 1 to the middle", Canvas::pixel(0.75, 0.25), Canvas::pixel(0.5, 0.5), {{1, {0.5, 0.5}}}},
        {"pinned at the far corner", Canvas::pixel(0.25, 0.75), {400, -50}, {{2, {1.0, 1.0}}}},
        {"pinned at the left edge", Canvas::pixel(0.25, 0.25) + QPoint(5, 5), {-30, 108}, {{0, {0.0, 0.5}}}},
        {"released where it started", Canvas::pixel(0.25, 0.25), Canvas::pixel(0.25, 0.25), std::nullopt},
        {"pressed 12 px away", Canvas::pixel(0.25, 0.25) + QPoint(12, 0), {100, 100}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new canvas for each case, so that no report is carried over from the one before.
        Canvas canvas(mesh);
        canvas.drag(c.from, c.to);
        EXPECT_EQ(canvas.widget.dragCorner(), -1) << c.name;
        ASSERT_EQ(canvas.moved.has_value(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(canvas.moved->first, c.expected->first) << c.name;
            EXPECT_NEAR(canvas.moved->second.x(), c.expected->second.x(), 1e-9) << c.name;
            EXPECT_NEAR(canvas.moved->second.y(), c.expected->second.y(), 1e-9) << c.name;
        }
        // The stored corner waits for the committed mesh.
        EXPECT_EQ(canvas.widget.corners()[0], QPointF(0.25, 0.75)) << c.name;
    }
}

TEST(UvCanvas, EqualDistancesPickTheLowerCornerAndNewDataEndsADrag)
{
    // Corners 0 and 1 are 10 px apart; a press half-way is 5 px from each.
    const PolygonMesh mesh = triangle({0.5, 0.5}, {0.55, 0.5}, {0.5, 0.9});
    Canvas canvas(mesh);
    QTest::mousePress(&canvas.widget, Qt::LeftButton, {}, Canvas::pixel(0.525, 0.5));
    EXPECT_EQ(canvas.widget.dragCorner(), 0);
    // New data arrives in mid-drag, when the grabbed corner may no longer exist. The drag ends at
    // once, and the release that follows must not report a move.
    canvas.widget.setMesh(&mesh, 0, {});
    EXPECT_EQ(canvas.widget.dragCorner(), -1);
    QTest::mouseRelease(&canvas.widget, Qt::LeftButton, {}, {10, 10});
    EXPECT_FALSE(canvas.moved);
}

TEST(UvCanvas, PaintsTextureWireframeAndSelection)
{
    const PolygonMesh mesh = triangle({0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9});
    QImage texture(4, 4, QImage::Format_RGB32);
    texture.fill(QColor(0, 200, 0));
    PolygonUvCanvas canvas;
    canvas.resize(216, 216);
    // With -1 no triangle is selected, so no highlight covers the texture and its colour can be
    // compared exactly.
    canvas.setMesh(&mesh, -1, texture);
    QImage shot = canvas.grab().toImage();
    EXPECT_EQ(shot.pixelColor(Canvas::pixel(0.3, 0.3)), QColor(0, 200, 0)); // texture inside the square
    // Both points lie in the 8 px margin around the square.
    EXPECT_EQ(shot.pixelColor(3, 3), shot.pixelColor(212, 3)); // outside: background only
    // The pale blue wire along v = 0.1 tints the green texture it crosses.
    int blue = 0;
    // The wire is smoothed and may fall between pixel rows, so the strongest blue within two rows
    // of it counts. The texture has no blue of its own, which means any blue comes from the wire.
    for (int dy = -2; dy <= 2; ++dy)
        blue = std::max(blue, shot.pixelColor(Canvas::pixel(0.5, 0.1) + QPoint(0, dy)).blue());
    EXPECT_GT(blue, 25);
    EXPECT_EQ(shot.pixelColor(Canvas::pixel(0.5, 0.2)).blue(), 0);

    canvas.setMesh(&mesh, 0, {});
    shot = canvas.grab().toImage();
    EXPECT_EQ(shot.pixelColor(Canvas::pixel(0.1, 0.1)), QColor(QStringLiteral("#FFD47F"))); // corner handle
    const QColor fill = shot.pixelColor(Canvas::pixel(0.3, 0.3));
    // The bare background has a red value of 25 (hex 19), so anything above 80 must come from the
    // highlight of the selected triangle.
    EXPECT_GT(fill.red(), 80);
    // Inside the square but beyond the triangle's slanted edge, where u + v = 1, so the plain
    // background shows.
    EXPECT_EQ(shot.pixelColor(Canvas::pixel(0.8, 0.8)), QColor(QStringLiteral("#19232D")));
}

TEST(UvLayout, ExportIsTransparentWithSeamCopies)
{
    // A seam triangle reaching past u = 1 shows at both edges.
    const PolygonMesh mesh = triangle({0.95, 0.2}, {1.05, 0.2}, {1.05, 0.8});
    const QImage image = uvLayoutImage(mesh);
    ASSERT_EQ(image.size(), QSize(2048, 2048));
    EXPECT_EQ(qAlpha(image.pixel(1000, 1000)), 0);
    // The row at v = 0.5, where the slanted edge crosses u = 1.0 at the right border. The copy
    // shifted by one unit has its edges at u = 0 and 0.05, which is about x = 0 and 102 and so
    // inside the second range.
    const int row = int(std::lround((1 - 0.5) * 2047));
    // The range excludes its end. The alpha threshold ignores the faint fringe of smoothed lines.
    const auto inked = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            if (qAlpha(image.pixel(x, row)) > 100)
                return true;
        return false;
    };
    EXPECT_TRUE(inked(1990, 2048));
    EXPECT_TRUE(inked(0, 110));

    QTemporaryDir dir;
    const QString path = dir.filePath("UV.png");
    saveUvLayout(mesh, path);
    EXPECT_EQ(QImage(path).size(), QSize(2048, 2048));
    EXPECT_TRUE(QImage(path).hasAlphaChannel());
}

TEST(UvLayout, FailedSaveLeavesNoFileBehind)
{
    QTemporaryDir dir;
    // A plain file stands where the path needs a directory, so creating anything beneath it fails
    // whatever rights the user has.
    QFile blocker(dir.filePath("plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("x");
    blocker.close();
    const PolygonMesh mesh = triangle({0, 0}, {1, 0}, {0, 1});
    EXPECT_EQ(errorOf([&] { saveUvLayout(mesh, dir.filePath("plain/UV.png")); }), "Could not save the UV layout.");
    QFile old(dir.filePath("plain"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "x");
}

TEST(UvLayout, ASaveStoppedByTheFileSizeLimitKeepsTheEarlierImage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("UV.png");
    saveUvLayout(triangle({0, 0}, {1, 0}, {0, 1}), path);
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    // Shows that a layout picture is larger than the limit set below, so that the second save is
    // cut off part-way.
    ASSERT_GT(before.size(), 2048);
    std::string error;
    {
        // The limit holds for this block only and is lifted before the files are read back. The
        // second layout uses a smaller triangle, so a save that did go through would change the
        // bytes.
        const varno_test::FileSizeLimit limit(2048);
        error = errorOf([&] { saveUvLayout(triangle({0, 0}, {0.5, 0}, {0, 0.5}), path); });
    }
    EXPECT_EQ(error, "Could not save the UV layout.");
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
    // Hidden files are listed too, so a partly written temporary file left in the directory would
    // be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"UV.png"});
}
