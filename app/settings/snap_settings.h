#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace ruvo {

// The snap settings of the 3D view, stored in the settings group "snapping".
class SnapSettings {
public:
    // The defaults, then whatever the store holds.
    SnapSettings();

    // Writes every field, kind and priority into "snapping" and flushes.
    void save() const;

    bool enabled = true;
    bool grid = false;
    double sensitivity = 16.0;     // px, 3..96
    double markerSize = 10.0;      // px, 4..128
    double axisSensitivity = 10.0; // px, 3..64
    double releaseFactor = 1.3;    // 1..2.5
    QMap<QString, bool> kinds;     // the 14 kinds other than "Grid Snap"
    QMap<QString, int> priorities; // -10..10, "Grid Snap" included

    friend bool operator==(const SnapSettings&, const SnapSettings&) = default;
};

// Resets a record to the defaults: every kind on except grid snap, default
// distances and priorities.
void snapKinds(SnapSettings& settings);

// The 15 snap kind names ("Grid Snap" included) with their default priority.
const QMap<QString, int>& defaultSnapPriorities();

} // namespace ruvo
