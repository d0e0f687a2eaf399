#pragma once

#include "viewport/display/entity_changes.h"
#include "viewport/display/preview_renderer.h"

#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace ruvo {

// Budget of the exact-validation cache from "performance/exactValidationCacheMiB".
std::uint64_t exactValidationCacheBudgetBytes();

// The effective resource settings, computed at the time of the call.
QJsonObject resourceSettingsReport();

// The two renderers a 3D view holds: the model scene it draws and the pick
// scene it brings up to date before picking and exact snapping.
struct ViewportRenderers {
    PreviewRenderer modelScene;
    // What changed in the document's entity list, for the model scene and
    // every other view of the same document (the window's outliner).
    EntityChangeTracker entityChanges;
    std::size_t modelSceneRevision = unseenRevision; // the revision modelScene last showed
    PreviewRenderer pickScene;
    std::int64_t pickSceneRevision = -1; // -1 never matches a document revision

    // Applies both cache budgets, drops the pick scene and records the report.
    void applyResourceSettings();
    // Empties the hidden cache and the pick scene; displayed objects stay.
    void clearDisplayCache();
};

} // namespace ruvo
