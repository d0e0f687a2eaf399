/*
 * Sends the keyboard from a toolbar's spin boxes and lists back to the view after Enter or Escape.
 * One shared filter is installed on each box, its inner widgets and its list; it lets the keys
 * through and queues the focus change for afterwards.
 */
#include "app/shell/toolbar_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QToolBar>

namespace ruvo {

namespace {

class KeysBackToView : public QObject {
public:
    KeysBackToView(QObject* parent, QWidget* view) : QObject(parent), view_(view) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            // Once the box has had the key: Enter has committed, the list has closed.
            QMetaObject::invokeMethod(this, [view = view_] {
                if (view)
                    view->setFocus(Qt::OtherFocusReason);
            }, Qt::QueuedConnection);
        return false;
    }

private:
    // Becomes null when the view is destroyed, so a focus change still in the queue then does
    // nothing.
    QPointer<QWidget> view_;
};

} // namespace

void returnKeysToView(QToolBar& bar, QWidget& view)
{
    // The bar owns the filter, so both go together.
    auto* filter = new KeysBackToView(&bar, &view);
    for (QWidget* box : bar.findChildren<QWidget*>()) {
        auto* list = qobject_cast<QComboBox*>(box);
        if (!list && !qobject_cast<QAbstractSpinBox*>(box))
            continue;
        box->installEventFilter(filter);
        // Typing goes to the line edit inside a box, not to the box itself.
        for (QWidget* part : box->findChildren<QWidget*>())
            part->installEventFilter(filter);
        // An open list receives the keys itself. If the loop above has already found it, Qt moves
        // the filter instead of adding it twice.
        if (list)
            list->view()->installEventFilter(filter);
    }
}

} // namespace ruvo
