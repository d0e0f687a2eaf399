#pragma once

#include "model/records/model_dimension.h"
#include "model/records/vec3.h"

#include <QString>

#include <vector>

namespace ruvo {

// Model dimensions: the style of new ones, the anchors of one being drawn and
// the one being dragged.
struct ViewportDimensionState {
    int dimensionKind = 0;
    double dimensionTextHeight = 14.0;
    int dimensionPrecision = 2;
    QString dimensionUnit = QStringLiteral("mm");
    std::vector<DimensionAnchor> dimensionAnchors;
    QString selectedDimensionId;
    bool dimensionDragging = false;
    ModelDimension draggedDimension;
    bool dimensionLabelHit = false;
};

} // namespace ruvo
