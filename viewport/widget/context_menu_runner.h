#pragma once

#include <functional>

class QAction;
class QMenu;
class QPoint;

namespace ruvo {

// Shows a pop-up menu modally and returns the chosen action. Tests replace
// the modal loop with a function of their own; an empty one restores it.
using ContextMenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPosition)>;
void setContextMenuRunner(ContextMenuRunner runner);
QAction* runContextMenu(QMenu& menu, const QPoint& globalPosition);

} // namespace ruvo
