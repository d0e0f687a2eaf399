// The built-in human base mesh in the view it is created in: every point of
// its silhouette picks the surface that a brute-force ray test and the drawn
// frame show there, and the brush follows the pointer over it.
#include "page_input.h"
#include "workbench_window.h"

#include "mesh/workbench/polygon_viewport_overlay.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"

#include <QDockWidget>

#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using workbench_test::waitUntil;

namespace {

// The nearest crossing of the whole line with any triangle, and how far
// inside that triangle it lies (its smallest barycentric weight); nothing
// when the line passes every triangle by more than `slack`.
struct BruteHit {
    double distance = std::numeric_limits<double>::infinity();
    double margin = 0.0;
};

std::optional<BruteHit> bruteForceHit(const std::vector<ruvo::Vec3>& v,
                                      const std::vector<std::array<std::uint32_t, 3>>& triangles,
                                      const ruvo::PickRay& ray, double slack)
{
    std::optional<BruteHit> best;
    for (const auto& t : triangles) {
        const ruvo::Vec3 a = v[t[0]], b = v[t[1]], c = v[t[2]];
        const ruvo::Vec3 n = cross(b - a, c - a);
        const double area = dot(n, n);
        const double facing = dot(n, ray.direction);
        if (std::abs(facing) < 1e-12 * area)
            continue;
        const double distance = dot(a - ray.origin, n) / facing;
        const ruvo::Vec3 p = ray.origin + distance * ray.direction;
        const double wa = dot(cross(c - b, p - b), n) / area;
        const double wb = dot(cross(a - c, p - c), n) / area;
        const double margin = std::min({wa, wb, 1.0 - wa - wb});
        if (margin < -slack || (best && distance >= best->distance))
            continue;
        best = BruteHit{distance, margin};
    }
    return best;
}

// What the drawn frame shows at a pixel: the body's shaded colour, the dark
// floor behind it, or something else (gizmo, edges, a blend at the outline).
enum class Shown { body, background, other };

Shown shownAt(const QImage& frame, int x, int y)
{
    const QColor c = frame.pixelColor(x, y);
    if (c.red() > 90 && c.red() > c.green() && c.green() > c.blue() && c.red() - c.blue() > 40)
        return Shown::body;
    if (std::max({c.red(), c.green(), c.blue()}) < 80)
        return Shown::background;
    return Shown::other;
}

// The same in every pixel within two of (x, y): clear of the outline.
std::optional<Shown> clearlyShownAt(const QImage& frame, int x, int y)
{
    const Shown centre = shownAt(frame, x, y);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (!frame.rect().contains(x + dx, y + dy) || shownAt(frame, x + dx, y + dy) != centre)
                return std::nullopt;
    return centre == Shown::other ? std::nullopt : std::optional<Shown>(centre);
}

class HumanMeshPickTest : public workbench_test::WorkbenchWindowTest {
protected:
    // The view as the user had it, 1266 × 742 (a 1600 × 1000 window with
    // the tool palette closed), and the body made from the Shape page in the
    // framing that creating it gives. The reported point is in that view.
    ruvo::MainWindow& bodyInView()
    {
        ruvo::MainWindow& main = shown({});
        main.resize(1600, 1000);
        EXPECT_TRUE(waitUntil([&] { return main.size() == QSize(1600, 1000); }));
        auto* palette = main.findChild<QDockWidget*>(QStringLiteral("toolPalette"));
        EXPECT_TRUE(palette);
        if (palette)
            palette->close();
        ruvo::Viewport& view = *main.viewport;
        EXPECT_TRUE(waitUntil([&] { return view.width() == 1266; })) << view.width();
        // Tool bar lines above the view take what they take; the view keeps its size.
        main.resize(1600, 1000 + 742 - view.height());
        EXPECT_TRUE(waitUntil([&] { return view.size() == QSize(1266, 742); }))
            << view.width() << " x " << view.height();
        workbench = &openWorkbench(main);
        QCoreApplication::processEvents();
        press(*workbench, "polygonCreateBody");
        EXPECT_TRUE(waitUntil([&] { return status(*workbench) == "Human base mesh"; }))
            << status(*workbench).toStdString();
        const ruvo::Entity& body = main.document.data().objects.back();
        const ruvo::PolygonMesh mesh = ruvo::decodePolygonMeshData(body.geometryData);
        vertices = mesh.rig ? mesh.rig->posedVertices(mesh) : mesh.vertices;
        const gp_Trsf placement = ruvo::worldTransform(main.document.data().objects, body.id);
        for (ruvo::Vec3& p : vertices) {
            gp_Pnt q(p.x, p.y, p.z);
            q.Transform(placement);
            p = {q.X(), q.Y(), q.Z()};
        }
        triangles = mesh.triangles;
        bodyId = body.id;
        return main;
    }

    ruvo::PolygonWorkbench* workbench = nullptr;
    std::vector<ruvo::Vec3> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    QString bodyId;
};

TEST_F(HumanMeshPickTest, EveryPointOfTheSilhouettePicksWhatTheFrameShows)
{
    ruvo::MainWindow& main = bodyInView();
    ruvo::Viewport& view = *main.viewport;
    ASSERT_FALSE(triangles.empty());
    const QImage frame = view.grabFramebuffer();
    ASSERT_EQ(frame.size(), view.size());
    // Every third pixel over the body's screen box, and the reported point.
    double x0 = view.width(), x1 = 0, y0 = view.height(), y1 = 0;
    for (const ruvo::Vec3& v : vertices) {
        const QPointF s = view.projectToScreen(v);
        x0 = std::min(x0, s.x()), x1 = std::max(x1, s.x());
        y0 = std::min(y0, s.y()), y1 = std::max(y1, s.y());
    }
    ASSERT_GT(x1 - x0, 150.0) << "the body fills a good part of the view";
    const QPoint reported(608, 275);
    std::vector<QPoint> points{reported, reported + QPoint(15, 0)};
    for (int y = std::max(2, int(y0) - 4); y < std::min(view.height() - 2, int(y1) + 4); y += 3)
        for (int x = std::max(2, int(x0) - 4); x < std::min(view.width() - 2, int(x1) + 4); x += 3)
            points.emplace_back(x, y);

    int body = 0, background = 0;
    QStringList faults;
    for (const QPoint& at : points) {
        const ruvo::PickRay ray = view.pickRay(at);
        const std::optional<ruvo::SurfaceHit> hit = view.pickSurfaceHit(at);
        const std::optional<BruteHit> truth = bruteForceHit(vertices, triangles, ray, 1e-3);
        const QString where = QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y());
        // Against the geometry: rays that graze an edge may go either way.
        if (!truth && hit)
            faults << where + QStringLiteral(" picks off the body");
        if (truth && truth->margin > 1e-3) {
            if (!hit || hit->id != bodyId)
                faults << where + QStringLiteral(" picks nothing on the body");
            else if (std::abs(dot(hit->point - ray.origin, ray.direction) - truth->distance) > 0.01)
                faults << where + QStringLiteral(" picks a surface behind the nearest");
        }
        // Against the picture the user sees.
        if (const std::optional<Shown> shown = clearlyShownAt(frame, at.x(), at.y())) {
            (*shown == Shown::body ? body : background) += 1;
            if ((*shown == Shown::body) != hit.has_value())
                faults << where + (hit ? QStringLiteral(" picks where the floor shows")
                                       : QStringLiteral(" shows the body but picks nothing"));
        }
    }
    EXPECT_GT(body, 3000);
    EXPECT_GT(background, 1000);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " of " << points.size() << " points: "
                                  << faults.mid(0, 20).join(QStringLiteral("; ")).toStdString();
    // The reported point is on the edge of the gap between the right arm
    // and the chest, where the floor shows through; 15 px on is the chest.
    const QPoint gap = reported - QPoint(5, 0);
    EXPECT_EQ(shownAt(frame, gap.x(), gap.y()), Shown::background);
    EXPECT_FALSE(view.pickSurfaceHit(gap));
    EXPECT_EQ(shownAt(frame, reported.x() + 15, reported.y()), Shown::body);
    EXPECT_TRUE(view.pickSurfaceHit(reported + QPoint(15, 0)));
}

TEST_F(HumanMeshPickTest, TheBrushCircleFollowsThePointerOverTheChestAndLeavesItOffTheBody)
{
    ruvo::MainWindow& main = bodyInView();
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonViewportOverlay* overlay = nullptr;
    for (QWidget* child : view.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<ruvo::PolygonViewportOverlay*>(child))
            overlay = found;
    ASSERT_TRUE(overlay);
    workbench_test::showPage(*workbench, 1);
    press(*workbench, "polygonStartSculpt");
    const QImage frame = view.grabFramebuffer();
    const auto brushShownAt = [&](QPoint at) {
        mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        const QImage image = overlay->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 60 && c.red() > 200 && c.green() > 150 && c.blue() > 90 && c.blue() < 220)
                    return true;
            }
        return false;
    };
    const QPoint reported(608, 275);
    const struct {
        QPoint at;
        bool onBody;
    } cases[] = {
        {reported + QPoint(15, 0), true},   // upper chest beside the right shoulder
        {reported + QPoint(-35, -30), true}, // the right shoulder
        {reported - QPoint(5, 0), false},   // the gap under the right arm
        {reported + QPoint(-300, 0), false}, // the floor
    };
    for (const auto& c : cases) {
        ASSERT_EQ(shownAt(frame, c.at.x(), c.at.y()), c.onBody ? Shown::body : Shown::background)
            << c.at.x() << ", " << c.at.y();
        EXPECT_EQ(brushShownAt(c.at), c.onBody) << c.at.x() << ", " << c.at.y();
    }
}

} // namespace
