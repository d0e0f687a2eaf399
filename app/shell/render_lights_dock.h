#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QString>

#include <vector>

class QListWidget;

namespace ruvo {

inline const QString renderLightsDockName = QStringLiteral("renderLightsDock");

// A named control of the interior lights dock; null before the dock is built.
template <typename T> T* renderLightsControl(const QMainWindow& window, const char* name)
{
    auto* dock = window.findChild<QDockWidget*>(renderLightsDockName);
    return dock ? dock->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

class RenderParameterTrack;
struct RenderLight;

// Writes the value held on a numeric row's slider into the field `key` of the
// list's current light in `lights` (a copy the live lighting made), keeping
// the inner beam inside the outer one.
void previewLightParameter(const RenderParameterTrack& track, const QString& key, const QListWidget& list,
    std::vector<RenderLight>& lights);

} // namespace ruvo
