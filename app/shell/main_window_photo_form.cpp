// The photo-form tool: non-modal, found again by its object name so that
// the command never opens a second one.
#include "app/shell/main_window.h"

#include "furniture/photo_form/photo_form_dialog.h"

namespace ruvo {

void MainWindow::showPhotoForm()
{
    bringViewportForward();
    if (auto* open = findChild<QDialog*>(QStringLiteral("photoFormDialog"))) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new PhotoFormDialog(this, document, *viewport, [this] { refresh(); }, english);
    dialog->show();
}

} // namespace ruvo
