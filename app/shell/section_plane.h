#pragma once

#include <QString>

namespace ruvo {

// Where the section slider (0 to 1000) stands for a plane offset within [lo, hi];
// offsets beyond either end pin it there.
int sectionSliderPosition(double offset, double lo, double hi);

// "<name> · 剖面 <X|Y|Z>=<offset> mm", the offset in its shortest exact decimal form.
QString sectionDrawingTitle(const QString& name, int axis, double offset);

} // namespace ruvo
