#pragma once

#include "model/records/entity.h"
#include "model/records/render_material.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <vector>

namespace ruvo {

class Document;
struct ProjectData;

// The prepared change of an agent's drawing plan or edit list, collected away
// from the document. Entities without a parent are in world placement.
struct AiSceneDraft {
    // Edited copies of entities the document holds (same ids).
    std::vector<Entity> changedEntities;
    // New entities in creation order; the parentless ones are the draft's roots.
    std::vector<Entity> addedEntities;
    // Keyed by content hash, so an equal id means an equal material.
    QMap<QString, RenderMaterial> addedMaterials;
    // The edit-context group the roots go into; empty at the top level.
    QString contextGroupId;
    // The document revision the draft was prepared from.
    std::uint64_t documentRevision = 0;

    // Commits the draft as one undo step "AI model edit" and returns the ids
    // of the changed entities, then of the added roots. Refused, with the
    // document unchanged, when it moved on since the draft was prepared, a
    // target vanished or was locked, or the context group is locked or linked.
    QList<QString> apply(Document& document) const;
};

// The edit that apply hands to the document's commit, over its project copy.
void applyAiSceneDraftEdit(ProjectData& project, const Document& document, const AiSceneDraft& draft,
                           QList<QString>& ids);

} // namespace ruvo
