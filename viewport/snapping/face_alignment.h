#pragma once

#include "viewport/snapping/snap_settings.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ruvo {

struct DisplayObject;

// A face by object id and 1-based face number.
struct FaceReference {
    QString objectId;
    int kind = 1;
    int index = 0;
};

// Slides `base` along `direction` onto the plane of another parallel planar face, the nearest on screen
// (the face under the cursor first); "To Face / 對齊參考面".
std::optional<SnapResult> alignToFace(const SnapSettings& settings, const QPointF& cursor, const Vec3& base,
                                      const Vec3& direction, const std::vector<DisplayObject>& objects,
                                      const std::function<QPointF(const Vec3&)>& project,
                                      const std::optional<FaceReference>& underCursor, const FaceReference& moving);

} // namespace ruvo
