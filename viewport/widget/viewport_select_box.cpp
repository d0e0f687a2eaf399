// Box and lasso selection in the view, with the box-selection type filter.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_selection_state.h"

#include "model/document/document.h"
#include "viewport/snapping/box_selection.h"
#include "viewport/tools/selection_toggle.h"

#include <QSettings>

namespace ruvo {

// Turns a dragged rectangle or a lasso into a changed selection. Both kinds of region end in
// boxSelection(), which passes the drawn objects, the document's objects and the settings built
// here to the free function of the same name. A region type mask, when one is set, takes
// precedence over the click mode in these settings and in regionTypesShown(). A lasso runs from
// finishLasso() through regionSelect() to applyRegionHits(), which updates the selection and then
// announces it.
BoxSelectionSettings Viewport::boxSelectionSettings() const
{
    BoxSelectionSettings s;
    s.editContext = selection.editContext;
    if (selectionState->regionSelectionTypes) {
        s.types = *selectionState->regionSelectionTypes & 15;
        // Any of the three low bits turns sub-elements on: a mask of 12 gives 12 & 7 = 4, so true,
        // while 8 gives 0, so false.
        s.subElements = (s.types & 7) != 0;
        s.elementMode = 0;
        s.groupFilter = 0;
    } else {
        s.types = 15;
        s.subElements = selectionState->selectionAutoMode;
        s.elementMode = selection.pickKind;
        s.groupFilter = selectionState->selectionGroupFilter;
    }
    return s;
}

std::vector<SelectionItem> Viewport::boxSelection(const QRectF& rect, bool crossing,
                                                  const std::optional<QPolygonF>& lasso)
{
    return ruvo::boxSelection(sceneRenderer.objects, document->data().objects, cameraState->viewProjectionMatrix,
                              size(), rect, crossing, lasso, boxSelectionSettings());
}

std::vector<SelectionItem> Viewport::boxSelect(const QRectF& rect, bool crossing)
{
    return boxSelection(rect, crossing, std::nullopt);
}

int Viewport::regionTypesShown() const
{
    if (selectionState->regionSelectionTypes)
        return *selectionState->regionSelectionTypes & 15;
    if (selectionState->selectionAutoMode)
        return 15;
    // Each pick kind adds one low bit to 8: kind 1 gives 8 + 4, kind 2 gives 8 + 2 and kind 3
    // gives 8 + 1.
    switch (selection.pickKind) {
    case 1: return 12;
    case 2: return 10;
    case 3: return 9;
    default: return 8;
    }
}

void Viewport::setRegionSelectionTypes(std::optional<int> types)
{
    QSettings settings;
    if (types) {
        selectionState->regionSelectionTypes = *types & 15;
        settings.setValue(QStringLiteral("selection/regionTypes"), *selectionState->regionSelectionTypes);
    } else {
        selectionState->regionSelectionTypes.reset();
        settings.remove(QStringLiteral("selection/regionTypes"));
    }
    // Runs after the state and the stored setting are both written, so a listener that calls
    // regionTypesShown() reads the new mask.
    if (selectionFilterCallback)
        selectionFilterCallback();
    update();
}

std::vector<SelectionItem> Viewport::regionSelect(const QPolygonF& polygon, int mode)
{
    // Fewer than three points enclose no area, so such a lasso yields no hits.
    if (polygon.size() < 3)
        return {};
    return boxSelection(polygon.boundingRect(), mode == 1, polygon);
}

void Viewport::applyRegionHits(const std::vector<SelectionItem>& hits, bool toggle)
{
    std::vector<SelectionItem> taken = hits;
    toggleSelection(selection.items, taken, toggle);
    selectionChanged();
}

void Viewport::finishLasso(const QPointF& release, const QPointF& press, bool toggle)
{
    QPolygonF polygon(inputState->lassoPolygon.begin(), inputState->lassoPolygon.end());
    polygon << release; // the lasso closes where the button was let go
    inputState->lassoActive = false;
    inputState->lassoPolygon.clear();
    // Dragging leftwards selects by crossing: a press at x = 300 and a release at x = 120 gives
    // mode 1, while an equal x gives 0. The polygon is a local copy, so clearing the lasso state
    // above does not affect it.
    applyRegionHits(regionSelect(polygon, release.x() < press.x() ? 1 : 0), toggle);
}

} // namespace ruvo
