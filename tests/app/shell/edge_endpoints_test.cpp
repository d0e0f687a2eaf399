// The edge-endpoint dialog and the corner-restore command of the Tools menu.
#include "tests/app/shell/shell_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS.hxx>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

using shell_test::WindowTest;

// The match is on the exact label, so a trailing ellipsis character counts, and the first hit in
// findChildren order wins. Null means no action has that text; the tests assert on it before using
// the pointer.
QAction* actionNamed(ruvo::MainWindow& main, const QString& text)
{
    for (QAction* action : main.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST_F(WindowTest, EdgeEndpointDialogShowsTheEndsAndRebuildsTheEdge)
{
    ruvo::Entity line = ruvo::makeBrepEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge(),
                                             QStringLiteral("line"), QString(), {});
    ruvo::MainWindow& main = withProject({line});
    QAction* entry = actionNamed(main, QStringLiteral("Edit edge endpoints…"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());

    bool asked = false;
    // This stands in for showing the dialog. Nothing is selected yet, so the command has to refuse
    // before it gets here, and the flag staying false proves that.
    ruvo::shellDialogs().dialog = [&](QDialog&) {
        asked = true;
        return int(QDialog::Rejected);
    };
    entry->trigger();
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().endsWith(QStringLiteral("Select one edge in Edge selection mode")));

    // Kind 2 is an edge, and index 1 is the line's only one; the same index is used with
    // TopAbs_EDGE further down.
    main.viewport->setSelection({ruvo::SelectionItem{line.id, 2, 1}});
    QList<double> shown;
    ruvo::shellDialogs().dialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edge endpoints · world mm"));
        // The boxes are read start first, then end, to line up with the expected list, and before
        // End X and End Y are overwritten.
        for (const char* name : {"Start X", "Start Y", "Start Z", "End X", "End Y", "End Z"})
            shown << dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name))->value();
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("End X"))->setValue(80.5);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("End Y"))->setValue(30.25);
        // Clicking the real Ok button runs the dialog's own accept path. The hook replaces the
        // modal call, so it has to pass the result code back itself.
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    };
    entry->trigger();
    EXPECT_EQ(shown, (QList<double>{0, 0, 0, 100, 0, 0}));
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Edit edge endpoints"));
    // The object and edge are taken from the current selection, not from line.id, so the check
    // follows whatever the rebuild left selected.
    const ruvo::SelectionItem item = main.viewport->selection.items.at(0);
    const ruvo::Entity* now = ruvo::findEntity(main.document.data().objects, item.objectId);
    ASSERT_TRUE(now);
    // The entity is placed in world space before its shape is built, because the dialog's values
    // are world millimetres.
    const BRepAdaptor_Curve curve(TopoDS::Edge(ruvo::subShape(
        ruvo::entityWorldShape(ruvo::worldPlacedEntity(main.document.data().objects, *now)), TopAbs_EDGE, item.index)));
    const gp_Pnt a = curve.Value(curve.FirstParameter());
    const gp_Pnt b = curve.Value(curve.LastParameter());
    const gp_Pnt target(80.5, 30.25, 0);
    // The curve may run either way, so the nearer end counts. With ends (0,0,0) and (80.5,30.25,0)
    // the distances to the target are about 86 and 0, and the minimum is 0. The next check does
    // the same for the end that must not move.
    EXPECT_NEAR(std::min(a.Distance(target), b.Distance(target)), 0.0, 1e-6);
    EXPECT_NEAR(std::min(a.Distance(gp_Pnt(0, 0, 0)), b.Distance(gp_Pnt(0, 0, 0))), 0.0, 1e-6);
}

TEST_F(WindowTest, RestoreSharpCornersWithoutASelectionPicksTheTool)
{
    ruvo::MainWindow& main = withProject({});
    QAction* entry = actionNamed(main, QStringLiteral("Restore Sharp Corners"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());
    // Another tool and another tab are chosen first, so that tool 35 and the view in front must
    // come from the command itself.
    main.command(QStringLiteral("tool_1"))->trigger();
    main.workspaces->setCurrentIndex(1);
    entry->trigger();
    EXPECT_EQ(main.viewport->toolState->tool, 35);
    // The view comes forward with the picking tool's hint.
    EXPECT_EQ(main.workspaces->currentWidget(), main.viewport);
    EXPECT_EQ(main.hintLabel->text(), QStringLiteral("Toggle fillet arcs or faces, then press Enter to restore"));
    // Unlike the endpoint command, an empty selection is no refusal here; it leads to picking.
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
