#pragma once

#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"

#include "mesh/core/ellipsoid_mesh.h"
#include "mesh/workbench/polygon_workbench.h"
#include "model/records/polygon_mesh.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace workbench_test {

// A closed ellipsoid mesh of radius `radius` centred at `centre`.
inline ruvo::Entity ball(const QString& id, ruvo::Vec3 centre, double radius = 120.0)
{
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    entity.id = id;
    const ruvo::PolygonMesh mesh = ruvo::makeEllipsoidMesh({radius, radius, radius}, 16, 8);
    entity.geometryData = ruvo::encodePolygonMeshData(mesh);
    entity.width = entity.depth = entity.height = 2.0 * radius;
    entity.position = {centre.x, centre.y, centre.z};
    return entity;
}

using varno_test::waitUntil;

// The shown main window with the workbench open from the Tools menu.
class WorkbenchWindowTest : public shell_test::ShownWindowTest {
protected:
    void TearDown() override
    {
        modalPoll.stop();
        ShownWindowTest::TearDown();
    }

    // Answers the next modal dialog of type T once it is up.
    template <class T>
    void whenModal(std::function<void(T*)> answer)
    {
        modalPoll.disconnect();
        QObject::connect(&modalPoll, &QTimer::timeout, [this, answer] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                modalPoll.stop();
                answer(dialog);
            }
        });
        modalPoll.start(10);
    }

    ruvo::PolygonWorkbench& openWorkbench(ruvo::MainWindow& main)
    {
        command(main, "openPolygonWorkbench");
        auto* dock = main.findChild<ruvo::PolygonWorkbench*>(QStringLiteral("polygonWorkbench"));
        EXPECT_TRUE(dock);
        EXPECT_TRUE(waitUntil([&] { return dock->isVisible(); }));
        return *dock;
    }

    // A click on the world point as the user makes it; `shift` adds to the selection.
    static void clickAt(ruvo::MainWindow& main, ruvo::Vec3 world, bool shift = false)
    {
        ruvo::Viewport& view = *main.viewport;
        const QPointF at = view.projectToScreen(world);
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, modifiers);
            QApplication::sendEvent(&view, &event);
        };
        send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    }

    static void press(ruvo::PolygonWorkbench& dock, const char* name)
    {
        auto* button = dock.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static QString status(ruvo::PolygonWorkbench& dock)
    {
        return dock.findChild<QLabel*>(QStringLiteral("polygonStatus"))->text();
    }

    // The first label of the dock: the target.
    static QString targetText(ruvo::PolygonWorkbench& dock)
    {
        return dock.widget()->findChildren<QLabel*>().front()->text();
    }

    // Types a value into a dock's number box as the user does: select all, type, Enter.
    template <class Box>
    static void type(ruvo::PolygonWorkbench& dock, const char* name, const QString& value)
    {
        auto* box = dock.findChild<Box*>(QString::fromLatin1(name));
        ASSERT_TRUE(box) << name;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, value);
        QTest::keyClick(box, Qt::Key_Return);
    }

    QTimer modalPoll;
};

} // namespace workbench_test
