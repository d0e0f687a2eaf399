#include "app/settings/settings_host.h"

#include "viewport/widget/viewport.h"

namespace ruvo {

void connectViewport(SettingsHost& host, Viewport& view)
{
    Viewport* v = &view;
    host.viewportWidget = v;
    host.performanceOverlay = [v] { return v->performanceOverlay; };
    host.setPerformanceOverlay = [v](bool on) { v->setPerformanceOverlay(on); };
    host.applyResourceSettings = [v] { v->applyResourceSettings(); };
    host.clearDisplayCache = [v] { v->renderers.clearDisplayCache(); };
    host.graphicsInfo = [v] { return v->graphicsInfo; };
    host.hiddenCacheObjects = [v] { return static_cast<std::uint64_t>(v->sceneRenderer.objectCount()); };
    host.hiddenCacheBytes = [v] { return static_cast<std::uint64_t>(v->sceneRenderer.memoryBytes()); };
    host.setNavigationSpeeds = [v](double orbit, double zoom, double pan) { v->setNavigationSpeeds(orbit, zoom, pan); };
    host.navigationSpeeds = [v](double& orbit, double& zoom, double& pan) {
        orbit = v->orbitSpeed;
        zoom = v->zoomSpeed;
        pan = v->panSpeed;
    };
    host.saveNavigationSpeeds = [v] { v->saveNavigationSpeeds(); };
    host.crosshairSize = &v->crosshairSize;
    host.dimensionTextHeight = &v->dimensionTextHeight;
    host.cursorSize = [v] { return v->cursorSize; };
    host.setCursorSize = [v](int pixels) { v->setCursorSize(pixels); };
    host.grid = &v->grid;
    host.repaintViewport = [v] { v->update(); };
}

} // namespace ruvo
