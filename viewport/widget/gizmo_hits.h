#pragma once

#include "viewport/display/selection_gizmo.h"

#include <QPointF>

#include <optional>

namespace ruvo {

// The gizmo handle nearest a widget point: within 9 pixels, 14 for the Scale
// boxes; a plane square only when the point lies inside it.
std::optional<GizmoHandle> nearestGizmoHandle(const SelectionGizmo& gizmo, const QPointF& point);

} // namespace ruvo
