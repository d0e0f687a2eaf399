/*
 * Builds a QMainWindow with five menus, a toolbar and two plain widgets, then points a host
 * structure at them so that settings code can run on a small, known set of commands. The
 * constructor turns the command tables into actions whose dynamic properties carry id, scope and
 * default key, and command() finds an action again by its id. A test scripts a dialog by giving
 * onDialog() a callback before the call that opens it, and the free functions press or find
 * buttons from inside that callback. clearSettings() empties the default QSettings store, which
 * outlives any one fixture.
 */
#include "settings_fixture.h"

#include <QAbstractButton>

namespace {

// An empty key leaves the command unbound, and a null object name leaves the action's objectName
// unset.
const SettingsFixture::Command fileCommands[] = {{"New project", "Ctrl+N", "window", nullptr},
    {"Open…", "Ctrl+O", "window", nullptr}, {"Save", "Ctrl+S", "window", nullptr},
    {"Save as…", "Ctrl+Shift+S", "window", nullptr}, {"匯入 DXF… / Import CAD…", "", "model", "importCad"},
    {"Exit", "", "window", nullptr}};
const SettingsFixture::Command editCommands[] = {{"Undo", "Ctrl+Z", "window", nullptr},
    {"Redo", "Ctrl+Y", "window", nullptr}, {"Copy", "Ctrl+C", "viewport", nullptr},
    {"Paste", "Ctrl+V", "viewport", nullptr}, {"Duplicate, then move", "", "model", nullptr},
    {"Delete selection", "Del", "model", nullptr}, {"Select all in context", "Ctrl+A", "model", nullptr},
    {"Make Group", "G", "model", nullptr}, {"Make Component", "", "model", nullptr}};
const SettingsFixture::Command viewCommands[] = {{"Zoom extents", "Shift+Z", "model", nullptr},
    {"Zoom to Selection", "Home", "model", nullptr}, {"Top", "", "model", nullptr}, {"Isometric", "", "model", nullptr},
    {"Perspective / parallel", "", "model", nullptr}, {"Photorealistic preview…", "", "model", nullptr},
    {"Photorealistic render · 4K…", "", "model", nullptr}, {"Controls", "F1", "model", nullptr}};
// The double spaces in ids such as "Line  L" matter, because command() compares whole strings.
const SettingsFixture::Command toolCommands[] = {{"Select", "Space", "model", "tool_0"},
    {"Line  L", "L", "model", "tool_1"}, {"Rectangle  R", "R", "model", "tool_2"}, {"Polygon", "", "model", "tool_5"},
    {"Push/Pull  P", "P", "model", "tool_6"}, {"Move  M", "M", "model", "tool_9"}, {"Follow Me", "", "model", "tool_14"},
    {"Curve", "", "model", "tool_20"}, {"Lasso Select", "Shift+Space", "model", "tool_24"},
    {"Board  W", "W", "model", "tool_28"}, {"Sphere", "", "model", "tool_29"}, {"Restore Sharp Corners", "", "model", "sharpenCorners"},
    {"Quick Cabinet…", "", "model", "quickCabinet"}, {"Sew Surfaces", "", "model", "surfaceSew"},
    {"Oddly named", "", "model", "tool_abc"}};
const SettingsFixture::Command drawingCommands[] = {{"Auto Dimension", "", "workspaces", nullptr},
    {"DXF export preview…", "", "model", nullptr}, {"Developer Performance Overlay", "", "model", nullptr},
    {"Shortcuts…", "", "model", nullptr}};

} // namespace

SettingsFixture::SettingsFixture()
{
    // The window owns the widgets made below: setCentralWidget() takes the viewport, and the other
    // two have the window as parent. The raw pointers are valid just as long as the window is, and
    // must not be deleted.
    window = std::make_unique<QMainWindow>();
    window->resize(1200, 800);
    viewport = new QWidget;
    viewport->setObjectName("viewport");
    window->setCentralWidget(viewport);
    drawing = new QWidget(window.get());
    drawing->setObjectName("drawingWorkspace");
    modelling = window->addToolBar(QStringLiteral("建模工具"));
    modelling->setObjectName("modellingToolbar");

    const auto menu = [&](const char* title, const char* category) {
        QMenu* m = window->menuBar()->addMenu(QString::fromUtf8(title));
        m->setProperty("paletteCategory", QString::fromUtf8(category));
        return m;
    };
    QMenu* file = menu("File", "file");
    for (const Command& c : fileCommands)
        addCommand(file, c);
    QMenu* edit = menu("Edit", "edit");
    for (const Command& c : editCommands)
        addCommand(edit, c);
    QMenu* view = menu("View", "view");
    for (const Command& c : viewCommands)
        addCommand(view, c);
    QMenu* tools = menu("Tools", "draw");
    // One QAction sits in both the menu and the toolbar, so a key or icon set on it applies to
    // both.
    for (const Command& c : toolCommands)
        modelling->addAction(addCommand(tools, c));
    QMenu* other = window->menuBar()->addMenu("Drawings"); // no category: "settings"
    for (const Command& c : drawingCommands)
        addCommand(other, c);
    // Must follow the last loop, since command() returns null until that action exists.
    command("Developer Performance Overlay")->setCheckable(true);

    // The host keeps the addresses of this object's own members, so moving a fixture would leave
    // its host pointing into the old one.
    host.window = window.get();
    host.viewportWidget = viewport;
    host.drawingWorkspace = drawing;
    host.shortcutProfiles = &profiles;
    host.activeShortcutProfile = &active;
    host.bilingual = [](const char*, const char* english) { return QString::fromUtf8(english); };
    host.warn = [](QWidget*, const QString&, const QString&) {};
}

QAction* SettingsFixture::addCommand(QMenu* menu, const Command& c)
{
    auto* action = menu->addAction(QString::fromUtf8(c.id));
    const QString id = QString::fromUtf8(c.id);
    // Portable text parses the same on every platform and in every language. Empty text gives an
    // empty sequence, which is then stored as an empty default.
    const QKeySequence key = QKeySequence::fromString(QString::fromUtf8(c.key), QKeySequence::PortableText);
    action->setProperty("commandId", id);
    action->setProperty("shortcutKey", id);
    action->setProperty("defaultShortcut", key.toString(QKeySequence::PortableText));
    action->setProperty("shortcutScope", QString::fromUtf8(c.scope));
    if (c.objectName)
        action->setObjectName(QString::fromUtf8(c.objectName));
    action->setShortcut(key);
    return action;
}

QAction* SettingsFixture::command(const QString& id) const
{
    // The first match wins when two actions share an id, and an unknown id gives null, which most
    // callers here dereference unchecked.
    for (QAction* action : window->findChildren<QAction*>())
        if (action->property("commandId").toString() == id)
            return action;
    return nullptr;
}

void SettingsFixture::onDialog(std::function<void(QDialog&)> body)
{
    // The body stays installed until the next call, so whatever it captures by reference must
    // outlive the last dialog shown.
    host.runDialog = std::move(body);
}

void pressOk(QDialog& dialog)
{
    // click() does nothing on a disabled button, so OK must be enabled for this to close the
    // dialog.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

void pressCancel(QDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
}

QPushButton* buttonWithText(QDialog& dialog, const QString& text)
{
    // The whole label must match, including a trailing "…" character.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}
