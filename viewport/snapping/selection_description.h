#pragma once

#include "model/document/selection_manager.h"
#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"

#include <QString>

#include <TopoDS_Shape.hxx>

#include <functional>
#include <vector>

namespace ruvo {

// The shape an object shows; a null shape when it has none.
using ShapeOfObject = std::function<TopoDS_Shape(const QString& id)>;

// "Selected: 2 Face / 面, 1 Solid / 實體", or "Selected: None / 未選取".
QString selectionDescription(const std::vector<SelectionItem>& items, const EntityOfId& entityOf,
                             const ShapeOfObject& shapeOf);
QString selectionDescription(const std::vector<SelectionItem>& items, const std::vector<Entity>& entities,
                             const ShapeOfObject& shapeOf);

// The description, then for up to 32 items one entry each with its id, type and measures.
QString selectionInfoText(const QString& description, const std::vector<SelectionItem>& items,
                          const EntityOfId& entityOf, const ShapeOfObject& shapeOf);
QString selectionInfoText(const QString& description, const std::vector<SelectionItem>& items,
                          const std::vector<Entity>& entities, const ShapeOfObject& shapeOf);

// "(x, y, z)" with three decimals.
QString pointText(double x, double y, double z);

} // namespace ruvo
