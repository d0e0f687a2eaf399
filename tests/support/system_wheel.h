#pragma once

// A mouse wheel turn as the platform reports it. QTest has no wheel event, and
// one sent with QApplication::sendEvent is not spontaneous, so Qt never hands it
// on to the parents; the platform plugin's own entry point does, which is what
// a scroll area under a widget that ignores the wheel relies on.
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QPoint>
#include <QPointF>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace varno_test {

// One wheel notch (120 eighths of a degree; negative turns towards the user)
// over `at` of a shown widget, delivered before this returns.
inline void turnWheel(QWidget* widget, QPoint at, int angle = -120)
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window)
        return;
    const QPointF local = widget->mapTo(top, QPointF(at));
    QWindowSystemInterface::handleWheelEvent(window, local, widget->mapToGlobal(QPointF(at)), QPoint(),
        QPoint(0, angle), Qt::NoModifier, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

// The scroll area that holds `widget`, the nearest one.
inline QScrollArea* enclosingScrollArea(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    return nullptr;
}

// Scrolls `widget` into view and waits until its window finds it under its
// centre, once the docks around it have taken their places.
inline bool scrolledIntoView(QWidget* widget)
{
    QScrollArea* area = enclosingScrollArea(widget);
    QWidget* top = widget->window();
    return area && waitUntil([&] {
        area->ensureWidgetVisible(widget);
        QWidget* hit = top->childAt(widget->mapTo(top, widget->rect().center()));
        return hit && (hit == widget || widget->isAncestorOf(hit));
    }, 10000);
}

// The vertical bar of the area holding `widget`, scrolled from the top until
// the widget is in view, with room left to scroll on; null when there is none.
inline QScrollBar* barWithRoomBelow(QWidget* widget)
{
    QScrollArea* area = enclosingScrollArea(widget);
    if (!area || area->verticalScrollBar()->maximum() <= 0)
        return nullptr;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(0);
    return scrolledIntoView(widget) && bar->value() < bar->maximum() ? bar : nullptr;
}

} // namespace varno_test
