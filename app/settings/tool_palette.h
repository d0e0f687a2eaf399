#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QAction;
class QEvent;
class QMenu;
class QObject;
class QWidget;

namespace ruvo {

struct SettingsHost;

// One toolbar or dock widget of the main window with its show/hide action.
struct WorkspacePanel {
    QWidget* widget = nullptr;
    QAction* toggleAction = nullptr;
    QString category;
};

// The ten tool categories (id, title in the interface language), in order.
QList<QPair<QString, QString>> toolCategories(const SettingsHost& host);

// The window's direct toolbars, then its direct dock widgets, with names.
QList<WorkspacePanel> workspacePanels(const SettingsHost& host);
void addWorkspacePanel(QList<WorkspacePanel>& panels, QWidget* widget, QAction* toggleAction);

// Regroups the window's standard popup menu into one submenu per category;
// returns `menu` (null stays null). The window's createPopupMenu calls it.
QMenu* regroupWorkspaceMenu(const SettingsHost& host, QMenu* menu);

// The tool palette dock "toolPalette" with one button per command id. Its
// buttons and search keep a reference to `host`, which must live as long as
// the window (the window's own member).
void createToolPalette(SettingsHost& host);
// Text mode ("tools/showText") for toolbars, palette buttons and titled push buttons.
void applyToolTextSetting(SettingsHost& host);
// Visibility, search filter and columns of the palette grid.
void layoutToolPalette(SettingsHost& host);
// The command id of a tool ("NURBS / control-point spline" for the Curve tool
// in NURBS mode); empty when the tool has no action.
QString toolCommandId(const SettingsHost& host, int tool);

// For the window's event filter: coalesces resizes of "toolPaletteViewport"
// into one deferred layout. Returns false (the event goes on as usual).
bool handleToolPaletteEvent(SettingsHost& host, QObject* watched, QEvent* event);

// The visible tools and panels dialog.
void showToolVisibilitySettings(SettingsHost& host);

} // namespace ruvo
