/*
 * Event filter that diverts unmodified or shifted Page Up and Page Down to a callback while a
 * predicate holds and no popup is open.
 */
#include "app/shell/walk_page_keys.h"

#include <QApplication>
#include <QKeyEvent>

namespace ruvo {

WalkPageKeys::WalkPageKeys(QObject* parent, std::function<bool()> active_, std::function<void(QKeyEvent*)> forward_)
    : QObject(parent)
    , active(std::move(active_))
    , forward(std::move(forward_))
{
}

bool WalkPageKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_PageUp && key->key() != Qt::Key_PageDown)
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        || QApplication::activePopupWidget() || !active || !active())
        return QObject::eventFilter(watched, event);
    // Accepting ShortcutOverride makes Qt deliver the key as a normal press, which is then
    // forwarded. Repeats are swallowed, so holding a key forwards one press.
    event->accept();
    if (type != QEvent::ShortcutOverride && !key->isAutoRepeat() && forward)
        forward(key);
    return true;
}

} // namespace ruvo
