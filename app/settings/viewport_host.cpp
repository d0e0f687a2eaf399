/*
 * Wires the settings host to one viewport, so settings code can read and change the view through
 * callbacks and pointers. The host owns nothing here: everything refers to the given viewport,
 * which must outlive each use.
 */
#include "app/settings/settings_host.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_overlay_state.h"

namespace ruvo {

void connectViewport(SettingsHost& host, Viewport& view)
{
    // The lambdas copy this pointer; capturing the reference parameter's name would be less plain
    // about what they hold.
    Viewport* v = &view;
    host.viewportWidget = v;
    host.performanceOverlay = [v] { return v->overlayState->performanceOverlay; };
    host.setPerformanceOverlay = [v](bool on) { v->setPerformanceOverlay(on); };
    host.applyResourceSettings = [v] { v->applyResourceSettings(); };
    host.clearDisplayCache = [v] { v->clearDisplayCache(); };
    host.graphicsInfo = [v] { return v->glState->graphicsInfo; };
    host.hiddenCacheObjects = [v] { return static_cast<std::uint64_t>(v->sceneRenderer.objectCount()); };
    host.hiddenCacheBytes = [v] { return static_cast<std::uint64_t>(v->sceneRenderer.memoryBytes()); };
    host.setNavigationSpeeds = [v](double orbit, double zoom, double pan) { v->setNavigationSpeeds(orbit, zoom, pan); };
    // Hands back three values through its reference arguments, in the same order as
    // setNavigationSpeeds takes them.
    host.navigationSpeeds = [v](double& orbit, double& zoom, double& pan) {
        orbit = v->cameraState->orbitSpeed;
        zoom = v->cameraState->zoomSpeed;
        pan = v->cameraState->panSpeed;
    };
    host.saveNavigationSpeeds = [v] { v->saveNavigationSpeeds(); };
    // A direct pointer into the view's state: writing through it calls nothing in the viewport, so
    // repaintViewport has to follow for the change to show.
    host.crosshairSize = &v->overlayState->crosshairSize;
    host.dimensionTextHeight = &v->dimensionState->dimensionTextHeight;
    host.cursorSize = [v] { return v->overlayState->cursorSize; };
    host.setCursorSize = [v](int pixels) { v->setCursorSize(pixels); };
    host.grid = &v->displayState->grid;
    host.repaintViewport = [v] { v->update(); };
}

} // namespace ruvo
