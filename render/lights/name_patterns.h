#pragma once

#include <QRegularExpression>

namespace ruvo {

// The words, English and Chinese, by which scene items are recognised when
// lights are placed and balanced; matched anywhere in a name, any case, and
// compiled once.
const QRegularExpression& ceilingNamePattern();
const QRegularExpression& floorNamePattern();
const QRegularExpression& fixtureNamePattern();
const QRegularExpression& worktopNamePattern();

} // namespace ruvo
