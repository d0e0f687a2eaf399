#pragma once

#include "viewport/display/selection_gizmo.h"

#include <QPointF>

#include <optional>

namespace ruvo {

// The gizmo handle under a widget point, by the screen hit list's rules.
std::optional<GizmoHandle> nearestGizmoHandle(const SelectionGizmo& gizmo, const QPointF& point);

} // namespace ruvo
