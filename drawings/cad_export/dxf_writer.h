#pragma once

#include "drawings/cad_export/cad_writer.h"

#include <QByteArray>

namespace ruvo {

// Writes a drawing as ASCII DXF AC1027 (AutoCAD 2013) in UTF-8 and
// millimetres, proven before success is reported: built in memory, structure
// checked, read back and compared, saved atomically and read from disk.
class DxfWriter final : public CadWriter {
public:
    explicit DxfWriter(QString converter = {}) : CadWriter(std::move(converter)) {}
    ExportReport write(const QString& path, const DrawingDocument& drawing) override;
};

// "DXF AC1027 / AutoCAD 2013 UTF-8"
QString dxfFormatLabel();

// The bytes of the prepared drawing as the writer emits them, unverified.
QByteArray serializeDxf(const DrawingDocument& prepared, const CadModel& expected);

} // namespace ruvo
