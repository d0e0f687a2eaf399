#pragma once

#include "model/records/bounds_tree.h"
#include "model/records/vec3.h"

#include <QList>
#include <QString>

#include <gp_Trsf.hxx>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace ruvo {
struct ProjectData;
}

namespace ruvo::model_observation {

// One included entity.
struct SceneObject {
    QString id;
    gp_Trsf inverseTransform; // world to the entity's own frame
    std::int32_t kind = 0;    // the EntityKind value
};

struct SceneTriangle {
    Vec3 a;
    Vec3 b;
    Vec3 c;
    Vec3 normalA; // corner normals, zero unless asked for
    Vec3 normalB;
    Vec3 normalC;
    std::int32_t object = 0; // index into Scene::objects
    std::int32_t face = 0;   // exact shapes: 1-based face number; meshes: 0-based triangle
};

struct SceneEdge {
    Vec3 a;
    Vec3 b;
    bool bounding = false; // an edge of an entity without triangles: it frames the view
};

struct SceneOptions {
    bool edges = false;
    bool normals = false;
    std::uint64_t triangleBudget = 0; // 0: no limit
    bool exactIds = false;            // the ids as given, without their descendants
};

// World-space triangles and wireframe edges of chosen objects, with a tree
// over the triangles for rays. Never changed once built.
struct Scene {
    std::vector<SceneObject> objects;
    std::vector<SceneTriangle> triangles;
    std::vector<SceneEdge> edges;
    BoundsTree tree;
    Bounds focusBounds;
    Bounds bounds;
};

class TriangleBudgetExceeded : public std::runtime_error {
public:
    TriangleBudgetExceeded()
        : std::runtime_error("Observation exceeds the triangle budget. Capture a smaller isolated selection.")
    {
    }
};

inline constexpr std::size_t maxSceneEdges = 2'500'000;

// The visible geometry of `project` in world millimetres. An empty id list
// takes every visible object as a focus object; with `isolate` only the focus
// objects enter, otherwise every visible object does and the focus objects
// frame the view. Checks `cancel` at every entity and every 4096 triangles.
Scene buildScene(const ProjectData& project, const QList<QString>& ids, const QString& editContext, bool isolate,
                 const std::atomic<bool>& cancel, const SceneOptions& options);

} // namespace ruvo::model_observation
