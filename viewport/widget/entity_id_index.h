#pragma once

#include "model/records/entity.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <vector>

namespace ruvo {

// Finds entities of a list by id through the positions seen at an earlier
// look, so a hover does not scan the whole scene for every candidate. A
// position counts only while the entity there still has that id, so an edit,
// an undo or another list never gives a stale answer; the positions are read
// again once a scan proves them out of date. Answers as findEntity and
// contextChild do on a list of unique ids, as every committed list is.
class EntityIdIndex {
public:
    const Entity* find(const std::vector<Entity>& entities, const QString& id);
    // The ancestor-or-self of `id` whose parent is the context group (empty at
    // the top level); null outside the context, at a missing entity or parent.
    const Entity* contextChild(const std::vector<Entity>& entities, const QString& id,
                               const QString& contextGroupId);

private:
    QHash<QString, std::size_t> positions_;
};

} // namespace ruvo
