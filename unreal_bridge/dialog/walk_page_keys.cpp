/*
 * Tests each event in turn for its kind, key, modifiers, open popups and the active callback, and
 * swallows only what passes them all.
 */
#include "unreal_bridge/dialog/walk_page_keys.h"

#include <QApplication>
#include <QKeyEvent>

namespace ruvo {

WalkPageKeys::WalkPageKeys(QObject* parent, std::function<bool()> active, std::function<void(QKeyEvent*)> handler)
    : QObject(parent), active(std::move(active)), handler(std::move(handler))
{
}

WalkPageKeys::~WalkPageKeys() = default;

bool WalkPageKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_PageUp && key->key() != Qt::Key_PageDown)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (QApplication::activePopupWidget() || !active || !active())
        return false;
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of firing
    // a shortcut, so the handler waits for that press. Auto-repeats are swallowed without reaching
    // it.
    event->accept();
    if (type != QEvent::ShortcutOverride && !key->isAutoRepeat() && handler)
        handler(key);
    return true;
}

} // namespace ruvo
