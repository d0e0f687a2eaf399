// The Offset tool on lines, paths and faces of objects that stand moved or
// turned: a click on the profile, "30" typed and Enter, and the committed
// offset lies 30 mm beside the profile where the view shows it.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/placed_profiles.h"
#include "tests/support/polyline_gap.h"
#include "tests/support/shape_measures.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include <limits>

namespace {

class PlacedOffsetTest : public shell_test::ShownWindowTest {
protected:
    // The profile alone in the window's project, offset by 30 as a user does it.
    void offsetByThirty(ruvo::MainWindow& main, const varno_test::PlacedProfile& c)
    {
        ruvo::Viewport& view = *main.viewport;
        ruvo::ProjectData project;
        project.objects = {c.entity};
        main.document.reset(project);
        main.refresh();
        settle();
        const ruvo::Vec3 pick{c.pick.X(), c.pick.Y(), c.pick.Z()};
        look(view, 0, pick, 2000);

        command(main, "tool_7");
        click(view, view.projectToScreen(pick));
        ASSERT_TRUE(view.previewState->firstPoint.has_value()) << main.statusBar()->currentMessage().toStdString();
        // The first digit on the view opens the measurements box; the rest goes there.
        auto* box = main.findChild<QLineEdit*>(QStringLiteral("measurements"));
        ASSERT_TRUE(box);
        QTest::keyClick(&view, '3');
        ASSERT_EQ(box->text(), QStringLiteral("3"));
        QTest::keyClicks(box, QStringLiteral("0"));
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_EQ(main.document.undoIndex(), 1u) << main.statusBar()->currentMessage().toStdString();

        const std::vector<ruvo::Entity>& objects = main.document.data().objects;
        ASSERT_EQ(objects.size(), c.face ? 1u : 2u);
        const TopoDS_Shape result =
            ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, c.face ? objects.front() : objects.back()));
        if (c.face) {
            // The face split along the outline 30 inside its edges.
            const std::vector<TopoDS_Face> faces = varno_test::faces(result);
            ASSERT_EQ(faces.size(), 2u);
            double gap = std::numeric_limits<double>::max();
            for (const TopoDS_Face& face : faces)
                if (std::abs(varno_test::area(face) - 340.0 * 240.0) < 1e-3)
                    gap = varno_test::polylineGap(face, c.offset, true);
            EXPECT_LT(gap, 1e-6);
        } else {
            EXPECT_EQ(objects.back().name, QStringLiteral("Offset path"));
            EXPECT_LT(varno_test::polylineGap(result, c.offset, false), 1e-6);
        }
    }
};

TEST_F(PlacedOffsetTest, TypedOffsetLiesBesideTheProfileWhereItStands)
{
    ruvo::MainWindow& main = shown({});
    for (const varno_test::PlacedProfile& c : varno_test::placedProfiles()) {
        SCOPED_TRACE(c.what);
        offsetByThirty(main, c);
        messages.clear();
        command(main, "tool_0");
        main.document.markSaved();
    }
}

} // namespace
