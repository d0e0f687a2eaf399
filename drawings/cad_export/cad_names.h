#pragma once

#include <QString>

namespace ruvo {

// 1 to 255 UTF-16 code units, no surrounding white space, no control
// characters and none of < > / \ " : ; ? * | =. Case-sensitive.
bool isValidCadName(const QString& name);

} // namespace ruvo
