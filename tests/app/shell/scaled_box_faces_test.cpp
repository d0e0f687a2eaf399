// The face tools on a box and a sheet the window scaled unevenly: Scale with
// "2,1,1" typed into the measurements box leaves flat faces planes, so Push/Pull,
// Offset and Fillet take them as they take any flat face, and the results are
// measured on the committed document.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "tests/support/shape_measures.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

using varno_test::volume;
using varno_test::area;
using varno_test::faces;

using ruvo::Vec3;

bool allPlanes(const TopoDS_Shape& shape)
{
    const std::vector<TopoDS_Face> all = faces(shape);
    return std::all_of(all.begin(), all.end(),
                       [](const TopoDS_Face& f) { return BRepAdaptor_Surface(f).GetType() == GeomAbs_Plane; });
}

class ScaledBoxFacesTest : public shell_test::ShownWindowTest {
protected:
    // The objects shown and `id` scaled by 2,1,1 about its centre through the
    // Scale tool and the measurements box, seen along `view`.
    ruvo::MainWindow& scaled(const std::vector<ruvo::Entity>& objects, const QString& id, int view, const Vec3& target,
                             double size)
    {
        ruvo::MainWindow& main = shown(objects);
        look(*main.viewport, view, target, size);
        main.viewport->selectObjects({id});
        command(main, "tool_11");
        enter(main, QStringLiteral("2,1,1"));
        settle();
        EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Scale"));
        command(main, "tool_0");
        main.viewport->grabFramebuffer();
        messages.clear();
        return main;
    }

    static TopoDS_Shape shape(ruvo::MainWindow& main, const QString& id)
    {
        const auto& objects = main.document.data().objects;
        const ruvo::Entity* e = ruvo::findEntity(objects, id);
        return e ? ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, *e)) : TopoDS_Shape();
    }
};

// The 1000 mm box at the origin, 2000 mm long after the scale (x -500..1500):
// its top face pulled up by 100 from a slanted view and from straight above, or
// offset inwards by 100.
TEST_F(ScaledBoxFacesTest, PushPullAndOffsetTakeTheTopFaceOfTheStretchedBox)
{
    enum class Tool { pushPull, offset };
    const struct {
        const char* what;
        Tool tool;
        int view;
    } cases[] = {
        {"push/pull seen slanted", Tool::pushPull, 5},
        {"push/pull seen from above", Tool::pushPull, 0},
        {"offset seen slanted", Tool::offset, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("box");
        ruvo::MainWindow& main = scaled({wt::box(id, 0, 0, 0, 1000, 1000, 1000)}, id, c.view, {500, 500, 1000}, 4000);
        ruvo::Viewport& view = *main.viewport;
        const TopoDS_Shape stretched = shape(main, id);
        const ruvo::Bounds b = ruvo::shapeBounds(stretched);
        ASSERT_NEAR(b.min.x, -500, 1e-6);
        ASSERT_NEAR(b.max.x, 1500, 1e-6);
        ASSERT_NEAR(volume(stretched), 2e9, 1e-3);
        const std::size_t steps = main.document.undoIndex();

        command(main, c.tool == Tool::pushPull ? "tool_6" : "tool_7");
        // On the stretched part of the top face, beyond where the box was.
        click(view, view.projectToScreen({1200, 400, 1000}));
        ASSERT_TRUE(view.previewState->firstPoint.has_value()) << main.statusBar()->currentMessage().toStdString();
        enter(main, QStringLiteral("100"));
        settle();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_EQ(main.document.undoIndex(), steps + 1) << main.statusBar()->currentMessage().toStdString();
        ASSERT_EQ(main.document.data().objects.size(), 1u);

        const TopoDS_Shape result = shape(main, id);
        EXPECT_TRUE(allPlanes(result));
        if (c.tool == Tool::pushPull) {
            // The same box, 100 taller, its seams merged away.
            EXPECT_EQ(faces(result).size(), 6u);
            EXPECT_NEAR(volume(result), 2000.0 * 1000 * 1100, 1e-3);
            EXPECT_NEAR(ruvo::shapeBounds(result).max.z, 1100, 1e-6);
        } else {
            // The top face split along an outline 100 inside its edges.
            EXPECT_EQ(faces(result).size(), 7u);
            EXPECT_NEAR(volume(result), 2e9, 1e-3);
            std::vector<double> top;
            for (const TopoDS_Face& face : faces(result))
                if (std::abs(ruvo::shapeBounds(face).min.z - 1000) < 1e-6)
                    top.push_back(area(face));
            std::sort(top.begin(), top.end());
            ASSERT_EQ(top.size(), 2u);
            EXPECT_NEAR(top[0], 2000.0 * 1000 - 1800.0 * 800, 1e-3);
            EXPECT_NEAR(top[1], 1800.0 * 800, 1e-3);
        }
        main.document.markSaved();
        window.reset();
    }
}

// A 1200 x 600 sheet becomes 2400 x 600 (x -600..1800): Offset splits it along
// an outline 50 inside, and Fillet rounds its four corners.
TEST_F(ScaledBoxFacesTest, OffsetAndFilletTakeTheStretchedSheet)
{
    ruvo::Entity sheet(ruvo::EntityKind::Rectangle);
    sheet.id = QStringLiteral("sheet");
    sheet.name = QStringLiteral("Rectangle");
    sheet.width = 1200;
    sheet.depth = 600;
    sheet.height = 0;
    for (const char* tool : {"tool_7", "tool_8"}) {
        SCOPED_TRACE(tool);
        ruvo::MainWindow& main = scaled({sheet}, sheet.id, 0, {600, 300, 0}, 3000);
        ruvo::Viewport& view = *main.viewport;
        const TopoDS_Shape stretched = shape(main, sheet.id);
        ASSERT_NEAR(ruvo::shapeBounds(stretched).min.x, -600, 1e-6);
        ASSERT_NEAR(area(stretched), 2400.0 * 600, 1e-3);
        const std::size_t steps = main.document.undoIndex();

        main.viewport->selectObjects({sheet.id});
        command(main, tool);
        click(view, view.projectToScreen({1500, 200, 0}));
        ASSERT_TRUE(view.previewState->firstPoint.has_value()) << main.statusBar()->currentMessage().toStdString();
        enter(main, QString::fromLatin1(std::string_view(tool) == "tool_7" ? "50" : "R50"));
        settle();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_EQ(main.document.undoIndex(), steps + 1) << main.statusBar()->currentMessage().toStdString();

        const TopoDS_Shape result = shape(main, sheet.id);
        EXPECT_TRUE(allPlanes(result));
        if (std::string_view(tool) == "tool_7") {
            std::vector<double> areas;
            for (const TopoDS_Face& face : faces(result))
                areas.push_back(area(face));
            std::sort(areas.begin(), areas.end());
            ASSERT_EQ(areas.size(), 2u);
            EXPECT_NEAR(areas[0], 2400.0 * 600 - 2300.0 * 500, 1e-3);
            EXPECT_NEAR(areas[1], 2300.0 * 500, 1e-3);
        } else {
            int arcs = 0;
            TopTools_IndexedMapOfShape edges;
            TopExp::MapShapes(result, TopAbs_EDGE, edges);
            for (int i = 1; i <= edges.Extent(); ++i) {
                const BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
                if (curve.GetType() == GeomAbs_Circle && std::abs(curve.Circle().Radius() - 50) < 1e-6)
                    ++arcs;
            }
            EXPECT_EQ(arcs, 4);
            EXPECT_NEAR(area(result), 2400.0 * 600 - 4 * (1 - std::numbers::pi / 4) * 50 * 50, 1e-3);
        }
        main.document.markSaved();
        window.reset();
    }
}

// Seen from straight above, a drag on the stretched top face has no push axis
// to follow, as on a plain box of the same size: the tool asks to orbit and
// pulls nothing, rather than taking a distance from the cursor's height.
TEST_F(ScaledBoxFacesTest, SeenFromAboveTheStretchedTopFaceAsksToOrbitAsAPlainBoxDoes)
{
    const QString id = QStringLiteral("box");
    for (const bool stretched : {false, true}) {
        SCOPED_TRACE(stretched ? "stretched by the window" : "drawn 2000 long");
        ruvo::MainWindow* main = nullptr;
        if (stretched) {
            main = &scaled({wt::box(id, 0, 0, 0, 1000, 1000, 1000)}, id, 0, {500, 500, 1000}, 4000);
        } else {
            main = &shown({wt::box(id, -500, 0, 0, 2000, 1000, 1000)});
            look(*main->viewport, 0, {500, 500, 1000}, 4000);
        }
        ruvo::Viewport& view = *main->viewport;
        const std::vector<ruvo::Entity> before = main->document.data().objects;
        const std::size_t steps = main->document.undoIndex();
        command(*main, "tool_6");
        const QPointF at = view.projectToScreen({1200, 400, 1000});
        click(view, at);
        ASSERT_TRUE(view.previewState->firstPoint.has_value()) << main->statusBar()->currentMessage().toStdString();
        mouse(view, QEvent::MouseMove, at - QPointF(0, 50), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(main->statusBar()->currentMessage(), QStringLiteral("Orbit the view to see this axis"));
        click(view, at - QPointF(0, 50));
        settle();
        EXPECT_EQ(main->document.undoIndex(), steps);
        EXPECT_TRUE(main->document.data().objects == before);
        EXPECT_NEAR(volume(shape(*main, id)), 2e9, 1e-3);
        main->document.markSaved();
        window.reset();
    }
}

} // namespace
