// An S-shaped curve drawn with the Curve tool by clicks and Enter on a shown
// window: the view draws it bending, before and after the project is saved
// and opened again.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/display_object.h"
#include "viewport/widget/viewport.h"

#include <QImage>
#include <QTemporaryDir>

#include <BRepAdaptor_Curve.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>
#include <cmath>

namespace {

using ruvo::Vec3;

// Four zigzag clicks: the curve through them is symmetric about its middle,
// which lies on the chord from the first click to the last.
const Vec3 clicks[] = {{0, 0, 0}, {160, 240, 0}, {320, -240, 0}, {480, 0, 0}};

class CurveDisplayTest : public shell_test::ShownWindowTest {
protected:
    // The edge polyline the view holds for the object, as points.
    static std::vector<Vec3> shownPolyline(ruvo::MainWindow& main, const QString& id)
    {
        std::vector<Vec3> points;
        varno_test::waitUntil([&] {
            for (const ruvo::DisplayObject& object : main.viewport->sceneRenderer.objects)
                if (object.id == id && !object.mesh.lineVertices.empty()) {
                    points.clear();
                    for (const ruvo::MeshVertex& v : object.mesh.lineVertices)
                        points.push_back({v.position[0], v.position[1], v.position[2]});
                    return true;
                }
            return false;
        });
        return points;
    }

    static double distanceToSegments(const Vec3& q, const std::vector<Vec3>& segments)
    {
        double best = 1e300;
        for (std::size_t i = 0; i + 1 < segments.size(); i += 2) {
            const Vec3 ab = segments[i + 1] - segments[i];
            const double t = std::clamp(ruvo::dot(q - segments[i], ab) / std::max(ruvo::dot(ab, ab), 1e-300), 0.0, 1.0);
            best = std::min(best, ruvo::length(q - (segments[i] + ab * t)));
        }
        return best;
    }

    // The drawn curve passes through every click and strays far from the chord;
    // on screen its line crosses the second click's pixel.
    void expectShownBending(ruvo::MainWindow& main, const QString& id)
    {
        const std::vector<Vec3> segments = shownPolyline(main, id);
        ASSERT_GT(segments.size(), 2u) << "one straight segment";
        // Clicks land within a pixel (1 mm here) of where they were aimed.
        for (const Vec3& p : clicks)
            EXPECT_LE(distanceToSegments(p, segments), 2.0) << p.x << "," << p.y;
        // The exact curve of the document keeps within the edge deflection
        // of the drawn line all along.
        const ruvo::Entity* curve = main.document.find(id);
        ASSERT_TRUE(curve);
        const TopoDS_Shape shape = ruvo::entityWorldShape(ruvo::worldPlacedEntity(main.document.data().objects, *curve));
        ASSERT_EQ(shape.ShapeType(), TopAbs_EDGE);
        const BRepAdaptor_Curve exact(TopoDS::Edge(shape));
        for (int i = 0; i <= 2000; ++i) {
            const double u = exact.FirstParameter() + (exact.LastParameter() - exact.FirstParameter()) * i / 2000;
            const gp_Pnt q = exact.Value(u);
            ASSERT_LE(distanceToSegments({q.X(), q.Y(), q.Z()}, segments), 0.3 + 1e-3) << i;
        }
        double furthest = 0.0;
        for (const Vec3& p : segments)
            furthest = std::max(furthest, std::abs(p.y));
        EXPECT_GE(furthest, 240.0 - 1e-3);

        ruvo::Viewport& view = *main.viewport;
        look(view, 0, {240, 0, 0}, 1200);
        const QImage image = view.grabFramebuffer();
        const qreal ratio = image.devicePixelRatio();
        auto pixel = [&](QPointF at) { return image.pixelColor((at * ratio).toPoint()); };
        const QColor background = pixel(view.projectToScreen({240, 300, 0}));
        const QPointF peak = view.projectToScreen(clicks[1]);
        bool drawn = false;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                drawn |= pixel(peak + QPointF(dx, dy)) != background;
        EXPECT_TRUE(drawn) << "nothing drawn at the curve's peak";
    }
};

} // namespace

TEST_F(CurveDisplayTest, AnSShapedCurveIsDrawnBendingAndOpensAgainSo)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("zigzag.ruvo"));
    ruvo::MainWindow& main = shown({});
    ruvo::Viewport& view = *main.viewport;
    look(view, 0, {240, 0, 0}, 1200);
    command(main, "tool_20");
    for (const Vec3& p : clicks)
        click(view, view.projectToScreen(p));
    key(view, Qt::Key_Return);
    settle();
    ASSERT_EQ(main.document.data().objects.size(), 1u) << messages.join('\n').toStdString();
    const QString id = main.document.data().objects.front().id;
    ASSERT_TRUE(main.document.data().objects.front().curve);
    expectShownBending(main, id);

    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    ASSERT_TRUE(main.saveProject(false)) << messages.join('\n').toStdString();
    window.reset();

    ruvo::MainWindow& reopened = shown({});
    reopened.openPath(path);
    settle();
    ASSERT_EQ(reopened.document.data().objects.size(), 1u) << messages.join('\n').toStdString();
    expectShownBending(reopened, id);
}
