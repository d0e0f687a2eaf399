#include "viewport/widget/spin_box_wheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace ruvo {

namespace {

class WheelNeedsFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Ignored, the event goes on to the parents and so to the scroll area.
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void leaveWheelToPanel(QWidget* panel)
{
    auto* filter = new WheelNeedsFocus(panel);
    for (QWidget* control : panel->findChildren<QWidget*>()) {
        // A scroll bar's wheel only scrolls; the others would change a value.
        const bool valued = qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QComboBox*>(control)
            || (qobject_cast<QAbstractSlider*>(control) && !qobject_cast<QScrollBar*>(control));
        if (!valued)
            continue;
        // The default wheel focus would let the wheel pick the control on its way past.
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(filter);
    }
}

} // namespace ruvo
