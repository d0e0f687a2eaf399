// A typed move of the selected render light: a distance along the locked
// axis (X when none) or a world offset, committed as one undo step.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/document/document.h"
#include "model/records/numeric_input.h"

#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

void Viewport::moveLightByNumbers(const QString& text)
{
    const auto& lights = document->data().renderLights;
    const auto found = std::find_if(lights.begin(), lights.end(), [this](const RenderLight& light) {
        return light.id == selectionState->selectedLightId;
    });
    if (found == lights.end())
        return;
    const std::vector<double> values = parseLengthInput(text.trimmed(), false);
    if (values.size() != 1 && values.size() != 3)
        throw std::runtime_error("燈光移動：輸入距離或世界座標位移 ΔX,ΔY,ΔZ。");

    const RenderLight before = *found;
    Vec3 offset;
    if (values.size() == 3) {
        offset = Vec3{values[0], values[1], values[2]};
    } else {
        const Vec3 axis = snapState->axisLock == 2 ? Vec3{0, 1, 0}
            : snapState->axisLock == 3             ? Vec3{0, 0, 1}
                                                   : Vec3{1, 0, 0};
        offset = axis * values.front();
    }
    RenderLight live = before;
    live.position = before.position + offset;
    selectionState->lightDragActive = false;
    snapState->axisLock = 0;
    if (live != before) {
        const bool copy = transformState->copyMode;
        if (copy) {
            live.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            live.name += QStringLiteral(" 副本 / Copy");
        }
        document->commit(copy ? QStringLiteral("Copy light") : QStringLiteral("Edit light control"),
                         [&live, copy](ProjectData& project) {
                             if (copy) {
                                 project.renderLights.push_back(live);
                                 return;
                             }
                             for (RenderLight& light : project.renderLights)
                                 if (light.id == live.id)
                                     light = live;
                         });
        selectionState->selectedLightId = live.id;
        if (modelEditedCallback)
            modelEditedCallback();
    }
    transformState->copyMode = false;
    if (lightSelectionCallback)
        lightSelectionCallback();
    update();
}

} // namespace ruvo
