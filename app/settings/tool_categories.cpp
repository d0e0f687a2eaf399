/*
 * Sorts the main window's toolbars and docks into named categories and rebuilds the workspace menu
 * from them, with one submenu per category in use. A panel's category is looked up by its object
 * name, and the menu's entries are matched to panels through their toggle actions. The category
 * list supplies both the translated titles and the order of the submenus.
 */
#include "app/settings/tool_palette.h"

#include "app/settings/settings_host.h"

#include <QAction>
#include <QDockWidget>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

namespace ruvo {

namespace {

// Maps a panel's object name to a category id. The ids have to match those in toolCategories,
// since regroupWorkspaceMenu drops the entries of an id that is not listed there. A renamed panel
// loses its row here and falls back to "settings".
const QHash<QString, QString>& panelCategories()
{
    static const QHash<QString, QString> table{{QStringLiteral("toolPalette"), QStringLiteral("edit")},
        {QStringLiteral("modellingToolbar"), QStringLiteral("edit")}, {QStringLiteral("modelOptions"), QStringLiteral("edit")},
        {QStringLiteral("outlinerDock"), QStringLiteral("edit")}, {QStringLiteral("propertiesDock"), QStringLiteral("edit")},
        {QStringLiteral("planeToolbar"), QStringLiteral("draw")}, {QStringLiteral("measurementsDock"), QStringLiteral("draw")},
        {QStringLiteral("surfaceToolbar"), QStringLiteral("surface")},
        {QStringLiteral("cameraViewsToolbar"), QStringLiteral("view")}, {QStringLiteral("sectionDock"), QStringLiteral("view")},
        {QStringLiteral("walkDock"), QStringLiteral("view")}, {QStringLiteral("renderToolbar"), QStringLiteral("render")},
        {QStringLiteral("renderSettingsDock"), QStringLiteral("render")},
        {QStringLiteral("renderLightsDock"), QStringLiteral("render")},
        {QStringLiteral("materialLibraryDock"), QStringLiteral("render")}};
    return table;
}

} // namespace

// The order here is the order of the submenus. Ids to which no panel is assigned, such as
// "furniture" or "file", produce no submenu.
QList<QPair<QString, QString>> toolCategories(const SettingsHost& host)
{
    return {{QStringLiteral("common"), host.text("常用", "Common")}, {QStringLiteral("draw"), host.text("繪圖", "Drawing")},
        {QStringLiteral("surface"), host.text("曲面", "Surfaces")},
        {QStringLiteral("edit"), host.text("建模及編輯", "Modelling and editing")},
        {QStringLiteral("view"), host.text("視角及檢視", "Camera and view")},
        {QStringLiteral("furniture"), host.text("板件及傢俬", "Panels and furniture")},
        {QStringLiteral("render"), host.text("渲染及材質", "Rendering and materials")},
        {QStringLiteral("file"), host.text("檔案", "File")}, {QStringLiteral("settings"), host.text("設定及其他", "Settings and other")},
        {QStringLiteral("all"), host.text("全部工具", "All tools")}};
}

// Skips a null widget or one without an object name, as the name is the key for the category. A
// name missing from the table is filed under "settings".
void addWorkspacePanel(QList<WorkspacePanel>& panels, QWidget* widget, QAction* toggleAction)
{
    if (!widget || widget->objectName().isEmpty())
        return;
    panels.append({widget, toggleAction, panelCategories().value(widget->objectName(), QStringLiteral("settings"))});
}

QList<WorkspacePanel> workspacePanels(const SettingsHost& host)
{
    QList<WorkspacePanel> panels;
    if (!host.window)
        return panels;
    // Direct children only, so a toolbar placed inside a dock's contents is not listed as a panel
    // of its own.
    for (QToolBar* bar : host.window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        addWorkspacePanel(panels, bar, bar->toggleViewAction());
    for (QDockWidget* dock : host.window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        addWorkspacePanel(panels, dock, dock->toggleViewAction());
    return panels;
}

// Rebuilds the given menu in place and returns the same pointer, or null for null. Entries that
// are not the toggle action of a listed panel are not put back.
QMenu* regroupWorkspaceMenu(const SettingsHost& host, QMenu* menu)
{
    if (!menu)
        return nullptr;
    menu->setObjectName(QStringLiteral("workspaceContextMenu"));
    QHash<QAction*, QString> categoryOf;
    for (const WorkspacePanel& panel : workspacePanels(host))
        categoryOf.insert(panel.toggleAction, panel.category);
    QHash<QString, QList<QAction*>> grouped;
    // Has to run before the menu is cleared, while its entries can still be read. Within a
    // category they keep their former order.
    for (QAction* entry : menu->actions())
        if (categoryOf.contains(entry))
            grouped[categoryOf.value(entry)].append(entry);
    menu->clear(); // the toggle actions belong to their panels and survive
    // Walks the fixed list, not the hash, whose order is arbitrary. With planeToolbar and
    // outlinerDock present, "draw" comes before "edit" whatever their order in the old menu.
    for (const auto& [id, title] : toolCategories(host)) {
        const QList<QAction*> entries = grouped.value(id);
        if (entries.isEmpty())
            continue;
        QMenu* sub = menu->addMenu(title);
        // Uses the id, not the title, so the name is the same in both languages.
        sub->setObjectName(QStringLiteral("workspaceCategory_") + id);
        sub->addActions(entries);
    }
    return menu;
}

} // namespace ruvo
