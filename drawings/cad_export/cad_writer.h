#pragma once

#include "drawings/cad_export/cad_model.h"

#include <QString>

#include <cstdint>

namespace ruvo {

struct DrawingDocument;

// The result of a CAD write: what was written and the model read back from it.
struct ExportReport {
    std::int32_t curveCount = 0;
    std::int32_t dimensionCount = 0;
    std::int32_t textCount = 0;
    std::int64_t byteSize = 0;
    CadModel verification;

    bool operator==(const ExportReport&) const = default;
};

// A CAD file writer. write() returns only for a file that was written, read
// back and verified; every failure is thrown after it was recorded in the
// export reports beside the path.
class CadWriter {
public:
    virtual ~CadWriter();
    virtual ExportReport write(const QString& path, const DrawingDocument& drawing) = 0;

    QString converterPath; // the outside DWG converter; may be empty

protected:
    explicit CadWriter(QString converter) : converterPath(std::move(converter)) {}
};

} // namespace ruvo
