#pragma once

#include "model/records/camera_pose.h"
#include "model/records/project_data.h"
#include "unreal_bridge/dialog/scene_sync.h"
#include "unreal_bridge/session/lighting_publisher.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ruvo {

using UnrealStillSaved = std::function<void(const QString& path)>;
using UnrealPublishLighting = std::function<bool(UnrealLightingPublisher& publisher, const QString& folder)>;
using UnrealNavigationSource = std::function<QJsonObject(bool editorCamera)>;
using UnrealPickStart = std::function<void(std::function<void(std::optional<CameraPose>)> done)>;

// Opens the non-modal dialog of one photoreal session (a still when
// outputPath is set, else a walkthrough or preview) and returns at once; the
// dialog ("unrealSession") deletes itself when closed. Any callback may be
// empty, which switches off what depends on it.
void openUnrealRenderDialog(QWidget* parent, const QString& rendererPath, ProjectData project, CameraPose camera,
                            const QString& outputPath, bool cinematic, bool englishTexts, UnrealStillSaved onStillSaved,
                            UnrealPublishLighting publishLighting, UnrealCurrentProject currentProject, bool followEditor,
                            UnrealNavigationSource navigationSource, UnrealPickStart pickStart);

} // namespace ruvo
