#include "model/document/scene_validation.h"

#include "geometry/exact/subshape_lookup.h"
#include "model/records/entity_compare.h"
#include "model/records/entity_validation.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <QHash>
#include <QSet>

#include <stdexcept>
#include <unordered_map>

namespace ruvo {

namespace {

// Cheap key of the fields sameGeometry compares apart from placement, so
// that "any previous entity with this geometry" is a lookup, not a scan.
std::size_t geometryKey(const Entity& e)
{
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
    mix(qHash(e.geometryData.left(64)));
    return h;
}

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

} // namespace

void validateScene(const std::vector<Entity>& entities, const std::vector<Entity>* previous)
{
    if (entities.size() > maxSceneEntities)
        throw std::runtime_error("Phase 1 limit: 10,000 entities");

    std::optional<PreviousIndex> before;
    if (previous)
        before.emplace(*previous);

    PerformanceLog& log = PerformanceLog::instance();
    QHash<QString, const Entity*> byId;
    byId.reserve(static_cast<qsizetype>(entities.size()));
    QSet<QByteArray> validated;

    for (const Entity& entity : entities) {
        validateEntity(entity);
        if (byId.contains(entity.id))
            throw std::runtime_error("Duplicate object ID");
        byId.insert(entity.id, &entity);
        if (entity.kind == EntityKind::Group)
            continue;
        if (before) {
            const Entity* old = before->find(entity.id);
            if (old && old->sameGeometry(entity, true))
                continue;
            if (before->anySameGeometry(entity)) {
                log.add(QStringLiteral("identical_geometry_validation_hits"), 1.0);
                continue;
            }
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
        validated.insert(std::move(signature));
    }

    // Only once every entity passed on its own: the hierarchy.
    checkHierarchy(entities, byId);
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
    checkHierarchy(entities, byId);
}

void validateEntities(const std::vector<Entity>& entities)
{
    validateScene(entities, nullptr);
}

void validatePreview(const std::vector<Entity>& entities, const std::vector<Entity>& previous)
{
    validateScene(entities, &previous);
}

} // namespace ruvo
