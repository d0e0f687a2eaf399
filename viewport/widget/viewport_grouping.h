#pragma once

// The edit functions behind grouping, components and duplicate: a selection
// may mix whole objects with faces, edges and vertices of other objects.
#include "model/document/selection_manager.h"
#include "model/records/entity.h"

#include <QList>
#include <QString>

#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Groups what is selected, cutting selected sub-geometry out of its objects
// into new exact objects first, so the group holds exactly the selection.
// Returns the new group's id; throws the user message on a refusal.
QString groupSelectedGeometry(std::vector<Entity>& entities, const SelectionManager& selection);

// Deletes the listed edges or vertices (`type`) from the shape; shapes not
// found in it are skipped, and with none found the shape stays as it was.
void deleteSubShapes(TopoDS_Shape& shape, const std::vector<TopoDS_Shape>& shapes, TopAbs_ShapeEnum type);

// Copies the selection: connected sub-geometry pieces and single faces, edges
// and vertices as new exact objects in the edit context, then the whole
// objects with everything under them. Returns the new ids in that order.
QList<QString> duplicateSelectedGeometry(std::vector<Entity>& entities, const SelectionManager& selection,
                                         const std::vector<SelectionItem>& resolved);

} // namespace ruvo
