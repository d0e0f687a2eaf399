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

EntityChanges EntityChangeTracker::update(const Document& document)
{
    const std::vector<Entity>& objects = document.data().objects;
    const VisibilitySettings& visibility = document.data().visibility;
    EntityChanges changes;
    // One step at most, and not a reset (which leaves no steps behind).
    const bool oneStep = document.revision() == revision_
        || (revision_ != std::numeric_limits<std::size_t>::max() && document.revision() == revision_ + 1
            && !document.steps().empty());
    changes.local = oneStep && objects.size() == seen_.size() && visibility == visibility_;
    for (std::size_t i = 0; changes.local && i < objects.size(); ++i) {
        const Entity& now = objects[i];
        Seen& was = seen_[i];
        if (!sameText(now.id, was.id)) {
            changes.local = false;
            break;
        }
        if (now.revision == was.revision)
            continue;
        if (was.group || now.kind == EntityKind::Group || now.visible != was.visible
            || !sameText(now.parentId, was.parentId) || !sameText(now.layer, was.layer)) {
            changes.local = false;
            break;
        }
        changes.positions.push_back(i);
        was.revision = now.revision;
    }
    if (!changes.local) {
        changes.positions.clear();
        seen_.clear();
        seen_.reserve(objects.size());
        for (const Entity& entity : objects)
            seen_.push_back(seen(entity));
        visibility_ = visibility;
    }
    revision_ = document.revision();
    return changes;
}

} // namespace ruvo
