#pragma once

#include "model/records/entity.h"
#include "model/records/project_data.h"
#include "viewport/display/display_object.h"
#include "viewport/display/snap_index.h"

#include <QFuture>
#include <QHash>
#include <QMatrix4x4>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <vector>

class QObject;

namespace ruvo {

class MeshPositionPreview;

// What a scene update may do instead of building a changed object on the spot.
struct SceneUpdateHelp {
    // Moves a shown polygon mesh whose triangles stayed as they were.
    MeshPositionPreview* inPlace = nullptr;
    // Receives, on its own thread, the end of each build left to the geometry
    // pool; without it every build is waited for.
    QObject* laterContext = nullptr;
    std::function<void()> laterBuilt;
};

// Blobs of polygon meshes from this size on (some 85,000 triangles) are built
// off the caller's path when their triangles changed.
inline constexpr qsizetype laterBuildBytes = qsizetype{2} << 20;

// The display objects a 3D view draws, picks and snaps against, kept in step
// with the project's entities: unchanged entities keep their objects, new and
// changed ones are built on the geometry pool, hidden ones wait in a cache.
struct PreviewRenderer {
    std::vector<DisplayObject> objects;
    const VisibilitySettings* visibility = nullptr;
    bool showHiddenObjects = false;
    QHash<QString, QString> visibilityAliases;
    std::uint64_t version = 0;
    std::vector<DisplayObject> hiddenCache;
    std::map<QString, DisplayObject> preparedObjects;

    std::uint64_t candidateVersion = std::numeric_limits<std::uint64_t>::max();
    QMatrix4x4 candidateViewProjection;
    QSize candidateViewportSize{-1, -1};
    ScreenRectTree candidateTree;

    // Builds of large changed polygon meshes running on the geometry pool, by
    // id: the object shows its earlier build until takeLaterBuilds brings the
    // new one in. `placed` is the entity as the scene now holds it.
    struct LaterBuild {
        Entity placed;
        QFuture<DisplayObject> build;
    };
    std::map<QString, LaterBuild> laterBuilds;

    // What the last rebuild was made with; `objectIndex` is kept by both updates.
    QHash<QString, std::int32_t> objectIndex;
    QString builtEditContext;
    bool builtShowHidden = false;
    const VisibilitySettings* builtVisibility = nullptr;
    // The generation of the last rebuild or update: every shown object's age,
    // though an update writes it only into the objects it rebuilt.
    std::int64_t stampedGeneration = 0;

    void rebuild(const std::vector<Entity>& entities, const QString& editContext);
    // Brings up to date only the objects of the entities at `positions`, after
    // a change that reached no other entity since the last rebuild from the
    // same list. False when that cannot be done here (a changed entity not
    // shown, objects prepared by a job, other settings); the caller rebuilds.
    // With `help`, a polygon mesh whose triangles stayed moves its vertices in
    // place, and a large one whose triangles changed is built in the
    // background (laterBuilds).
    bool updateChanged(const std::vector<Entity>& entities, const std::vector<std::size_t>& positions,
                       const QString& editContext, const SceneUpdateHelp& help = {});
    // Brings the finished background builds into their objects, every one
    // after waiting for it when `wait`. True when an object changed.
    bool takeLaterBuilds(bool wait);
    // The position in `objects` of the entity's object, or -1.
    std::int32_t objectPosition(const QString& id) const { return objectIndex.value(id, -1); }

    // Keeps the newest hidden objects that fit within `budget` bytes.
    void trimHiddenCache(std::uint64_t budget);
    std::uint64_t memoryBytes() const;
    std::size_t objectCount() const { return hiddenCache.size(); }

    // Indexes into `objects` whose projected boxes meet the square around the cursor.
    std::vector<std::int32_t> spatialCandidates(const QPointF& cursor, double radius, const QMatrix4x4& viewProjection,
                                                const QSize& viewportSize);
};

// Whether a scene with or without hidden-object preview shows an entity of
// these visibility reasons (0 shown; 1..3 hidden by itself or a parent).
inline bool shownInScene(int reasons, bool showHiddenObjects)
{
    return reasons == 0 || (showHiddenObjects && reasons >= 1 && reasons <= 3);
}

// Process-wide counters of the renderers, GUI thread only.
std::uint64_t previewRebuildGeneration();
std::int64_t lastMeshSerial();
// A fresh serial for an object whose mesh changed outside a rebuild.
std::int64_t nextMeshSerial();

// Hidden-geometry budget from "performance/retainHiddenGeometry" and
// "performance/hiddenCacheMiB"; automatic from the physical memory.
std::int64_t hiddenCacheBudgetBytes();
// The automatic rule for a machine with `totalBytes` of memory (0: unknown).
std::int64_t automaticHiddenCacheMiB(std::uint64_t totalBytes);
// The budget those two settings give: 0 when not retained, a set size held
// to 64..65536, else the automatic rule.
std::int64_t hiddenCacheMiB(bool retain, std::int64_t settingMiB, std::uint64_t totalBytes);

} // namespace ruvo
