#pragma once

#include "model/records/camera_pose.h"
#include "model/records/project_data.h"
#include "unreal_bridge/scene/render_scene_export.h"

#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ruvo {

// The renderer program below the application folder, or empty when it is
// missing or unreadable.
QString unrealRendererPath(const QString& applicationFolder);

// The renderer's command line for a still (path traced when `cinematic`) or a
// live session sized to the available screen area.
QStringList unrealLaunchArguments(const QString& sessionFolder, bool still, bool cinematic, const QSize& availableSize);

// "status.json" of the session folder: empty when missing or over 64 KiB,
// a failed status when it is not protocol 1.
QJsonObject readRenderStatus(const QString& sessionFolder);

// The status file's integer and text readings: anything but a whole number is 0.
int renderStatusInteger(const QJsonObject& status, const QString& key);
// "hwnd" as a decimal string; false when it does not parse.
bool renderStatusWindow(const QJsonObject& status, std::uint64_t& window);

// Whether "still.png" of the session folder is at most 100 MiB and a 3840 x
// 2160 PNG that decodes.
bool renderedStillValid(const QString& sessionFolder);
// Checks "still.png" as renderedStillValid does and copies it byte for byte
// to the target; true only when the copy committed.
// A good still that the target refused sets `writeError` to the reason, so
// the still can go to another name.
bool takeRenderedStill(const QString& sessionFolder, const QString& targetPath, QString* writeError = nullptr);
// The copy alone, for a still already found valid (a 4K PNG is costly to decode
// again on every name tried).
bool copyRenderedStill(const QString& sessionFolder, const QString& targetPath, QString* writeError = nullptr);

// Writes "scene.glb" of the session folder as a full scene seen from the
// camera; the failure text, empty on success.
QString exportSessionScene(const QString& sessionFolder, const ProjectData& project, const CameraPose& camera,
                           const GlbExportAids& aids = {});

// A compact JSON object written atomically; false with the reason.
bool writeSessionJson(const QString& path, const QJsonObject& object, QString* errorText = nullptr);

} // namespace ruvo
