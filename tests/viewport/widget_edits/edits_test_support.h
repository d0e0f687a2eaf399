#pragma once

// A real viewport with input helpers for the edit-command tests.
#include "tests/viewport/widget/widget_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace et {

using ruvo::Vec3;

class EditsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        viewport->messageCallback = [this](const QString& text) { lastMessage = text; };
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(viewport.get(), &event);
    }
    void hover(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void click(QPointF at)
    {
        hover(at);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(viewport.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(viewport.get(), &release);
    }
    void lookTop(const Vec3& target, double size)
    {
        viewport->setStandardView(0);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = target;
        pose.distance = size;
        viewport->setCameraPose(pose);
        viewport->grabFramebuffer();
    }
    QPointF screen(const Vec3& world) { return viewport->projectToScreen(world); }
    const std::vector<ruvo::Entity>& objects() { return document->data().objects; }
    ruvo::Entity worldPlaced(const ruvo::Entity& e) { return ruvo::worldPlacedEntity(objects(), e); }
    ruvo::Bounds bounds(const ruvo::Entity& e) { return ruvo::shapeBounds(ruvo::entityWorldShape(worldPlaced(e))); }
    const ruvo::Entity* named(const QString& name)
    {
        for (const ruvo::Entity& e : objects())
            if (e.name == name)
                return &e;
        return nullptr;
    }
    // Runs a step as the menus do; false and the message on a refusal.
    bool run(const std::function<void()>& step) { return viewport->runToolStep(step); }
    void type(const QString& text)
    {
        ASSERT_TRUE(run([&] { viewport->applyNumbers(text); })) << text.toStdString() << ": "
                                                                  << lastMessage.toStdString();
    }
    // The step was one undo step and undo returns the project before it.
    void expectOneUndoStep(const ruvo::ProjectData& before, std::size_t stepsBefore, const char* what)
    {
        EXPECT_EQ(document->undoIndex(), stepsBefore + 1) << what;
        document->undo();
        viewport->syncDocument();
        EXPECT_TRUE(document->data() == before) << what;
        document->redo();
        viewport->syncDocument();
    }

    QString lastMessage;
};

} // namespace et
