// The "Refine surface" dialog opened from the Shape page: its first preview,
// the compare switch, Apply as one undo step and Cancel changing nothing.

#include "workbench_window.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QSpinBox>
#include <QTimer>

using workbench_test::ball;
using workbench_test::waitUntil;

namespace {

// The dialog is modal, so the button press that opens it returns only after it closes. Tests
// therefore queue their steps with driveDialog first and check the results after the press.
class RefineSurfaceTest : public workbench_test::WorkbenchWindowTest {
protected:
    // Runs `step` on the open refine dialog every few milliseconds until it
    // answers true; the dialog's own event loop keeps the timer going.
    static void driveDialog(std::function<bool(QDialog&)> step)
    {
        // Has no parent because it must outlive this function, which returns before the dialog is
        // open. It deletes itself once the step answers true.
        auto* timer = new QTimer;
        timer->setInterval(10);
        // Timer and step are captured by copy, since the locals are gone when it first fires.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A tick that finds no dialog, a different modal window or a disabled dialog does
            // nothing, and the next tick tries again.
            if (dialog && dialog->objectName() == "polygonRefineDialog" && dialog->isEnabled() && step(*dialog))
                timer->deleteLater();
        });
        timer->start();
    }

    static QString dialogStatus(QDialog& dialog)
    {
        return dialog.findChild<QLabel*>(QStringLiteral("polygonRefineStatus"))->text();
    }

    static QByteArray shownBlob(ruvo::Viewport& view)
    {
        // Reads the objects the view draws, which during a preview can differ from the document's.
        return ruvo::findEntity(view.sceneObjects(), QStringLiteral("a"))->geometryData;
    }
};

TEST_F(RefineSurfaceTest, ApplyCommitsTheComparedRefinementAsOneUndoStep)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    ruvo::Viewport& view = *main.viewport;
    view.fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    clickAt(main, {0, 0, 200});
    // The mesh is optional and arrives after the click; its triangle count is read just below.
    ASSERT_TRUE(waitUntil([&] { return dock.target().mesh.has_value(); }));
    const QByteArray before = main.document.find("a")->geometryData;
    const std::size_t triangles = dock.target().mesh->triangles.size();
    const std::size_t steps = main.document.undoIndex();
    // Refining splits each triangle into four: a ball of 100 triangles would be announced with
    // 400.
    const QString computed = QStringLiteral("%1 triangles. Uncheck to compare with the original surface.").arg(4 * triangles);
    bool checked = false;
    // Stage 0 waits for the first preview and tries the compare switch, stage 1 waits for the
    // refreshed preview and applies it. The step captures these locals by reference, which works
    // because they live until the press returns.
    int stage = 0;
    QByteArray refinedShown;
    driveDialog([&](QDialog& dialog) {
        auto* compare = dialog.findChild<QCheckBox*>(QStringLiteral("polygonRefineCompare"));
        auto* apply = dialog.findChild<QPushButton*>(QStringLiteral("polygonRefineApply"));
        if (stage == 0) {
            if (dialogStatus(dialog) != computed)
                return false;
            EXPECT_TRUE(apply->isEnabled());
            EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("polygonRefineDensify"))->isChecked());
            refinedShown = shownBlob(view);
            EXPECT_NE(refinedShown, before);
            // Clicks near the left edge, on the check mark itself, because a check box reacts only
            // on its mark and label and its middle may be empty.
            QTest::mouseClick(compare, Qt::LeftButton, {}, QPoint(4, compare->height() / 2));
            // Unchecked, the view draws the original blob while the computed refinement stays
            // ready to apply.
            EXPECT_EQ(shownBlob(view), before);
            EXPECT_TRUE(apply->isEnabled());
            QTest::mouseClick(compare, Qt::LeftButton, {}, QPoint(4, compare->height() / 2));
            EXPECT_EQ(shownBlob(view), refinedShown);
            // A changed option asks for a new preview first.
            dialog.findChild<QSpinBox*>(QStringLiteral("polygonRefineStrength"))->setValue(2);
            // The preview no longer matches the options, so Apply is locked until a refresh.
            EXPECT_FALSE(apply->isEnabled());
            EXPECT_EQ(dialogStatus(dialog), "Update the preview to see the changes.");
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("polygonRefineRefresh")), Qt::LeftButton);
            stage = 1;
            return false;
        }
        // The same text is expected again, since the new strength leaves the triangle count as it
        // was.
        if (dialogStatus(dialog) != computed)
            return false;
        // Reached only after both stages, so the check after the press proves that the whole
        // sequence ran.
        checked = true;
        QTest::mouseClick(apply, Qt::LeftButton);
        return true;
    });
    // Blocks until the driver has clicked Apply and the dialog is closed.
    press(dock, "polygonRefineSurface");
    ASSERT_TRUE(checked);
    EXPECT_EQ(status(dock), "Refine surface");
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, "Refine surface");
    EXPECT_EQ(ruvo::decodePolygonMeshData(main.document.find("a")->geometryData).triangles.size(), 4 * triangles);
    // The preview mark is gone, while the appearance property stays on because the dock is still
    // open.
    EXPECT_FALSE(view.property("meshEditingPreview").toBool());
    EXPECT_TRUE(view.property("showPolygonAppearance").toBool());
    main.undoAction->trigger();
    EXPECT_EQ(main.document.find("a")->geometryData, before);
}

TEST_F(RefineSurfaceTest, CancelLeavesTheDocumentAndTheViewAsTheyWere)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    clickAt(main, {0, 0, 200});
    ASSERT_TRUE(waitUntil([&] { return dock.target().mesh.has_value(); }));
    const std::size_t revision = main.document.revision();
    bool cancelled = false;
    driveDialog([&](QDialog& dialog) {
        // Apply becomes available once a preview is computed, so Escape is sent while there is a
        // preview to take back.
        if (!dialog.findChild<QPushButton*>(QStringLiteral("polygonRefineApply"))->isEnabled())
            return false;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        cancelled = true;
        return true;
    });
    press(dock, "polygonRefineSurface");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(main.document.revision(), revision);
    EXPECT_FALSE(main.viewport->property("meshEditingPreview").toBool());
    // The view must draw the document's own geometry again, not the discarded preview.
    EXPECT_EQ(ruvo::findEntity(main.viewport->sceneObjects(), QStringLiteral("a"))->geometryData,
              main.document.find("a")->geometryData);

    // Nothing selected: the dialog does not open.
    main.viewport->selectObjects({});
    // No driver is queued this time, so the press has to return without a dialog.
    press(dock, "polygonRefineSurface");
    EXPECT_EQ(status(dock), "Select one polygon mesh in the viewport.");
}

} // namespace
