#pragma once

#include "drawings/cad_export/cad_writer.h"

#include <QString>

#include <functional>

class QWidget;

namespace ruvo {

struct DrawingDocument;

// Writes a drawing through the DXF (or paused DWG) writer into a private
// staging folder on the CAD worker, then, after `beforePublish` (which vetoes
// by throwing), publishes the verified bytes to `path` atomically and reads
// them back. The reports are written on every way out, beside `reportTarget`
// when it is given (the file a caller that stages `path` itself publishes),
// else beside `path`.
ExportReport writeCadTask(QWidget* parent, const QString& path, const DrawingDocument& drawing,
                          const QString& converterPath, bool dwg, const std::function<void()>& beforePublish,
                          const QString& reportTarget = {});

} // namespace ruvo
