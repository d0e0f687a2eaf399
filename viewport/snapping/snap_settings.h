#pragma once

#include "viewport/snapping/snap_geometry.h"
#include "viewport/snapping/snap_result.h"

#include <QMap>
#include <QMatrix4x4>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ruvo {

struct DisplayObject;

// One snap kind: its name is both its settings key and the label snapping shows.
struct SnapKind {
    QString name;
    int priority = 0;
    bool listed = true; // false for "Grid Snap", whose switch is `SnapSettings::grid`
};

// The kind table, in the order the defaults install it.
const std::vector<SnapKind>& snapKinds();

// The 15 snap kind names ("Grid Snap" included) with their default priority.
const QMap<QString, int>& defaultSnapPriorities();

// How the 3D view snaps the cursor, stored in the settings group "snapping".
class SnapSettings {
public:
    // The defaults, then whatever the store holds.
    SnapSettings();

    // Back to the defaults; the store keeps its values until save().
    void restoreDefaults();
    // Reads the scalars and the kinds already in the maps, clamped.
    void load();
    // Writes every field, kind and priority into "snapping" and flushes.
    void save() const;

    // Whether a kind is offered; names compare exactly.
    bool enabled(const QString& kind) const;

    // Every snap the cursor could take, best (lowest pixel score) first.
    // `candidates` are indexes into `objects` near the cursor (all when absent);
    // without a matrix no screen index is used and infinite guides are skipped.
    std::vector<SnapResult> findCandidates(const QPointF& cursor, const std::vector<DisplayObject>& objects,
        const std::function<QPointF(const Vec3&)>& project,
        const std::function<std::optional<Vec3>(const QPointF&, const FaceFrame&)>& pointOnPlane,
        const std::optional<FaceFrame>& workPlane, const std::optional<Vec3>& reference,
        const std::optional<SnapResult>& faceHit, const SnapGrid& grid, const QStringList& excluded,
        const std::optional<std::vector<std::int32_t>>& candidates, bool projectToPlane,
        const std::optional<QMatrix4x4>& viewProjection, const QSize& viewportSize) const;

    bool active = true;
    bool grid = false;
    double sensitivity = 16.0;     // px, 3..96
    double markerSize = 10.0;      // px, 4..128
    double axisSensitivity = 10.0; // px, 3..64
    double releaseFactor = 1.3;    // 1..2.5
    QMap<QString, bool> kinds;     // the 14 kinds other than "Grid Snap"
    QMap<QString, int> priorities; // -10..10, "Grid Snap" included

    friend bool operator==(const SnapSettings&, const SnapSettings&) = default;
};

// Resets a record to the defaults (the same as restoreDefaults()).
void snapKinds(SnapSettings& settings);

} // namespace ruvo
