/*
 * Turns a failed check's message into the exception callers catch.
 */
#include "drawings/cad_export/cad_error.h"

#include <stdexcept>

namespace ruvo {

void throwRuntimeError(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace ruvo
