#include "viewport/widget/spin_box_wheel.h"

#include <QAbstractSpinBox>
#include <QEvent>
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
    for (QAbstractSpinBox* box : panel->findChildren<QAbstractSpinBox*>()) {
        // The default wheel focus would let the wheel pick the box on its way past.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(filter);
    }
}

} // namespace ruvo
