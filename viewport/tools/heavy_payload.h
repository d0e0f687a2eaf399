#pragma once

#include "model/records/entity.h"

#include <QString>

#include <vector>

namespace ruvo {

// Payloads above this many bytes make an object too heavy for live imprints and joins.
inline constexpr qsizetype heavyPayloadBytes = 131072;

// Whether a stroke's preview is heavy: the face owner `targetId` (may be
// empty), or any object directly in the edit context (the top level when
// empty), carries more exact payload than the limit. Groups never count.
bool heavyDrawingPreview(const std::vector<Entity>& base, const QString& targetId, const QString& editContext);

} // namespace ruvo
