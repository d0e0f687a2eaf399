#pragma once

#include "model/document/selection_manager.h"
#include "model/records/component_definition.h"
#include "model/records/entity.h"
#include "model/records/project_data.h"
#include "model/records/render_material.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

// The last move-copy, from which typed counts build copy arrays.
struct CopyArrayState {
    ProjectData before;
    ProjectData after;
    std::vector<SelectionItem> sourceSelection;
    QString editContext;
    std::int32_t pickMode = 0;
    Vec3 offset;
    std::uint64_t revision = 0;
    std::vector<SelectionItem> copySelection;
    std::vector<SelectionItem> copyItems;
};

// Copies: the remembered move-copy and the clipboard content a paste places.
struct ViewportCopyState {
    std::optional<CopyArrayState> copyArray;
    std::optional<std::uint64_t> lastCopyRevision; // document revision of the remembered last copy
    // Paste mode is `pastePlacement`; these hold what it inserts.
    bool pastePlacement = false;
    std::vector<Entity> pasteObjects;
    std::vector<ComponentDefinition> pasteDefinitions;
    QMap<QString, RenderMaterial> pasteMaterials;
    QMap<QString, QByteArray> pasteTextures;
    Vec3 pasteAnchor;
};

// Ends paste placement and forgets what it was to insert.
void clearPasteState(ViewportCopyState& copy);

} // namespace ruvo
