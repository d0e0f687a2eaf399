// Brush strokes dragged across a mesh in the real window: the mesh changes
// only under the brush, as one undo step; strokes overtaken by another edit
// are dropped; the Sculpt page's refusals change nothing.

#include "workbench_window.h"

#include "tests/viewport/shown_mesh.h"

#include "mesh/workbench/polygon_viewport_overlay.h"
#include "model/document/document.h"
#include "mesh/core/mesh_identity.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/display_object.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <map>
#include <set>

using varno_test::expectShownAsBuilt;
using workbench_test::ball;
using workbench_test::waitUntil;

namespace {

class SculptStrokeTest : public workbench_test::WorkbenchWindowTest {
protected:
    // The placed vertices the view shows and picks for `id` (the live preview while one runs).
    static std::vector<ruvo::Vec3> shownVertices(ruvo::Viewport& view, const QString& id)
    {
        const std::int32_t slot = view.sceneRenderer.objectPosition(id);
        if (slot < 0)
            return {};
        const ruvo::DisplayObject& object = view.sceneRenderer.objects[static_cast<std::size_t>(slot)];
        return object.topology && object.topology->meshPicker ? object.topology->meshPicker->vertices()
                                                              : std::vector<ruvo::Vec3>{};
    }

    // Presses the left button at the first point and drags through the others
    // as a hand does: on to the next point once the view shows the last sample.
    static bool drag(ruvo::Viewport& view, const QString& id, const std::vector<QPointF>& points, bool release = true)
    {
        mouse(view, QEvent::MouseMove, points.front(), Qt::NoButton, Qt::NoButton);
        mouse(view, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const std::vector<ruvo::Vec3> last = shownVertices(view, id);
            if (!waitUntil([&] {
                    mouse(view, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
                    return shownVertices(view, id) != last;
                }))
                return false;
        }
        if (release)
            mouse(view, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
        return true;
    }

    // The workbench on the Sculpt page with the ball "a" at `centre` its target, framed alone.
    ruvo::PolygonWorkbench& sculptingBall(ruvo::MainWindow& main, ruvo::Vec3 centre)
    {
        main.viewport->zoomToObjects({"a"});
        main.viewport->grabFramebuffer();
        ruvo::PolygonWorkbench& dock = openWorkbench(main);
        clickAt(main, centre);
        EXPECT_TRUE(waitUntil([&] { return dock.target().mesh.has_value(); }));
        showPage(dock, 1);
        return dock;
    }

    // The ball "a" of radius 300 at `centre`, made of the given segments and rings.
    static ruvo::Entity fineBall(ruvo::Vec3 centre, int segments, int rings)
    {
        ruvo::Entity fine = ball("a", centre, 300.0);
        fine.geometryData = ruvo::encodePolygonMeshData(ruvo::makeEllipsoidMesh({300.0, 300.0, 300.0}, segments, rings));
        return fine;
    }

    // The workbench on the ball "a" with the sculpt brush of this radius and strength started.
    ruvo::PolygonWorkbench& startBrush(ruvo::MainWindow& main, ruvo::Vec3 centre, double radius, double strength)
    {
        ruvo::PolygonWorkbench& dock = sculptingBall(main, centre);
        dock.findChild<QDoubleSpinBox*>(QStringLiteral("polygonBrushRadius"))->setValue(radius);
        dock.findChild<QDoubleSpinBox*>(QStringLiteral("polygonBrushStrength"))->setValue(strength);
        press(dock, "polygonStartSculpt");
        return dock;
    }

    // Releases the held stroke off the mesh: the view settles on what a build
    // of the committed ball shows, in the frame the held stroke showed.
    static void expectReleaseKeepsTheFrame(ruvo::MainWindow& main, ruvo::PolygonWorkbench& dock, const QImage& held);

    static void showPage(ruvo::PolygonWorkbench& dock, int index)
    {
        auto* tabs = dock.findChild<QTabWidget*>(QStringLiteral("polygonTabs"));
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(tabs->currentIndex(), index);
    }

    // Widget points across the middle of the ball's image, 14 px apart.
    static std::vector<QPointF> acrossBall(ruvo::Viewport& view, ruvo::Vec3 centre)
    {
        const QPointF middle = view.projectToScreen(centre);
        std::vector<QPointF> points;
        for (int i = -2; i <= 2; ++i)
            points.push_back(middle + QPointF(14.0 * i, 3.0 * i));
        return points;
    }
};

double distanceToPolyline(const ruvo::Vec3& p, const std::vector<ruvo::Vec3>& line)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const ruvo::Vec3 ab = line[i + 1] - line[i];
        const double t = std::clamp(ruvo::dot(p - line[i], ab) / std::max(ruvo::dot(ab, ab), 1e-12), 0.0, 1.0);
        best = std::min(best, ruvo::length(p - (line[i] + ab * t)));
    }
    return best;
}

TEST_F(SculptStrokeTest, ADragChangesTheMeshUnderTheBrushAsOneUndoStep)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({ball("a", centre, 300.0)});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculptingBall(main, centre);
    auto* brush = dock.findChild<QComboBox*>(QStringLiteral("polygonBrush"));
    auto* strength = dock.findChild<QDoubleSpinBox*>(QStringLiteral("polygonBrushStrength"));
    EXPECT_EQ(brush->currentText(), "Draw");
    EXPECT_EQ(strength->suffix(), " mm");
    brush->setCurrentIndex(brush->findData(5));
    EXPECT_EQ(strength->suffix(), " %");
    EXPECT_EQ(strength->value(), 8.0);
    brush->setCurrentIndex(0);
    press(dock, "polygonStartSculpt");
    ASSERT_EQ(status(dock), "Drag on the mesh to brush. Esc exits.");

    const std::vector<QPointF> points = acrossBall(view, centre);
    std::vector<ruvo::Vec3> path;
    for (const QPointF& point : points) {
        const std::optional<ruvo::SurfaceHit> hit = view.pickSurfaceHit(point);
        ASSERT_TRUE(hit && hit->id == "a");
        path.push_back(hit->point - centre);
    }
    const ruvo::Entity before = *main.document.find("a");
    const std::size_t steps = main.document.undoIndex();
    // Released one point further on: the release's own stamps end the stroke.
    ASSERT_TRUE(drag(view, "a", {points.begin(), points.end() - 1}, false));
    mouse(view, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitUntil([&] { return status(dock) == "Sculpt stroke"; })) << status(dock).toStdString();
    EXPECT_FALSE(view.property("meshEditingPreview").toBool());
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, "Sculpt stroke");

    const ruvo::PolygonMesh start = ruvo::decodePolygonMeshData(before.geometryData);
    const ruvo::PolygonMesh after = ruvo::decodePolygonMeshData(main.document.find("a")->geometryData);
    ASSERT_EQ(after.vertices.size(), start.vertices.size());
    // The release's stamps reached the view, which shows what a build
    // shows, and the stored bytes are the whole encoding's.
    EXPECT_EQ(main.document.find("a")->geometryData, ruvo::encodePolygonMeshData(after));
    expectShownAsBuilt(view, main.document, "a");
    const double radius = dock.findChild<QDoubleSpinBox*>(QStringLiteral("polygonBrushRadius"))->value();
    std::size_t moved = 0;
    for (std::size_t v = 0; v < start.vertices.size(); ++v) {
        if (after.vertices[v] == start.vertices[v])
            continue;
        ++moved;
        EXPECT_LE(distanceToPolyline(start.vertices[v], path), radius + 1e-6) << v;
    }
    EXPECT_GT(moved, 0u);

    main.undoAction->trigger();
    EXPECT_EQ(main.document.find("a")->geometryData, before.geometryData);
    EXPECT_EQ(main.document.find("a")->height, before.height);
}


TEST_F(SculptStrokeTest, TheHeldStrokeShowsTheMovedSurfaceAndItsEndShowsWhatABuildShows)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({fineBall(centre, 96, 48)});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculptingBall(main, centre);
    press(dock, "polygonStartSculpt");
    const std::vector<QPointF> points = acrossBall(view, centre);
    const std::optional<ruvo::SurfaceHit> start = view.pickSurfaceHit(points[2]);
    ASSERT_TRUE(start && start->id == "a");
    const std::vector<ruvo::Vec3> untouched = shownVertices(view, "a");
    const QImage before = view.grabFramebuffer();

    ASSERT_TRUE(drag(view, "a", points, false));
    // The draw brush raised the surface under the path: the view picks it there.
    const std::optional<ruvo::SurfaceHit> held = view.pickSurfaceHit(points[2]);
    ASSERT_TRUE(held && held->id == "a");
    EXPECT_GT(ruvo::length(held->point - centre), ruvo::length(start->point - centre) + 1.0);
    const QImage heldImage = view.grabFramebuffer();
    EXPECT_NE(heldImage, before);

    // Released off the mesh: no further stamp, one undo step.
    const std::size_t steps = main.document.undoIndex();
    ASSERT_FALSE(view.pickSurfaceHit(QPointF(3, 3)));
    mouse(view, QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Sculpt stroke"; }));
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    expectShownAsBuilt(view, main.document, "a");
    // The moved runs sent during the stroke drew what the whole upload draws.
    EXPECT_EQ(view.grabFramebuffer(), heldImage);

    main.undoAction->trigger();
    ASSERT_TRUE(waitUntil([&] { return shownVertices(view, "a") == untouched; }));
    expectShownAsBuilt(view, main.document, "a");
    // The undo's rebuild may still be on its way to the screen when the
    // vertices are back; what counts is the frame it settles on.
    EXPECT_TRUE(waitUntil([&] { return view.grabFramebuffer() == before; }));
}

void SculptStrokeTest::expectReleaseKeepsTheFrame(ruvo::MainWindow& main, ruvo::PolygonWorkbench& dock,
                                                  const QImage& held)
{
    ruvo::Viewport& view = *main.viewport;
    mouse(view, QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Sculpt stroke"; }));
    expectShownAsBuilt(view, main.document, "a");
    EXPECT_EQ(view.grabFramebuffer(), held);
}

// A wide brush on a fine ball moves hundreds of vertices a sample, so the
// held view works their normals out on several threads.
TEST_F(SculptStrokeTest, AWideBrushHeldOnAFineMeshShowsWhatABuildShows)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({fineBall(centre, 128, 64)});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = startBrush(main, centre, 180.0, 8.0);
    const std::vector<ruvo::Vec3> untouched = shownVertices(view, "a");

    ASSERT_TRUE(drag(view, "a", acrossBall(view, centre), false));
    const std::vector<ruvo::Vec3> held = shownVertices(view, "a");
    std::size_t moved = 0;
    for (std::size_t v = 0; v < held.size(); ++v)
        moved += held[v] != untouched[v];
    EXPECT_GT(moved, 600u);
    const QImage heldImage = view.grabFramebuffer();

    expectReleaseKeepsTheFrame(main, dock, heldImage);
}

// Corners of one mesh vertex that the view shows with different normals.
std::size_t creasedVertices(ruvo::Viewport& view, const QString& id)
{
    const ruvo::DisplayObject& object
        = view.sceneRenderer.objects[static_cast<std::size_t>(view.sceneRenderer.objectPosition(id))];
    const auto& triangles = object.topology->meshPicker->triangles();
    std::map<std::uint32_t, std::array<float, 3>> normalOf;
    std::set<std::uint32_t> creased;
    for (std::size_t c = 0; c < object.mesh.vertices.size(); ++c) {
        const auto [at, added] = normalOf.try_emplace(triangles[c / 3][c % 3], object.mesh.vertices[c].normal);
        if (!added && at->second != object.mesh.vertices[c].normal)
            creased.insert(at->first);
    }
    return creased.size();
}

// A strong, narrow brush raises a spike whose flanks crease: the held view
// gives the creased corners vertices of their own and still draws what the
// settled mesh draws.
TEST_F(SculptStrokeTest, CreasesRaisedWhileHeldAreDrawnAsTheSettledMeshDrawsThem)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({fineBall(centre, 96, 48)});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = startBrush(main, centre, 45.0, 100.0);
    ASSERT_EQ(creasedVertices(view, "a"), 0u);

    ASSERT_TRUE(drag(view, "a", acrossBall(view, centre), false));
    EXPECT_GT(creasedVertices(view, "a"), 0u);
    const QImage heldImage = view.grabFramebuffer();

    expectReleaseKeepsTheFrame(main, dock, heldImage);
}

TEST_F(SculptStrokeTest, AStrokeOvertakenByAnotherEditIsDropped)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({ball("a", centre, 300.0), ball("b", {2000, 0, 200})});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculptingBall(main, centre);
    press(dock, "polygonStartSculpt");
    const QByteArray before = main.document.find("a")->geometryData;
    const std::vector<ruvo::Vec3> untouched = shownVertices(view, "a");
    const std::vector<QPointF> points = acrossBall(view, centre);
    ASSERT_TRUE(drag(view, "a", {points[0], points[1]}, false));
    ASSERT_TRUE(view.property("meshEditingPreview").toBool());

    main.document.edit("b", [](ruvo::Entity& b) { b.name = QStringLiteral("moved on"); }, QStringLiteral("Rename"));
    const std::size_t steps = main.document.undoIndex();
    EXPECT_TRUE(waitUntil([&] {
        mouse(view, QEvent::MouseMove, points[3], Qt::NoButton, Qt::LeftButton);
        return !view.property("meshEditingPreview").toBool();
    }));
    mouse(view, QEvent::MouseButtonRelease, points[3], Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(main.document.find("a")->geometryData, before);
    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_EQ(status(dock), "Drag on the mesh to brush. Esc exits.");
    EXPECT_EQ(shownVertices(view, "a"), untouched); // the moved preview did not outlive its stroke

    // The next press starts a fresh stroke, and Esc drops it unchanged.
    ASSERT_TRUE(drag(view, "a", {points[0], points[2]}, false));
    key(view, Qt::Key_Escape);
    EXPECT_FALSE(view.property("meshEditingPreview").toBool());
    EXPECT_FALSE(dock.findChild<QPushButton*>(QStringLiteral("polygonStartSculpt"))->isChecked());
    mouse(view, QEvent::MouseButtonRelease, points[2], Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(main.document.find("a")->geometryData, before);
    EXPECT_EQ(main.document.undoIndex(), steps);
    expectShownAsBuilt(view, main.document, "a");
}

TEST_F(SculptStrokeTest, TheBrushCircleIsDrawnWhereTheCursorIs)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({ball("a", centre, 300.0)});
    ruvo::Viewport& view = *main.viewport;
    view.fitAll();
    view.grabFramebuffer();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    ruvo::PolygonViewportOverlay* overlay = nullptr;
    for (QWidget* child : view.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<ruvo::PolygonViewportOverlay*>(child))
            overlay = found;
    ASSERT_TRUE(overlay && overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), view.rect());
    clickAt(main, centre);
    ASSERT_TRUE(waitUntil([&] { return dock.target().mesh.has_value(); }));
    showPage(dock, 1);
    press(dock, "polygonStartSculpt");

    const QPointF at = view.projectToScreen(centre) + QPointF(10.0, -5.0);
    mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    const QImage image = overlay->grab().toImage();
    // Along the row through the cursor: clear at the cursor, the brush colour
    // at the same distance to its left and right.
    const int y = qRound(at.y());
    const int x0 = qRound(at.x());
    auto isBrush = [&](int x) {
        const QColor c = image.pixelColor(x, y);
        return c.alpha() > 60 && c.red() > 200 && c.green() > 150 && c.blue() > 90 && c.blue() < 220;
    };
    EXPECT_EQ(image.pixelColor(x0, y).alpha(), 0);
    int right = 1;
    while (x0 + right < image.width() && !isBrush(x0 + right))
        ++right;
    ASSERT_LT(x0 + right, image.width());
    EXPECT_GE(right, 3);
    EXPECT_LE(right, 401);
    EXPECT_TRUE(isBrush(x0 - right) || isBrush(x0 - right + 1) || isBrush(x0 - right - 1)) << right;

    // Off the mesh the circle goes; hiding the dock hides the overlay.
    mouse(view, QEvent::MouseMove, QPointF(3, 3), Qt::NoButton, Qt::NoButton);
    const QImage empty = overlay->grab().toImage();
    EXPECT_EQ(empty.pixelColor(x0 + right, y).alpha(), 0);
    dock.close();
    EXPECT_TRUE(waitUntil([&] { return !overlay->isVisible(); }));
    EXPECT_FALSE(view.property("showPolygonAppearance").toBool());
}

TEST_F(SculptStrokeTest, StrokesThatEndWithNothingChangedCommitNothing)
{
    // "a" is masked everywhere; "g" is free.
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::Entity masked = ball("a", centre, 300.0);
    const ruvo::PolygonMesh mesh = ruvo::decodePolygonMeshData(masked.geometryData);
    const QByteArray mask(static_cast<int>(mesh.vertices.size()), char(255));
    masked.meshEditing.insert("selection", QJsonObject{{"mask", QString::fromLatin1(mask.toBase64())},
                                                       {"topology_id", ruvo::meshTopologyId(mesh)}});
    ruvo::MainWindow& main = shown({masked});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculptingBall(main, centre);
    press(dock, "polygonStartSculpt");
    const std::size_t steps = main.document.undoIndex();
    const std::vector<QPointF> points = acrossBall(view, centre);
    mouse(view, QEvent::MouseButtonPress, points[1], Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view.property("meshEditingPreview").toBool());
    mouse(view, QEvent::MouseButtonRelease, points[1], Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_EQ(status(dock), "Drag on the mesh to brush. Esc exits.");

    // Grab dragged away and back to where it was pressed.
    main.document.edit("a", [](ruvo::Entity& a) { a.meshEditing = {}; }, QStringLiteral("Clear mask"));
    const QByteArray before = main.document.find("a")->geometryData;
    const std::vector<ruvo::Vec3> shownBefore = shownVertices(view, "a");
    auto* brush = dock.findChild<QComboBox*>(QStringLiteral("polygonBrush"));
    brush->setCurrentIndex(brush->findData(5));
    dock.findChild<QDoubleSpinBox*>(QStringLiteral("polygonBrushStrength"))->setValue(100.0);
    const std::size_t cleared = main.document.undoIndex();
    ASSERT_TRUE(drag(view, "a", {points[2], points[2] + QPointF(30, 20)}, false));
    EXPECT_NE(shownVertices(view, "a"), shownBefore);
    EXPECT_TRUE(waitUntil([&] {
        mouse(view, QEvent::MouseMove, points[2], Qt::NoButton, Qt::LeftButton);
        return shownVertices(view, "a") == shownBefore;
    }));
    mouse(view, QEvent::MouseButtonRelease, points[2], Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(main.document.undoIndex(), cleared);
    EXPECT_EQ(main.document.find("a")->geometryData, before);
}

TEST_F(SculptStrokeTest, SculptToolsRefuseWithTheirMessages)
{
    ruvo::Entity locked = ball("locked", {900, 0, 200});
    locked.locked = true;
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), locked});
    ruvo::Viewport& view = *main.viewport;
    view.fitAll();
    view.grabFramebuffer();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    showPage(dock, 1);
    const std::size_t revision = main.document.revision();
    struct Case {
        const char* what;
        std::function<void()> select;
        const char* button;
        QString message;
    };
    const Case cases[] = {
        {"nothing selected", [] {}, "polygonStartSculpt", "Select one polygon mesh in the viewport."},
        {"a locked mesh", [&] { clickAt(main, {900, 0, 200}); }, "polygonStartDetail", "Unlock the mesh before editing."},
        {"no path", [&] { clickAt(main, {0, 0, 200}); }, "polygonCommitGuide", "Pick at least two positions on the mesh."},
    };
    for (const Case& each : cases) {
        view.selectObjects({});
        each.select();
        press(dock, each.button);
        EXPECT_EQ(status(dock), each.message) << each.what;
        EXPECT_FALSE(dock.findChild<QPushButton*>(QString::fromLatin1(each.button))->isChecked()) << each.what;
        EXPECT_EQ(dock.toolMode(), 0) << each.what;
    }
    EXPECT_EQ(main.document.revision(), revision);
}

} // namespace
