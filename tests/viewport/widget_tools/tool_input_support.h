#pragma once

// The tool tests' input, with drags.
#include "tests/viewport/widget/viewport_input_support.h"

namespace wt {

class ToolInputTest : public ViewportInput<> {
protected:
    // Press at `from`, move and release at `to`.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, modifiers);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        if (to != from)
            mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
};

} // namespace wt
