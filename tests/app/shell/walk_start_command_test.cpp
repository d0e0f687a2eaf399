/*
 * Tests how a walk's start is picked and how the walk dock steers the viewport. The picker tests
 * trigger the window's action, find the picker widget inside the viewport, send it keys directly,
 * and read the outcome from loadWalkStart() and the status bar. The dock tests open the dock
 * through its action, change its controls by object name and check the viewport's walkState after
 * each change. Key routing depends on walkMode: during a walk a page key sent to a dock control
 * goes to the viewport, and outside a walk the control handles it.
 */
#include "shell_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/walk_start_picker.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSlider>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStatusBar>

namespace {

class WalkStartCommandTest : public shell_test::WindowTest {
protected:
    ruvo::WalkStartPicker* picker(ruvo::MainWindow& main)
    {
        // The widget is looked up by object name and then cast. When no picker exists the null
        // passes through the cast, so the result also answers whether one is open.
        return dynamic_cast<ruvo::WalkStartPicker*>(
            main.viewport->findChild<QWidget*>(QStringLiteral("walkStartPicker")));
    }
    void trigger(ruvo::MainWindow& main)
    {
        main.findChild<QAction*>(QStringLiteral("walkPickStart"))->trigger();
    }
    void key(QWidget* target, int code)
    {
        // sendEvent delivers the press before it returns and needs no keyboard focus, so tests can
        // check the effect on the following line. No release is sent.
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
};

TEST_F(WalkStartCommandTest, TheViewCommandOpensOnePickerAndStoresItsStart)
{
    ruvo::MainWindow& main = withProject({});
    QAction* command = main.findChild<QAction*>(QStringLiteral("walkPickStart"));
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->isEnabled());

    trigger(main);
    ruvo::WalkStartPicker* first = picker(main);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->english);
    // The second trigger meets a picker that is already open. It must be refused with a message,
    // and the count below confirms that no second widget was added.
    trigger(main);
    EXPECT_EQ(main.statusBar()->currentMessage(), "Finish the current operation before picking a start.");
    EXPECT_EQ(main.viewport->findChildren<QWidget*>(QStringLiteral("walkStartPicker")).size(), 1);

    // Enter after a picked floor point keeps the camera's heading.
    first->start = ruvo::Vec3{500, 600, 0};
    // The yaw is changed after the picker opened, so a stored heading of 45 shows that the heading
    // is taken when Enter is pressed and not when picking began.
    main.viewport->cameraState->cameraYaw = 45;
    key(first, Qt::Key_Return);
    const auto stored = main.viewport->loadWalkStart();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->x, 500);
    EXPECT_EQ(stored->y, 600);
    EXPECT_EQ(stored->heading, 45);
    EXPECT_EQ(main.statusBar()->currentMessage(), "Walk start and heading saved locally for this project.");
}

TEST_F(WalkStartCommandTest, ABusyViewRefusesAndACancelStoresNothing)
{
    ruvo::MainWindow& main = withProject({});
    // A first point that is set makes the view count as busy, even at the origin; what matters is
    // that the optional holds a value. Resetting it below frees the view again.
    main.viewport->previewState->firstPoint = ruvo::Vec3{};
    trigger(main);
    EXPECT_FALSE(picker(main));
    EXPECT_EQ(main.statusBar()->currentMessage(), "Finish the current operation before picking a start.");

    main.viewport->previewState->firstPoint.reset();
    trigger(main);
    ASSERT_TRUE(picker(main));
    key(picker(main), Qt::Key_Escape);
    EXPECT_FALSE(main.viewport->loadWalkStart());
    // The cancelled picker is deleted later, through a posted event. No event loop runs here, so
    // those events are delivered by hand before the test checks that the widget is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(picker(main));
}

} // namespace

namespace {

class WalkDockTest : public shell_test::WindowTest {};

// Records the reason of every focus the watched widget takes.
class FocusReasons : public QObject {
public:
    // The vector is held by reference and belongs to the test, so it must outlive this filter.
    explicit FocusReasons(std::vector<Qt::FocusReason>& reasons) : reasons(reasons) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            reasons.push_back(static_cast<QFocusEvent*>(event)->reason());
        // Returning false lets the event continue to the watched widget, so recording does not
        // change how focus behaves.
        return false;
    }
    std::vector<Qt::FocusReason>& reasons;
};

TEST_F(WalkDockTest, TheWalkthroughCommandOpensTheDockAndWalks)
{
    ruvo::MainWindow& main = withProject({});
    QAction* command = main.findChild<QAction*>(QStringLiteral("walkControls"));
    ASSERT_TRUE(command);
    ASSERT_TRUE(command->isEnabled());
    main.show();
    command->trigger();
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("walkDock"));
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->windowTitle(), QString::fromUtf8("客戶漫遊"));
    EXPECT_TRUE(main.viewport->walkState->walkMode);
    auto* toggle = dock->findChild<QPushButton*>(QStringLiteral("walkToggle"));
    EXPECT_TRUE(toggle->isChecked());
    for (const char* name : {"walkPickStartButton", "walkClearStartButton", "walkCloseDoors"})
        EXPECT_TRUE(dock->findChild<QPushButton*>(QString::fromLatin1(name))) << name;

    // Collision off disables the step height at once, and the viewport follows.
    auto* collision = dock->findChild<QCheckBox*>(QStringLiteral("walkCollision"));
    auto* step = dock->findChild<QDoubleSpinBox*>(QStringLiteral("walkStepHeight"));
    ASSERT_TRUE(collision && step);
    // No events are processed between this change and the checks, so the step height box and the
    // walk state must be updated directly by the check box's signal.
    collision->setChecked(false);
    EXPECT_FALSE(step->isEnabled());
    EXPECT_FALSE(main.viewport->walkState->walkCollision);
    collision->setChecked(true);
    EXPECT_TRUE(step->isEnabled());
    step->setValue(300);
    EXPECT_EQ(main.viewport->walkState->walkStepHeight, 300);

    // A field of view set elsewhere shows in both widgets.
    main.viewport->setWalkFieldOfView(37.5);
    EXPECT_DOUBLE_EQ(dock->findChild<QDoubleSpinBox*>(QStringLiteral("walkFieldOfView"))->value(), 37.5);
    // The slider holds whole degrees, so 37.5 is shown as 38 while the spin box keeps the exact
    // value. The rounded slider must not write its 38 back.
    EXPECT_EQ(dock->findChild<QSlider*>(QStringLiteral("walkFieldOfViewSlider"))->value(), 38);

    // A new eye height re-places the walker on the floor at that height.
    dock->findChild<QDoubleSpinBox*>(QStringLiteral("walkHeight"))->setValue(1700);
    // The project is empty and its floor lies at z = 0, so an eye height of 1700 puts the eye at z
    // = 1700.
    EXPECT_NEAR(main.viewport->orbitEye().z, 1700, 0.01);

    toggle->click();
    EXPECT_FALSE(main.viewport->walkState->walkMode);
    toggle->click();
    EXPECT_TRUE(main.viewport->walkState->walkMode);
    // The second click above started the walk again, so there is a walk for the closing dock to
    // end.
    dock->close();
    EXPECT_FALSE(main.viewport->walkState->walkMode) << "closing the dock ends the walk";
}

} // namespace

namespace {

TEST_F(WalkDockTest, PageKeysOnADockControlMoveTheWalkerInstead)
{
    ruvo::MainWindow& main = withProject({});
    main.show();
    main.findChild<QAction*>(QStringLiteral("walkControls"))->trigger();
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("walkDock"));
    ASSERT_TRUE(dock && main.viewport->walkState->walkMode);
    dock->findChild<QCheckBox*>(QStringLiteral("walkCollision"))->setChecked(false);
    auto* speed = dock->findChild<QDoubleSpinBox*>(QStringLiteral("walkSpeed"));
    const double before = speed->value();
    // The view takes the focus as a shortcut would, from the control that had it.
    QApplication::setActiveWindow(&main);
    // Focus has to be on the spin box before the recorder is installed; the list then holds just
    // the focus changes caused by the key press.
    speed->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(speed->hasFocus());
    std::vector<Qt::FocusReason> reasons;
    FocusReasons recorder(reasons);
    main.viewport->installEventFilter(&recorder);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(speed, &press);
    // An unchanged speed shows that the spin box did not also step on the key that was passed to
    // the viewport.
    EXPECT_EQ(speed->value(), before);
    EXPECT_TRUE(main.viewport->walkState->walkKeys.contains(Qt::Key_PageDown)) << "the viewport got the key";
    EXPECT_TRUE(main.viewport->hasFocus());
    // Comparing the whole list demands exactly one focus change, with the shortcut reason. Taking
    // the focus twice would fail as well.
    EXPECT_EQ(reasons, (std::vector<Qt::FocusReason>{Qt::ShortcutFocusReason}));
    main.viewport->removeEventFilter(&recorder);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    // The release is sent to the spin box although the viewport now has the focus. It must be
    // passed on too, or Page Down would stay in walkKeys as if still held.
    QCoreApplication::sendEvent(speed, &release);
    EXPECT_FALSE(main.viewport->walkState->walkKeys.contains(Qt::Key_PageDown));

    // Outside the walk the control keeps its keys.
    main.viewport->setWalkMode(false);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(speed, &again);
    // With walkMode off the same key reaches the spin box, where Page Down lowers the value by
    // several steps. This relies on the starting speed being above its minimum.
    EXPECT_LT(speed->value(), before);
}

} // namespace
