#pragma once

#include "model/document/selection_manager.h"

#include <TopoDS_Shape.hxx>

#include <QString>

#include <vector>

namespace ruvo {

// The faces, edges or vertices (`kind` 1, 2, 3) of `after`, the world shape of
// object `id`, that stand for `piece` of an earlier shape, appended to `items`
// unless already there: every corresponding edge, or the one matching face or vertex.
void appendCarriedItems(std::vector<SelectionItem>& items, const QString& id, const TopoDS_Shape& after,
                        const TopoDS_Shape& piece, int kind);

} // namespace ruvo
