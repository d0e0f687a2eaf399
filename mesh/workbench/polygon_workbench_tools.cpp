// The workbench's viewport tools: the modes started from checkable page
// buttons, the input they take from the 3D view and the overlay they paint.
#include "mesh/workbench/polygon_workbench.h"

#include <QPainter>
#include <QPushButton>

namespace ruvo {

void PolygonWorkbench::startTool(QPushButton* button, int mode)
{
    stopTool();
    if (!button || !button->isChecked())
        return;
    toolMode_ = mode;
    toolButton_ = button;
}

bool PolygonWorkbench::eventFilter(QObject*, QEvent*)
{
    return false;
}

void PolygonWorkbench::paintOverlay(QPainter&)
{
}

} // namespace ruvo
