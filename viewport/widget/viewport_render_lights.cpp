// Render lights in the view: a marker at every light, picked within 14
// pixels by the Select and Move tools, and the copy of the selected light.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "viewport/widget/overlay_pens.h"

#include <QMouseEvent>
#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

constexpr double lightPickPixels = 14.0;

} // namespace

std::optional<RenderLight> Viewport::renderLight(const QString& id) const
{
    if (id.isEmpty())
        return std::nullopt;
    const auto& lights = document->data().renderLights;
    const auto found = std::find_if(lights.begin(), lights.end(), [&id](const RenderLight& l) { return l.id == id; });
    if (found == lights.end())
        return std::nullopt;
    return *found;
}

QString Viewport::renderLightAt(const QPointF& point) const
{
    if (walkState->walkMode)
        return {};
    QString hit;
    double best = lightPickPixels;
    for (const RenderLight& light : document->data().renderLights) {
        const QPointF screen = projectToScreen(light.position);
        const double d = std::hypot(screen.x() - point.x(), screen.y() - point.y());
        if (d < best) { // a later light must be strictly nearer
            best = d;
            hit = light.id;
        }
    }
    return hit;
}

void Viewport::selectRenderLight(const QString& id)
{
    if (id == selectionState->selectedLightId)
        return;
    resetToolState();
    selectionState->selectedLightId = renderLight(id) ? id : QString();
    selectionState->lightDragActive = false;
    selection.items.clear();
    dimensionState->selectedDimensionId.clear();
    inputState->hoverPick = ViewportPick{};
    selectionChanged();
    if (lightSelectionCallback)
        lightSelectionCallback();
    update();
}

bool Viewport::pickRenderLight(QMouseEvent* event)
{
    const int tool = toolState->tool;
    if ((tool != 0 && tool != 9) || copyState->pastePlacement || previewState->firstPoint || transaction.active)
        return false;
    if (tool == 9 && !selection.items.empty() && selectionState->selectedLightId.isEmpty())
        return false;
    const QString hit = renderLightAt(event->position());
    if (!hit.isEmpty()) {
        selectRenderLight(hit);
        inputState->swallowRelease = true; // the release must not select what lies behind the light
        return true;
    }
    if (tool == 0 && !selectionState->selectedLightId.isEmpty())
        selectRenderLight(QString());
    return false;
}

void Viewport::duplicateLight()
{
    std::optional<RenderLight> copy = renderLight(selectionState->selectedLightId);
    if (!copy)
        return;
    resetToolState();
    copy->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    copy->name += QStringLiteral(" 副本 / Copy");
    copy->position.x += 300.0;
    document->commit(QStringLiteral("Copy light"),
                     [&copy](ProjectData& project) { project.renderLights.push_back(*copy); });
    if (modelEditedCallback)
        modelEditedCallback();
    selectRenderLight(copy->id);
    setTool(9); // the next click moves the copy
}

void Viewport::drawLightGizmos(QPainter& painter)
{
    for (const RenderLight& light : document->data().renderLights) {
        const QPointF at = projectToScreen(light.position);
        const bool selected = light.id == selectionState->selectedLightId;
        painter.setPen(overlayPen(selected ? "#36A3FF" : "#8A6D1E", selected ? 2.0 : 1.0));
        painter.setBrush(QColor(light.enabled ? QStringLiteral("#FFD789") : QStringLiteral("#9A9A9A")));
        painter.drawEllipse(at, 6.0, 6.0);
        if (selected) {
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(at, 11.0, 11.0);
        }
    }
    painter.setBrush(Qt::NoBrush);
}

} // namespace ruvo
