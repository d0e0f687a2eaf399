#pragma once

#include <QString>

namespace ruvo {

// A standard view of observation and preview images: yaw and pitch in the
// camera convention of the observation frames, and its projection.
struct NamedView {
    QString name;
    double yawDeg = 0.0;
    double pitchDeg = 0.0;
    bool usePerspective = false;
};

// "front", "back", "left", "right", "top", "bottom" (orthographic) or "iso"
// (perspective), exact and case-sensitive; anything else throws "Choose
// front, back, left, right, top, bottom or iso.".
NamedView mcpViewDirection(const QString& name);

} // namespace ruvo
