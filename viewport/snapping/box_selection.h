#pragma once

#include "model/document/selection_manager.h"
#include "model/records/entity.h"

#include <QMatrix4x4>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace ruvo {

struct DisplayObject;

// The effective settings of one box selection.
struct BoxSelectionSettings {
    int types = 15;          // 1 points, 2 edges, 4 faces, 8 objects and groups
    bool subElements = true; // faces, edges and vertices of objects that are not groups
    int elementMode = 0;     // 0 object, 1 face, 2 edge, 3 vertex
    int groupFilter = 0;     // 1 plain groups, 2 component instances
    QString editContext;
};

// The items inside (or, crossing, touching) a screen rectangle, optionally cut by a lasso polygon.
std::vector<SelectionItem> boxSelection(const std::vector<DisplayObject>& objects, const std::vector<Entity>& entities,
                                        const QMatrix4x4& viewProjection, const QSize& viewportSize, QRectF rect,
                                        bool crossing, const std::optional<QPolygonF>& lasso,
                                        const BoxSelectionSettings& settings);

} // namespace ruvo
