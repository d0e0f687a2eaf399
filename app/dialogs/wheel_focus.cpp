#include "app/dialogs/wheel_focus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace ruvo {

namespace {

// A scroll bar's wheel only scrolls; the others would change a value.
bool takesValueFromWheel(const QObject* object)
{
    return qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QComboBox*>(object)
        || (qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object));
}

// Qt gives a wheel focus control the focus as the wheel passes, before any
// filter sees the turn; a click or Tab still gives it.
void keepFocusFromWheel(QWidget* control)
{
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

class WheelNeedsFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && takesValueFromWheel(watched)) {
            keepFocusFromWheel(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::Wheel && takesValueFromWheel(watched)
                   && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Ignored, the turn goes on to the parents and so to a scroll area.
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void leaveWheelToFocusedControls()
{
    static QPointer<QObject> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (installed || !qobject_cast<QApplication*>(application))
        return;
    installed = new WheelNeedsFocus(application);
    // Widgets polished before this call get no further polish event.
    for (QWidget* widget : QApplication::allWidgets())
        if (takesValueFromWheel(widget))
            keepFocusFromWheel(widget);
    application->installEventFilter(installed);
}

} // namespace ruvo
