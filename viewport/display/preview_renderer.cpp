/*
 * Keeps the list of display objects in step with the document's entities and finds those near the
 * cursor. rebuild goes through the whole entity list, reusing, moving to the hidden cache or
 * building each object, and records the settings it worked under. updateChanged takes the cheaper
 * path for a few changed entities while those settings still hold, and may leave large meshes to
 * background builds that takeLaterBuilds swaps in afterwards. These paths raise version when the
 * shown list changes, and spatialCandidates rebuilds its screen-space tree when it sees a new
 * version.
 */
#include "viewport/display/preview_renderer.h"

#include "model/records/entity_compare.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "model/document/visibility.h"
#include "viewport/display/geometry_pool.h"
#include "viewport/display/mesh_position_preview.h"
#include "viewport/display/performance_count.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <optional>

namespace ruvo {

namespace {

// Raised once by each rebuild and by each updateChanged that gets past its checks. Objects are
// stamped with the value, while meshSerialCounter gives a newly built object its own number.
std::uint64_t rebuildGeneration = 0;
std::int64_t meshSerialCounter = 0;

// Points into objects or hiddenCache, so it holds only while neither vector grows or is replaced;
// rebuild swaps them after its last lookup.
struct IndexedObject {
    DisplayObject* object = nullptr;
    std::int64_t position = -1; // -1 for an object of the hidden cache
};

// Copies the appearance and guide flags, which a kept object must take over because it is not
// built again. Freshly built objects pass through here as well.
void refreshFromEntity(DisplayObject& object, const Entity& e)
{
    object.color = e.color;
    object.renderMaterial = e.renderMaterial;
    object.faceColors = e.faceColors;
    object.renderFaceMaterials = e.renderFaceMaterials;
    object.guide = e.guide;
    object.infiniteGuide = e.infiniteGuide;
    object.electrical = e.electrical.has_value();
}

// The entity placed as flattening the whole list places it: the same
// ancestors composed in the same order. Nothing for a broken hierarchy.
std::optional<Entity> flattenedEntity(const std::vector<Entity>& entities, const Entity& entity)
{
    // The entity comes first and its ancestors follow, nearest first. A missing parent, a parent
    // that is no group, or an id met twice ends the walk with nothing, so a loop of A in B in A
    // cannot run forever.
    std::vector<Entity> chain{entity};
    QSet<QString> visited{entity.id};
    for (const Entity* current = &entity; !current->parentId.isEmpty();) {
        current = findEntity(entities, current->parentId);
        if (!current || visited.contains(current->id) || current->kind != EntityKind::Group)
            return std::nullopt;
        visited.insert(current->id);
        chain.push_back(*current);
    }
    std::vector<Entity> placed = flattened(chain);
    // The ancestors are there only to place the entity, so exactly one placed entry is expected;
    // any other count is treated as a broken hierarchy.
    if (placed.size() != 1)
        return std::nullopt;
    return std::move(placed.front());
}

} // namespace

std::uint64_t previewRebuildGeneration()
{
    return rebuildGeneration;
}

std::int64_t lastMeshSerial()
{
    return meshSerialCounter;
}

std::int64_t nextMeshSerial()
{
    return ++meshSerialCounter;
}

void PreviewRenderer::rebuild(const std::vector<Entity>& entities, const QString& editContext)
{
    ScopedTimer timer("scene_update");
    // Whatever the background would bring in is built here if it still differs.
    laterBuilds.clear();

    QHash<QString, IndexedObject> index;
    index.reserve(static_cast<qsizetype>(objects.size() + hiddenCache.size()));
    for (std::size_t i = 0; i < objects.size(); ++i)
        index.insert(objects[i].id, {&objects[i], static_cast<std::int64_t>(i)});
    for (DisplayObject& hidden : hiddenCache)
        index.insert(hidden.id, {&hidden, -1});

    // The new lists are filled beside the old ones, because index still points into objects and
    // hiddenCache until the last entity is handled.
    std::vector<DisplayObject> newObjects;
    newObjects.reserve(objects.capacity());
    std::vector<DisplayObject> newHidden;
    newHidden.reserve(hiddenCache.capacity());

    const auto generation = static_cast<std::int64_t>(++rebuildGeneration);

    std::vector<Entity> flat;
    {
        ScopedTimer flatten("scene_flatten");
        flat = flattened(entities);
    }
    QHash<QString, int> reasons;
    {
        ScopedTimer visibilityTimer("scene_visibility");
        reasons = sceneVisibilityReasons(entities, visibility ? *visibility : VisibilitySettings{}, editContext);
    }
    // Looks the entity up under its alias if it has one. Without visibility settings only the
    // OutsideEditContext bit of the result is kept, and the entity's own visible flag decides
    // Hidden.
    auto reasonsOf = [&](const Entity& e) {
        const QString lookUp = visibilityAliases.value(e.id, e.id);
        int r = reasons.value(lookUp, 1);
        if (!visibility)
            r = (r & OutsideEditContext) | (e.visible ? 0 : Hidden);
        return r;
    };
    auto included = [&](int r) { return shownInScene(r, showHiddenObjects); };

    // First pass: collects the shown entities that have no object yet or whose object has other
    // geometry. Hidden ones are left out, so they cost no build until they are shown.
    std::vector<Entity> toBuild;
    for (const Entity& e : flat) {
        if (!included(reasonsOf(e)))
            continue;
        const auto it = index.constFind(e.id);
        if (it == index.cend() || !it->object->entity.sameGeometry(e, false))
            toBuild.push_back(e);
    }

    // Moved and copied entities find an object with their placement-free key.
    QHash<QByteArray, const DisplayObject*> rigidIndex;
    {
        // Only entities without an object of their own look for a rigid twin. Their key lengths
        // are gathered first so that source keys of other lengths, which cannot match, are never
        // put into the hash.
        QSet<qsizetype> keyLengths;
        for (const Entity& e : toBuild) {
            if (!index.contains(e.id))
                keyLengths.insert(placementFreeKey(e).size());
        }
        if (!keyLengths.isEmpty()) {
            double copied = 0.0;
            for (auto it = index.cbegin(); it != index.cend(); ++it) {
                const DisplayObject* o = it->object;
                if (o->rigidSource && keyLengths.contains(o->rigidSource->key.size())) {
                    rigidIndex.insert(o->rigidSource->key, o);
                    copied += static_cast<double>(o->rigidSource->key.size());
                }
            }
            addPerformanceCount("rigid_source_lookup_bytes", copied);
        }
    }

    std::map<QString, DisplayObject> built;
    if (!preparedObjects.empty()) {
        std::vector<Entity> remaining;
        remaining.reserve(toBuild.size());
        // A prepared object is used only if its geometry key matches the entity as it is now;
        // otherwise the entity stays in the batch. What is left over is cleared below, so prepared
        // objects serve a single rebuild.
        for (Entity& e : toBuild) {
            const auto it = preparedObjects.find(e.id);
            if (it != preparedObjects.end() && it->second.geometryKey == geometrySignature(e)) {
                built.insert_or_assign(e.id, std::move(it->second));
                addPerformanceCount("drawing_display_prepared_reused");
            } else {
                remaining.push_back(std::move(e));
            }
        }
        toBuild = std::move(remaining);
        preparedObjects.clear();
    }

    const auto* indexPtr = &index;
    const auto* rigidPtr = &rigidIndex;
    std::vector<DisplayObject> results = geometryBatch(
        toBuild,
        [indexPtr, rigidPtr](const Entity& e) {
            // The object of the same id is preferred as the earlier build to start from, and a
            // rigid twin is the second choice. The batch only reads both lookups and the objects
            // behind them, which stay unmodified until it is done.
            const DisplayObject* previous = nullptr;
            const auto it = indexPtr->constFind(e.id);
            if (it != indexPtr->cend())
                previous = it->object;
            else if (!rigidPtr->isEmpty())
                previous = rigidPtr->value(placementFreeKey(e), nullptr);
            return buildDisplayObject(e, previous, nullptr);
        },
        8);
    for (DisplayObject& object : results) {
        QString id = object.id;
        built.insert_or_assign(std::move(id), std::move(object));
    }

    bool changed = false;
    // Second pass: goes through the entities in scene order, so newObjects ends up in that order
    // whichever objects were kept or built. An entity that is no longer in the list gets no turn,
    // and its object goes away with the old vectors.
    for (const Entity& e : flat) {
        const int r = reasonsOf(e);
        const bool shown = included(r);
        const auto it = index.constFind(e.id);
        if (it != index.cend() && it->object->entity.sameGeometry(e, false)) {
            DisplayObject& x = *it->object;
            if (!shown) {
                // A shown object carries the last stamp, whether or not an update touched it.
                if (it->position >= 0)
                    x.generation = stampedGeneration;
                newHidden.push_back(std::move(x));
                continue;
            }
            if (it->position < 0)
                addPerformanceCount("hidden_mesh_cache_hits");
            refreshFromEntity(x, e);
            x.hidden = r != 0;
            x.generation = generation;
            // A kept object at another position counts as a change. If A, B, C loses A to the
            // hidden cache, B moves from 1 to 0; an object coming back from the cache has position
            // -1, which never matches.
            if (it->position != static_cast<std::int64_t>(newObjects.size()))
                changed = true;
            newObjects.push_back(std::move(x));
            addPerformanceCount("mesh_cache_hits");
            continue;
        }
        if (!shown)
            continue;
        const auto b = built.find(e.id);
        if (b == built.end())
            continue; // a duplicate id whose object an earlier entry took
        DisplayObject object = std::move(b->second);
        built.erase(b);
        object.meshSerial = ++meshSerialCounter;
        object.hidden = r != 0;
        object.generation = generation;
        refreshFromEntity(object, e);
        newObjects.push_back(std::move(object));
        addPerformanceCount("mesh_cache_misses");
        changed = true;
    }

    const std::size_t before = objects.size();
    objects = std::move(newObjects);
    hiddenCache = std::move(newHidden);
    {
        ScopedTimer trim("hidden_cache_trim");
        trimHiddenCache(static_cast<std::uint64_t>(std::max<std::int64_t>(0, hiddenCacheBudgetBytes())));
    }
    // The size test catches what the positions miss: when A, B, C loses C, A and B stay where they
    // were, but the count falls from 3 to 2.
    if (objects.size() != before || changed)
        ++version;
    objectIndex.clear();
    objectIndex.reserve(static_cast<qsizetype>(objects.size()));
    for (std::size_t i = 0; i < objects.size(); ++i)
        objectIndex.insert(objects[i].id, static_cast<std::int32_t>(i));
    // Remembered for updateChanged, which refuses to work once any of these settings differs from
    // the rebuild that made the list.
    stampedGeneration = generation;
    builtEditContext = editContext;
    builtShowHidden = showHiddenObjects;
    builtVisibility = visibility;
}

bool PreviewRenderer::updateChanged(const std::vector<Entity>& entities, const std::vector<std::size_t>& positions,
                                    const QString& editContext, const SceneUpdateHelp& help)
{
    // Any of these can change which objects are shown or where they come from, and only a rebuild
    // goes through the whole list to settle that. False tells the caller to run one.
    if (editContext != builtEditContext || showHiddenObjects != builtShowHidden || visibility != builtVisibility
        || !visibilityAliases.isEmpty() || !preparedObjects.empty())
        return false;
    ScopedTimer timer("scene_update");
    std::vector<Entity> changed;
    changed.reserve(positions.size());
    for (const std::size_t position : positions) {
        const Entity& entity = entities[position];
        // An entity without an object in the list would have to be inserted in scene order, which
        // this path does not do.
        if (objectPosition(entity.id) < 0)
            return false;
        std::optional<Entity> flat = flattenedEntity(entities, entity);
        if (!flat)
            return false;
        changed.push_back(std::move(*flat));
    }
    // Every refusal lies above this line, so a false result leaves the objects untouched. The loop
    // above must therefore stay separate from the one below.
    const auto generation = static_cast<std::int64_t>(++rebuildGeneration);
    stampedGeneration = generation;

    std::vector<Entity> toBuild;
    std::size_t kept = objects.size();
    bool moved = false;
    // Tries the cheapest way first for each entity: wait for a matching background build, refresh
    // the appearance, move the vertices in place, start a background build for a large mesh, and
    // only then build in the batch that the caller waits for.
    for (Entity& placed : changed) {
        DisplayObject& object = objects[static_cast<std::size_t>(objectPosition(placed.id))];
        const auto later = laterBuilds.find(placed.id);
        if (later != laterBuilds.end() && later->second.placed.sameGeometry(placed, false)) {
            // Its build is under way: it takes the rest of the entity when it comes in.
            refreshFromEntity(object, placed);
            later->second.placed = std::move(placed);
            continue;
        }
        // The entity has changed again since that build began, so its result would show outdated
        // geometry and is dropped.
        if (later != laterBuilds.end())
            laterBuilds.erase(later);
        if (object.entity.sameGeometry(placed, false)) {
            refreshFromEntity(object, placed);
        } else if (help.inPlace && help.inPlace->follow(object, placed)) {
            object.generation = generation;
            refreshFromEntity(object, placed);
            moved = true;
            addPerformanceCount("mesh_followed_in_place");
        } else if (help.laterContext && placed.kind == EntityKind::Mesh
                   && placed.geometryData.size() >= laterBuildBytes) {
            LaterBuild& build = laterBuilds[placed.id];
            // The task holds its own copy of the entity, taken before placed is moved away below.
            // The old object stays on show until takeLaterBuilds replaces it.
            build.build = QtConcurrent::run(&geometryPool(), [entity = placed] {
                ScopedTimer buildTimer("scene_later_build");
                return buildDisplayObject(entity, nullptr, nullptr);
            });
            // The continuation runs in the thread of laterContext, not in the pool thread that
            // finished the build.
            build.build.then(help.laterContext, [built = help.laterBuilt](const QFuture<DisplayObject>&) {
                if (built)
                    built();
            });
            build.placed = std::move(placed);
            addPerformanceCount("mesh_built_later");
        } else {
            toBuild.push_back(std::move(placed));
            // kept starts at the full object count and loses one for each batch build, so 100
            // objects with 3 to build count as 97 hits.
            --kept;
        }
    }
    addPerformanceCount("mesh_cache_hits", static_cast<double>(kept));
    if (moved)
        ++version; // the boxes that find pick candidates follow the objects' boxes
    if (toBuild.empty())
        return true;

    // The object being replaced serves as the earlier build. The slots are overwritten only after
    // the whole batch has returned, so no build reads one that is half replaced.
    const PreviewRenderer* self = this;
    std::vector<DisplayObject> results = geometryBatch(
        toBuild,
        [self](const Entity& e) {
            return buildDisplayObject(e, &self->objects[static_cast<std::size_t>(self->objectPosition(e.id))],
                                      nullptr);
        },
        8);
    for (DisplayObject& built : results) {
        DisplayObject& slot = objects[static_cast<std::size_t>(objectPosition(built.id))];
        const Entity& placed = *std::find_if(toBuild.begin(), toBuild.end(),
                                             [&](const Entity& e) { return e.id == built.id; });
        built.meshSerial = ++meshSerialCounter;
        built.hidden = slot.hidden;
        built.generation = generation;
        refreshFromEntity(built, placed);
        slot = std::move(built);
        addPerformanceCount("mesh_cache_misses");
    }
    ++version;
    return true;
}

// Without wait, only finished builds are taken and the others stay for a later call. With wait,
// takeResult blocks until each one is done, and it also rethrows an exception from the build,
// which is why it sits inside the try.
bool PreviewRenderer::takeLaterBuilds(bool wait)
{
    bool changed = false;
    for (auto it = laterBuilds.begin(); it != laterBuilds.end();) {
        LaterBuild& later = it->second;
        if (!wait && !later.build.isFinished()) {
            ++it;
            continue;
        }
        // Positions are looked up now and not when the build started. A negative one means the
        // object has left the list, and the result is then discarded.
        const std::int32_t slot = objectPosition(it->first);
        try {
            DisplayObject built = later.build.takeResult();
            if (slot >= 0) {
                DisplayObject& shown = objects[static_cast<std::size_t>(slot)];
                built.meshSerial = ++meshSerialCounter;
                built.hidden = shown.hidden;
                built.generation = stampedGeneration;
                // later.placed may be newer than the entity the build was given, since
                // updateChanged replaces it while the geometry stays the same; the latest
                // appearance therefore wins.
                refreshFromEntity(built, later.placed);
                shown = std::move(built);
                changed = true;
                addPerformanceCount("mesh_cache_misses");
            }
        } catch (const std::exception& failure) {
            // The object no longer matches any entity, so the next rebuild
            // builds it on the spot and meets the failure there.
            qWarning("Display build failed: %s", failure.what());
            if (slot >= 0)
                objects[static_cast<std::size_t>(slot)].entity.geometryData.clear();
        }
        it = laterBuilds.erase(it);
    }
    if (changed)
        ++version;
    return changed;
}

namespace {

QRectF objectScreenRect(const DisplayObject& object, const QMatrix4x4& m, float width, float height)
{
    const QRectF whole(0.0, 0.0, width, height);
    if (object.infiniteGuide)
        return whole;
    const Bounds b = object.topology ? object.topology->bounds : Bounds{};
    const float* d = m.constData(); // column-major
    QRectF rect;
    bool haveRect = false;
    bool behind = false;
    // The bits of corner pick the sides: 4 for x, 2 for y and 1 for z, so corner 5 is maximum x,
    // minimum y, maximum z.
    for (int corner = 0; corner < 8; ++corner) {
        const float x = static_cast<float>(corner < 4 ? b.min.x : b.max.x);
        const float y = static_cast<float>((corner & 2) ? b.max.y : b.min.y);
        const float z = static_cast<float>((corner & 1) ? b.max.z : b.min.z);
        const float w = d[3] * x + d[7] * y + d[11] * z + d[15];
        // A corner at or behind the eye has no usable screen position, and the other corners alone
        // could give too small a rectangle, so the object then counts as covering the whole
        // viewport.
        if (w <= 0.0f) {
            behind = true;
            continue;
        }
        const float cx = (d[0] * x + d[4] * y + d[8] * z + d[12]) / w;
        const float cy = (d[1] * x + d[5] * y + d[9] * z + d[13]) / w;
        // Maps -1 to 1 onto pixels with y pointing down: in a viewport 800 wide and 600 high, cx 0
        // gives 400 and cy 1 gives 0.
        const float px = (cx + 1.0f) * width * 0.5f;
        const float py = (1.0f - cy) * height * 0.5f;
        // The tiny size matters because QRectF::united ignores a rectangle without width and
        // height, which would lose the corner.
        const QRectF r(px, py, 0.001, 0.001);
        rect = haveRect ? rect.united(r) : r;
        haveRect = true;
    }
    if (behind)
        rect = whole;
    return rect.adjusted(-0.1, -0.1, 0.1, 0.1);
}

} // namespace

std::vector<std::int32_t> PreviewRenderer::spatialCandidates(const QPointF& cursor, double radius,
                                                             const QMatrix4x4& viewProjection,
                                                             const QSize& viewportSize)
{
    // The tree stays valid while the object list, the camera matrix and the viewport size are the
    // same, so moving only the cursor costs one query. Code that changes an object's bounds must
    // raise version, or the old rectangles keep being used.
    const bool current = candidateVersion == version && sameMatrix(candidateViewProjection, viewProjection)
        && candidateViewportSize == viewportSize;
    if (!current) {
        ScopedTimer timer("spatial_index");
        candidateVersion = version;
        candidateViewProjection = viewProjection;
        candidateViewportSize = viewportSize;
        std::vector<QRectF> rects;
        rects.reserve(objects.size());
        const auto w = static_cast<float>(viewportSize.width());
        const auto h = static_cast<float>(viewportSize.height());
        // Rectangles are added in the order of objects, one for each, so that an item number of
        // the tree is a position in that list.
        for (const DisplayObject& object : objects)
            rects.push_back(objectScreenRect(object, viewProjection, w, h));
        candidateTree.build(rects);
    }
    // The small addition keeps the square from being empty at radius 0. A cursor at (100, 50) with
    // radius 5 covers x from 95 to 105.001 and y from 45 to 55.001.
    const QRectF square(cursor.x() - radius, cursor.y() - radius, 2.0 * radius + 0.001, 2.0 * radius + 0.001);
    std::vector<std::int32_t> items = candidateTree.itemsMeeting(square);
    if (!items.empty())
        addPerformanceCount("spatial_candidates", static_cast<double>(items.size()));
    return items;
}

} // namespace ruvo
