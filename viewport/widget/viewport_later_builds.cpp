// Large changed meshes built off the path of the change's caller: the view
// keeps showing the earlier build until the new one comes in, and anything
// that reads the view first lets it come in.
#include "viewport/display/mesh_position_preview.h"
#include "viewport/widget/viewport.h"

#include <QCoreApplication>
#include <QEvent>

namespace ruvo {

namespace {

// Holds back input anywhere in the program while a build is under way,
// until the view shows it: a pick or a tool then meets the mesh the
// document holds.
class LaterBuildsGate : public QObject {
public:
    explicit LaterBuildsGate(Viewport* view) : view_(view) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (readsTheView(event->type()) && !view_->sceneRenderer.laterBuilds.empty())
            view_->finishSceneBuilds();
        return false;
    }

private:
    static bool readsTheView(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    Viewport* view_;
};

} // namespace

SceneUpdateHelp Viewport::sceneUpdateHelp()
{
    if (!sceneBuildsGate)
        sceneBuildsGate = std::make_unique<LaterBuildsGate>(this);
    return {&*meshPositionPreview, this, [this] {
                if (sceneRenderer.takeLaterBuilds(false))
                    update();
            }};
}

void Viewport::finishSceneBuilds()
{
    if (sceneRenderer.takeLaterBuilds(true))
        update();
}

} // namespace ruvo
