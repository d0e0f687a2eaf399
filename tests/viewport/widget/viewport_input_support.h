#pragma once

// Real input on a shown viewport for the tool tests: mouse events at widget
// points, keys, typed values through the measurements box's road, the camera
// looking straight at a spot, and the message or tool prompt the view last gave.
#include "tests/viewport/widget/widget_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace wt {

// Where the view shows a light's handle of `kind`.
inline QPointF lightHandleAt(const ruvo::Viewport& viewport, const ruvo::RenderLight& light, int kind)
{
    for (const ruvo::LightHandle& handle : viewport.lightHandles(light))
        if (handle.kind == kind)
            return handle.screen;
    ADD_FAILURE() << "no handle of kind " << kind;
    return {};
}

template <class Base = ViewportTest>
class ViewportInput : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        this->viewport->messageCallback = [this](const QString& text) { lastMessage = text; };
        // Tool messages go to the status area as prompts: lastMessage is the last text either way.
        this->viewport->toolPromptChanged = [this](const QString& text) { lastMessage = lastPrompt = text; };
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, this->viewport->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(this->viewport.get(), &event);
    }
    void hover(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, modifiers);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(this->viewport.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(this->viewport.get(), &release);
    }
    // Runs a typed value as the measurements box does and fails on a refusal.
    void type(const QString& text)
    {
        ASSERT_TRUE(this->viewport->runToolStep([&] { this->viewport->applyNumbers(text); }))
            << text.toStdString() << ": " << lastMessage.toStdString();
    }
    // A standard view centred on the point, `size` mm visible.
    void look(int view, const ruvo::Vec3& target, double size)
    {
        this->viewport->setStandardView(view);
        ruvo::CameraPose pose = this->viewport->cameraPose();
        pose.target = target;
        pose.distance = size;
        this->viewport->setCameraPose(pose);
        this->viewport->grabFramebuffer();
    }
    void lookTop(const ruvo::Vec3& target, double size) { look(0, target, size); }
    // Straight down in perspective on the point; returns the middle of the
    // view, where the view ray runs along Z.
    QPointF lookDownInPerspective(const ruvo::Vec3& target, double size)
    {
        look(0, target, size);
        ruvo::CameraPose pose = this->viewport->cameraPose();
        pose.perspective = true;
        this->viewport->setCameraPose(pose);
        this->viewport->grabFramebuffer();
        return QPointF(this->viewport->width() / 2.0, this->viewport->height() / 2.0);
    }
    // A 4 m wall whose front face on y = 0 looks along -y, over a floor slab,
    // seen from the front and above so that the floor faces the camera too.
    void wallScene()
    {
        this->setObjects({box(QStringLiteral("wall"), 0, 0, 0, 4000, 100, 2500),
                          box(QStringLiteral("slab"), 0, -2000, -100, 4000, 2000, 100)});
        this->viewport->setStandardView(1);
        ruvo::CameraPose pose = this->viewport->cameraPose();
        pose.target = {2000, 0, 1200};
        pose.distance = 5000;
        pose.pitch = 30;
        this->viewport->setCameraPose(pose);
        this->viewport->grabFramebuffer();
    }
    QPointF screen(const ruvo::Vec3& world) { return this->viewport->projectToScreen(world); }
    const std::vector<ruvo::Entity>& objects() { return this->document->data().objects; }
    TopoDS_Shape worldShape(const ruvo::Entity& e)
    {
        return ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects(), e));
    }
    // The step was one undo step and undo returns the objects before it.
    void expectOneUndoStep(const std::vector<ruvo::Entity>& before, std::size_t stepsBefore, const char* what)
    {
        EXPECT_EQ(this->document->undoIndex(), stepsBefore + 1) << what;
        this->document->undo();
        this->viewport->syncDocument();
        EXPECT_TRUE(objects() == before) << what;
        this->document->redo();
        this->viewport->syncDocument();
    }

    // Nothing was committed since `stepsBefore` and the operation still runs.
    void expectNothingCommitted(const std::vector<ruvo::Entity>& before, std::size_t stepsBefore)
    {
        EXPECT_EQ(this->document->undoIndex(), stepsBefore);
        EXPECT_TRUE(objects() == before);
        EXPECT_TRUE(this->viewport->transaction.active);
    }

    QString lastMessage;
    QString lastPrompt; // what reached the status area only
};

} // namespace wt
