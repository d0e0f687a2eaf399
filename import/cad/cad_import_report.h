#pragma once

#include "import/cad/cad_import_result.h"
#include "model/records/vec3.h"

#include <QJsonObject>

#include <optional>

namespace ruvo {

// Moves the imported geometry itself (not its placement) by minus `origin`,
// the drawing's minimum corner when none is given, and the block placements
// with it, noting the move in the warnings. The recorded bounds stay those of
// the source. Throws what reading, writing or validating exact geometry
// throws; the result is then unchanged.
void recentreCadImport(CadImportResult& result, const std::optional<Vec3>& origin);

// Throws exactCoordinateMessage when the imported geometry, moved by minus
// `origin` (zero when it was not moved), reaches beyond the exact coordinate
// limit, which a project could save but never open again: a far drawing not
// moved near the origin, or parts lying too far apart. Judged by the recorded
// bounds, which hold every edge.
void requireCadImportWithinLimit(const CadImportResult& result, const Vec3& origin);

// The import report: counts, types, unit, bounds and warnings of a result.
QJsonObject cadImportReport(const CadImportResult& result);

} // namespace ruvo
