#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace ruvo {

// What the viewport's cursor depends on.
struct CursorInputs {
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    int tool = 0;
    std::optional<int> gizmoItemType; // the dragged gizmo item, while a drag runs
    bool copyMode = false;
    bool keepSeam = false;
    bool eyedropper = false;
    bool pasting = false;
};

// A cursor kind (a tool number, or 16 target, 17 orbit, 18 pan hand, 19 zoom)
// and its variant: 0 plain, 1 copy or paste, 2 keep seam, 3 navigation drag,
// 4 colour sampling.
struct CursorChoice {
    int kind = 0;
    int variant = 0;

    friend bool operator==(const CursorChoice&, const CursorChoice&) = default;
};

CursorChoice chooseToolCursor(const CursorInputs& inputs);

// "kind/size/ratio/variant" with the ratio in fixed notation, e.g. "9/40/1.000/1".
QString cursorChoiceKey(const CursorChoice& choice, int size, double devicePixelRatio);

} // namespace ruvo
