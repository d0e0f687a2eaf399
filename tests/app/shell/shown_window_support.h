#pragma once

#include "tests/app/shell/shell_test_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/viewport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

namespace shell_test {

// A slider's handle rectangle as its style lays it out.
inline QRect sliderHandle(QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = false;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// A shown window whose view has drawn once, driven by real mouse events.
class ShownWindowTest : public WindowTest {
protected:
    ruvo::MainWindow& shown(std::vector<ruvo::Entity> objects)
    {
        ruvo::MainWindow& main = withProject(std::move(objects));
        main.show();
        QElapsedTimer wait;
        wait.start();
        auto* window = main.viewport->window()->windowHandle();
        while (!(window && window->isExposed()) && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        main.viewport->grabFramebuffer();
        return main;
    }

    // An empty window in the chosen language, shown at `size` and exposed.
    ruvo::MainWindow& shownEmpty(bool english, QSize size)
    {
        ruvo::MainWindow& main = open(english);
        main.resize(size);
        main.show();
        QElapsedTimer wait;
        wait.start();
        while (!(main.windowHandle() && main.windowHandle()->isExposed()) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return main;
    }

    static void mouse(ruvo::Viewport& view, QEvent::Type type, QPointF at, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    // Hover, press and release at one widget point.
    static void click(ruvo::Viewport& view, QPointF at)
    {
        mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    // Two clicks in quick succession, as the system reports them.
    static void doubleClick(ruvo::Viewport& view, QPointF at)
    {
        click(view, at);
        mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    // A key pressed and let go on the view.
    static void key(ruvo::Viewport& view, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers);
        QApplication::sendEvent(&view, &release);
    }

    // `text` typed into the window's measurements box and entered with Return.
    static void enter(ruvo::MainWindow& main, const QString& text)
    {
        auto* box = main.findChild<QLineEdit*>(QStringLiteral("measurements"));
        ASSERT_TRUE(box);
        box->setFocus();
        box->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    }

    // The main window's command with that object name, enabled, triggered as a menu click would.
    static void command(ruvo::MainWindow& main, const char* name)
    {
        auto* action = main.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }

    // Opens the menu titled `title` on the menu bar with the mouse and clicks
    // `entry` in it, as a user does.
    static void clickMenuBarEntry(ruvo::MainWindow& main, const QString& title, QAction* entry)
    {
        QMenuBar* bar = main.menuBar();
        QAction* menuAction = nullptr;
        for (QAction* each : bar->actions())
            if (each->text() == title)
                menuAction = each;
        ASSERT_TRUE(menuAction) << title.toStdString();
        ASSERT_TRUE(entry && entry->isEnabled());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
        QMenu* menu = menuAction->menu();
        QElapsedTimer wait;
        wait.start();
        while (!menu->isVisible() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(menu->isVisible()) << title.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        QCoreApplication::processEvents();
    }

    // The object with that id chosen whole by a click on its row in the outliner.
    static void chooseInOutliner(ruvo::MainWindow& main, const QString& id)
    {
        QTreeWidget* outliner = main.outlinerTree;
        QTreeWidgetItem* row = nullptr;
        for (QTreeWidgetItem* each : outliner->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
            if (each->data(0, Qt::UserRole).toString() == id)
                row = each;
        ASSERT_TRUE(row) << id.toStdString();
        const QRect rect = outliner->visualItemRect(row);
        QTest::mouseClick(outliner->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + 30, rect.center().y()));
        ASSERT_EQ(main.viewport->selection.items, (std::vector<ruvo::SelectionItem>{{id, 0, 0}}));
    }

    // The closed group `group` holding the 100 mm box `box` at (x, 0, 0).
    static std::vector<ruvo::Entity> groupedBox(const QString& group, const QString& box, double x)
    {
        ruvo::Entity holder(ruvo::EntityKind::Group);
        holder.id = group;
        holder.name = group;
        ruvo::Entity inside = wt::box(box, x, 0, 0);
        inside.parentId = group;
        return {holder, inside};
    }

    // Looks along the standard view at `target` with `size` mm in sight.
    static void look(ruvo::Viewport& view, int standard, const ruvo::Vec3& target, double size)
    {
        view.setStandardView(standard);
        ruvo::CameraPose pose = view.cameraPose();
        pose.target = target;
        pose.distance = size;
        view.setCameraPose(pose);
        view.grabFramebuffer();
    }
};

} // namespace shell_test
