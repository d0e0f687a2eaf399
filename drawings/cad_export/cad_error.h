#pragma once

#include <QString>

namespace ruvo {

// Throws std::runtime_error carrying the UTF-8 text of the message; every check
// of the CAD export fails through it so callers can show the text unchanged.
[[noreturn]] void throwRuntimeError(const QString& message);

} // namespace ruvo
