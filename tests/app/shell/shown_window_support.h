#pragma once

#include "tests/app/shell/shell_test_support.h"

#include "viewport/widget/viewport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>

namespace shell_test {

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
};

} // namespace shell_test
