#pragma once

#include "model/records/render_settings.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QString>

class QBoxLayout;
class QDoubleSpinBox;
class QFormLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace ruvo {

class MainWindow;

inline const QString renderSettingsDockName = QStringLiteral("renderSettingsDock");

// A named control of the render workspace; null before the dock is built.
template <typename T> T* renderWorkspaceControl(const QMainWindow& window, const char* name)
{
    auto* dock = window.findChild<QDockWidget*>(renderSettingsDockName);
    return dock ? dock->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// A push button that triggers the window's action of that object name; without
// such an action it has no icon and does nothing.
QPushButton* addActionButton(QBoxLayout* layout, QMainWindow& window, const char* objectName, const QString& text,
                             const char* actionName);
// A scrolling page of the tab widget; returns its vertical layout.
QVBoxLayout* addScrollTab(QTabWidget* tabs, const QString& title);
// A decimal parameter row with a linear track; the value is not set here.
QDoubleSpinBox* addDecimalParameter(QFormLayout* form, const char* objectName, const QString& label, double minimum,
                                    double maximum, double step, int decimals);

// Writes the lighting values of a record into the decimal parameters, check
// boxes, shadow-size choices and the sun dome under `container`, signals blocked.
void syncRenderSettingsControls(QWidget* container, const varno::render::Settings& settings);

// The Daylight & HDR page: sunlight presets, the sun dome, the sun and HDR
// rows and the hidden advanced panel, with every control bound to the viewport.
void buildLightingControls(MainWindow& window, QVBoxLayout* page, QWidget* container);

} // namespace ruvo
