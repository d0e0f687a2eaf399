#pragma once

#include "viewport/snapping/snap_settings.h"

#include <QPointF>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ruvo {

struct DisplayEdge;

// One offered snap while a search runs; lower scores win.
struct SnapCandidate {
    double score = 0.0;
    SnapResult result;
    bool moved = false; // the point was moved onto the work plane
};

// The state every offer of one candidate search consults.
struct SnapSearch {
    const SnapSettings& settings;
    const QStringList& excluded;
    const std::function<QPointF(const Vec3&)>& project;
    QPointF cursor;
    std::optional<FaceFrame> workPlane;
    bool projectToPlane = false;
    std::vector<SnapCandidate> candidates;

    double pixelsTo(const Vec3& point) const;
    // Offers one candidate of kind `kind` at `point` on the object `objectId`.
    void offer(const Vec3& point, const QString& objectId, const QString& kind);
    // The centre and quadrant points of a circular or elliptic edge.
    void offerCircle(const DisplayEdge& edge, const QString& objectId);
};

} // namespace ruvo
