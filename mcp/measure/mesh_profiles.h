#pragma once

#include "ai/observation/observation_scene.h"
#include "model/records/project_data.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ruvo {

struct CadTaskProgress;

enum class RayFacing : std::int32_t { Any = 0, Front = 1, Back = 2 };

// One world-space ray; the direction has unit length.
struct ProfileRay {
    Vec3 origin;
    Vec3 direction;
    double minDistance = 0.0;
    double maxDistance = 2000.0;
    RayFacing facing = RayFacing::Any;
};

// One section plane: unit normal, unit u axis in the plane, v = normal x u;
// an optional crop [min u, min v, max u, max v] in mm from the origin.
struct ProfileSection {
    Vec3 origin;
    Vec3 normal;
    Vec3 uAxis;
    Vec3 vAxis;
    std::array<double, 4> crop{0.0, 0.0, 0.0, 0.0};
    bool hasCrop = false;
};

// Everything the profile task gets, by value.
struct MeshProfileRequest {
    ProjectData project;
    QList<QString> objectIds;
    QString editContext;
    std::vector<ProfileRay> rays;
    std::vector<ProfileSection> sections;
    bool sectionMode = false;
    std::int32_t maxHits = 8;
    std::shared_ptr<const model_observation::Scene> cachedScene;
    model_observation::SceneOptions sceneOptions;
    std::shared_ptr<CadTaskProgress> progress;
};

struct RayProfileHit {
    double distance = 0.0;
    double u = 0.0;
    double v = 0.0;
    std::int32_t triangle = 0; // index in the scene's triangle list
};

struct RayProfile {
    std::vector<RayProfileHit> hits;
    bool truncated = false;
};

struct SectionCutPoint {
    Vec3 position;
    std::array<double, 3> barycentric{0.0, 0.0, 0.0};
    std::int32_t triangle = 0; // the triangle's number in its own mesh
};

struct SectionExtremum {
    SectionCutPoint point;
    double value = 0.0;
    bool set = false;
};

// The cut of one plane through one scene object.
struct SectionObjectProfile {
    std::int32_t intersected = 0;
    std::int32_t touching = 0;
    std::int32_t coplanar = 0;
    std::array<SectionExtremum, 4> extrema; // min u, max u, min v, max v
};

// The profile task: builds (or reuses) the scene of the listed meshes and
// measures every ray or section on it. Returns the reply and the scene.
std::pair<QJsonObject, std::shared_ptr<const model_observation::Scene>> measureMeshProfiles(
    const MeshProfileRequest& request);

// Every crossing of the ray within [minimum, maximum], nearest first, one per
// crossing of each object, at most maxHits. Throws "Observation cancelled.".
RayProfile castProfileRay(const model_observation::Scene& scene, const ProfileRay& ray, double minimum,
                          double maximum, RayFacing facing, std::int32_t maxHits, const CadTaskProgress& progress);

// The cut of one plane, one entry per scene object. Throws "Mesh section
// measurement cancelled.".
std::vector<SectionObjectProfile> cutSectionProfile(const model_observation::Scene& scene,
                                                    const ProfileSection& section, const CadTaskProgress& progress);

} // namespace ruvo
