// The desktop program: one executable for the stdio MCP server, the path
// tracer's self-test, a secondary start that hands its project to the running
// instance, and the primary instance with the main window. The order matters:
// terms before the data folder is touched, the lock before migrating, the log
// before anyone can send requests, recovery before queued opens.
#include "app/icons/branding.h"
#include "app/shell/legacy_migration.h"
#include "app/shell/log_file.h"
#include "app/shell/main_window.h"
#include "app/shell/session_lock.h"
#include "app/shell/startup.h"
#include "app/shell/terms_dialog.h"
#include "platform/file_size_signal.h"
#include "platform/settings_format.h"

#include <Standard_Failure.hxx>

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <exception>
#include <memory>

// Hybrid-graphics drivers look these up to run the process on the fast GPU.
extern "C" {
// C linkage keeps the plain name, default visibility exports it, and "used" stops the compiler
// from dropping a variable that no code refers to.
__attribute__((visibility("default"), used)) int NvOptimusEnablement = 1;
__attribute__((visibility("default"), used)) int AmdPowerXpressRequestHighPerformance = 1;
}

namespace {

// Has no parent window, as it serves the start-up steps before the main window exists. It needs a
// QApplication and blocks until dismissed.
void warn(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("varno"), text, QMessageBox::Ok);
    box.exec();
}

void critical(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("varno"), text, QMessageBox::Ok);
    box.exec();
}

// Opens one requested path; a failure is reported and the queue goes on.
void openQueuedPath(ruvo::MainWindow& window, const QString& path)
{
    // This runs inside event callbacks, and Qt does not support exceptions passing through its
    // event loop, so both kinds are turned into a log entry and a message here.
    try {
        window.openRequestedPath(path);
    } catch (const Standard_Failure& failure) {
        qCritical("OCCT open: %s", failure.GetMessageString());
        QMessageBox::warning(&window, QStringLiteral("Open"), QString::fromUtf8(failure.GetMessageString()));
    } catch (const std::exception& error) {
        qCritical("Open: %s", error.what());
        QMessageBox::warning(&window, QStringLiteral("Open"), QString::fromUtf8(error.what()));
    }
}

int runPrimary(ruvo::SessionLock& session, const QString& projectPath)
{
    auto window = std::make_unique<ruvo::MainWindow>();
    window->show();

    // Two guards for the timer: the first holds queued paths back until recovery and the start-up
    // project are done, the second stops a new open while one is running. Both are needed because
    // a dialog runs its own event loop, in which the timer keeps firing.
    bool firstTurnDone = false;
    bool openRunning = false;
    auto queueTimer = std::make_unique<QTimer>();
    queueTimer->setInterval(100);
    QObject::connect(queueTimer.get(), &QTimer::timeout, [&] {
        if (!firstTurnDone || openRunning || QApplication::activeModalWidget())
            return;
        // Takes at most one path per tick; further ones wait for a later tick.
        if (const std::optional<QString> path = session.takeQueuedPath()) {
            openRunning = true;
            openQueuedPath(*window, *path);
            openRunning = false;
        }
    });
    queueTimer->start();
    // Runs once the event loop has started, with the window already shown. The project from the
    // command line comes after the recovery offer.
    QTimer::singleShot(0, window.get(), [&] {
        window->offerRecovery();
        if (!projectPath.isEmpty())
            openQueuedPath(*window, projectPath);
        firstTurnDone = true;
    });

    const int code = QApplication::exec();
    // The timer goes first because its callback refers to the window. Both are gone before the
    // session and the application object, which main owns.
    queueTimer.reset();
    window.reset();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    // Photos and textures may decode to 256 MB, the limit of the Qt release the
    // program is written for (this one's default is 128 MB).
    QImageReader::setAllocationLimit(256);
    ruvo::ignoreFileSizeSignal();
    ruvo::useSettingsFormat();
    // Leaves before a QApplication is built, so this mode skips the terms, the lock and the
    // migration.
    if (const std::optional<int> code = ruvo::runMcpModeIfRequested(argc, argv))
        return *code;

    const bool softwareGl = ruvo::softwareGlRequested(argc, argv);
    // Qt reads its OpenGL choices while the application object is being constructed, so this has
    // to come before it.
    ruvo::prepareOpenGl(softwareGl);

    QApplication application(argc, argv);
    const QString legacyFolder = ruvo::legacyDataLocation();
    QGuiApplication::setApplicationDisplayName("varno");
    QCoreApplication::setApplicationVersion("1.0.0");
    application.setProperty("buildVersion", ruvo::buildVersion(QCoreApplication::applicationVersion()));
    QApplication::setStyle("Fusion");
    QApplication::setWindowIcon(ruvo::applicationIcon());
    application.setProperty("softwareViewportRequested", softwareGl);
    application.setProperty("highPerformanceGpuRequested", true);
    if (!ruvo::installQtTranslations(QSettings().value("english", false).toBool()))
        qWarning("Qt's Chinese texts are not installed; its own buttons and dialogs stay English");

    if (!ruvo::confirmTerms(nullptr, false, QCoreApplication::applicationDirPath()))
        return 0;

    const QStringList arguments = QCoreApplication::arguments();
    // Comes before the lock, so the self-test can run beside an open instance.
    if (const std::optional<int> code = ruvo::runDxrSelfTestIfRequested(arguments))
        return *code;

    const QString projectPath = ruvo::projectPathArgument(arguments);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);

    ruvo::SessionLock session(dataFolder);
    if (!session.tryLock()) {
        // The lock is taken, so the path, which may be empty, goes to its holder. An accepted
        // request is a success for this process, hence exit code 0.
        if (session.sendOpenRequest(projectPath, 5000))
            return 0;
        warn(QString::fromUtf8("程式正在啟動或忙碌，未能傳送開檔要求。請稍後重試；如仍使用舊版，請先儲存並關閉舊版。\n"
                               "The running application did not acknowledge the request. Save and close older "
                               "versions, then retry."));
        return 1;
    }

    bool legacyBusy = false;
    // Held until main returns, not just during the copy. The flag, not a null pointer, says that
    // the older program is in use.
    const std::unique_ptr<QLockFile> legacyLock = ruvo::lockLegacyDataFolder(legacyFolder, dataFolder, legacyBusy);
    if (legacyBusy) {
        warn(QString::fromUtf8("請先儲存工程並完全退出舊版 varno，再開新版。\n"
                               "Save your project and close the earlier varno version before opening this one."));
        return 1;
    }

    QSettings settings;
    QSettings legacySettings(QSettings::NativeFormat, QSettings::UserScope, "Solvane", "Solvane Works");
    // A failed copy ends the start here, before a window could work with incomplete settings or
    // recovery data.
    if (!ruvo::migrateLegacyData(legacySettings, settings, legacyFolder, dataFolder)) {
        warn(QString::fromUtf8("未能複製原有設定或復原資料。請檢查儲存權限後重開 varno。\n"
                               "Could not copy existing settings or recovery data. Check storage permissions and "
                               "reopen varno."));
        return 1;
    }

    // The path is set before the handler, so the first message handled already has its file.
    ruvo::setLogPath(dataFolder + "/varno.log");
    qInstallMessageHandler(ruvo::logMessageHandler);

    // Not fatal: this instance works on without receiving paths from later starts.
    if (!session.listen())
        qWarning("Project open IPC unavailable");

    // By the time a handler runs, unwinding has destroyed the timer and the window, but the
    // application object still lives, so the message box can be shown.
    try {
        return runPrimary(session, projectPath);
    } catch (const Standard_Failure& failure) {
        qCritical("OCCT: %s", failure.GetMessageString());
        critical(QString::fromUtf8(failure.GetMessageString()));
    } catch (const std::exception& error) {
        qCritical("Application: %s", error.what());
        critical(QString::fromUtf8(error.what()));
    }
    return 1;
}
