/*
 * Turns away both routes to closing the window, the close event and reject(), while busy is set.
 */
#include "salvage/rescue/recovery_dialog.h"

#include <QCloseEvent>

namespace ruvo {

void RecoveryDialog::closeEvent(QCloseEvent* event)
{
    if (busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RecoveryDialog::reject()
{
    if (busy)
        return;
    QDialog::reject();
}

} // namespace ruvo
