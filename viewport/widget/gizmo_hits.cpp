/*
 * Builds the gizmo's screen hit list afresh for each query and returns only the nearest hit's
 * handle.
 */
#include "viewport/widget/gizmo_hits.h"

#include "viewport/snapping/screen_hit_list.h"

namespace ruvo {

std::optional<GizmoHandle> nearestGizmoHandle(const SelectionGizmo& gizmo, const QPointF& point)
{
    if (const auto hit = screenHitList(gizmo).nearest(point))
        return hit->handle;
    return std::nullopt;
}

} // namespace ruvo
