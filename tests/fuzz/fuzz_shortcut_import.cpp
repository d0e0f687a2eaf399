// Imported keyboard shortcut files ("Solvane.Shortcuts"), read into the main
// window's profile table as the shortcuts dialog's import does.
#include "tests/fuzz/fuzz_support.h"

#include "app/settings/settings_host.h"
#include "app/settings/shortcut_profiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {

// `id` serves as both the menu text and the command id, `key` is in Qt's portable notation, and an
// empty `key` means a command that starts without a shortcut.
struct Command {
    const char* id;
    const char* key;
    const char* scope;
};

// A few commands of each scope, among them those whose keys a profile may take.
const Command commands[] = {{"New project", "Ctrl+N", "window"}, {"Save", "Ctrl+S", "window"},
    {"Undo", "Ctrl+Z", "window"}, {"Copy", "Ctrl+C", "viewport"}, {"Paste", "Ctrl+V", "viewport"},
    {"Delete selection", "Del", "model"}, {"Make Group", "G", "model"}, {"Zoom extents", "Shift+Z", "model"},
    {"Zoom to Selection", "Home", "model"}, {"Select", "Space", "model"}, {"Line  L", "L", "model"},
    {"Rectangle  R", "R", "model"}, {"Push/Pull  P", "P", "model"}, {"Move  M", "M", "model"},
    {"Board  W", "W", "model"}, {"Curve", "", "model"}, {"Auto Dimension", "", "workspaces"}};

// The host holds plain pointers to the members beside it, so a Window has to stay where it was
// built. `window` is declared first because `drawing` is created as its child.
struct Window {
    QMainWindow window;
    QWidget* viewport = new QWidget;
    QWidget* drawing = new QWidget(&window);
    QJsonObject profiles;
    QString active;
    ruvo::SettingsHost host;

    Window()
    {
        // Hands the viewport, created without a parent, over to the window, which deletes it from
        // then on.
        window.setCentralWidget(viewport);
        QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Tools"));
        for (const Command& c : commands) {
            QAction* action = menu->addAction(QString::fromUtf8(c.id));
            const QKeySequence key = QKeySequence::fromString(QString::fromUtf8(c.key), QKeySequence::PortableText);
            action->setProperty("commandId", QString::fromUtf8(c.id));
            // Stored as normalised portable text, because the reset after each input reads the key
            // back from this property.
            action->setProperty("defaultShortcut", key.toString(QKeySequence::PortableText));
            action->setProperty("shortcutScope", QString::fromUtf8(c.scope));
            action->setShortcut(key);
        }
        host.window = &window;
        host.viewportWidget = viewport;
        host.drawingWorkspace = drawing;
        host.shortcutProfiles = &profiles;
        host.activeShortcutProfile = &active;
        host.bilingual = [](const char*, const char* english) { return QString::fromUtf8(english); };
        // Does nothing, so a warning raised through it cannot hold up the run.
        host.warn = [](QWidget*, const QString&, const QString&) {};
    }
};

// Set once by the initializer; the entry point uses it without a null check.
Window* main = nullptr;
QString filePath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varno-fuzz-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    // The profiles are saved to the settings store: keep it in the throwaway folder.
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toLocal8Bit());
    // Qt picks its platform plugin while the application object is constructed, so this has to be
    // set before it; "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    // Qt's default settings location is derived from these two names, so they are set before the
    // window exists.
    QApplication::setOrganizationName(QStringLiteral("varno fuzz"));
    QApplication::setApplicationName(QStringLiteral("shortcut import"));
    // Widgets need a living QApplication. As a static made after `app` and `folder`, the window is
    // also destroyed before both of them.
    static Window window;
    main = &window;
    filePath = folder.filePath(QStringLiteral("shortcuts.json"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        // The inner scope closes the file, which flushes its buffered bytes before the import
        // opens the same path. A short write aborts, as the import would then see a different
        // input from the fuzzer's.
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    varno_fuzz::readOrRefuse([&] { ruvo::importShortcutFile(main->host, filePath, QString()); });
    // Each input is imported into a window as it started.
    main->profiles = {};
    // The profile table, the active name and the keys are all put back; a leftover from one input
    // would make a later finding depend on the order of the inputs.
    main->active.clear();
    for (QAction* action : ruvo::shortcutCommands(main->host))
        action->setShortcut(QKeySequence::fromString(action->property("defaultShortcut").toString(),
                                                     QKeySequence::PortableText));
    return 0;
}
