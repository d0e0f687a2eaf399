/*
 * Passes the dark or light choice to the viewport, if one exists, and then to the application
 * style sheet.
 */
#include "app/shell/main_window.h"

#include "app/shell/style_sheet.h"
#include "viewport/widget/viewport.h"

namespace ruvo {

void MainWindow::setDarkTheme(bool dark)
{
    if (viewport)
        viewport->applyTheme(dark);
    applyApplicationStyleSheet(dark);
}

void MainWindow::applyDarkStyle(bool dark)
{
    setDarkTheme(dark);
}

} // namespace ruvo
