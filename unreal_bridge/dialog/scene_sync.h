#pragma once

#include "model/records/project_data.h"
#include "unreal_bridge/scene/render_scene_export.h"
#include "unreal_bridge/session/lighting_publisher.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace ruvo {

using UnrealCurrentProject = std::function<const ProjectData*(std::uint64_t& revision)>;

// The scene the renderer holds and the one update that may be on its way:
// an edit is sent as a numbered update scene once the document has been
// quiet for a moment, and the next only after the renderer answered.
struct UnrealSceneSync {
    ProjectData sentProject;
    std::shared_ptr<ProjectData> pendingProject;
    QElapsedTimer settleTimer;
    QElapsedTimer acknowledgeTimer;
    std::uint64_t seenRevision = 0;
    int updateCount = 0;
    bool pendingGeometry = false;
    bool liveScene = false;
    bool exporting = false;
    bool resync = true;
    // The tessellations the last scene with geometry was written from, so an
    // update meshes only the entities changed since.
    std::shared_ptr<const GlbTessellations> tessellations;

    // One step of the live loop; `owner` keeps the session folder alive for
    // the update's export thread.
    void poll(const UnrealCurrentProject& currentProject, UnrealLightingPublisher& publisher, const QString& folder,
              const std::shared_ptr<void>& owner, QLabel* sceneLabel, QPushButton* retryButton, bool english);
};

// Objects, visibility, render materials and render textures of source into target.
void copySceneContent(ProjectData& target, const ProjectData& source);
bool renderSettingDiffers(const QJsonObject& configuration, const QString& key, const ProjectData& sent);
bool sceneContentDiffers(const ProjectData& a, const ProjectData& b);
QString sceneUpdatePath(const QString& folder, int number);

} // namespace ruvo
