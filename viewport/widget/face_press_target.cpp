/*
 * Decides whether a face tool may begin by resolving the hit to what a selection would pick and
 * looking that entity up; a group, an empty id or an unknown one is refused with a hint.
 */
#include "viewport/widget/face_press_target.h"

#include "viewport/widget/viewport.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

namespace ruvo {

bool faceToolMayStart(Viewport& view, const ViewportPick& hit)
{
    const ViewportPick target = view.selectionTarget(hit);
    const Entity* top = target.id.isEmpty() ? nullptr : findEntity(view.document->data().objects, target.id);
    if (top && top->kind != EntityKind::Group)
        return true;
    // The callback is optional; without one the refusal is silent.
    if (view.messageCallback)
        view.messageCallback(QStringLiteral("Double-click the group to edit its faces"));
    return false;
}

} // namespace ruvo
