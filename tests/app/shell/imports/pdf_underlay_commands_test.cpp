// Importing a PDF page as an underlay and managing the project's underlays
// from the File menu, on pages drawn by reportlab.
#include "import_support.h"

#include "import/pdf/underlay_record.h"
#include "tests/import/pdf/pdf_plans.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QWheelEvent>

using import_test::ImportWindowTest;
using pdf_test::plans;

namespace {

template <class T>
T* child(QWidget& parent, const char* name)
{
    // ASSERT needs a function returning void, so a missing widget is reported by name here and the
    // null pointer still goes back to the caller.
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Clicks the calibration view at a point of the page image.
void clickPage(QGraphicsView& view, QPointF imagePoint)
{
    // Mouse events belong to the view's viewport, not the view itself. mapFromScene rounds to
    // whole widget pixels, so the point picked can differ slightly from `imagePoint`; tests that
    // need the exact point read it back with pickedPoints.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.mapFromScene(imagePoint));
}

void pressOk(QDialog& dialog)
{
    // Uses the real button, so the dialog runs its own accept handling and dialog.result()
    // afterwards holds what the handlers return.
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// The dialog's picked points, read back from its view.
QList<QPointF> pickedPoints(QGraphicsView& view)
{
    QList<QPointF> points;
    // Relies on each pick being marked by an ellipse item placed through pos(). Ascending stacking
    // order is insertion order for sibling items of equal z, so the first click comes first in the
    // list.
    for (QGraphicsItem* item : view.scene()->items(Qt::AscendingOrder))
        if (item->type() == QGraphicsEllipseItem::Type)
            points.append(item->pos());
    return points;
}

class PdfCommandsTest : public ImportWindowTest {
protected:
    // Builds a record without the dialog, for use as project data or as an independent figure to
    // compare with. `index` counts from 0, whereas the dialog and the record count pages from 1:
    // index 0 here is page 1 there.
    ruvo::PdfUnderlay pageOf(const char* file, int index)
    {
        return ruvo::underlayFromPage(ruvo::renderPdf(plans().path(file), index, 3072), QString::fromLatin1(file), index);
    }
};

} // namespace

TEST_F(PdfCommandsTest, ImportingCalibratesAndCommitsOnePageAsOneUndoStep)
{
    ruvo::MainWindow& main = shown({});
    // The workspace and the tool are both moved off 0 beforehand, so the zeros expected after the
    // import show that it reset them.
    main.workspaces->setCurrentIndex(1);
    main.viewport->setTool(2);
    chosenFile = plans().path("twelve.pdf");
    double calibratedWidth = 0;
    // Called from within clickFileEntry, once the page dialog is on screen. It captures by
    // reference, which is sound because the locals above live until the call has returned.
    answerDialog = [&](QDialog& dialog) -> int {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("pdfUnderlayDialog"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("PDF 底圖 · 選頁及校準 / Reference underlay"));
        auto* page = child<QSpinBox>(dialog, "pdfPage");
        EXPECT_TRUE(page->isEnabled());
        EXPECT_EQ(page->minimum(), 1);
        EXPECT_EQ(page->maximum(), 12);
        // The field holds a percentage and the record a fraction: the 40 typed below is stored as
        // 0.4.
        EXPECT_EQ(child<QDoubleSpinBox>(dialog, "pdfOpacity")->text(), QStringLiteral("65.000"));
        auto* view = child<QGraphicsView>(dialog, "pdfCalibrationView");
        auto* calibrate = child<QPushButton>(dialog, "pdfCalibrate");
        auto* width = child<QDoubleSpinBox>(dialog, "pdfWidth");

        // Page 3 is 130 mm wide; back on page 1 the page has its own size again.
        page->setValue(3);
        EXPECT_NEAR(width->value(), 130.0, 0.001);
        // A pick left on page 3 on purpose: changing the page has to drop it, which the empty list
        // below confirms.
        clickPage(*view, {400, 400});
        page->setValue(1);
        EXPECT_NEAR(width->value(), 110.0, 0.001);
        EXPECT_TRUE(pickedPoints(*view).isEmpty());

        // Three clicks: the third starts a new pair.
        clickPage(*view, {200, 300});
        // One point gives no distance, so calibrating is offered only while a full pair is picked.
        EXPECT_FALSE(calibrate->isEnabled());
        clickPage(*view, {1200, 300});
        EXPECT_TRUE(calibrate->isEnabled());
        clickPage(*view, {500, 2000});
        EXPECT_FALSE(calibrate->isEnabled());
        EXPECT_EQ(pickedPoints(*view).size(), 1);
        clickPage(*view, {1500, 2000});
        EXPECT_TRUE(calibrate->isEnabled());
        auto* distance = child<QDoubleSpinBox>(dialog, "pdfKnownDistance");
        // Selecting the old value first makes the typed digits replace it instead of being
        // inserted into it.
        distance->selectAll();
        QTest::keyClicks(distance, QStringLiteral("5000"));
        QTest::mouseClick(calibrate, Qt::LeftButton);
        // What the record's calibration gives for the points the clicks picked.
        const QList<QPointF> picked = pickedPoints(*view);
        ruvo::PdfUnderlay expected = pageOf("twelve.pdf", 0);
        // value() yields a default point when a pick is missing, so a failed click shows up as a
        // wrong width and not as an out-of-range access.
        ruvo::calibrateUnderlay(expected, picked.value(0), picked.value(1), 5000);
        calibratedWidth = expected.width;
        EXPECT_NEAR(width->value(), expected.width, 0.001);
        // The same width worked out by hand. The page image is 2253 pixels across for 110 mm (3072
        // × 110 / 150), so picks 1000 pixels apart span about 48.8 mm on paper. Declaring that to
        // be 5000 mm makes the page 5000 × 2253 / 1000 = 11265 mm wide. The tolerance of 150 mm
        // leaves room for clicks landing on whole widget pixels.
        EXPECT_NEAR(width->value(), 5000.0 * 110.0 / (1000.0 * 110.0 / 2253.0), 5000.0 * 0.03);
        // Spin boxes contain line edits too, so this unnamed lookup depends on the name field
        // being met first; the check of the stored name would expose a mix-up.
        auto* name = dialog.findChild<QLineEdit*>();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Ground floor"));
        auto* opacity = child<QDoubleSpinBox>(dialog, "pdfOpacity");
        opacity->selectAll();
        QTest::keyClicks(opacity, QStringLiteral("40"));
        pressOk(dialog);
        return dialog.result();
    };
    clickFileEntry(main, "importPdf");
    EXPECT_EQ(fileDialogs, QStringList{QStringLiteral("匯入 PDF 底圖 | PDF (*.pdf)")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(main.document.data().underlays.size(), 1u);
    const ruvo::PdfUnderlay& made = main.document.data().underlays.front();
    EXPECT_EQ(made.name, QStringLiteral("Ground floor"));
    EXPECT_EQ(made.page, 1);
    EXPECT_NEAR(made.width, calibratedWidth, 1e-3);
    // Calibration scales both sides alike, so the record keeps the page's 110 to 150 shape.
    EXPECT_NEAR(made.width / made.height, 110.0 / 150.0, 1e-3);
    EXPECT_DOUBLE_EQ(made.opacity, 0.4);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Import PDF underlay"));
    EXPECT_EQ(main.viewport->toolState->tool, 0);
    EXPECT_EQ(main.workspaces->currentIndex(), 0);
    EXPECT_EQ(main.viewport->drawState->workPlane, 0);
    // An underlay on plane 0 turns the camera to just short of a right angle; the elevation test
    // below expects no such turn.
    EXPECT_NEAR(main.viewport->cameraState->cameraPitch, 89.99f, 1e-3);

    main.undoAction->trigger();
    EXPECT_TRUE(main.document.data().underlays.empty());
}

TEST_F(PdfCommandsTest, NothingIsImportedWithoutAFileOrAfterCancel)
{
    ruvo::MainWindow& main = shown({});
    // `chosenFile` is still empty here, as if the file dialog had been dismissed. The second
    // attempt picks a file and cancels the page dialog instead, hence two file dialogs and no
    // step.
    clickFileEntry(main, "importPdf");
    chosenFile = plans().path("plan.pdf");
    answerDialog = [](QDialog& dialog) -> int {
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        return dialog.result();
    };
    clickFileEntry(main, "importPdf");
    EXPECT_EQ(fileDialogs.size(), 2);
    EXPECT_TRUE(main.document.data().underlays.empty());
    EXPECT_FALSE(main.document.canUndo());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A file the renderer refuses reaches the user through the guarded runner.
    chosenFile = plans().path("locked.pdf");
    clickFileEntry(main, "importPdf");
    // The text after the prefix is the renderer's own and names Windows, so this expectation is
    // tied to that platform.
    EXPECT_EQ(messages, QStringList{QStringLiteral(
        "Operation not completed: Windows could not render the PDF: The document is protected by a password.")});
    EXPECT_FALSE(main.document.canUndo());
}

TEST_F(PdfCommandsTest, AnElevationUnderlaySetsItsWorkPlaneAndKeepsTheCamera)
{
    ruvo::MainWindow& main = shown({});
    // Read before the import, since the test compares against whatever angle the window opened
    // with.
    const float pitch = main.viewport->cameraState->cameraPitch;
    chosenFile = plans().path("plan.pdf");
    answerDialog = [&](QDialog& dialog) -> int {
        // Entry 1 of the dialog's combo box becomes plane 1 in the record and in the viewport.
        dialog.findChild<QComboBox*>()->setCurrentIndex(1);
        auto* y = child<QDoubleSpinBox>(dialog, "pdfY");
        y->selectAll();
        QTest::keyClicks(y, QStringLiteral("250"));
        pressOk(dialog);
        return dialog.result();
    };
    clickFileEntry(main, "importPdf");
    ASSERT_EQ(main.document.data().underlays.size(), 1u);
    EXPECT_EQ(main.document.data().underlays.front().plane, 1);
    EXPECT_EQ(main.document.data().underlays.front().origin.y, 250.0);
    EXPECT_EQ(main.viewport->drawState->workPlane, 1);
    // For this plane the offset comes from the origin's y: the 250 typed into the field is both
    // the underlay's position and the work plane's offset.
    EXPECT_EQ(main.viewport->drawState->workPlaneOffset, 250.0);
    EXPECT_EQ(main.viewport->cameraState->cameraPitch, pitch);
}

TEST_F(PdfCommandsTest, AThirteenthUnderlayIsRefusedByTheProject)
{
    ruvo::MainWindow& main = shown({});
    const ruvo::PdfUnderlay page = pageOf("plan.pdf", 0);
    // Twelve underlays commit without complaint, so the limit itself is allowed and only the next
    // one is refused.
    main.document.commit(QStringLiteral("twelve"), [&](ruvo::ProjectData& project) {
        for (int i = 0; i < 12; ++i) {
            ruvo::PdfUnderlay copy = page;
            copy.id = QStringLiteral("u%1").arg(i);
            // A rendering at 256 replaces the one made at 3072, so the project carries twelve
            // small images. The ids u0 to u11 keep the copies distinct.
            copy.png = ruvo::underlayFromPage(ruvo::renderPdf(plans().path("plan.pdf"), 0, 256), "p", 0).png;
            project.underlays.push_back(copy);
        }
    });
    const std::size_t steps = main.document.steps().size();
    chosenFile = plans().path("plan.pdf");
    answerDialog = [](QDialog& dialog) -> int {
        pressOk(dialog);
        return dialog.result();
    };
    clickFileEntry(main, "importPdf");
    EXPECT_EQ(messages, QStringList{QStringLiteral("Operation not completed: At most 12 PDF underlays per project")});
    // A refused import leaves no trace: still twelve underlays and no additional step.
    EXPECT_EQ(main.document.data().underlays.size(), 12u);
    EXPECT_EQ(main.document.steps().size(), steps);
}

TEST_F(PdfCommandsTest, TheListEditsHidesAndRemovesUnderlaysEachAsOneStep)
{
    ruvo::MainWindow& main = shown({});
    // With nothing to manage, the command answers with a message that points to the import entry.
    clickFileEntry(main, "manageUnderlays");
    EXPECT_EQ(messages, QStringList{QStringLiteral("PDF 底圖: 未加入底圖。請使用 檔案 → 匯入 PDF 底圖。")});
    // Cleared so that the comparison at the end sees only what the list dialog itself caused.
    messages.clear();

    ruvo::PdfUnderlay first = pageOf("twelve.pdf", 1);
    // A name containing a placeholder. If the row were built with chained arg() calls, a later
    // argument would be put in place of this %1 and the text would come out scrambled.
    first.name = QStringLiteral("%1 plan");
    const ruvo::PdfUnderlay second = pageOf("plan.pdf", 0);
    main.document.commit(QStringLiteral("add"), [&](ruvo::ProjectData& project) {
        project.underlays = {first, second};
    });
    const std::size_t steps = main.document.steps().size();
    QStringList seen;
    answerDialog = [&](QDialog& dialog) -> int {
        // One handler serves both dialogs. Clicking the edit button in the list opens the page
        // dialog, so the handler is entered a second time while its first call is still waiting in
        // that click.
        if (dialog.objectName() == QStringLiteral("pdfUnderlayDialog")) {
            // Opened from the list: the page cannot change.
            EXPECT_FALSE(child<QSpinBox>(dialog, "pdfPage")->isEnabled());
            auto* opacity = child<QDoubleSpinBox>(dialog, "pdfOpacity");
            opacity->selectAll();
            QTest::keyClicks(opacity, QStringLiteral("90"));
            pressOk(dialog);
            return dialog.result();
        }
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("PDF 底圖管理"));
        auto* list = dialog.findChild<QListWidget*>();
        const auto texts = [&] {
            QStringList all;
            for (int row = 0; row < list->count(); ++row)
                all.append(list->item(row)->text());
            return all.join('\n');
        };
        seen.append(texts());
        // No row was selected by the test, yet the edit reaches the first underlay: the list opens
        // with row 0 current. Its text does not change because the opacity is not part of it.
        clickButton<QPushButton>(dialog, QStringLiteral("編輯 / 重新校準"));
        seen.append(texts());
        // Acts on row 0 again, so the current row has to survive the refresh after the edit.
        clickButton<QPushButton>(dialog, QStringLiteral("顯示 / 隱藏"));
        seen.append(texts());
        // The second row goes first. The next click then removes the remaining row without a new
        // selection, so removal must leave a row current while there is one.
        list->setCurrentRow(1);
        clickButton<QPushButton>(dialog, QStringLiteral("移除底圖"));
        seen.append(texts());
        clickButton<QPushButton>(dialog, QStringLiteral("移除底圖"));
        seen.append(texts());
        // The list is empty by now, so this third removal is refused with "Select a PDF underlay"
        // and adds no step.
        clickButton<QPushButton>(dialog, QStringLiteral("移除底圖"));
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close), Qt::LeftButton);
        return dialog.result();
    };
    clickFileEntry(main, "manageUnderlays");
    EXPECT_EQ(seen, (QStringList{
        QStringLiteral("%1 plan · 第 2 頁 · 120.0 × 150.0 mm\nplan.pdf · 第 1 頁 · 210.0 × 297.0 mm"),
        QStringLiteral("%1 plan · 第 2 頁 · 120.0 × 150.0 mm\nplan.pdf · 第 1 頁 · 210.0 × 297.0 mm"),
        QStringLiteral("%1 plan · 第 2 頁 · 120.0 × 150.0 mm · 隱藏\nplan.pdf · 第 1 頁 · 210.0 × 297.0 mm"),
        QStringLiteral("%1 plan · 第 2 頁 · 120.0 × 150.0 mm · 隱藏"),
        QString()}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Operation not completed: Select a PDF underlay")});
    EXPECT_TRUE(main.document.data().underlays.empty());
    const auto& history = main.document.steps();
    // Four steps: the edit, the hiding and two removals.
    ASSERT_EQ(history.size(), steps + 4);
    for (std::size_t i = steps; i < history.size(); ++i)
        EXPECT_EQ(history[i].label, QStringLiteral("Edit PDF underlay"));
    // The edit changed the opacity alone, not the page image; what a step
    // left is where the next one starts.
    const ruvo::PdfUnderlay edited = history[steps + 1].before.underlays.front();
    EXPECT_DOUBLE_EQ(edited.opacity, 0.9);
    EXPECT_EQ(edited.png, first.png);
    EXPECT_FALSE(history[steps + 2].before.underlays.front().visible);

    // The removed underlays come back with undo, in their order.
    main.undoAction->trigger();
    // Two undos reverse the two removals only; the edit and the hiding stay in effect.
    main.undoAction->trigger();
    ASSERT_EQ(main.document.data().underlays.size(), 2u);
    // The second underlay was removed first and is restored last, and it must return to index 1,
    // not simply be present.
    EXPECT_EQ(main.document.data().underlays[1].id, second.id);
}

TEST_F(PdfCommandsTest, WheelZoomStaysInsideItsLimits)
{
    ruvo::MainWindow& main = shown({});
    chosenFile = plans().path("plan.pdf");
    // Both extremes start outside the reachable range, so the first reading replaces them.
    double smallest = 1e9;
    double largest = 0;
    answerDialog = [&](QDialog& dialog) -> int {
        auto* view = child<QGraphicsView>(dialog, "pdfCalibrationView");
        const QPointF centre = view->viewport()->rect().center();
        // A delta of 120 is one notch of an ordinary wheel. The bounds below reckon with a factor
        // of 1.2 a notch, at which the whole range from 0.02 to 30 takes about 40 notches, so 60
        // each way are enough to run into both limits.
        for (int step : {120, -120}) {
            for (int turn = 0; turn < 60; ++turn) {
                QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), {}, QPoint(0, step), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(view->viewport(), &wheel);
                // m11 is the horizontal scale of the view, read after each notch so that a brief
                // overshoot would be caught too.
                smallest = std::min(smallest, view->transform().m11());
                largest = std::max(largest, view->transform().m11());
            }
        }
        return int(QDialog::Rejected);
    };
    clickFileEntry(main, "importPdf");
    EXPECT_GT(smallest, 0.02);
    EXPECT_LT(largest, 30.0);
    // Staying inside the limits is not enough, as a view that ignored the wheel would do that. The
    // zoom must also come within one notch of each end: above 30 / 1.2 = 25 and below 0.02 × 1.2 =
    // 0.024.
    EXPECT_GT(largest, 30.0 / 1.2);
    EXPECT_LT(smallest, 0.02 * 1.2);
}
