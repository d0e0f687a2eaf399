#pragma once

#include "viewport/display/display_object.h"

#include <QString>

namespace ruvo {

// The name that marks a wire drawn on a face as a surface sketch.
inline const QString surfaceSketchName = QStringLiteral("Surface sketch");

// The display object shows an open surface sketch drawn in the edit context `contextId`.
bool isOpenSurfaceSketch(const DisplayObject& object, const QString& contextId);

} // namespace ruvo
