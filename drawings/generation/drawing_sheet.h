#pragma once

#include "model/records/drawing_document.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace ruvo {

// Where one drawing went on a sheet: its cell (lower-left corner, y up) and
// the translation applied to everything of it.
struct SheetPlacement {
    QString viewId;
    QString name;
    QString frameGroupId;
    QRectF cell;
    QPointF offset;

    bool operator==(const SheetPlacement&) const = default;
};

// Several drawings side by side in one drawing at 1:1, with the drawings
// they were made from and where each went.
struct DrawingSheet {
    DrawingDocument drawing;
    std::vector<DrawingDocument> views;
    std::vector<SheetPlacement> placements;
};

// Lays the drawings out in captioned cells, rows of up to `columns` (1 to 8)
// and a new row for each furniture assembly, keeping the drawings apart by a
// "V001_" prefix on layers, blocks, dimension keys and notes. Throws when a
// drawing (or the sheet) has no valid CAD content.
DrawingSheet combineDrawings(const std::vector<DrawingDocument>& views, unsigned columns);

} // namespace ruvo
