#pragma once

#include "import/cad/cad_import_result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace ruvo {

// Imports one DXF (or DWG, through the outside converter) as a top group
// named after the file, one group per CAD layer and B-rep entities of at
// most 128 edges each. `fallbackMillimetersPerUnit` is the unit assumed when
// the drawing declares none; `cancelled`, when set, is polled before every
// record. Runs off the GUI thread and never touches a document; throws
// std::runtime_error with the user-facing message.
CadImportResult importCadFile(const QString& path, const QString& converterPath, double fallbackMillimetersPerUnit,
                              const std::function<bool()>& cancelled);

// The DXF route after the file has been read: `name` names the top group.
CadImportResult importDxfBytes(const QByteArray& bytes, const QString& name, double fallbackMillimetersPerUnit,
                               const std::function<bool()>& cancelled);

// The largest DXF the import reads.
inline constexpr qint64 kDxfByteLimit = 64 * 1024 * 1024;

} // namespace ruvo
