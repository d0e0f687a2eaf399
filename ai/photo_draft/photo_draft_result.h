#pragma once

#include "model/records/camera_pose.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace ruvo {

// Most entities a draft may hold, groups and wall pieces included.
inline constexpr std::size_t photoDraftEntityLimit = 512;

// A built photo draft: the root group first, then per part its new group (if
// any) and its entities. An empty groupId means that there is no draft.
struct PhotoDraftResult {
    std::vector<Entity> entities;
    QString groupId;
    QString assumptions;
    Bounds bounds;
    std::optional<CameraPose> camera;
    int partCount = 0;

    // A wall part of a plan: a group named after it holding box pieces
    // around its openings, under `parentId`.
    void addWall(const QJsonObject& part, const QString& parentId);
};

// Appends a group at the default placement and returns its id.
QString addDraftGroup(PhotoDraftResult& result, const QString& name, const QString& parentId);

// A plan's text value, white space simplified, first 100 characters.
QString planName(const QJsonValue& value);

// Whether `text` is "#" and six hexadecimal digits.
bool isPlanColour(const QString& text);

// Throws "The draft exceeds the scene geometry limit." above the limit.
void checkDraftSize(const PhotoDraftResult& result);

} // namespace ruvo
