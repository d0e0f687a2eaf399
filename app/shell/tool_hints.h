#pragma once

#include <QIcon>
#include <QString>

namespace ruvo {

// What the hint of a tool depends on besides the tool itself.
struct ToolHintState {
    bool repeatable = false; // Space would restart the previous tool
    bool held = false;       // a tool is held under a temporary Pan
    int arcMode = 0;         // 2: centre, start, angle
    int curveMode = 0;       // 2: NURBS control points
    QString statusMessage;   // what the status bar shows now
};

struct ToolHintText {
    QString hint;
    QString example; // what may be typed in the measurements box
};

ToolHintText toolHintText(int tool, bool english, const ToolHintState& state);

// The outliner's eye: a 24 x 20 outline, struck through when hidden.
QIcon visibilityIcon(bool visible);

} // namespace ruvo
