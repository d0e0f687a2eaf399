#pragma once

#include "model/records/project_data.h"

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

// Tells changed entities by their revisions. That is sound one document step
// apart: a commit raises the revision of every entity it changes, and an
// undo or redo steps between the two sides of one such commit. Further
// apart, after a reset, or with other visibility settings, nothing is local.
class EntityChangeTracker {
public:
    EntityChanges update(const Document& document);
    // The next update reports nothing local.
    void forget() { revision_ = std::numeric_limits<std::size_t>::max(); }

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

    std::vector<Seen> seen_;
    VisibilitySettings visibility_;
    std::size_t revision_ = std::numeric_limits<std::size_t>::max();
};

} // namespace ruvo
