// The electrical point dialog of the "Electrical positions…" entry, answered
// through the dialog seam the way a user would fill it in.
#include "tests/app/shell/shell_test_support.h"

#include "import/electrical/electrical_points.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_electrical_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QPushButton>

namespace {

using shell_test::WindowTest;

// What the dialog showed on opening. The indices start at -1, which is no combo box entry, so a
// dialog that never appeared cannot pass for one showing its first entry.
struct Seen {
    int kind = -1;
    int phase = -1;
    int mode = -1;
    double size = 0;
    bool applyEnabled = false;
};

class ElectricalDialogTest : public WindowTest {
protected:
    // Opens the dialog from its tool entry; `fill` may change it and gives the result.
    Seen run(ruvo::MainWindow& main, const std::function<int(QDialog&)>& fill)
    {
        Seen seen;
        // The fields are read before `fill` runs, so `seen` holds the opening state and not the
        // answers. The hook refers to locals of this call and serves only the trigger below; each
        // run installs its own.
        ruvo::shellDialogs().dialog = [&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "modelElectricalSettings");
            seen.kind = dialog.findChild<QComboBox*>(QStringLiteral("modelElectricalKind"))->currentIndex();
            seen.phase = dialog.findChild<QComboBox*>(QStringLiteral("modelElectricalPhase"))->currentIndex();
            seen.mode = dialog.findChild<QComboBox*>(QStringLiteral("electricalPlacementMode"))->currentIndex();
            seen.size = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("modelElectricalSize"))->value();
            seen.applyEnabled = dialog.findChild<QPushButton*>(QStringLiteral("applyModelElectrical"))->isEnabled();
            // The number returned decides what follows: in these tests 0 cancels, 1 starts
            // placement and 2 applies the values to the selected point.
            return fill(dialog);
        };
        QAction* entry = main.findChild<QAction*>(QStringLiteral("tool_27"));
        EXPECT_TRUE(entry && entry->isEnabled());
        // The hook has run by the time trigger returns, so `seen` is filled in.
        entry->trigger();
        return seen;
    }
};

TEST_F(ElectricalDialogTest, StoredValuesAreClampedAndCancelChangesNothing)
{
    // 40 is above the range and shows as 25; -3 is below it and shows as 0. The clamping affects
    // the display only: after a cancel the setting still reads 40 or -3.
    for (const auto& [stored, shown] : {std::pair{40, 25}, std::pair{-3, 0}}) {
        QSettings().setValue(QStringLiteral("electrical/kind"), stored);
        auto& main = open(true);
        const Seen seen = run(main, [](QDialog&) { return 0; });
        EXPECT_EQ(seen.kind, shown) << stored;
        // Nothing is selected, so there is no point to apply the values to.
        EXPECT_FALSE(seen.applyEnabled);
        // Cancel: the settings stay and the view's own tool is the checked entry again.
        EXPECT_EQ(QSettings().value(QStringLiteral("electrical/kind")).toInt(), stored);
        EXPECT_EQ(main.viewport->toolState->tool, 0);
        EXPECT_TRUE(main.findChild<QAction*>(QStringLiteral("tool_0"))->isChecked());
        // Each pass needs a fresh window. `main` must not be used after this.
        window.reset();
    }
}

TEST_F(ElectricalDialogTest, StartingPlacementStoresTheChoiceAndStartsTheTool)
{
    auto& main = open(true);
    run(main, [](QDialog& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("electricalPlacementMode"))->setCurrentIndex(1);
        dialog.findChild<QComboBox*>(QStringLiteral("modelElectricalKind"))->setCurrentIndex(3);
        dialog.findChild<QComboBox*>(QStringLiteral("modelElectricalPhase"))->setCurrentIndex(1);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("modelElectricalSize"))->setValue(120);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("switchDefaultHeight"))->setValue(1250);
        return 1;
    });
    EXPECT_EQ(main.viewport->toolState->tool, 27);
    // Placement mode 1 is the direct one, so wall corner mode has to be off.
    EXPECT_FALSE(main.viewport->electricalState->wallCornerMode);
    // The kind index converts straight to the enum, and phase index 1 becomes true, stored below
    // as "existing". The switch height is kept apart from the metadata, whose last field stays 0.
    EXPECT_EQ(main.viewport->electricalState->electricalMetadata,
              (ruvo::ElectricalMetadata{ruvo::ElectricalKind(3), true, 120, 0}));
    EXPECT_EQ(main.viewport->electricalState->electricalSwitchHeight, 1250);
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("electrical/kind")).toInt(), 3);
    EXPECT_TRUE(settings.value(QStringLiteral("electrical/existing")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("electrical/size")).toDouble(), 120);
    EXPECT_EQ(settings.value(QStringLiteral("electrical/switchHeight")).toDouble(), 1250);

    // The next dialog opens on the direct placement choice and the stored kind.
    const Seen again = run(main, [](QDialog&) { return 0; });
    // These values come back through the settings, so the stored true must turn into phase index 1
    // again.
    EXPECT_EQ(again.mode, 1);
    EXPECT_EQ(again.kind, 3);
    EXPECT_EQ(again.phase, 1);
}

TEST_F(ElectricalDialogTest, ASelectedPointPresetsTheDialogAndApplyRewritesIt)
{
    std::vector<ruvo::Entity> objects;
    ruvo::FaceFrame frame;
    // The call fills `objects` and returns the id under which the rewritten point is looked up at
    // the end.
    const QString group = ruvo::placeElectricalPoints(objects, {}, frame,
        ruvo::ElectricalMetadata{ruvo::ElectricalKind::Tv, false, 75, 0});
    auto& main = withProject(objects);
    main.viewport->syncDocument();
    // Kind 0 selects the object as a whole, not a face or an edge of it.
    main.viewport->selection.items = {ruvo::SelectionItem{objects[1].id, 0, 0}};
    // Taken after the setup, so the difference counts only what Apply adds.
    const std::size_t steps = main.document.undoIndex();
    const Seen seen = run(main, [](QDialog& dialog) {
        // Only the kind is changed; entry 21 is CeilingLight, as the last checks show.
        dialog.findChild<QComboBox*>(QStringLiteral("modelElectricalKind"))->setCurrentIndex(21);
        return 2;
    });
    // The selected point's own values, Tv and 75, fill the dialog.
    EXPECT_EQ(seen.kind, int(ruvo::ElectricalKind::Tv));
    EXPECT_EQ(seen.size, 75);
    EXPECT_TRUE(seen.applyEnabled);
    // Apply has to be a single undo step.
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    const ruvo::Entity* rewritten = ruvo::findEntity(main.document.data().objects, group);
    ASSERT_NE(rewritten, nullptr);
    EXPECT_EQ(rewritten->electrical->kind, ruvo::ElectricalKind::CeilingLight);
    // Applying only rewrites the point; it does not start the placement tool, 27.
    EXPECT_EQ(main.viewport->toolState->tool, 0);
}

} // namespace
