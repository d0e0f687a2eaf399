#pragma once

#include "model/document/selection_manager.h"
#include "model/records/entity.h"

#include <QString>

#include <vector>

namespace ruvo {

// The parameter direction of a new control row: 0 U, any other value V.
enum class NurbsAxis : int {
    U = 0,
    V = 1,
};

// "U" or "V", for the dialog title.
QString nurbsAxisLetter(NurbsAxis axis);

// Refuses an item whose object is missing, not exact, locked or inside a component.
void checkNurbsRefinementTarget(const std::vector<Entity>& entities, const SelectionItem& item);

// The background job: the entity with one more control row at percent of the
// face's parameter range (faceIndex 0: the object's only NURBS face).
Entity refineNurbsControls(const Entity& entity, int faceIndex, NurbsAxis axis, double percent);

} // namespace ruvo
