// The boxes of the drawing-plane and modelling-options toolbars under the real
// wheel and keyboard: a wheel turn over a box it has not been given changes
// nothing and leaves the keys with the view; Enter or Escape in a box hands
// the keyboard back to the view, so "R" then typed dimensions start a
// rectangle and reach the measurements box.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/system_wheel.h"
#include "tests/support/wait_until.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <functional>

namespace {

using varno_test::waitUntil;

class ToolbarBoxesTest : public shell_test::ShownWindowTest {
protected:
    ruvo::MainWindow& start()
    {
        ruvo::MainWindow& main = shown({});
        main.resize(1260, 900);
        // Each bar on a row of its own, so that none of its boxes goes into the overflow menu.
        for (const char* bar : {"planeToolbar", "modelOptions"})
            main.insertToolBarBreak(main.findChild<QToolBar*>(QString::fromLatin1(bar)));
        EXPECT_TRUE(waitUntil([&] {
            const QList<QWidget*> all = boxes(main);
            return std::all_of(all.begin(), all.end(), [](QWidget* box) { return varno_test::underItsCentre(box); });
        }, 5000));
        QApplication::setActiveWindow(&main);
        main.viewport->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(waitUntil([&] { return main.viewport->hasFocus(); }, 5000));
        return main;
    }

    // The boxes of both bars, left to right.
    static QList<QWidget*> boxes(ruvo::MainWindow& main)
    {
        QList<QWidget*> found;
        for (const char* bar : {"planeToolbar", "modelOptions"})
            for (QWidget* each : main.findChild<QToolBar*>(QString::fromLatin1(bar))->findChildren<QWidget*>())
                if (qobject_cast<QComboBox*>(each) || qobject_cast<QAbstractSpinBox*>(each))
                    found.append(each);
        return found;
    }

    static QDoubleSpinBox* planeOffset(ruvo::MainWindow& main)
    {
        return main.findChild<QToolBar*>(QStringLiteral("planeToolbar"))->findChild<QDoubleSpinBox*>();
    }

    // Keys as the keyboard sends them: to whatever has the focus.
    static void type(const QString& keys)
    {
        for (const QChar key : keys) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus) << "no widget has the keyboard";
            QTest::keyClick(focus, key.toLatin1());
        }
    }
    static void press(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "no widget has the keyboard";
        QTest::keyClick(focus, key);
        QCoreApplication::processEvents();
    }

    // What the boxes set in the view.
    struct ViewValues {
        int plane;
        double offset;
        int sides;
        int display;
        bool automatic;
        int pickKind;
        bool localAxes;
        bool edgeAligned;
        bool operator==(const ViewValues&) const = default;
    };
    static ViewValues values(ruvo::Viewport& view)
    {
        return {view.drawState->workPlane, view.drawState->workPlaneOffset, view.drawState->polygonSideCount,
            view.displayState->displayMode, view.selectionState->selectionAutoMode, view.selection.pickKind,
            view.transformState->gizmoLocalOrientation, view.property("polygonEdgeAligned").toBool()};
    }
};

TEST_F(ToolbarBoxesTest, TheWheelOverAToolbarBoxChangesNothingAndTheKeysStayWithTheView)
{
    ruvo::MainWindow& main = start();
    ruvo::Viewport& view = *main.viewport;
    const ViewValues before = values(view);
    const QList<QWidget*> all = boxes(main);
    ASSERT_EQ(all.size(), 7) << "work plane, offset, selection, display, axes, sides, polygon alignment";
    for (const int angle : {-120, 120}) {
        int turned = 0;
        for (const char* bar : {"planeToolbar", "modelOptions"}) {
            const varno_test::WheelSweep sweep
                = varno_test::wheelOverValuedControls(main.findChild<QToolBar*>(QString::fromLatin1(bar)), angle);
            turned += sweep.turned;
            EXPECT_TRUE(sweep.changed.isEmpty()) << sweep.changed.join(QStringLiteral(", ")).toStdString();
        }
        EXPECT_EQ(turned, all.size());
        EXPECT_EQ(values(view), before);
        EXPECT_TRUE(view.hasFocus());
    }

    // The keys go on to the view: R starts a rectangle, the plane stays put.
    type(QStringLiteral("r"));
    EXPECT_EQ(view.toolState->tool, 2);
    EXPECT_EQ(view.drawState->workPlaneOffset, 0.0);
    EXPECT_EQ(planeOffset(main)->value(), 0.0);
}

TEST_F(ToolbarBoxesTest, EnterOrEscapeInAToolbarBoxGivesTheKeyboardBackToTheView)
{
    ruvo::MainWindow& main = start();
    ruvo::Viewport& view = *main.viewport;
    const auto spin = [](QAbstractSpinBox* box, const char* text, Qt::Key end) {
        return [box, text, end] {
            QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
            ASSERT_TRUE(box->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(QString::fromLatin1(text));
            press(end);
        };
    };
    // A list is opened with a click and chosen from with the keys.
    const auto list = [&main](const char* name, QList<Qt::Key> keys) {
        return [&main, name, keys] {
            auto* box = main.findChild<QComboBox*>(QString::fromLatin1(name));
            ASSERT_TRUE(box);
            QTest::mouseClick(box, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return box->view()->isVisible(); }, 5000));
            for (const Qt::Key key : keys)
                press(key);
            ASSERT_TRUE(waitUntil([&] { return !box->view()->isVisible(); }, 5000));
        };
    };
    struct Case {
        const char* what;
        std::function<void()> use;
        std::function<bool(const ViewValues&)> done;
    };
    auto* sides = main.findChild<QSpinBox*>(QStringLiteral("polygonSides"));
    const Case cases[] = {
        {"offset, Enter", spin(planeOffset(main), "1500", Qt::Key_Return),
            [](const ViewValues& v) { return v.offset == 1500.0; }},
        {"sides, Escape", spin(sides, "8", Qt::Key_Escape), [](const ViewValues& v) { return v.sides == 8; }},
        {"display list, Enter", list("displayMode", {Qt::Key_Down, Qt::Key_Return}),
            [](const ViewValues& v) { return v.display == 1; }},
        {"selection list, Escape", list("selectionMode", {Qt::Key_Down, Qt::Key_Escape}),
            [](const ViewValues& v) { return v.automatic && v.pickKind == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.use();
        EXPECT_TRUE(waitUntil([&] { return view.hasFocus(); }, 5000));
        EXPECT_TRUE(c.done(values(view)));
    }

    // "R 5200,3800": the rectangle tool, and the typed size in the measurements box.
    type(QStringLiteral("r5200,3800"));
    EXPECT_EQ(view.toolState->tool, 2);
    EXPECT_EQ(main.measurementInput->text(), QStringLiteral("5200,3800"));
    EXPECT_EQ(view.drawState->workPlaneOffset, 1500.0);
    EXPECT_EQ(planeOffset(main)->value(), 1500.0);
}

} // namespace
