#pragma once

#include "model/records/project_data.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace ruvo {

class Document;

// What changed in the document's entity list since a view last looked.
// `local` lists the positions whose entities changed in ways that reach no
// other entity (no group, same parent, layer and visibility, same order);
// otherwise the caller rebuilds from the whole list.
struct EntityChanges {
    bool local = false;
    std::vector<std::size_t> positions;
};

// A revision no document reaches: a view that has not looked yet, or has
// shown something other than the document's own list since.
inline constexpr std::size_t unseenRevision = std::numeric_limits<std::size_t>::max();

// Tells changed entities by their revisions. That is sound one document step
// apart: a commit raises the revision of every entity it changes, and an
// undo or redo steps between the two sides of one such commit, which the
// step lists. Further apart, after a reset, or with other visibility
// settings, nothing is local. One tracker serves every view of a document:
// it looks once per document revision and keeps the answer for that step.
class EntityChangeTracker {
public:
    // What changed since revision `seen`, when the asking view last looked.
    const EntityChanges& since(const Document& document, std::size_t seen);
    // The entity with `id` in the document's list, found through the tracker's
    // id table; null when there is none. A cache, so const views may ask.
    const Entity* find(const Document& document, const QString& id) const;

private:
    struct Seen {
        QString id;
        QString parentId;
        QString layer;
        std::uint64_t revision = 0;
        bool visible = true;
        bool group = false;
    };
    static Seen seen(const Entity& entity);
    // Brings `seen_` to the document's revision, recording the step.
    void update(const Document& document) const;

    mutable std::vector<Seen> seen_;
    mutable VisibilitySettings visibility_;
    mutable std::size_t revision_ = unseenRevision;
    // The step last recorded: from `stepFrom_` to `revision_`.
    mutable std::size_t stepFrom_ = unseenRevision;
    mutable EntityChanges step_;
    EntityChanges nothing_{true, {}};
    EntityChanges rebuild_;
    // Id to position, built on first use after the list's order changed.
    mutable QHash<QString, std::size_t> positions_;
    mutable bool positionsValid_ = false;
};

} // namespace ruvo
