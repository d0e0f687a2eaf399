// The curve control-point table of the main window: what it shows, what an
// accepted edit commits, and the edits it refuses while staying open.
#include "tests/app/shell/shell_test_support.h"

#include "geometry/exact/curve_shape.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace {

using ruvo::Vec3;

// A NURBS curve of four poles with its own clamped knots and no weights.
ruvo::Entity nurbsCurve()
{
    ruvo::CurveDefinition definition;
    definition.mode = 2;
    definition.points = {{0, 0, 0}, {100, 200, 0}, {300, 200, 0}, {400, 0, 0}};
    // Four poles and eight knots make a cubic (8 - 4 - 1 = 3); repeating each end value four times
    // makes the curve start and end on its outer poles.
    definition.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ruvo::Entity curve = ruvo::makeBrepEntity(ruvo::curveShape(definition), QStringLiteral("Curve"), QString(), {});
    curve.curve = definition;
    return curve;
}

// Drives the control-point dialog through the `dialog` hook, which stands in for showing it, so a
// test can fill the table and press OK without a user.
class CurvePointsTest : public shell_test::WindowTest {
protected:
    // Runs the dialog with `edit` filling it, then presses OK; returns whether it closed accepted.
    bool runEdit(ruvo::MainWindow& main, const std::function<void(QDialog&, QTableWidget&)>& edit)
    {
        bool accepted = false;
        ruvo::shellDialogs().dialog = [&](QDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("curvePointTable"));
            EXPECT_TRUE(table);
            // The rows are recorded before `edit` runs, so `shown` holds what the dialog displayed
            // on opening, as "x,y,z,weight" per row.
            shown.clear();
            for (int row = 0; table && row < table->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < 4; ++column)
                    cells << table->item(row, column)->text();
                shown << cells.join(',');
            }
            edit(dialog, *table);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // click() runs the OK handler before it returns. If the handler refuses the input, the
            // dialog's result is still its initial Rejected, which is how a dialog that stayed
            // open is told from an accepted one.
            accepted = dialog.result() == QDialog::Accepted;
            return dialog.result();
        };
        main.runGuarded([&] { main.editCurveControlPoints(); });
        return accepted;
    }

    // Table rows from the latest runEdit call, one joined string per row.
    QStringList shown;
};

} // namespace

TEST_F(CurvePointsTest, CoordinateEditKeepsKnotsAndStructureEditsDropThem)
{
    ruvo::MainWindow& main = withProject({nurbsCurve()});
    const QString id = main.document.data().objects.front().id;
    // Measured before the edit, as the comparison below needs the original height.
    const double highest = ruvo::shapeBounds(ruvo::entityShape(main.document.data().objects.front())).max.y;
    main.viewport->selectObject(id);

    // Rows show the local points with weight 1 where the curve has none.
    ASSERT_TRUE(runEdit(main, [](QDialog&, QTableWidget& table) { table.item(1, 1)->setText(QStringLiteral("250")); }));
    EXPECT_EQ(shown, (QStringList{"0,0,0,1", "100,200,0,1", "300,200,0,1", "400,0,0,1"}));
    const ruvo::Entity* edited = main.document.find(id);
    ASSERT_TRUE(edited && edited->curve);
    EXPECT_EQ(edited->curve->points[1].y, 250.0);
    // The curve had no weights, but accepting the table stores its weight column, so four explicit
    // ones appear.
    EXPECT_EQ(edited->curve->weights, (std::vector<double>{1, 1, 1, 1}));
    // The point count is still four, so the eight original knots still fit and are kept.
    EXPECT_EQ(edited->curve->knots.size(), 8u);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Edit curve control points"));
    // The curve's top was at 0.375 * (200 + 200) = 150. With the second pole at 250 its middle
    // reaches 0.375 * (250 + 200) = 168.75, comfortably past the margin of 10.
    EXPECT_GT(ruvo::shapeBounds(ruvo::entityShape(*edited)).max.y, highest + 10.0) << "the raised pole lifts the curve";

    // A new row changes the structure: the builder derives the knots afresh.
    ASSERT_TRUE(runEdit(main, [](QDialog& dialog, QTableWidget& table) {
        // With the last row current, the added row lands at index 4. Only its x and y are filled
        // in, so acceptance also shows that its z and weight cells start out valid.
        table.setCurrentCell(3, 0);
        dialog.findChild<QPushButton*>(QStringLiteral("addCurvePoint"))->click();
        table.item(4, 0)->setText(QStringLiteral("500"));
        table.item(4, 1)->setText(QStringLiteral("100"));
    }));
    // Looked up again, since the pointer from before the second edit may no longer be the current
    // entity.
    edited = main.document.find(id);
    EXPECT_EQ(edited->curve->points.size(), 5u);
    // Eight knots no longer fit five cubic poles, which would need nine, so the old ones must not
    // survive.
    EXPECT_TRUE(edited->curve->knots.empty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(CurvePointsTest, RefusedEditsKeepTheDialogOpenAndTheDocumentUnchanged)
{
    ruvo::MainWindow& main = withProject({nurbsCurve()});
    main.viewport->selectObject(main.document.data().objects.front().id);
    // Taken once for all cases: a refused edit must not move the undo position, so each case
    // starts from the same four-point curve and their order does not matter.
    const std::size_t steps = main.document.undoIndex();
    struct Case {
        const char* what;
        std::function<void(QDialog&, QTableWidget&)> edit;
        QString message;
    };
    const Case cases[] = {
        {"empty cell", [](QDialog&, QTableWidget& table) { table.item(0, 2)->setText(QString()); },
         QStringLiteral("Curve: Enter finite numeric coordinates and weights")},
        {"one row left",
         [](QDialog& dialog, QTableWidget& table) {
             // Removing the top row three times leaves 4 - 3 = 1 point, below the minimum of two.
             // The current cell is set each time so that every deletion has a definite row.
             for (int i = 0; i < 3; ++i) {
                 table.setCurrentCell(0, 0);
                 dialog.findChild<QPushButton*>(QStringLiteral("deleteCurvePoint"))->click();
             }
         },
         QStringLiteral("Curve: Curve requires 2–200 control points and matching weights")},
        {"zero weight", [](QDialog&, QTableWidget& table) { table.item(2, 3)->setText(QStringLiteral("0")); },
         QStringLiteral("Curve: NURBS weights must be positive")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        EXPECT_FALSE(runEdit(main, c.edit));
        // One press of OK must give exactly one message.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.front(), c.message);
        EXPECT_EQ(main.document.undoIndex(), steps);
    }

    // Without a curve selected the command refuses before any dialog.
    main.viewport->selectObject(QString());
    // Empties the selection list directly as well, so the command finds nothing selected.
    main.viewport->selection.items.clear();
    messages.clear();
    bool asked = false;
    ruvo::shellDialogs().dialog = [&](QDialog&) {
        asked = true;
        // Should a dialog open after all, it ends at once as rejected and only the flag records
        // it.
        return int(QDialog::Rejected);
    };
    main.runGuarded([&] { main.editCurveControlPoints(); });
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.size(), 1);
    // Compares just the ending, as the message may carry a prefix.
    EXPECT_TRUE(messages.front().endsWith(QStringLiteral("Select a curve created with the Curve tool")))
        << messages.front().toStdString();
}

// The Surfaces menu's curve and surface-drawing entries switch the view's modes.
TEST_F(CurvePointsTest, SurfaceDrawingAndCurveEntriesSetTheViewModes)
{
    ruvo::MainWindow& main = withProject({});
    main.activateTool(9);
    QAction* onSurface = main.command(QStringLiteral("surfaceDrawingMode"));
    ASSERT_TRUE(onSurface && onSurface->isEnabled());
    onSurface->trigger();
    EXPECT_TRUE(main.viewport->property("surfaceDrawing").toBool());
    EXPECT_EQ(main.viewport->toolState->tool, 1) << "Move is no drawing tool: the Line tool takes over";
    EXPECT_EQ(main.hintLabel->text(), QStringLiteral("Draw on Surface · Pick the first point on the target face"));
    main.activateTool(3);
    // The mode is still on from the first trigger, so this one turns it off and the next turns it
    // on again. Tool 3 must survive being active at that moment, where tool 9 was replaced.
    onSurface->trigger();
    onSurface->trigger();
    EXPECT_EQ(main.viewport->toolState->tool, 3) << "a drawing tool stays";
    onSurface->trigger();
    EXPECT_FALSE(main.viewport->property("surfaceDrawing").toBool());

    QAction* nurbs = main.command(QStringLiteral("nurbsCurve"));
    ASSERT_TRUE(nurbs && nurbs->isEnabled());
    nurbs->trigger();
    EXPECT_EQ(main.viewport->toolState->tool, 20);
    EXPECT_EQ(main.viewport->drawState->curveMode, 2);
    EXPECT_TRUE(nurbs->isChecked());
    // Both entries use tool 20 and differ only in the curve mode, so the plain one has to set it
    // back from 2 to 1.
    main.command(QStringLiteral("tool_20"))->trigger();
    EXPECT_EQ(main.viewport->drawState->curveMode, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
