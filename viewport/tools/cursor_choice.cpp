/*
 * Picks the viewport cursor from held mouse buttons first, then the dragged gizmo item, then the
 * active tool, and writes a text key for the choice.
 */
#include "viewport/tools/cursor_choice.h"

namespace ruvo {

CursorChoice chooseToolCursor(const CursorInputs& in)
{
    const bool shift = in.modifiers & Qt::ShiftModifier;
    if (in.buttons & Qt::MiddleButton)
        return {shift ? 18 : 17, 3};
    // With Shift held, a left drag in tool 17 or 19 shows kind 18.
    if ((in.buttons & Qt::LeftButton) && (in.tool == 17 || in.tool == 18 || in.tool == 19))
        return {shift || in.tool == 18 ? 18 : in.tool, 3};
    if (in.gizmoItemType) {
        const int t = *in.gizmoItemType;
        // Item type 4 lies in the 3 to 5 range and gives 11; 9 is the fallback and the only kind
        // here with a copy variant.
        const int kind = t == 2 ? 10 : (t >= 3 && t <= 5) ? 11 : t == 6 ? 16 : 9;
        return {kind, kind == 9 && in.copyMode ? 1 : 0};
    }
    switch (in.tool) {
    case 6: return {6, in.keepSeam ? 2 : 0};
    case 25: return {25, in.eyedropper || (in.modifiers & Qt::AltModifier) ? 4 : 0};
    case 9: return {9, in.copyMode || in.pasting ? 1 : 0};
    default: return {in.tool, 0};
    }
}

QString cursorChoiceKey(const CursorChoice& choice, int size, double devicePixelRatio)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(choice.kind)
        .arg(size)
        .arg(QString::number(devicePixelRatio, 'f', 3))
        .arg(choice.variant);
}

} // namespace ruvo
