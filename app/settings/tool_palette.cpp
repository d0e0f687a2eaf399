/*
 * Builds the dockable tool palette and keeps its buttons arranged in a grid that fits the dock's
 * width. Creation makes one button per command id and stores its id, category and default
 * visibility as properties on the button; later steps read these back, so there is no separate
 * list to maintain. A change of the text setting, the search text or the viewport's width ends in
 * the same layout function, which decides what is visible and where it goes. Widgets are found by
 * object name, so those names must match between the functions.
 */
#include "app/settings/tool_palette.h"

#include "app/icons/tool_icons.h"
#include "app/settings/settings_host.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Bit n stands for the action named "tool_n". The highest set bit is 28, which is the upper limit
// tested in visibleByDefault.
constexpr quint32 defaultVisibleTools = 0x122EBFDF;

// Gives the visibility used until a choice is stored for the command. Three actions are named
// outright; the others need the "tool_" prefix and a set bit. For "tool_5" the mask shifted right
// by 5 ends in 0, so it starts hidden, while "tool_0" starts visible.
bool visibleByDefault(const QString& objectName)
{
    if (objectName == QLatin1String("quickCabinet") || objectName == QLatin1String("sharpenCorners")
        || objectName == QLatin1String("openPolygonWorkbench"))
        return true;
    if (!objectName.startsWith(QLatin1String("tool_")))
        return false;
    // A suffix that is not a number counts as 0 and so takes the answer of bit 0.
    bool ok = false;
    int n = objectName.mid(5).toInt(&ok);
    if (!ok)
        n = 0;
    // The range test must come first, because shifting a 32-bit value by a negative count or by 32
    // and more is undefined.
    return n >= 0 && n <= 28 && (defaultVisibleTools >> n) & 1u;
}

// The nearest ancestor with a "paletteCategory" wins, so a container can set it for all actions
// below it. The action's own property is not consulted.
QString paletteCategoryOf(const QAction* action)
{
    for (const QObject* o = action->parent(); o; o = o->parent()) {
        const QString category = o->property("paletteCategory").toString();
        if (!category.isEmpty())
            return category;
    }
    return QStringLiteral("settings");
}

// The id property marks the palette's own buttons; other tool buttons inside the dock are passed
// over.
QList<QToolButton*> paletteButtons(QDockWidget* dock)
{
    QList<QToolButton*> buttons;
    for (QToolButton* button : dock->findChildren<QToolButton*>())
        if (!button->property("paletteId").toString().isEmpty())
            buttons.append(button);
    return buttons;
}

} // namespace

// Call it once the commands exist: actions are collected here a single time, and one added later
// gets no button. The connected handlers keep a reference to the host, which therefore has to
// outlive the window.
void createToolPalette(SettingsHost& host)
{
    QMainWindow* window = host.window;
    if (!window)
        return;
    auto* dock = new QDockWidget(host.text("工具面板", "Tool Palette"), window);
    dock->setObjectName(QStringLiteral("toolPalette"));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    dock->setToolTip(host.text("拖動標題可移動或浮動。拖動邊框調整闊度。", "Drag the title to move or float the panel. Drag a border to resize."));
    dock->setMinimumWidth(80);
    dock->resize(240, 600);

    auto* container = new QWidget;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("toolPaletteSearch"));
    search->setPlaceholderText(host.text("搜尋功能…", "Find a tool…"));
    search->setMinimumWidth(0);
    // An ignored width hint keeps the placeholder text from holding the dock wider than its
    // minimum of 80.
    search->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(search);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("toolPaletteScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setObjectName(QStringLiteral("toolPaletteViewport"));
    // Sends the viewport's events through the window's event filter. handleToolPaletteEvent
    // recognises the viewport by the object name set above.
    scroll->viewport()->installEventFilter(window);
    auto* contents = new QWidget;
    contents->setMinimumWidth(0);
    contents->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(contents);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    grid->setAlignment(Qt::AlignTop);
    // The grid must not force its own minimum size on the contents, or the columns of the last
    // layout would stop the dock from getting narrower. layoutToolPalette sets the height itself.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    scroll->setWidget(contents);
    layout->addWidget(scroll, 1);
    auto* customise = new QPushButton(host.text("設定顯示功能…", "Choose visible tools…"));
    layout->addWidget(customise);
    dock->setWidget(container);
    window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    // A docked widget's own resize is overruled by the dock layout.
    window->resizeDocks({dock}, {240}, Qt::Horizontal);
    window->resizeDocks({dock}, {600}, Qt::Vertical);

    // The order decides the order of the buttons: modelling tools, then surface tools, then the
    // rest. The last search covers the whole window and finds toolbar actions again if they belong
    // to it; the set of seen ids drops such repeats.
    QList<QAction*> candidates;
    if (auto* bar = window->findChild<QToolBar*>(QStringLiteral("modellingToolbar")))
        candidates += bar->actions();
    if (auto* bar = window->findChild<QToolBar*>(QStringLiteral("surfaceToolbar")))
        candidates += bar->actions();
    candidates += window->findChildren<QAction*>();

    QSet<QString> seen;
    for (QAction* action : candidates) {
        const QString id = action->property("commandId").toString();
        if (id.isEmpty() || seen.contains(id) || action->isSeparator())
            continue;
        seen.insert(id);
        action->setIcon(toolIcon(id, action->objectName()));
        // Creation order matters, as layoutToolPalette fills the grid in the order of the
        // contents' children.
        auto* button = new QToolButton(contents);
        // The button takes its text, icon and enabled state from the action and triggers it when
        // clicked.
        button->setDefaultAction(action);
        button->setObjectName(QStringLiteral("palette_") + (action->objectName().isEmpty() ? id : action->objectName()));
        button->setProperty("paletteId", id);
        button->setProperty("defaultVisible", visibleByDefault(action->objectName()));
        button->setProperty("paletteCategory", paletteCategoryOf(action));
        button->setAccessibleName(shownText(*action));
        // Clicking a tool leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    auto* empty = new QLabel(host.text("沒有相符工具", "No matching tools"), contents);
    empty->setObjectName(QStringLiteral("paletteNoTools"));
    empty->setWordWrap(true);
    empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    customise->setObjectName(QStringLiteral("paletteCustomize"));
    customise->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    customise->setMinimumWidth(0);
    // Keeps the title, since the button's text is emptied in icon mode. The property also makes
    // applyToolTextSetting include this button.
    customise->setProperty("toolTitle", customise->text());
    customise->setIcon(toolIcon(QStringLiteral("Tool settings"), QString()));
    QObject::connect(customise, &QPushButton::clicked, window, [&host] { showToolVisibilitySettings(host); });
    QObject::connect(search, &QLineEdit::textChanged, window, [&host] { layoutToolPalette(host); });
    // Comes after all buttons and the empty label exist, because it styles them and performs the
    // first layout.
    applyToolTextSetting(host);

    if (!QSettings().contains(QStringLiteral("workspace")))
        if (auto* bar = window->findChild<QToolBar*>(QStringLiteral("modellingToolbar")))
            bar->hide(); // first start: the palette takes the toolbar's place
}

// Applies the stored text or icon mode to toolbars, palette buttons and titled push buttons. It
// can be repeated freely, as it reads the setting anew and sets absolute values, and it finishes
// with a new layout because the cell width depends on the mode.
void applyToolTextSetting(SettingsHost& host)
{
    QMainWindow* window = host.window;
    if (!window)
        return;
    const bool showText = QSettings().value(QStringLiteral("tools/showText"), false).toBool();
    const Qt::ToolButtonStyle style = showText ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        bar->setToolButtonStyle(style);
        bar->setIconSize(QSize(28, 28));
    }
    if (auto* dock = window->findChild<QDockWidget*>(QStringLiteral("toolPalette")))
        for (QToolButton* button : paletteButtons(dock)) {
            button->setToolButtonStyle(style);
            button->setIconSize(QSize(28, 28));
            button->setMinimumHeight(showText ? 32 : 44);
        }
    // Push buttons opt in through "toolTitle"; those without it keep their look. The title goes
    // into the tooltip and accessible name as well, so the button can still be identified when its
    // text is empty.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        const QString title = button->property("toolTitle").toString();
        if (title.isEmpty())
            continue;
        if (button->icon().isNull())
            button->setIcon(toolIcon(title, button->objectName()));
        button->setAccessibleName(title);
        button->setToolTip(title);
        button->setIconSize(QSize(28, 28));
        button->setText(showText ? title : QString());
    }
    if (auto* toggle = window->findChild<QAction*>(QStringLiteral("textToolsToggle"))) {
        // The toggle only follows the setting here; without the blocker, its handlers would run as
        // if the user had switched it.
        const QSignalBlocker block(toggle);
        toggle->setChecked(showText);
    }
    layoutToolPalette(host);
}

// Refills the grid from the search text, the stored choices and the present width. Does nothing if
// the palette or one of its parts is absent, so it may be called before the palette is created.
void layoutToolPalette(SettingsHost& host)
{
    if (!host.window)
        return;
    auto* dock = host.window->findChild<QDockWidget*>(QStringLiteral("toolPalette"));
    if (!dock)
        return;
    auto* scroll = dock->findChild<QScrollArea*>(QStringLiteral("toolPaletteScroll"));
    auto* search = dock->findChild<QLineEdit*>(QStringLiteral("toolPaletteSearch"));
    if (!scroll || !scroll->widget() || !search)
        return;
    QWidget* contents = scroll->widget();
    auto* grid = qobject_cast<QGridLayout*>(contents->layout());
    if (!grid)
        return;
    QSettings settings;
    const QString text = search->text().trimmed();
    const bool showText = settings.value(QStringLiteral("tools/showText"), false).toBool();
    const int cell = showText ? 180 : 48;
    const int spacing = grid->spacing();
    // Each column needs a cell plus a gap, except that the last has no gap, hence the extra
    // spacing in the dividend. At a width of 240 and a spacing of 3, icon mode gives 243 / 51 = 4
    // columns and text mode 243 / 183 = 1. The minimum of 1 also prevents a division by zero
    // below.
    const int columns = std::max(1, (scroll->viewport()->width() + spacing) / (cell + spacing));
    dock->setProperty("paletteColumns", columns);

    while (grid->count() > 0)
        delete grid->takeAt(0); // the widgets stay children of the contents

    int placed = 0;
    for (QObject* child : contents->children()) {
        auto* button = qobject_cast<QToolButton*>(child);
        if (!button)
            continue;
        const QString id = button->property("paletteId").toString();
        if (id.isEmpty())
            continue;
        // A stored choice wins over the default recorded at creation.
        bool visible = settings.value(QStringLiteral("tools/visible/") + id, button->property("defaultVisible")).toBool();
        // A search replaces the visibility choice, so it also finds tools that are normally
        // hidden. It matches the title or the command id, ignoring case.
        if (!text.isEmpty())
            visible = (button->text() + QStringLiteral(" ") + id).contains(text, Qt::CaseInsensitive);
        button->setVisible(visible);
        if (visible) {
            // With 4 columns, the sixth visible button has placed = 5 and goes to row 1, column 1.
            // Hidden buttons take no cell, so no gaps appear.
            grid->addWidget(button, placed / columns, placed % columns);
            ++placed;
        }
    }
    if (auto* empty = contents->findChild<QLabel*>(QStringLiteral("paletteNoTools"))) {
        empty->setVisible(placed == 0);
        if (placed == 0)
            grid->addWidget(empty, 0, 0, 1, columns);
    }
    grid->invalidate();
    grid->activate();
    // The grid sets no size constraint, so the height is passed on by hand. Without it the scroll
    // area would not know how far the rows reach.
    contents->setMinimumHeight(grid->minimumSize().height());
}

// Tool 20 in curve mode 2 has a fixed id of its own; otherwise the id is the one on the tool's
// action. The result is empty if there is no action or it has no id.
QString toolCommandId(const SettingsHost& host, int tool)
{
    if (tool == 20 && host.curveDrawingMode && host.curveDrawingMode() == 2)
        return QStringLiteral("NURBS / control-point spline");
    QAction* action = host.toolAction ? host.toolAction(tool) : nullptr;
    return action ? action->property("commandId").toString() : QString();
}

// Reacts to a resize of the palette's viewport with a deferred layout. It returns false on every
// path, so the viewport still handles the event itself.
bool handleToolPaletteEvent(SettingsHost& host, QObject* watched, QEvent* event)
{
    if (!host.window || event->type() != QEvent::Resize || watched->objectName() != QLatin1String("toolPaletteViewport"))
        return false;
    // One layout is enough for a burst of resize events, such as while a border is dragged; the
    // flag lets the first one schedule it and the others pass.
    if (host.window->property("paletteReflowPending").toBool())
        return false;
    host.window->setProperty("paletteReflowPending", true);
    // Runs from the event loop, after the current resize is finished. With the window as context,
    // the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, host.window, [&host] {
        // Cleared before the layout, so that a resize caused by the layout itself, for instance
        // when the scroll bar appears, can schedule another pass.
        host.window->setProperty("paletteReflowPending", false);
        layoutToolPalette(host);
    });
    return false;
}

} // namespace ruvo
