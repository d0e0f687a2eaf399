// Tools that take a straight edge, on a box the window scaled unevenly, whose
// edges are lines, and on the same box as an earlier version's scale left it in
// a saved project, with B-spline edges that each tool still takes as straight.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget_tools/tool_input_support.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_preview_state.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QStatusBar>

#include <functional>
#include <numbers>
#include <string>

namespace {

using ruvo::Vec3;

// Runs three edge tools on a box stretched to twice its length, once with line edges and once with
// B-spline edges of the same shape. The fixture builds either box and finds an edge by its end
// points, and the test's table pairs an action with a measurement of the result. The loop looks up
// the edge number in a fresh window, runs the action, expects one new undo step and no messages,
// then measures the committed document. The edge number belongs to the shape it was looked up in,
// so it has to be taken after the scale and before the action.
class ScaledBoxEdgesTest : public shell_test::ShownWindowTest {
protected:
    // The 100 mm box at x -250..-150 scaled by 2,1,1 to x -300..-100 beside the
    // standing Revolve profile: through the Scale tool and the measurements box,
    // or as the kernel's general transform of it opened from an earlier project.
    ruvo::MainWindow& scaledBox(bool earlier)
    {
        const ruvo::Entity box = wt::box(QStringLiteral("box"), -250, 0, 0);
        ruvo::MainWindow* main = nullptr;
        if (earlier) {
            // This maps x to 2x + 200, so -250 goes to -300 and -150 to -100. The shift of 200
            // keeps the centre at -200, which matches the Scale tool's result in the other branch.
            gp_GTrsf stretch;
            stretch.SetVectorialPart(gp_Mat(2, 0, 0, 0, 1, 0, 0, 0, 1));
            stretch.SetTranslationPart(gp_XYZ(200, 0, 0));
            // The general transform rewrites the geometry as B-splines even where it stays
            // straight, which is the state the earlier case needs.
            const TopoDS_Shape stretched =
                BRepBuilderAPI_GTransform(BRepPrimAPI_MakeBox(gp_Pnt(-250, 0, 0), 100, 100, 100).Shape(), stretch, true)
                    .Shape();
            ruvo::Entity saved = ruvo::makeBrepEntity(stretched, box.name, QString(), {});
            // Taking over the id lets shape() and the selections find the object as "box" in both
            // branches.
            saved.id = box.id;
            main = &shown({saved, wt::standingProfile()});
            look(*main->viewport, 1, {-50, 0, 50}, 1200);
        } else {
            main = &shown({box, wt::standingProfile()});
            look(*main->viewport, 1, {-50, 0, 50}, 1200);
            main->viewport->selectObjects({QStringLiteral("box")});
            command(*main, "tool_11");
            enter(*main, QStringLiteral("2,1,1"));
            settle();
        }
        // Both branches must end at the same place, because the tests use fixed coordinates for
        // the edges.
        const ruvo::Bounds b = ruvo::shapeBounds(shape(*main));
        EXPECT_NEAR(b.min.x, -300.0, 1e-6);
        EXPECT_NEAR(b.max.x, -100.0, 1e-6);
        // The scaling branch still has the Scale tool chosen, while the other has started none;
        // this gives both the same tool before a case begins.
        command(*main, "tool_0");
        return *main;
    }

    static TopoDS_Shape shape(ruvo::MainWindow& main)
    {
        // The entity is looked up again at each call, so the shape reflects the document after the
        // latest command. The lookup is dereferenced at once, so an object with the id "box" has
        // to be there.
        const auto& objects = main.document.data().objects;
        return ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, *ruvo::findEntity(objects, QStringLiteral("box"))));
    }

    // The box's edge from a to b (either way round).
    static int edgeBetween(ruvo::MainWindow& main, const gp_Pnt& a, const gp_Pnt& b)
    {
        // The map holds an edge shared by two faces once and numbers from 1, which leaves 0 free
        // to mean that no edge matched.
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(shape(main), TopAbs_EDGE, edges);
        for (int i = 1; i <= edges.Extent(); ++i) {
            const BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
            // An edge's parameter may run either way, so the two ends are compared in both orders.
            const gp_Pnt p = curve.Value(curve.FirstParameter());
            const gp_Pnt q = curve.Value(curve.LastParameter());
            if ((p.Distance(a) < 1e-6 && q.Distance(b) < 1e-6) || (p.Distance(b) < 1e-6 && q.Distance(a) < 1e-6))
                return i;
        }
        return 0;
    }

    // The pointer goes into the document's own list, so use it before another command changes the
    // objects.
    static const ruvo::Entity* newest(ruvo::MainWindow& main) { return &main.document.data().objects.back(); }
};

TEST_F(ScaledBoxEdgesTest, GuideEdgeEndpointsAndRevolveAxisTakeItsStraightEdges)
{
    // The top front edge along x, and the front right edge standing in the profile's plane.
    const gp_Pnt topLeft(-300, 0, 100), topRight(-100, 0, 100), bottomRight(-100, 0, 0);
    struct Case {
        const char* what;
        // A failed ASSERT inside these functions leaves just the function; the loop below still
        // goes on to its own checks.
        std::function<void(ruvo::MainWindow&, int topEdge)> act;
        std::function<void(ruvo::MainWindow&)> check;
    };
    const Case cases[] = {
        {"infinite guide 50 from the top edge",
         [&](ruvo::MainWindow& main, int topEdge) {
             main.viewport->setSelection({ruvo::SelectionItem{QStringLiteral("box"), 2, topEdge}});
             command(main, "tool_26");
             ASSERT_TRUE(main.viewport->guideState->guideOffset.has_value()) << messages.join('\n').toStdString();
             enter(main, QStringLiteral("50"));
         },
         [&](ruvo::MainWindow& main) {
             const ruvo::Entity* guide = newest(main);
             ASSERT_TRUE(guide->infiniteGuide);
             const BRepAdaptor_Curve line(TopoDS::Edge(ruvo::subShape(
                 ruvo::entityWorldShape(ruvo::worldPlacedEntity(main.document.data().objects, *guide)), TopAbs_EDGE, 1)));
             // The cross product's length grows with the line's length, so the limit is scaled by
             // it and really bounds the angle to x. The distance is taken from the line y = 0, z =
             // 100, so a guide at y = 50, z = 100 and one at y = 0, z = 50 would both pass.
             const gp_Pnt p = line.Value(line.FirstParameter());
             const gp_Vec along(p, line.Value(line.LastParameter()));
             EXPECT_LT(along.Crossed(gp_Vec(1, 0, 0)).Magnitude(), 1e-6 * along.Magnitude());
             EXPECT_NEAR(std::hypot(p.Y(), p.Z() - 100), 50.0, 1e-6);
         }},
        {"edge endpoints raise the top edge by 20",
         [&](ruvo::MainWindow& main, int topEdge) {
             main.viewport->setSelection({ruvo::SelectionItem{QStringLiteral("box"), 2, topEdge}});
             // The handler has to be in place before the action is triggered, since it answers the
             // dialog in the middle of that call. Both ends go from 100 to 120, which keeps the
             // edge level.
             ruvo::shellDialogs().dialog = [](QDialog& dialog) {
                 for (const char* name : {"Start Z", "End Z"})
                     dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name))->setValue(120);
                 dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                 return dialog.result();
             };
             for (QAction* action : main.findChildren<QAction*>())
                 if (action->text() == QStringLiteral("Edit edge endpoints…"))
                     action->trigger();
         },
         [&](ruvo::MainWindow& main) {
             // The raised edge adds a wedge of 200 × 20 × 100 / 2 = 200,000 to the box's
             // 2,000,000, so the volume below is 2,200,000 mm³.
             EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Edit edge endpoints"));
             EXPECT_GT(edgeBetween(main, gp_Pnt(-300, 0, 120), gp_Pnt(-100, 0, 120)), 0);
             // Across y the box is now a trapezoid, 120 high at the front and 100 at the back.
             EXPECT_NEAR(ruvo::solidVolume(shape(main)), 200.0 * 100 * 100 + 200.0 * 20 * 100 / 2, 1e-3);
         }},
        {"revolve about the front right edge",
         [&](ruvo::MainWindow& main, int) {
             // The profile has to be selected before the tool is set, because the tool starts on
             // the selection.
             main.viewport->selectObjects({QStringLiteral("profile")});
             main.viewport->setTool(30); // Revolve, which the viewport starts on the selected profile
             ASSERT_FALSE(main.viewport->previewState->pickedElement.id.isEmpty()) << messages.join('\n').toStdString();
             // One click halfway up the edge must supply the whole axis, which is why the second
             // point is expected straight after it.
             click(*main.viewport, main.viewport->projectToScreen({-100, 0, 50}));
             ASSERT_TRUE(main.viewport->previewState->secondPoint) << main.statusBar()->currentMessage().toStdString();
             key(*main.viewport, Qt::Key_Return);
         },
         [&](ruvo::MainWindow& main) {
             // The expected ring is 2π × 250 × 5,000, about 7,853,982 mm³. The absolute value is
             // compared because a solid's sign follows its orientation.
             EXPECT_EQ(newest(main)->name, QStringLiteral("Revolved solid"));
             // Pappus: the 100 × 50 profile's centre turns 250 mm from the axis.
             const double ring = 2.0 * std::numbers::pi * 250.0 * 100.0 * 50.0;
             EXPECT_NEAR(std::abs(ruvo::solidVolume(ruvo::entityWorldShape(
                             ruvo::worldPlacedEntity(main.document.data().objects, *newest(main))))),
                         ring, 1e-3 * ring);
         }},
    };
    for (const bool earlier : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", scaled by an earlier version" : ", scaled here"));
            ruvo::MainWindow& main = scaledBox(earlier);
            const int topEdge = edgeBetween(main, topLeft, topRight);
            ASSERT_GT(topEdge, 0);
            ASSERT_GT(edgeBetween(main, topRight, bottomRight), 0);
            // What the scale left of the edges.
            ASSERT_EQ(BRepAdaptor_Curve(TopoDS::Edge(ruvo::subShape(shape(main), TopAbs_EDGE, topEdge))).GetType(),
                      earlier ? GeomAbs_BSplineCurve : GeomAbs_Line);
            // Read after the setup, so the Scale step is not counted and the action alone must add
            // exactly one.
            const std::size_t steps = main.document.undoIndex();
            messages.clear();
            c.act(main, topEdge);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            EXPECT_EQ(main.document.undoIndex(), steps + 1);
            c.check(main);
            // The action changed the document, so it is marked as saved before the window is
            // destroyed and the next case opens its own.
            main.document.markSaved();
            window.reset();
        }
    }
}

} // namespace
