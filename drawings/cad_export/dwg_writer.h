#pragma once

#include "drawings/cad_export/cad_writer.h"

namespace ruvo {

// DWG through the outside converter: prepares and checks the drawing, stages
// it as a verified DXF in a private workspace and hands it to the converter,
// which answers that DWG is paused. So every call fails, leaving only its
// reports beside the target.
class DwgWriter final : public CadWriter {
public:
    explicit DwgWriter(QString converter) : CadWriter(std::move(converter)) {}
    ExportReport write(const QString& path, const DrawingDocument& drawing) override;
};

// "DWG AC1032 / external ODA; SDK not integrated"
QString dwgFormatLabel();

} // namespace ruvo
