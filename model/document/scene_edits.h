#pragma once

#include "model/records/entity.h"
#include "model/document/selection_manager.h"

#include <QColor>
#include <QString>

#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace ruvo {

using EntityListEdit = std::function<void(std::vector<Entity>&)>;

inline const QString kDivideEdgeLabel = QStringLiteral("Divide edge");
inline const QString kWeldEdgesLabel = QStringLiteral("Weld edges");
inline const QString kPaintSelectionLabel = QStringLiteral("Paint selection");

// The divided world shape of a world-placed entity copy, computed on the CAD
// worker behind the progress dialog.
TopoDS_Shape computeDividedShape(QWidget* parent, Entity worldPlaced, std::vector<std::int32_t> edges, int parts);

// Edits for Document::transact; each throws to refuse and then changes nothing.
EntityListEdit divideCommitEdit(const QString& id, const TopoDS_Shape& worldShape);
EntityListEdit weldEdit(const QString& id, const std::vector<std::int32_t>& edges);
EntityListEdit paintEdit(const std::vector<SelectionItem>& items, const QColor& color);

} // namespace ruvo
