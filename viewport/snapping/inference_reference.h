#pragma once

#include "model/records/vec3.h"
#include "viewport/snapping/snap_result.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ruvo {

// A point the cursor rested on, with the lines through it that later
// cursor positions may align to.
struct InferenceReference {
    Vec3 point;
    QString objectId;
    QByteArray geometryKey; // the object's display key when the reference was made
    std::vector<InferenceLine> lines; // at most 8

    friend bool operator==(const InferenceReference&, const InferenceReference&) = default;
};

// One line near the cursor during one alignment.
struct AlignmentLine {
    InferenceLine line;
    QString objectId; // empty for the anchor's axis lines
    Vec3 nearestPoint; // nearest to the cursor, or where the line crosses the plane
    bool fromReference = false;
};

} // namespace ruvo
