#pragma once

#include "model/records/entity.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace ruvo {

class Document;
class SelectionManager;

// One numbered target of a plan: an object or one of its faces (the
// selection item's kind and index), and whether the plan may change it.
struct AiSceneTarget {
    QString objectId;
    std::int32_t selection = 0;
    std::int32_t index = 0;
    bool editable = true;
};

// What a plan may see of the model: detached copies of the selected roots and
// everything below them (roots in world placement, no parent, no component
// links), the group new geometry goes into and the numbered targets.
struct AiSceneScope {
    std::vector<Entity> parts;
    QString editGroupId;
    std::uint64_t revision = 0;
    // Target n is element n - 1.
    std::vector<AiSceneTarget> targets;
};

// Copies the selection's parts out of the document. Items of vanished objects
// are skipped and take no number. Refuses more than 240 parts or 48 items,
// a target without visible geometry and a face that does not exist.
AiSceneScope aiSceneScope(const Document& document, const SelectionManager& selection);

} // namespace ruvo
