// The surface workbench on a real viewport and document under Xvfb: controls,
// picks in the view, background previews, commits and refusals.

#include "tests/support/wait_until.h"
#include "surfaces/tools/surface_workbench.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/tools/workbench_viewport.h"
#include "tests/surfaces/surface_fixtures.h"
#include "tests/viewport/widget/widget_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <BRepBuilderAPI_Sewing.hxx>

#include <functional>

namespace {

using ruvo::SurfaceOperation;
using ruvo::SurfaceWorkbench;

using varno_test::waitUntil;

// Each test loads entities into the fixture's document, opens a workbench through the fixture, and
// drives it either with synthetic events sent to the viewport or by calling its methods and
// controls directly. Calculations finish in the background, so a test waits on the dialog's busy
// flag or preview before it reads a result. Commits are judged by the document's undo steps and
// objects, with volumes and areas measured on the real geometry. Order matters: a selection must
// be made before the dialog opens for it to become the first picks, and document snapshots are
// taken before the action they are compared with.
double volumeOf(const ruvo::Entity& entity)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(ruvo::entityWorldShape(entity), props);
    return props.Mass();
}

// A planar face standing in the XZ plane at y = 0, seen square on from the front.
ruvo::Entity standingFace(const QString& name, double width, double height)
{
    // The corners run once around the rectangle in the plane y = 0; the polygon wire bounds the
    // face, so its area is width times height.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(
        surfaces_test::polygon({gp_Pnt(0, 0, 0), gp_Pnt(width, 0, 0), gp_Pnt(width, 0, height), gp_Pnt(0, 0, height)}))
                                 .Face();
    ruvo::Entity entity = ruvo::makeBrepEntity(face, name, QString(), {});
    return entity;
}

// Adds a parent window and input helpers to the viewport fixture. The tests hold plain pointers to
// dialogs that are children of that window, so such a pointer must not outlive it.
class WorkbenchTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
    }
    void TearDown() override
    {
        // The window goes first, taking its child dialogs with it, because they were given the
        // viewport and document that belong to the base fixture.
        window.reset();
        wt::ViewportTest::TearDown();
    }

    // Opens a workbench through the public entry point and then looks up the visible dialog. The
    // result may therefore be a dialog that was already open, or null if none is showing.
    SurfaceWorkbench* open(SurfaceOperation operation, const QString& title, bool finishMode = false)
    {
        ruvo::openSurfaceWorkbench(window.get(), viewport.get(), document.get(), operation, title, QString(), true,
                                   finishMode);
        return current();
    }

    SurfaceWorkbench* current()
    {
        // A closed dialog can still be a child of the window, so the object name alone is not
        // enough; only a visible one counts as current.
        for (QDialog* dialog : window->findChildren<QDialog*>(QStringLiteral("surfaceWorkbench")))
            if (dialog->isVisible())
                return dynamic_cast<SurfaceWorkbench*>(dialog);
        return nullptr;
    }

    // Sends one mouse event straight to the viewport and returns after it has been handled. The
    // position is in viewport coordinates; the global position is derived from it so the two
    // agree.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(viewport.get(), &event);
    }

    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        // Qt reports the buttons still held after the event, so a left release carries LeftButton
        // as its button but NoButton as its state.
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }

    // Keys go to the viewport, not to the dialog, so the tests that use this also prove that the
    // tool reacts while the view receives the keyboard input.
    void key(int code)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(viewport.get(), &press);
    }

    // Turns a world point into viewport coordinates, so clicks are written in model units. The
    // camera must be set first, since the result depends on it.
    QPointF screen(double x, double y, double z) { return viewport->projectToScreen(ruvo::Vec3{x, y, z}); }

    // Owns the dialogs through Qt's parent relation.
    std::unique_ptr<QWidget> window;
};

TEST_F(WorkbenchTest, ControlsFollowTheOperation)
{
    // One expected control layout per operation. The fields follow the order of the values in the
    // table below, so adding a field in the middle shifts every row.
    struct Row {
        SurfaceOperation operation;
        bool preview;
        bool apply;
        bool more;
        bool corners;
        // Lower limit of the distance box. Extrude goes down to -1000000, so its distance may be
        // negative, while the other rows need a value of at least 0.00001.
        double minimum;
        double value;
        bool hideChecked;
        bool flipShown;
    };
    const Row rows[] = {
        {SurfaceOperation::Trim, false, true, true, false, 0.00001, 10.0, true, false},
        {SurfaceOperation::Inspect, true, false, false, false, 0.00001, 10.0, false, false},
        {SurfaceOperation::CornerPatch, true, true, false, true, 0.00001, 10.0, false, false},
        {SurfaceOperation::Extrude, true, true, true, false, -1000000.0, 100.0, false, false},
        {SurfaceOperation::Thicken, true, true, true, false, 0.00001, 10.0, true, true},
        {SurfaceOperation::Sew, true, true, true, false, 0.00001, 10.0, true, false},
        {SurfaceOperation::Project, true, true, true, false, 0.00001, 10.0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.operation));
        // Built directly rather than through open(), so the dialog is never shown by the test. The
        // last argument turns finish mode on.
        auto* dialog = new SurfaceWorkbench(window.get(), viewport.get(), document.get(), row.operation,
                                            QStringLiteral("Op"), QString(), true, true);
        // Checks isHidden() and not isVisible(), because a child of a dialog that is not on screen
        // is never visible, even when it was not hidden itself.
        EXPECT_EQ(!dialog->previewButton->isHidden(), row.preview);
        EXPECT_EQ(!dialog->applyButton->isHidden(), row.apply);
        // Finish mode sets this text in every row, including Inspect, where the button itself is
        // hidden.
        EXPECT_EQ(dialog->applyButton->text(), QStringLiteral("Finish"));
        EXPECT_EQ(dialog->previewButton->text(),
                  row.operation == SurfaceOperation::Inspect ? QStringLiteral("Inspect") : QStringLiteral("Preview"));
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("surfaceAdvancedOptions")) != nullptr, row.more);
        EXPECT_EQ(dialog->pointCoordinates != nullptr, row.corners);
        EXPECT_DOUBLE_EQ(dialog->distance->minimum(), row.minimum);
        EXPECT_DOUBLE_EQ(dialog->distance->value(), row.value);
        EXPECT_EQ(dialog->hideInputs->isChecked(), row.hideChecked);
        EXPECT_EQ(!dialog->flip->isHidden(), row.flipShown);
        EXPECT_EQ(dialog->cutGroup != nullptr,
                  row.operation == SurfaceOperation::Trim || row.operation == SurfaceOperation::Split);
        // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would
        // then press one of them. The loop covers every button so that a newly added one is caught
        // too.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        dialog->reject();
    }
}

TEST_F(WorkbenchTest, ExtrudeCustomDisplacementNeedsThreeValues)
{
    ruvo::Entity face = standingFace(QStringLiteral("Panel"), 200.0, 100.0);
    setObjects({face});
    // Selected before opening, because the dialog takes its first pick from the viewport's
    // selection.
    viewport->selectObject(face.id);
    SurfaceWorkbench* dialog = open(SurfaceOperation::Extrude, QStringLiteral("Extrude"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->picks.size(), 1u);
    // Entry 4 is the custom displacement: it swaps the single distance box for the three-value
    // text field. Going back to entry 0 below must swap them back.
    dialog->extrusionDirection->setCurrentIndex(4);
    EXPECT_FALSE(dialog->extrusionXYZ->isHidden());
    EXPECT_TRUE(dialog->distance->isHidden());
    EXPECT_EQ(dialog->extrusionXYZ->text(), QStringLiteral("0, 0, 100"));
    dialog->extrusionXYZ->setText(QStringLiteral("10, 20"));
    dialog->calculate();
    // Two numbers are refused before any background work begins, so the message can be read at
    // once without waiting.
    EXPECT_FALSE(dialog->busy);
    EXPECT_EQ(dialog->resultLabel->text(), QStringLiteral("輸入 ΔX、ΔY、ΔZ / Enter X, Y and Z offsets"));
    dialog->extrusionDirection->setCurrentIndex(0);
    EXPECT_TRUE(dialog->extrusionXYZ->isHidden());
    EXPECT_FALSE(dialog->distance->isHidden());
}

TEST_F(WorkbenchTest, ThickenPreviewsThenCommitsOneUndoStep)
{
    ruvo::Entity face = standingFace(QStringLiteral("Panel"), 200.0, 100.0);
    setObjects({face});
    // A full copy of the objects, compared after the undo to show that the input's visibility came
    // back along with the removal of the result.
    const std::vector<ruvo::Entity> before = document->data().objects;
    viewport->selectObject(face.id);
    SurfaceWorkbench* dialog = open(SurfaceOperation::Thicken, QStringLiteral("Add Thickness"));
    ASSERT_NE(dialog, nullptr);
    // The gumball is switched off while the tool is open and must be on again after the commit.
    EXPECT_FALSE(ruvo::gumballSwitch(*viewport));
    ASSERT_EQ(dialog->picks.size(), 1u);
    EXPECT_EQ(dialog->pickedLabel->text(), QStringLiteral("1 picked · Panel"));
    // One fixed pick: the preview starts by itself.
    ASSERT_TRUE(waitUntil([&] { return dialog->previewEntity.has_value(); }));
    EXPECT_EQ(dialog->resultLabel->text(), QStringLiteral("A closed solid is ready."));
    EXPECT_EQ(dialog->stepLabel->text(), QStringLiteral("Check the blue preview, then click Apply."));
    EXPECT_TRUE(dialog->applyButton->isEnabled());
    // A further pick is refused.
    EXPECT_FALSE(dialog->addPick(ruvo::SelectionItem{face.id, 1, 1}, std::nullopt, false));

    // Counted just before Apply, so the check below proves that adding the solid and hiding the
    // input make one step together.
    const std::size_t steps = document->steps().size();
    dialog->applyButton->click();
    EXPECT_EQ(current(), nullptr);
    ASSERT_EQ(document->steps().size(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Add Thickness"));
    const auto& objects = document->data().objects;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_FALSE(objects[0].visible); // the input is hidden in the same step
    // The thickness was left at its default of 10, so a 200 by 100 panel becomes a solid of 200000
    // cubic millimetres.
    EXPECT_NEAR(volumeOf(ruvo::worldPlacedEntity(objects, objects[1])), 200.0 * 100.0 * 10.0, 1e-3);
    // After the commit the new solid is selected as a whole object, replacing the selection of the
    // now hidden input.
    EXPECT_EQ(viewport->selection.items, (std::vector<ruvo::SelectionItem>{{objects[1].id, 0, 0}}));
    EXPECT_TRUE(ruvo::gumballSwitch(*viewport));
    document->undo();
    EXPECT_EQ(document->data().objects, before);
}

TEST_F(WorkbenchTest, SplitPicksTheBoxInTheViewAndCutsItExactly)
{
    setObjects({wt::box(QStringLiteral("Box"), 0, 0, 0, 100, 100, 100),
                wt::box(QStringLiteral("Other"), 300, 0, 0, 100, 100, 100)});
    // The view is centred at x = 200, between the box starting at 0 and the one starting at 300,
    // so both can be reached by a click.
    lookFront({200, 0, 50}, 800);
    SurfaceWorkbench* dialog = open(SurfaceOperation::Split, QStringLiteral("Split"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->stepLabel->text(), QStringLiteral("① Click the surface or solid you want to split."));

    click(screen(1000, 0, 900)); // nothing there
    EXPECT_TRUE(dialog->picks.empty());
    // A click on empty space is no error: the status line repeats the prompt of the current step.
    EXPECT_EQ(dialog->resultLabel->text(), dialog->stepPrompt());

    click(screen(50, 0, 50));
    ASSERT_EQ(dialog->picks.size(), 1u);
    EXPECT_EQ(dialog->picks[0].objectId, QStringLiteral("Box"));
    // Kind 0 stands for the whole object. The click landed on a face of the box, but a solid is
    // taken complete.
    EXPECT_EQ(dialog->picks[0].kind, 0u);
    EXPECT_EQ(dialog->stepLabel->text(),
              QStringLiteral("② Set the cut position and angle, then click Exact Preview. Drag across the object for a quick cut."));
    EXPECT_EQ(viewport->selection.items, (std::vector<ruvo::SelectionItem>{{QStringLiteral("Box"), 0, 0}}));
    // The target again is no cutter.
    click(screen(60, 0, 40));
    EXPECT_EQ(dialog->picks.size(), 1u);

    // Height (Z) with no tilt: Turn has no meaning.
    dialog->cutAxis->setCurrentIndex(2);
    EXPECT_FALSE(dialog->cutTurn->isEnabled());
    dialog->cutExactPreview->click();
    // Must be checked before the wait: if the calculation had not started, waiting for busy to
    // clear would succeed at once and prove nothing.
    ASSERT_TRUE(dialog->busy);
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy; }));
    EXPECT_EQ(dialog->resultLabel->text(), QStringLiteral("Split into 2 separate pieces."));
    ASSERT_EQ(dialog->pieces.size(), 2u);

    const std::size_t steps = document->steps().size();
    // Return in the viewport commits the pieces that are already calculated, the same as applying
    // them from the dialog.
    key(Qt::Key_Return);
    ASSERT_EQ(document->steps().size(), steps + 1);
    const auto& objects = document->data().objects;
    // Two original boxes plus two pieces. The pieces are appended, so they sit at indexes 2 and 3,
    // and the cut box stays in the list but hidden.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_FALSE(ruvo::findEntity(objects, QStringLiteral("Box"))->visible);
    EXPECT_TRUE(ruvo::findEntity(objects, QStringLiteral("Other"))->visible);
    EXPECT_EQ(objects[2].name, QStringLiteral("Split · 1"));
    EXPECT_EQ(objects[3].name, QStringLiteral("Split · 2"));
    for (int i : {2, 3})
        EXPECT_NEAR(volumeOf(ruvo::worldPlacedEntity(objects, objects[i])), 100.0 * 100.0 * 50.0, 1e-3);
}

TEST_F(WorkbenchTest, RefusalsLeaveTheDocumentUnchanged)
{
    ruvo::Entity locked = wt::box(QStringLiteral("Locked"), 0, 0, 0);
    locked.locked = true;
    setObjects({locked});
    lookFront({50, 0, 50}, 400);
    const std::vector<ruvo::Entity> before = document->data().objects;
    // Baseline for the whole test. The only step expected later is the one made by the outside
    // edit.
    const std::size_t steps = document->steps().size();

    SurfaceWorkbench* split = open(SurfaceOperation::Split, QStringLiteral("Split"));
    ASSERT_NE(split, nullptr);
    click(screen(50, 0, 50));
    EXPECT_TRUE(split->picks.empty());
    EXPECT_EQ(split->resultLabel->text(), QStringLiteral("請先解鎖要切割嘅物件 / Unlock the object before cutting it"));
    // Closes this dialog before the next tool is opened, so the corner checks start with a fresh
    // one.
    split->reject();

    // Typed corners: the refusals of repeated, short and extra input.
    SurfaceWorkbench* patch = open(SurfaceOperation::CornerPatch, QStringLiteral("Corners"));
    ASSERT_NE(patch, nullptr);
    // One typed entry with the total number of corners and the status text expected after it.
    struct Typed {
        const char* text;
        std::size_t corners;
        const char* status;
    };
    // The rows run in order on the same dialog, so the counts are running totals: the repeated
    // corner and the two malformed entries leave it at 1, then two good ones bring it to 3. An
    // accepted corner also clears the earlier message.
    const Typed typed[] = {
        {"0, 0, 0", 1, ""},
        {"0, 0, 0", 1, "This corner is already picked. Choose another."},
        {"100, 200", 1, "Enter three coordinates, for example 100, 200, 50."},
        {"abc", 1, "Enter three coordinates, for example 100, 200, 50."},
        {"100, 0, 0", 2, ""},
        {"100, 100, 0", 3, ""},
    };
    for (const Typed& row : typed) {
        SCOPED_TRACE(row.text);
        patch->pointCoordinates->setText(QString::fromUtf8(row.text));
        patch->addCornerButton->click();
        EXPECT_EQ(patch->corners.size(), row.corners);
        EXPECT_EQ(patch->resultLabel->text(), QString::fromUtf8(row.status));
    }
    EXPECT_EQ(patch->stepLabel->text(), QStringLiteral("Preview the triangle, or pick a fourth corner around the perimeter."));
    EXPECT_EQ(patch->pickedLabel->text(), QStringLiteral("1  ·  0, 0, 0\n2  ·  100, 0, 0\n3  ·  100, 100, 0"));
    ASSERT_TRUE(patch->guide);
    EXPECT_TRUE(patch->guide->cornerMode);

    // An outside edit makes the dialog stale: nothing is calculated or committed.
    document->add(wt::box(QStringLiteral("Added"), 500, 0, 0));
    patch->calculate();
    EXPECT_FALSE(patch->busy);
    EXPECT_EQ(patch->resultLabel->text(), QStringLiteral("The project changed. Click Start over to pick again."));
    patch->pointCoordinates->setText(QStringLiteral("0, 100, 0"));
    patch->addCornerButton->click();
    EXPECT_EQ(patch->resultLabel->text(), QStringLiteral("The project changed. Click Start over."));
    EXPECT_EQ(patch->corners.size(), 3u);
    // The extra step is the outside add; neither the refused calculation nor the refused corner
    // recorded anything.
    EXPECT_EQ(document->steps().size(), steps + 1);
    // Starting over accepts the document as it now is and drops the three corners, which had been
    // picked against the earlier state.
    patch->startOver();
    EXPECT_TRUE(patch->isCurrent());
    EXPECT_TRUE(patch->corners.empty());
    patch->reject();
    // Takes away the outside box, so what remains must equal the snapshot from the start.
    document->undo();
    EXPECT_EQ(document->data().objects, before);
}

TEST_F(WorkbenchTest, ResultArrivingAfterAnOutsideEditIsDropped)
{
    ruvo::Entity face = standingFace(QStringLiteral("Panel"), 200.0, 100.0);
    setObjects({face, wt::box(QStringLiteral("Box"), 500, 0, 0)});
    viewport->selectObject(face.id);
    SurfaceWorkbench* dialog = open(SurfaceOperation::Offset, QStringLiteral("Offset"));
    ASSERT_NE(dialog, nullptr);
    // Stops the automatic preview so that the calculation started on the next line is the only one
    // running.
    dialog->previewTimer.stop();
    dialog->calculate();
    ASSERT_TRUE(dialog->busy);
    // Changes the box, which is not the picked panel. Any edit to the document during the
    // calculation outdates the result, even when its inputs are untouched.
    document->edit(QStringLiteral("Box"), [](ruvo::Entity& e) { e.name = QStringLiteral("Moved"); }, "Rename");
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy; }));
    EXPECT_EQ(dialog->resultLabel->text(), QStringLiteral("The project or tool changed. Pick again."));
    EXPECT_FALSE(dialog->previewEntity);
    // With no preview held, committing must do nothing, so the document still has its two objects.
    dialog->commit();
    EXPECT_EQ(document->data().objects.size(), 2u);
}

TEST_F(WorkbenchTest, KeysBackAndCloseRestoreTheSelection)
{
    ruvo::Entity a = standingFace(QStringLiteral("A"), 200.0, 100.0);
    ruvo::Entity b = standingFace(QStringLiteral("B"), 200.0, 100.0);
    // Raises B to z = 300 to 400, clear of A at 0 to 100.
    b.position = {0, 0, 300};
    setObjects({a, b});
    viewport->setSelection({{a.id, 0, 0}, {b.id, 0, 0}});
    // Saved to compare after the last dialog has closed, since the tools change the selection
    // while they work.
    const auto initial = viewport->selection.items;
    SurfaceWorkbench* dialog = open(SurfaceOperation::Sew, QStringLiteral("Sew"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->picks.size(), 2u);
    EXPECT_EQ(dialog->pickedLabel->text(), QStringLiteral("2 picked · A、B"));
    // Backspace drops one pick, and the viewport's selection shrinks with it. Sew cannot run on
    // the single sheet left, so Preview is disabled.
    key(Qt::Key_Backspace);
    EXPECT_EQ(dialog->picks.size(), 1u);
    EXPECT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_FALSE(dialog->previewButton->isEnabled());

    // The same entry raises the open dialog; another replaces it.
    EXPECT_EQ(open(SurfaceOperation::Sew, QStringLiteral("Sew")), dialog);
    SurfaceWorkbench* other = open(SurfaceOperation::Cap, QStringLiteral("Cap"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, dialog);
    // findChildren also returns hidden dialogs, so the count is only checked from below.
    EXPECT_EQ(window->findChildren<QDialog*>(QStringLiteral("surfaceWorkbench")).size() >= 1, true);
    EXPECT_EQ(other->picks.size(), 2u); // the first dialog put the selection back before closing
    key(Qt::Key_Escape);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(viewport->selection.items, initial);
    EXPECT_TRUE(ruvo::gumballSwitch(*viewport));
}

} // namespace

namespace {

// Sums the area of the entity's faces in world coordinates. It suits open sheets, which enclose no
// volume to measure.
double areaOf(const ruvo::Entity& entity)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(ruvo::entityWorldShape(entity), props);
    return props.Mass();
}

TEST_F(WorkbenchTest, TrimByADraggedLineOverwritesTheTargetWithItsFirstPiece)
{
    ruvo::Entity face = standingFace(QStringLiteral("Panel"), 200.0, 100.0);
    setObjects({face});
    lookFront({100, 0, 50}, 400);
    SurfaceWorkbench* dialog = open(SurfaceOperation::Trim, QStringLiteral("Trim Surface"));
    ASSERT_NE(dialog, nullptr);
    click(screen(50, 0, 50));
    ASSERT_EQ(dialog->picks.size(), 1u);
    EXPECT_EQ(dialog->stepLabel->text(), QStringLiteral("Pick a cutting curve or drag a cut line across the model."));

    // A vertical line dragged across the panel at x = 100.
    const QPointF top = screen(100, 0, 150);
    const QPointF bottom = screen(100, 0, -50);
    mouse(QEvent::MouseButtonPress, top, Qt::LeftButton, Qt::LeftButton);
    // A move reports NoButton as its button while the state still holds LeftButton; that is how Qt
    // describes a drag. The guide line must be showing by now.
    mouse(QEvent::MouseMove, (top + bottom) / 2.0, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(dialog->guide);
    EXPECT_TRUE(dialog->guide->isVisible());
    mouse(QEvent::MouseButtonRelease, bottom, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(dialog->cutPlane.has_value());
    // The cut plane holds the vertical line and the viewing direction along Y, so its normal lies
    // along X. The sign depends on the drag direction, hence the absolute value.
    EXPECT_NEAR(std::abs(dialog->cutPlane->second.x), 1.0, 1e-6);
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy; }));
    EXPECT_EQ(dialog->resultLabel->text(), QStringLiteral("This will create 2 separate pieces."));
    click(screen(150, 0, 50)); // a Trim showing its pieces takes no further click
    EXPECT_EQ(dialog->picks.size(), 1u);

    const std::size_t steps = document->steps().size();
    dialog->applyButton->click();
    ASSERT_EQ(document->steps().size(), steps + 1);
    const auto& objects = document->data().objects;
    ASSERT_EQ(objects.size(), 2u);
    // The first piece takes over the target's entry with its id and name, and stays visible; only
    // the second piece is a new object.
    EXPECT_EQ(objects[0].id, face.id);
    EXPECT_EQ(objects[0].name, QStringLiteral("Panel"));
    EXPECT_EQ(objects[1].name, QStringLiteral("Panel · 2"));
    EXPECT_TRUE(objects[0].visible);
    EXPECT_NEAR(areaOf(objects[0]) + areaOf(objects[1]), 200.0 * 100.0, 1e-6);
    // Cutting the 200 wide panel at x = 100 gives two halves of 10000 each, and together they must
    // keep the original 20000.
    EXPECT_NEAR(areaOf(objects[0]), 100.0 * 100.0, 1e-6);
}

TEST_F(WorkbenchTest, InspectShowsTheStatisticsAndOffersNothingToApply)
{
    setObjects({wt::box(QStringLiteral("Box"), 0, 0, 0, 100, 200, 300)});
    viewport->selectObject(QStringLiteral("Box"));
    SurfaceWorkbench* dialog = open(SurfaceOperation::Inspect, QStringLiteral("Inspect"));
    ASSERT_NE(dialog, nullptr);
    // Both conditions are needed: before the automatic calculation begins, busy is already false
    // but the label is still empty.
    ASSERT_TRUE(waitUntil([&] { return !dialog->resultLabel->text().isEmpty() && !dialog->busy; }));
    // For 100 by 200 by 300 the edges add up to 4 × 600 = 2400, the faces to 2 × (20000 + 30000 +
    // 60000) = 220000, and the volume is 6000000.
    EXPECT_EQ(dialog->resultLabel->text(),
              QStringLiteral("Valid geometry · 8 vertices · 12 edges · 6 faces · 1 shells · 1 solids\n"
                             "Free edges 0 · non-manifold edges 0\n"
                             "Length 2400 mm · Area 220000 mm² · Volume 6000000 mm³"));
    EXPECT_FALSE(dialog->previewShown);
    const std::size_t steps = document->steps().size();
    // Called directly because the Apply button is hidden for this operation. It must not record a
    // step.
    dialog->commit();
    EXPECT_EQ(document->steps().size(), steps);
}

} // namespace

namespace {

ruvo::Entity curve(const QString& id, const TopoDS_Shape& shape)
{
    ruvo::Entity entity = ruvo::makeBrepEntity(shape, id, QString(), {});
    // Replaces the id with the readable name, so the picks below can refer to the object by a
    // literal.
    entity.id = id;
    return entity;
}

// Two standing faces sewn along x = 100, above the other objects.
TopoDS_Shape twoFaceShell()
{
    // The two squares share the edge from z = 1000 to 1100 at x = 100. Sewing joins them there,
    // and Perform has to run before the sewn shape can be read.
    BRepBuilderAPI_Sewing sewing;
    for (double x : {0.0, 100.0})
        sewing.Add(BRepBuilderAPI_MakeFace(surfaces_test::polygon({gp_Pnt(x, 0, 1000), gp_Pnt(x + 100, 0, 1000),
                                                                   gp_Pnt(x + 100, 0, 1100), gp_Pnt(x, 0, 1100)}))
                       .Face());
    sewing.Perform();
    return sewing.SewedShape();
}

TEST_F(WorkbenchTest, PicksTakeTheRoleOfTheirStep)
{
    // Two edges meeting at a right angle at (300, 500, 0), picked one at a time as the parts of a
    // sweep path.
    TopoDS_Compound rails = surfaces_test::compound(
        {surfaces_test::line(gp_Pnt(0, 500, 0), gp_Pnt(300, 500, 0)), surfaces_test::line(gp_Pnt(300, 500, 0), gp_Pnt(300, 800, 0))});
    setObjects({curve(QStringLiteral("Low"), surfaces_test::circleWire(50.0, 0.0)),
                curve(QStringLiteral("High"), surfaces_test::circleWire(80.0, 200.0)),
                curve(QStringLiteral("Rails"), rails), standingFace(QStringLiteral("Panel"), 200.0, 100.0),
                wt::box(QStringLiteral("Box"), 600, 0, 0), curve(QStringLiteral("Shell"), twoFaceShell())});
    // The panel keeps the id it was created with, unlike the curves, so it is read back from its
    // place in the list.
    const QString panel = document->data().objects[3].id;

    // Sweep: the first pick is the path, later ones profiles unless Shift is held.
    SurfaceWorkbench* sweep = open(SurfaceOperation::Sweep, QStringLiteral("Sweep"));
    ASSERT_NE(sweep, nullptr);
    // A pick is an object id, a kind and an index within the object. The last argument stands for
    // Shift being held.
    EXPECT_TRUE(sweep->addPick({QStringLiteral("Rails"), 2, 1}, std::nullopt, false));
    EXPECT_TRUE(sweep->picks[0].path);
    EXPECT_EQ(sweep->picks[0].kind, 2u); // an edge of a compound of edges stays an edge
    // addPick is called without a click here, so the test calls picksChanged itself to refresh the
    // label and buttons. A path without a profile is not yet enough for a preview.
    sweep->picksChanged();
    EXPECT_FALSE(sweep->previewButton->isEnabled());
    // Shift adds the second rail to the path; without it the edge would have become a profile.
    EXPECT_TRUE(sweep->addPick({QStringLiteral("Rails"), 2, 2}, std::nullopt, true));
    EXPECT_TRUE(sweep->addPick({QStringLiteral("Low"), 0, 0}, std::nullopt, false));
    EXPECT_FALSE(sweep->addPick({QStringLiteral("Low"), 0, 0}, std::nullopt, false)); // the same pick twice
    sweep->picksChanged();
    EXPECT_EQ(sweep->pickedLabel->text(), QStringLiteral("Path 2 · Profiles 1"));
    EXPECT_TRUE(sweep->previewButton->isEnabled());
    sweep->reject();

    // Split refuses its target as the cutter; Trim takes an edge of its target.
    SurfaceWorkbench* split = open(SurfaceOperation::Split, QStringLiteral("Split"));
    ASSERT_NE(split, nullptr);
    EXPECT_TRUE(split->addPick({QStringLiteral("Box"), 1, 2}, std::nullopt, false));
    EXPECT_EQ(split->picks[0].kind, 0u); // a solid is cut whole
    EXPECT_FALSE(split->addPick({QStringLiteral("Box"), 2, 1}, std::nullopt, false));
    split->reject();
    SurfaceWorkbench* trim = open(SurfaceOperation::Trim, QStringLiteral("Trim"));
    ASSERT_NE(trim, nullptr);
    // A face of the shell was picked, yet the target is stored as the whole object. One of its
    // edges can still be added as the cutter, because the shell has more than one face.
    EXPECT_TRUE(trim->addPick({QStringLiteral("Shell"), 1, 1}, std::nullopt, false));
    EXPECT_EQ(trim->picks[0].kind, 0u);
    EXPECT_TRUE(trim->addPick({QStringLiteral("Shell"), 2, 1}, std::nullopt, false));
    trim->reject();
    // On a one-face target the edge widens to the whole object: the target itself, refused.
    trim = open(SurfaceOperation::Trim, QStringLiteral("Trim"));
    ASSERT_NE(trim, nullptr);
    EXPECT_TRUE(trim->addPick({panel, 0, 0}, std::nullopt, false));
    EXPECT_FALSE(trim->addPick({panel, 2, 1}, std::nullopt, false));
    trim->reject();

    // Extend: only an edge of the picked face, and only one of its four sides.
    SurfaceWorkbench* extend = open(SurfaceOperation::Extend, QStringLiteral("Extend"));
    ASSERT_NE(extend, nullptr);
    EXPECT_TRUE(extend->addPick({panel, 0, 0}, std::nullopt, false));
    EXPECT_FALSE(extend->addPick({QStringLiteral("Box"), 2, 1}, std::nullopt, false));
    EXPECT_FALSE(extend->addPick({panel, 1, 1}, std::nullopt, false));
    EXPECT_TRUE(extend->addPick({panel, 2, 1}, std::nullopt, false));
    extend->reject();

    // Loft in finish mode previews after two outlines and invites more.
    SurfaceWorkbench* loft = open(SurfaceOperation::Loft, QStringLiteral("Connect Outlines"), true);
    ASSERT_NE(loft, nullptr);
    EXPECT_TRUE(loft->addPick({QStringLiteral("Low"), 0, 0}, std::nullopt, false));
    loft->picksChanged();
    // One outline must not start the preview timer; the second one does. The timer is checked
    // right after picksChanged, before the wait lets it fire.
    EXPECT_FALSE(loft->previewTimer.isActive());
    EXPECT_TRUE(loft->addPick({QStringLiteral("High"), 0, 0}, std::nullopt, false));
    loft->picksChanged();
    EXPECT_TRUE(loft->previewTimer.isActive());
    ASSERT_TRUE(waitUntil([&] { return loft->previewEntity.has_value(); }));
    EXPECT_EQ(loft->stepLabel->text(), QStringLiteral("Pick another outline or choose Finish to accept the blue preview."));
    // The two circles, radius 50 and 80, are joined by a single side face.
    EXPECT_EQ(loft->resultLabel->text(), QStringLiteral("Preview contains 1 faces."));
    loft->reject();
    // None of the tools above was applied, so picking, previewing and rejecting must leave the
    // undo history empty.
    EXPECT_EQ(document->steps().size(), 0u);
}

TEST_F(WorkbenchTest, ClicksOnVerticesAndInsideGroupsAddNothing)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("Group");
    group.name = QStringLiteral("Group");
    ruvo::Entity inside = wt::box(QStringLiteral("Inside"), 0, 0, 0);
    // Makes the box a child of the group, so a click on its geometry meets the group rather than a
    // free object.
    inside.parentId = group.id;
    setObjects({group, inside});
    lookFront({50, 0, 50}, 400);
    SurfaceWorkbench* dialog = open(SurfaceOperation::Fill, QStringLiteral("Fill"));
    ASSERT_NE(dialog, nullptr);
    click(screen(50, 0, 50));
    EXPECT_TRUE(dialog->picks.empty());
    EXPECT_EQ(dialog->resultLabel->text(),
              QStringLiteral("Close this tool and double-click the group before picking its geometry."));
    // Kind 3 is a vertex, which the tool does not accept as a pick even when it is passed in
    // directly.
    EXPECT_FALSE(dialog->addPick({QStringLiteral("Inside"), 3, 1}, std::nullopt, false));
}

} // namespace
