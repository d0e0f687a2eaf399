// The gumball steps aside while the surface control editor or a surface
// workbench has the view, and comes back as the user left it: checked on the
// view's pixels and on the geometry a press where its handle was would change.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"
#include "tests/surfaces/surface_fixtures.h"

#include "geometry/exact/entity_shape.h"
#include "viewport/display/selection_gizmo.h"
#include "viewport/widget/viewport_transform_state.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <cmath>

namespace {

using varno_test::waitUntil;

// A 7 × 7 pole NURBS sheet, 300 mm square, standing in the XZ plane.
ruvo::Entity sheet()
{
    ruvo::Entity entity = ruvo::makeBrepEntity(surfaces_test::standingPatch(), QStringLiteral("Sheet"), QString(), {});
    entity.id = QStringLiteral("Sheet");
    return entity;
}

// A flat 300 × 300 face standing in the XZ plane, for the Thicken workbench.
ruvo::Entity panel()
{
    BRepBuilderAPI_MakePolygon outline(gp_Pnt(0, 0, 0), gp_Pnt(300, 0, 0), gp_Pnt(300, 0, 300), gp_Pnt(0, 0, 300),
                                       Standard_True);
    ruvo::Entity entity =
        ruvo::makeBrepEntity(BRepBuilderAPI_MakeFace(outline.Wire()).Face(), QStringLiteral("Panel"), QString(), {});
    entity.id = QStringLiteral("Panel");
    return entity;
}

class SurfaceGumballTest : public shell_test::ShownWindowTest {
protected:
    // The window seen from the front on the 300 mm square, the keyboard in the view.
    ruvo::MainWindow& start(ruvo::Entity object)
    {
        ruvo::MainWindow& main = shown({std::move(object)});
        QApplication::setActiveWindow(&main);
        look(*main.viewport, 1, {150, 0, 150}, 800);
        main.viewport->setFocus(Qt::OtherFocusReason);
        return main;
    }

    // Where the view draws the X scale square of the gumball now.
    static QPointF xScaleSquare(ruvo::Viewport& view)
    {
        view.grab();
        for (const ruvo::GizmoHandle& handle : view.transformState->gizmo.handles)
            if (handle.kind == ruvo::GizmoHandleKind::axisScale && handle.axis == 0)
                return handle.screenPoints.front();
        ADD_FAILURE() << "no X scale square is shown";
        return {};
    }

    // Pixels of the gumball's X colour within 6 pixels of `at` in the view as shown, its overlays included.
    static int redAround(ruvo::Viewport& view, QPointF at)
    {
        const QImage frame = view.grab().toImage();
        const QColor red(QStringLiteral("#F46B72"));
        int count = 0;
        for (int dy = -6; dy <= 6; ++dy) {
            for (int dx = -6; dx <= 6; ++dx) {
                const QColor c = frame.pixelColor(qRound(at.x()) + dx, qRound(at.y()) + dy);
                count += std::abs(c.red() - red.red()) <= 24 && std::abs(c.green() - red.green()) <= 24
                    && std::abs(c.blue() - red.blue()) <= 24;
            }
        }
        return count;
    }

    static QCheckBox* gumballBox(ruvo::MainWindow& main)
    {
        for (QCheckBox* each : main.findChildren<QCheckBox*>())
            if (each->text() == QStringLiteral("Gumball"))
                return each;
        return nullptr;
    }

    static QWidget* editor(ruvo::Viewport& view)
    {
        return view.findChild<QWidget*>(QStringLiteral("surfaceControlEditor"), Qt::FindDirectChildrenOnly);
    }

    static QAbstractButton* buttonNamed(QWidget& dialog, const QString& text)
    {
        for (QAbstractButton* each : dialog.findChildren<QAbstractButton*>())
            if (each->text() == text)
                return each;
        return nullptr;
    }

    static QDialog* workbench(ruvo::MainWindow& main)
    {
        for (QDialog* each : main.findChildren<QDialog*>(QStringLiteral("surfaceWorkbench")))
            if (each->isVisible())
                return each;
        return nullptr;
    }

    // Clicks the object where it shows at the world point, so it is the selection.
    static void select(ruvo::Viewport& view, const ruvo::Vec3& on)
    {
        mouse(view, QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton);
        click(view, view.projectToScreen(on));
        mouse(view, QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton);
    }
};

TEST_F(SurfaceGumballTest, TheControlEditorHidesTheGumballAndItsHandlesUntilItCloses)
{
    ruvo::MainWindow& main = start(sheet());
    ruvo::Viewport& view = *main.viewport;
    const ruvo::Entity before = main.document.data().objects.front();
    select(view, {75, 0, 75});
    ASSERT_EQ(view.selectedId(), QStringLiteral("Sheet"));
    const QPointF square = xScaleSquare(view);
    ASSERT_GT(redAround(view, square), 40) << "the probe sees the square while the gumball is on";

    main.command(QStringLiteral("surfaceEditControls"))->trigger();
    ASSERT_TRUE(editor(view)) << messages.join('\n').toStdString();
    EXPECT_LT(redAround(view, square), 5);
    // Only the surface's own poles answer a press now, and none sits under the square.
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            const QPointF pole = view.projectToScreen({50.0 * i, 0, 50.0 * j});
            ASSERT_GT(std::hypot(pole.x() - square.x(), pole.y() - square.y()), 12.0) << i << "," << j;
        }
    }

    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !editor(view); }));
    EXPECT_GT(redAround(view, square), 40);

    // A drag from where the X scale square was neither stretches the surface nor records a step.
    main.command(QStringLiteral("surfaceEditControls"))->trigger();
    ASSERT_TRUE(editor(view)) << messages.join('\n').toStdString();
    const std::size_t steps = main.document.undoIndex();
    mouse(view, QEvent::MouseMove, square, Qt::NoButton, Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, square, Qt::LeftButton, Qt::LeftButton);
    for (int dx = 10; dx <= 80; dx += 10)
        mouse(view, QEvent::MouseMove, square + QPointF(dx, 0), Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, square + QPointF(80, 0), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(main.document.undoIndex(), steps);
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_TRUE(main.document.data().objects.front() == before);
    if (editor(view))
        QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !editor(view); }));

    // A user who had switched the gumball off finds it off after the editor.
    main.command(QStringLiteral("gumballToggle"))->trigger();
    ASSERT_FALSE(gumballBox(main)->isChecked());
    select(view, {75, 0, 75});
    ASSERT_EQ(view.selectedId(), QStringLiteral("Sheet"));
    EXPECT_LT(redAround(view, square), 5);
    main.command(QStringLiteral("surfaceEditControls"))->trigger();
    ASSERT_TRUE(editor(view)) << messages.join('\n').toStdString();
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !editor(view); }));
    EXPECT_LT(redAround(view, square), 5);
    EXPECT_FALSE(gumballBox(main)->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(SurfaceGumballTest, AWorkbenchHidesTheGumballUntilItIsCancelledOrApplied)
{
    struct Case {
        const char* name;
        bool gumballOn;
        bool apply;
    };
    const Case cases[] = {
        {"on, cancelled", true, false},
        {"on, applied", true, true},
        {"off, cancelled", false, false},
        {"off, applied", false, true},
    };
    ruvo::MainWindow& main = start(panel());
    ruvo::Viewport& view = *main.viewport;
    const ruvo::ProjectData initial = main.document.data();
    select(view, {150, 0, 150});
    ASSERT_EQ(view.selectedId(), QStringLiteral("Panel"));
    // Thickening along y moves nothing on a front view: the solid's square shows where the panel's did.
    const QPointF square = xScaleSquare(view);
    ASSERT_GT(redAround(view, square), 40);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.document.reset(initial);
        main.refresh();
        if (gumballBox(main)->isChecked() != c.gumballOn)
            main.command(QStringLiteral("gumballToggle"))->trigger();
        select(view, {150, 0, 150});
        ASSERT_EQ(view.selectedId(), QStringLiteral("Panel"));

        main.command(QStringLiteral("surfaceThicken"))->trigger();
        QPointer<QDialog> dialog = workbench(main);
        ASSERT_TRUE(dialog) << messages.join('\n').toStdString();
        EXPECT_LT(redAround(view, square), 5);
        if (c.apply) {
            auto* apply = dialog->findChild<QAbstractButton*>(QStringLiteral("surfaceApply"));
            ASSERT_TRUE(waitUntil([&] { return apply->isEnabled(); }));
            QTest::mouseClick(apply, Qt::LeftButton);
            ASSERT_EQ(main.document.data().objects.size(), 2u) << messages.join('\n').toStdString();
            EXPECT_EQ(view.selectedId(), main.document.data().objects.back().id);
        } else {
            QAbstractButton* cancel = buttonNamed(*dialog, QStringLiteral("Cancel"));
            ASSERT_TRUE(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
            EXPECT_EQ(view.selectedId(), QStringLiteral("Panel"));
        }
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
        if (c.gumballOn)
            EXPECT_GT(redAround(view, square), 40);
        else
            EXPECT_LT(redAround(view, square), 5);
        EXPECT_EQ(gumballBox(main)->isChecked(), c.gumballOn);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A workbench and the control editor holding the gumball off at once give it
// back as the user had it once both are closed, whichever opens or closes
// first; the toolbar box shows what the view shows at every step.
TEST_F(SurfaceGumballTest, OverlappingHoldsEndWithTheUsersSwitchAndTheBoxShowsTheView)
{
    struct Case {
        const char* name;
        bool gumballOn;
        bool editorFirst;
        bool workbenchClosesFirst;
    };
    // The editor closes by Esc in the view; opened under a workbench, whose
    // Esc comes first, it closes first by its command chosen again.
    const Case cases[] = {
        {"workbench, editor; Cancel, Esc", true, false, true},
        {"workbench, editor; Esc, Cancel", true, false, false},
        {"editor, workbench; Esc, Esc", true, true, true},
        {"editor, workbench; command, Cancel", true, true, false},
        {"switched off; workbench, editor; Cancel, Esc", false, false, true},
        {"switched off; editor, workbench; command, Cancel", false, true, false},
    };
    ruvo::MainWindow& main = start(sheet());
    ruvo::Viewport& view = *main.viewport;
    QCheckBox* box = gumballBox(main);
    ASSERT_TRUE(box);
    select(view, {75, 0, 75});
    ASSERT_EQ(view.selectedId(), QStringLiteral("Sheet"));
    const QPointF square = xScaleSquare(view);
    ASSERT_GT(redAround(view, square), 40);

    // The box and the view's pixels agree, and both say `on`.
    const auto showing = [&](bool on) {
        const int red = redAround(view, square);
        EXPECT_EQ(red > 40, on) << red << " pixels of the X colour";
        EXPECT_TRUE(red > 40 || red < 5) << red << " pixels of the X colour";
        EXPECT_EQ(box->isChecked(), red > 40);
    };
    const auto openWorkbench = [&] {
        main.command(QStringLiteral("surfaceSew"))->trigger();
        ASSERT_TRUE(workbench(main)) << messages.join('\n').toStdString();
    };
    const auto openEditor = [&] {
        main.command(QStringLiteral("surfaceEditControls"))->trigger();
        ASSERT_TRUE(editor(view)) << messages.join('\n').toStdString();
    };
    const auto closeWorkbench = [&](bool byEscape) {
        QPointer<QDialog> dialog = workbench(main);
        ASSERT_TRUE(dialog);
        if (byEscape) {
            QTest::keyClick(&view, Qt::Key_Escape);
        } else {
            QAbstractButton* cancel = buttonNamed(*dialog, QStringLiteral("Cancel"));
            ASSERT_TRUE(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    };
    const auto closeEditor = [&](bool byCommand) {
        ASSERT_TRUE(editor(view));
        if (byCommand)
            main.command(QStringLiteral("surfaceEditControls"))->trigger();
        else
            QTest::keyClick(&view, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !editor(view); }));
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (box->isChecked() != c.gumballOn)
            main.command(QStringLiteral("gumballToggle"))->trigger();
        select(view, {75, 0, 75});
        ASSERT_EQ(view.selectedId(), QStringLiteral("Sheet"));
        showing(c.gumballOn);

        if (c.editorFirst)
            openEditor();
        else
            openWorkbench();
        showing(false);
        if (c.editorFirst)
            openWorkbench();
        else
            openEditor();
        ASSERT_TRUE(editor(view) && workbench(main)) << "both hold the view";
        showing(false);

        if (c.workbenchClosesFirst)
            closeWorkbench(c.editorFirst);
        else
            closeEditor(c.editorFirst);
        ASSERT_NE(!editor(view), !workbench(main)) << "one still holds the view";
        showing(false);
        if (c.workbenchClosesFirst)
            closeEditor(false);
        else
            closeWorkbench(false);
        ASSERT_FALSE(editor(view) || workbench(main));

        // A later selection shows the gumball as the user had it.
        click(view, QPointF(8, view.height() - 8));
        ASSERT_TRUE(view.selection.items.empty());
        select(view, {75, 0, 75});
        ASSERT_EQ(view.selectedId(), QStringLiteral("Sheet"));
        showing(c.gumballOn);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace

// Closing the program with the editor still open: the view goes while the
// editor watches it, and neither may touch the other half gone.
TEST_F(SurfaceGumballTest, TheWindowClosesWithTheControlEditorOpen)
{
    ruvo::MainWindow& main = start(sheet());
    ruvo::Viewport& view = *main.viewport;
    select(view, {75, 0, 75});
    ASSERT_EQ(view.selectedId(), QStringLiteral("Sheet"));
    main.command(QStringLiteral("surfaceEditControls"))->trigger();
    QPointer<QWidget> open = editor(view);
    ASSERT_TRUE(open) << messages.join('\n').toStdString();
    window.reset();
    EXPECT_FALSE(open);
}
