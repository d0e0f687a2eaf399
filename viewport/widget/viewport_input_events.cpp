// Event routing: held buttons and modifiers, shortcut overrides, Tab, and
// the cursor refresh after input.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ruvo {

// Sees the widget's events before QOpenGLWidget does and keeps the held buttons and modifiers in
// inputState up to date. Losing the focus or the active window drops walk keys, buttons and
// modifiers, since their releases may go elsewhere. Accepting a ShortcutOverride makes Qt deliver
// the key as a normal key press instead of firing a shortcut. The cursor is refreshed only after
// the base class has run the handlers, because they may change the tool state.
bool Viewport::event(QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type == QEvent::FocusOut || type == QEvent::Hide || type == QEvent::WindowDeactivate)
        clearWalkKeys();

    if (type == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        // In walk mode each key is claimed here, so holding W or S can't set off an application
        // shortcut.
        if (walkState->walkMode) {
            e->accept();
            return true;
        }
        // Shift is left out of this test, so a shifted D or R is claimed too, while a Ctrl, Alt or
        // Meta combination can still be a shortcut.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (toolState->tool == 29 && previewState->firstPoint && (key->key() == Qt::Key_D || key->key() == Qt::Key_R)
            && plain) {
            e->accept();
            return true;
        }
    }

    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        inputState->heldButtons = mouse->buttons();
        inputState->heldModifiers = mouse->modifiers();
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(e);
        inputState->heldModifiers = key->modifiers();
        // The event's modifiers lag behind for the Shift key itself.
        if (key->key() == Qt::Key_Shift)
            inputState->heldModifiers.setFlag(Qt::ShiftModifier, type == QEvent::KeyPress);
        break;
    }
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        inputState->heldButtons = Qt::NoButton;
        inputState->heldModifiers = Qt::NoModifier;
        break;
    default:
        break;
    }

    if (type == QEvent::ShortcutOverride) {
        // A spoiled tap no longer toggles anything when Control is released.
        auto* key = static_cast<QKeyEvent*>(e);
        // Ctrl+C in Move reaches an application shortcut, never the key handler.
        if (inputState->ctrlTapPending && key->key() != Qt::Key_Control)
            inputState->ctrlTapSpoiled = true;
        if (toolState->tool == 8 && key->key() == Qt::Key_R) {
            e->accept();
            return true;
        }
    }
    // Tab goes straight to the key handler, because the base class would use it to move the
    // keyboard focus.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }

    const bool result = QOpenGLWidget::event(e);
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::WindowDeactivate:
        updateCursor();
        break;
    default:
        // The device pixel ratio change event (222) is newer than this Qt; match it by number.
        if (static_cast<int>(type) == 222)
            updateCursor();
        break;
    }
    return result;
}

} // namespace ruvo
