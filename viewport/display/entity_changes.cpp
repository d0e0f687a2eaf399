/*
 * Tells views which entities changed between two document revisions, and finds entities by id.
 * Both entry points first bring a per-entity record up to the document's revision, which costs
 * nothing when the revision has not moved. A single small step is patched into the record and
 * listed by position; anything else rebuilds the record and makes the caller rebuild too.
 */
#include "viewport/display/entity_changes.h"

#include "model/document/document.h"

namespace ruvo {

namespace {

// Copies share their text, so the pointer settles nearly every comparison.
bool sameText(const QString& a, const QString& b)
{
    return a.constData() == b.constData() ? a.size() == b.size() : a == b;
}

} // namespace

EntityChangeTracker::Seen EntityChangeTracker::seen(const Entity& entity)
{
    return {entity.id, entity.parentId, entity.layer, entity.revision, entity.visible,
            entity.kind == EntityKind::Group};
}

void EntityChangeTracker::update(const Document& document) const
{
    if (document.revision() == revision_)
        return;
    const std::vector<Entity>& objects = document.data().objects;
    // Without the test for unseenRevision, adding 1 to that largest value would wrap to 0 and
    // could match a document at revision 0.
    const VisibilitySettings& visibility = document.data().visibility;
    // One step at most, and not a reset (which leaves no step behind); the
    // step itself tells where its two sides differ.
    const UndoStep* step
        = revision_ != unseenRevision && document.revision() == revision_ + 1 ? document.lastStep() : nullptr;
    step_.local = step && step->sameOrder && objects.size() == seen_.size() && visibility == visibility_;
    step_.positions.clear();
    for (std::size_t k = 0; step_.local && k < step->changed.size(); ++k) {
        const std::size_t i = step->changed[k];
        const Entity& now = objects[i];
        Seen& was = seen_[i];
        if (now.revision == was.revision)
            continue;
        if (!sameText(now.id, was.id) || was.group || now.kind == EntityKind::Group || now.visible != was.visible
            || !sameText(now.parentId, was.parentId) || !sameText(now.layer, was.layer)) {
            // Records patched earlier in this loop need no undoing, since the rebuild below
            // replaces them all.
            step_.local = false;
            break;
        }
        step_.positions.push_back(i);
        was.revision = now.revision;
    }
    if (!step_.local) {
        step_.positions.clear();
        seen_.clear();
        seen_.reserve(objects.size());
        for (const Entity& entity : objects)
            seen_.push_back(seen(entity));
        visibility_ = visibility;
        // Only a rebuild drops the id table. A local step keeps ids and order as they were, so the
        // stored positions still hold.
        positionsValid_ = false;
    }
    stepFrom_ = revision_;
    revision_ = document.revision();
}

// The answer covers the latest step only: with the document at revision 7 after a step from 6, a
// view that saw 6 gets that step, and one that saw 5 must rebuild. The returned step is
// overwritten by a later update.
const EntityChanges& EntityChangeTracker::since(const Document& document, std::size_t seen)
{
    update(document);
    if (seen == revision_)
        return nothing_;
    if (seen == stepFrom_ && seen != unseenRevision)
        return step_;
    return rebuild_;
}

const Entity* EntityChangeTracker::find(const Document& document, const QString& id) const
{
    update(document);
    if (!positionsValid_) {
        positions_.clear();
        positions_.reserve(static_cast<qsizetype>(seen_.size()));
        // The first of repeated ids, as a search from the front finds.
        for (std::size_t i = seen_.size(); i-- > 0;)
            positions_.insert(seen_[i].id, i);
        positionsValid_ = true;
    }
    const auto found = positions_.constFind(id);
    return found == positions_.constEnd() ? nullptr : &document.data().objects[*found];
}

} // namespace ruvo
