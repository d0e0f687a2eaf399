#pragma once

// A mouse wheel turn as the platform reports it. QTest has no wheel event, and
// one sent with QApplication::sendEvent is not spontaneous, so Qt never hands it
// on to the parents; the platform plugin's own entry point does, which is what
// a scroll area under a widget that ignores the wheel relies on.
#include "tests/support/wait_until.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPoint>
#include <QPointF>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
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

// Whether the window finds `widget` (or one of its parts) under its centre.
inline bool underItsCentre(QWidget* widget)
{
    QWidget* top = widget->window();
    QWidget* hit = top->childAt(widget->mapTo(top, widget->rect().center()));
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

// Scrolls `widget` into view and waits until its window finds it under its
// centre, once the docks around it have taken their places.
inline bool scrolledIntoView(QWidget* widget)
{
    QScrollArea* area = enclosingScrollArea(widget);
    return area && waitUntil([&] {
        area->ensureWidgetVisible(widget);
        return underItsCentre(widget);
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

// What a wheel turn could change: a spin box's text, a list's entry, a
// slider's position; empty for any other widget.
inline QString wheelValue(QWidget* widget)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->text();
    if (auto* list = qobject_cast<QComboBox*>(widget))
        return QString::number(list->currentIndex());
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget); slider && !qobject_cast<QScrollBar*>(widget))
        return QString::number(slider->value());
    return {};
}

struct WheelSweep {
    int turned = 0; // controls the wheel passed over
    QStringList changed; // those whose value moved or that took the focus, by name
};

// Whether `control` holds its window's focus, or will once the window is
// active again: other programs on a shared display may take the activation
// at any moment, and hand it back in the middle of a sweep.
inline bool holdsWindowFocus(QWidget* control)
{
    return control->window()->focusWidget() == control;
}

// One notch of the wheel over every shown, enabled spin box, list and slider
// below `root` that lacks the keyboard focus, each scrolled into view first
// when a scroll area holds it.
inline WheelSweep wheelOverValuedControls(QWidget* root, int angle = -120)
{
    // A window's first activation hands the first control of its tab chain
    // the focus. Until it has come, a sweep would see that control take the
    // focus as the wheel passes; when another program on the display holds
    // the activation, it is given here as the platform would give it.
    QWidget* window = root->window();
    if (!waitUntil([&] { return window->focusWidget() != nullptr; }, 5000))
        QApplication::setActiveWindow(window);
    WheelSweep sweep;
    for (QWidget* control : root->findChildren<QWidget*>()) {
        const QString before = wheelValue(control);
        if (before.isEmpty() || !control->isVisible() || !control->isEnabled() || holdsWindowFocus(control))
            continue;
        if (enclosingScrollArea(control) ? !scrolledIntoView(control) : !underItsCentre(control))
            continue;
        ++sweep.turned;
        turnWheel(control, control->rect().center(), angle);
        if (wheelValue(control) != before || holdsWindowFocus(control))
            sweep.changed.append(control->objectName().isEmpty()
                    ? QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') + before
                    : control->objectName());
    }
    return sweep;
}

} // namespace varno_test
