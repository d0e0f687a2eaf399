// A typed move of the selected render light: a distance along the drag so
// far (or the locked axis, X when neither) or a world offset, committed as
// one undo step through the light's drag.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "model/records/numeric_input.h"

#include <stdexcept>

namespace ruvo {

void Viewport::moveLightByNumbers(const QString& text)
{
    const std::optional<RenderLight> selected = renderLight(selectionState->selectedLightId);
    if (!selected)
        return;
    const std::vector<double> values = parseLengthInput(text.trimmed(), false);
    if (values.size() != 1 && values.size() != 3)
        throw std::runtime_error("燈光移動：輸入距離或世界座標位移 ΔX,ΔY,ΔZ。");
    if (!selectionState->lightDrag) {
        updateViewProjection();
        beginLightDrag(*selected, LightCentre, projectToScreen(selected->position), true);
    }
    LightDrag& drag = *selectionState->lightDrag;
    Vec3 offset;
    if (values.size() == 3) {
        offset = Vec3{values[0], values[1], values[2]};
    } else {
        const int lock = snapState->axisLock;
        Vec3 direction = lock == 1 ? Vec3{1, 0, 0}
            : lock == 2            ? Vec3{0, 1, 0}
            : lock == 3            ? Vec3{0, 0, 1}
                                   : drag.live.position - drag.before.position;
        if (length(direction) < 1e-7)
            direction = {1, 0, 0};
        offset = direction / length(direction) * values.front();
    }
    drag.live = drag.before;
    drag.live.position = drag.before.position + offset;
    commitLightDrag();
}

} // namespace ruvo
