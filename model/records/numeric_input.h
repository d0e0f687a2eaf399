#pragma once

#include <QString>

#include <vector>

namespace ruvo {

// Typed numbers of a running tool: one to three values, lengths converted to
// millimetres. With angleOrScale the values are angles, scale factors or
// counts and length units are refused. Throws std::runtime_error.
std::vector<double> parseLengthInput(const QString& text, bool angleOrScale);

} // namespace ruvo
