/*
 * Checks entity lists before they are accepted, and reports the first fault by throwing. Each
 * entity's fields come first, then the uniqueness of its id, then its shape; the group hierarchy
 * is checked last, when the id index is complete. Shape checks are skipped where the same geometry
 * is found in a previous list or was already met in this one. Without a previous list the work is
 * spread over threads and the faults are put back in list order afterwards, so both paths share
 * one order of checks.
 */
#include "model/document/scene_validation.h"

#include "geometry/exact/subshape_lookup.h"
#include "model/records/entity_compare.h"
#include "model/records/entity_validation.h"
#include "model/document/parallel_chunks.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace ruvo {

namespace {

// Cheap key of the fields sameGeometry compares apart from placement, so
// that "any previous entity with this geometry" is a lookup, not a scan.
std::size_t geometryKey(const Entity& e)
{
    // Entities that sameGeometry treats as equal must get equal keys, or a match would be looked
    // for in the wrong bucket and missed. The reverse need not hold, since sameGeometry still
    // decides within a bucket.
    std::size_t h = std::hash<int>()(static_cast<int>(e.kind));
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto mixDouble = [&mix](double d) { mix(std::hash<double>()(d)); }; // +0 and -0 hash alike
    mix(e.infiniteGuide);
    mixDouble(e.width);
    mixDouble(e.depth);
    mixDouble(e.height);
    mixDouble(e.radius);
    mixDouble(e.end.x);
    mixDouble(e.end.y);
    mixDouble(e.end.z);
    mix(e.curve.has_value());
    mix(static_cast<std::size_t>(e.geometryData.size()));
    // Only the first 64 bytes are hashed, next to the full size above. Two payloads of equal
    // length that differ later share a key, which costs one more comparison but gives no false
    // match.
    mix(qHash(e.geometryData.left(64)));
    return h;
}

// Looks up entities of an earlier list by id or by geometry. It keeps a reference to that list and
// pointers into it, so the list must outlive the index and must not be resized meanwhile.
class PreviousIndex {
public:
    explicit PreviousIndex(const std::vector<Entity>& list)
        : entities(list)
        , byId(indexById(list))
    {
    }

    const Entity* find(const QString& id) const { return byId.value(id, nullptr); }

    bool anySameGeometry(const Entity& e)
    {
        // The geometry table is built on the first call, so a change in which each entity still
        // matches its old self by id does not pay for hashing the whole list.
        if (!keysBuilt) {
            byGeometry.reserve(entities.size());
            for (const Entity& p : entities)
                byGeometry.emplace(geometryKey(p), &p);
            keysBuilt = true;
        }
        const auto range = byGeometry.equal_range(geometryKey(e));
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second->sameGeometry(e, true))
                return true;
        }
        return false;
    }

private:
    const std::vector<Entity>& entities;
    QHash<QString, const Entity*> byId;
    std::unordered_multimap<std::size_t, const Entity*> byGeometry;
    bool keysBuilt = false;
};

// Every parent id names a group of the list, with no cycle on the way up.
void checkHierarchy(const std::vector<Entity>& entities, const QHash<QString, const Entity*>& byId)
{
    // The set holds the ids met on one entity's way up and is cleared for the next entity. With
    // group A under B and B under A, the walk from A meets B, then A, then B again and throws; an
    // entity that is its own parent is caught on the second step.
    QSet<QString> visited;
    for (const Entity& entity : entities) {
        visited.clear();
        QString current = entity.parentId;
        while (!current.isEmpty()) {
            if (visited.contains(current))
                throw std::runtime_error("Cyclic group hierarchy");
            visited.insert(current);
            const Entity* parent = byId.value(current, nullptr);
            if (!parent || parent->kind != EntityKind::Group)
                throw std::runtime_error("Missing group parent");
            current = parent->parentId;
        }
    }
}

// Shapes are checked in chunks of this many entities per thread at least.
constexpr std::size_t entitiesPerChunk = 32;

// The one-by-one checks of a list with no previous state, done on all cores with
// the verdict of one pass in order: entity i's fields, then its ID, then its
// shape, the first fault met in that order thrown. A shape is checked once per
// distinct unplaced geometry, at its first entity.
void validateEntitiesInParallel(const std::vector<Entity>& entities, QHash<QString, const Entity*>& byId)
{
    const std::size_t count = entities.size();
    // Faults and signatures have one slot per entity, so chunks with separate ranges can write
    // them without a lock.
    std::vector<std::exception_ptr> fieldFaults(count);
    std::vector<QByteArray> signatures(count);
    forEachChunk(count, entitiesPerChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Entity& entity = entities[i];
            try {
                validateEntity(entity);
            } catch (const std::bad_alloc&) {
                // Running out of memory is not a fault of the entity, so it leaves at once and
                // takes no part in the ordering of faults.
                throw;
            } catch (...) {
                fieldFaults[i] = std::current_exception();
                continue;
            }
            if (entity.kind == EntityKind::Group)
                continue;
            // Placement is zeroed on a copy before the signature is taken, so equal solids at
            // different positions share one signature and one shape check.
            Entity unplaced = entity;
            unplaced.position = Vec3{};
            unplaced.rotation = Vec3{};
            signatures[i] = geometrySignature(unplaced);
        }
    });

    PerformanceLog& log = PerformanceLog::instance();
    QSet<QByteArray> validated;
    std::vector<std::size_t> shapes;
    std::exception_ptr orderFault;
    // This pass runs in order on one thread. It fills byId for the later hierarchy check, picks
    // the first entity of each distinct geometry and stops at the first field or id fault.
    for (std::size_t i = 0; i < count && !orderFault; ++i) {
        const Entity& entity = entities[i];
        if (fieldFaults[i]) {
            orderFault = fieldFaults[i];
            break;
        }
        if (byId.contains(entity.id)) {
            orderFault = std::make_exception_ptr(std::runtime_error("Duplicate object ID"));
            break;
        }
        byId.insert(entity.id, &entity);
        if (entity.kind == EntityKind::Group)
            continue;
        if (validated.contains(signatures[i])) {
            log.add(QStringLiteral("identical_geometry_validation_hits"), 1.0);
            continue;
        }
        validated.insert(signatures[i]);
        shapes.push_back(i);
    }

    // Only shapes before the first fault of fields or IDs are reached in order.
    std::vector<std::exception_ptr> shapeFaults(shapes.size());
    forEachChunk(shapes.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            try {
                ScopedTimer timer("preview_validation");
                validateEntityGeometry(entities[shapes[k]]);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                shapeFaults[k] = std::current_exception();
                // Indices rise within a chunk, so anything after this fault could only yield a
                // later one and the rest of the chunk can be dropped.
                return;
            }
            log.add(QStringLiteral("validated_shapes"), 1.0);
        }
    });
    // Shape faults go first because the shapes collected all belong to entities before the one in
    // orderFault. If entity 3 has a bad shape and entity 5 bad fields, the fault of entity 3 is
    // thrown, as in a pass in order.
    for (const std::exception_ptr& fault : shapeFaults)
        if (fault)
            std::rethrow_exception(fault);
    if (orderFault)
        std::rethrow_exception(orderFault);
}

} // namespace

void validateScene(const std::vector<Entity>& entities, const std::vector<Entity>* previous)
{
    // The limit is inclusive: 10,000 entities pass and 10,001 are refused before any other work.
    if (entities.size() > maxSceneEntities)
        throw std::runtime_error("Phase 1 limit: 10,000 entities");

    QHash<QString, const Entity*> byId;
    byId.reserve(static_cast<qsizetype>(entities.size()));
    if (!previous) {
        validateEntitiesInParallel(entities, byId);
        // Only once every entity passed on its own: the hierarchy.
        checkHierarchy(entities, byId);
        return;
    }

    PreviousIndex before(*previous);

    PerformanceLog& log = PerformanceLog::instance();
    QSet<QByteArray> validated;

    for (const Entity& entity : entities) {
        validateEntity(entity);
        if (byId.contains(entity.id))
            throw std::runtime_error("Duplicate object ID");
        byId.insert(entity.id, &entity);
        if (entity.kind == EntityKind::Group)
            continue;
        // The shape check is avoided in three steps: against the same id in the previous list,
        // then against any geometry of that list, and last by signature among the shapes checked
        // in this call. Only the last step needs a copy of the entity.
        const Entity* old = before.find(entity.id);
        if (old && old->sameGeometry(entity, true))
            continue;
        if (before.anySameGeometry(entity)) {
            log.add(QStringLiteral("identical_geometry_validation_hits"), 1.0);
            continue;
        }
        Entity unplaced = entity;
        unplaced.position = Vec3{};
        unplaced.rotation = Vec3{};
        QByteArray signature = geometrySignature(unplaced);
        if (validated.contains(signature)) {
            log.add(QStringLiteral("identical_geometry_validation_hits"), 1.0);
            continue;
        }
        {
            ScopedTimer timer("preview_validation");
            validateEntityGeometry(entity);
        }
        log.add(QStringLiteral("validated_shapes"), 1.0);
        // The signature is recorded only after the check passed, so each one in the set stands for
        // a shape that was accepted.
        validated.insert(std::move(signature));
    }

    // Only once every entity passed on its own: the hierarchy.
    checkHierarchy(entities, byId);
}

// Ids and hierarchy are not looked at, so the caller must keep the id, parent and kind unchanged
// and pass a list that was already valid.
void validateChangedEntity(const Entity& entity, const Entity& old, const std::vector<Entity>& previous)
{
    validateEntity(entity);
    if (entity.kind == EntityKind::Group || old.sameGeometry(entity, true))
        return;
    PerformanceLog& log = PerformanceLog::instance();
    // One entity needs only one search, so the list is scanned directly instead of building a
    // PreviousIndex.
    if (std::any_of(previous.begin(), previous.end(), [&](const Entity& p) { return p.sameGeometry(entity, true); })) {
        log.add(QStringLiteral("identical_geometry_validation_hits"), 1.0);
        return;
    }
    {
        ScopedTimer timer("preview_validation");
        validateEntityGeometry(entity);
    }
    log.add(QStringLiteral("validated_shapes"), 1.0);
}

void validateEntityRecords(const std::vector<Entity>& entities)
{
    if (entities.size() > maxSceneEntities)
        throw std::runtime_error("Phase 1 limit: 10,000 entities");
    QHash<QString, const Entity*> byId;
    byId.reserve(static_cast<qsizetype>(entities.size()));
    for (const Entity& entity : entities) {
        validateEntity(entity);
        if (byId.contains(entity.id))
            throw std::runtime_error("Duplicate object ID");
        byId.insert(entity.id, &entity);
    }
    // The hierarchy has to wait for the full index, because a child may stand before its parent
    // group in the list.
    checkHierarchy(entities, byId);
}

void validateEntities(const std::vector<Entity>& entities)
{
    // A null previous list selects the parallel path, in which no shape is skipped on the strength
    // of earlier state.
    validateScene(entities, nullptr);
}

void validatePreview(const std::vector<Entity>& entities, const std::vector<Entity>& previous)
{
    validateScene(entities, &previous);
}

} // namespace ruvo
