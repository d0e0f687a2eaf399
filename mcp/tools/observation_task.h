#pragma once

#include "ai/observation/observation_scene.h"
#include "ai/observation/view_frame.h"
#include "mcp/observation/observation_render.h"
#include "mcp/observation/view_names.h"
#include "model/records/project_data.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {
struct CadTaskProgress;
}

namespace ruvo::mcp_observation {

// Everything an observation task needs, by value; the caller has checked
// every range.
struct ObservationJob {
    ProjectData project;
    QList<QString> objectIds; // empty: all visible geometry
    QString context;
    bool isolate = false;
    std::vector<NamedView> views;
    int width = 480;
    int height = 360;
    double fieldOfView = 42.0;
    double distance = 0.0;    // 0: fitted
    double orthoHeight = 0.0; // 0: fitted
    std::optional<Vec3> target;
    ObservationImageMode mode = ObservationImageMode::Gray;
    QStringList modeNames;
    int cropLeft = 0;
    int cropTop = 0;
    int cropRight = 0;
    int cropBottom = 0;
    int cropScale = 1;
    QString observationId;
    QJsonObject request;
    QString revision;
    bool pick = false;
    int pickImageIndex = 0;
    int pickColumn = 0;
    int pickRow = 0;
    bool sharedScale = false;
    std::shared_ptr<const model_observation::Scene> cachedScene;
    model_observation::SceneOptions sceneOptions;
    std::shared_ptr<CadTaskProgress> progress;
};

inline constexpr qsizetype maxObservationImageText = 8'323'072; // the MCP reply limit for images

// The observation: builds or reuses the scene, then renders one PNG per view
// ("capture") or reports what lies under one pixel ("pick"). Returns the reply
// and the scene it used.
std::pair<QJsonObject, std::shared_ptr<const model_observation::Scene>> runObservation(const ObservationJob& job);

// Adds "cad_exact_hit" to a pick on an exact face where the pick ray meets
// the exact face near the displayed hit; never fails.
void addExactFaceHit(QJsonObject& hit, const ObservationJob& job, const model_observation::SceneObject& object,
                     const model_observation::ViewFrame& frame, const Vec3& origin, const Vec3& direction, double t,
                     int face);

} // namespace ruvo::mcp_observation
