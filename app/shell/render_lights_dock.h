#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QString>

namespace ruvo {

inline const QString renderLightsDockName = QStringLiteral("renderLightsDock");

// A named control of the interior lights dock; null before the dock is built.
template <typename T> T* renderLightsControl(const QMainWindow& window, const char* name)
{
    auto* dock = window.findChild<QDockWidget*>(renderLightsDockName);
    return dock ? dock->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace ruvo
