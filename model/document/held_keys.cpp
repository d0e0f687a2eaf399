#include "model/document/held_keys.h"

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QProgressDialog>

namespace ruvo {

namespace {

class HeldKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyRelease) {
            lastRelease.insert(key->key(), key->timestamp());
            return false;
        }
        // A held key repeats as a release and a press of the same moment; the
        // first such pair in a newly focused window is not always marked as a
        // repeat, so the moment tells it too. Events without a time (0) are
        // never taken for repeats.
        const auto released = lastRelease.constFind(key->key());
        const bool repeat = key->isAutoRepeat()
            || (key->timestamp() != 0 && released != lastRelease.constEnd() && *released == key->timestamp());
        if (!repeat)
            return false;
        // Taken here: an accepted override keeps the key from the Escape
        // shortcut, and the press never reaches the default button.
        key->accept();
        return true;
    }

private:
    QHash<int, quint64> lastRelease;
};

} // namespace

void ignoreKeysHeldBeforeShowing(QProgressDialog& dialog)
{
    auto* filter = new HeldKeyFilter(&dialog);
    dialog.installEventFilter(filter);
    for (QWidget* child : dialog.findChildren<QWidget*>())
        child->installEventFilter(filter);
}

} // namespace ruvo
