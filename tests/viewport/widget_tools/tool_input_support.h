#pragma once

// Real input for the tool tests: mouse events at widget points, keys, typed
// values through the measurements box's road, and the one-undo-step check.
#include "tests/viewport/widget/widget_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace wt {

class ToolInputTest : public ViewportTest {
protected:
    void SetUp() override
    {
        ViewportTest::SetUp();
        viewport->messageCallback = [this](const QString& text) { lastMessage = text; };
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(viewport.get(), &event);
    }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        drag(at, at, modifiers);
    }
    // Press at `from`, move and release at `to`.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, modifiers);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        if (to != from)
            mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void hover(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void key(int code, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(viewport.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(viewport.get(), &release);
    }
    // Top view centred on the point, `size` mm visible.
    void lookTop(const ruvo::Vec3& target, double size)
    {
        viewport->setStandardView(0);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = target;
        pose.distance = size;
        viewport->setCameraPose(pose);
        viewport->grabFramebuffer();
    }
    QPointF screen(const ruvo::Vec3& world) { return viewport->projectToScreen(world); }
    const std::vector<ruvo::Entity>& objects() { return document->data().objects; }
    TopoDS_Shape worldShape(const ruvo::Entity& e)
    {
        return ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects(), e));
    }
    // Runs a typed value as the measurements box does and fails on a refusal.
    void type(const QString& text)
    {
        ASSERT_TRUE(viewport->runToolStep([&] { viewport->applyNumbers(text); }))
            << text.toStdString() << ": " << lastMessage.toStdString();
    }
    // The step was one undo step and undo returns the project before it.
    void expectOneUndoStep(const std::vector<ruvo::Entity>& before, std::size_t stepsBefore, const char* what)
    {
        EXPECT_EQ(document->undoIndex(), stepsBefore + 1) << what;
        document->undo();
        viewport->syncDocument();
        EXPECT_TRUE(objects() == before) << what;
        document->redo();
        viewport->syncDocument();
    }

    QString lastMessage;
};

} // namespace wt
