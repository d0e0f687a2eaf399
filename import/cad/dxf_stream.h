#pragma once

#include "import/cad/dxf_record.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace ruvo {

// What the stream itself says about the drawing.
struct DxfStream {
    // The value after the last "$INSUNITS" variable, 0 when none or not a number.
    std::int32_t unitsCode = 0;
};

// Reads the bytes of an ASCII DXF as UTF-8 lines taken in pairs (code line,
// value line; a last unpaired line is ignored), checks every group and hands
// each record, in file order, to `record`; groups before the first code 0
// belong to none. Throws "Invalid DXF group code" (not 0..1071),
// "Invalid DXF coordinate/value" (a floating-point code whose value is not a
// finite number) and, after the last record, "Truncated DXF (missing EOF)"
// unless the last group is 0 / "EOF".
DxfStream readDxfStream(const QByteArray& bytes, const std::function<void(DxfImportRecord&&)>& record);

// Group codes whose values must be floating-point numbers.
inline bool isDxfFloatCode(std::int32_t code)
{
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239)
        || (code >= 1010 && code <= 1059);
}

} // namespace ruvo
