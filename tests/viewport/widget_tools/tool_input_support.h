#pragma once

// The tool tests' input, with drags.
#include "tests/viewport/widget/viewport_input_support.h"

namespace wt {

// A flat 100 × 50 rectangle standing in the XZ plane, x 100..200 and z 0..50:
// the profile the Revolve tests turn.
inline ruvo::Entity standingProfile()
{
    ruvo::Entity profile(ruvo::EntityKind::Rectangle);
    profile.id = QStringLiteral("profile");
    profile.width = 100;
    profile.depth = 50;
    profile.height = 0;
    profile.position = {100, 0, 0};
    profile.rotation = {90, 0, 0};
    return profile;
}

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
