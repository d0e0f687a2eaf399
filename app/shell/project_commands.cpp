// Opening, saving and replacing the window's project, and the recovery offer.
#include "app/shell/main_window.h"
#include "app/shell/output_publish.h"
#include "app/shell/render_lights_dock.h"
#include "app/dialogs/shell_dialogs.h"
#include "app/settings/tool_palette.h"

#include "mcp/tools/tool_replies.h"
#include "model/document/cad_task.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "model/records/scoped_timer.h"
#include "platform/file_mode.h"
#include "platform/process_memory.h"
#include "platform/staging_folder.h"
#include "viewport/display/opened_scene.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QAction>
#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

// The file a chain of symbolic links ends at (the path itself when it is
// none), also when that file does not exist yet.
QString linkTarget(const QString& path)
{
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink(); ++hops) {
        if (hops == 40)
            throw std::runtime_error("Cannot save project: " + path.toStdString() + " — too many levels of symbolic links");
        info = QFileInfo(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}

// Writes and reads back the project beside the target and only then moves it
// into place, so a failed write or read-back leaves the earlier file whole.
// Saved through a link, the file it names is replaced and the link stays; the
// new file keeps the old one's permissions.
void saveProjectReplacing(QWidget* parent, const QString& path, const ProjectData& project)
{
    const QFileInfo target(linkTarget(path));
    const std::unique_ptr<StagingFolder> staging = stagingFolderBeside(target);
    const QString staged = staging->filePath(target.fileName());
    writeProjectVerified(parent, staged, project);
    // The mode bits as stored: Qt's permissions tell what this user may do, so
    // a read-only file would come back writable for root.
    if (const std::optional<unsigned> mode = fileModeBits(target.absoluteFilePath())) {
        QString reason;
        if (!setFileModeBits(staged, *mode, reason))
            throw std::runtime_error("Cannot save project: " + staged.toStdString() + " — " + reason.toStdString());
    }
    backupExistingProjectFile(target.absoluteFilePath());
    replaceFileByRename(staged, target.absoluteFilePath());
}

} // namespace

void MainWindow::fitViewIfAnything()
{
    // An empty project is a normal state after New or a recovery: there is
    // simply nothing to frame.
    try {
        viewport->fitAll();
    } catch (const std::runtime_error& error) {
        if (QString::fromUtf8(error.what()) != QStringLiteral("Empty scene"))
            throw;
    }
}

bool MainWindow::confirmReplaceProject()
{
    viewport->waitForDrawingJobs();
    if (!document.isModified())
        return true;
    const auto answer = showMessage(this, QMessageBox::Question, bilingual("尚未儲存", "Unsaved project"),
        bilingual("是否儲存目前專案？", "Save the current project?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return saveProject(false);
    return answer == QMessageBox::Discard;
}

bool MainWindow::saveProject(bool saveAs)
{
    QString path = currentPath;
    if (saveAs || path.isEmpty()) {
        path = askSaveFilePath(this, bilingual("儲存專案", "Save project"), QStringLiteral("varno (*.ruvo)"),
            QStringLiteral("ruvo"), currentPath);
        if (path.isEmpty())
            return false;
    }
    if (!path.endsWith(QStringLiteral(".ruvo"), Qt::CaseInsensitive))
        path += QStringLiteral(".ruvo");
    savePath(path, true);
    return true;
}

void MainWindow::savePath(const QString& path, bool writeInPlace)
{
    viewport->waitForDrawingJobs();
    const QString projectId = document.data().projectId;
    const std::size_t revision = document.revision();
    if (writeInPlace) {
        saveProjectReplacing(this, path, document.data());
    } else {
        publishOutputFile(QFileInfo(path),
            [this](const QString& staged) { writeProjectVerified(this, staged, document.data()); }, {});
    }
    if (document.data().projectId != projectId || document.revision() != revision)
        throw std::runtime_error(
            "The saved file contains the requested snapshot. The current project changed during the save.");
    currentPath = path;
    document.markSaved();
    discardRecovery();
    refresh();
}

void MainWindow::openPath(const QString& path, bool nothingToFrameFails)
{
    if (path.endsWith(QStringLiteral(".glb"), Qt::CaseInsensitive)) {
        importGlbPath(path);
        return;
    }
    viewport->waitForDrawingJobs();
    const QString projectId = document.data().projectId;
    const std::size_t revision = document.revision();
    // The display objects of what the project shows are built in the same
    // task, so the window keeps answering behind the dialog while they build
    // and a cancel drops them with the project.
    struct Opened {
        ProjectData project;
        std::map<QString, DisplayObject> display;
    };
    const bool showHidden = viewport->sceneRenderer.showHiddenObjects;
    auto progress = std::make_shared<CadTaskProgress>();
    // The shown project's display objects go first, so the two projects never
    // take memory together; when the read fails the scene is built again.
    viewport->releaseSceneDisplay();
    Opened read;
    try {
        read = cadTask(this, QStringLiteral("讀取專案…"), [path, showHidden, progress] {
            Opened opened{loadProjectFile(path), {}};
            opened.display = prepareOpenedScene(openedSceneEntities(opened.project, showHidden), progress->cancelled);
            return opened;
        }, progress);
        if (document.data().projectId != projectId || document.revision() != revision)
            throw std::runtime_error("The active project changed while reading the file.");
    } catch (...) {
        refresh();
        throw;
    }
    viewport->setWalkMode(false);
    // A cut belongs to the project it was made in.
    viewport->endSection();
    document.reset(std::move(read.project));
    for (auto& [id, object] : read.display)
        viewport->sceneRenderer.preparedObjects.insert_or_assign(id, std::move(object));
    currentPath = path;
    viewport->selectImported(QString());
    // A light or dimension picked in the old project goes too, with its texts.
    viewport->selectObject(QString());
    refresh();
    // The lights panel follows: none of the new project's lights is current.
    if (auto* lights = renderLightsControl<QListWidget>(*this, "renderLightList"))
        lights->setCurrentRow(-1);
    // A project with nothing to frame is open, and its "Empty scene" goes to
    // the caller that asks for it; the recovery copy then stays, as when any
    // step here fails. For an agent the open has simply succeeded.
    if (nothingToFrameFails)
        viewport->fitAll();
    else
        fitViewIfAnything();
    discardRecovery();
    // What the old project and the read's working copies held is free now.
    releaseFreedMemory();
}

void MainWindow::openRequestedPath(const QString& path)
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.isFile() || info.suffix().compare(QStringLiteral("ruvo"), Qt::CaseInsensitive) != 0)
        throw std::runtime_error("找不到 .ruvo 工程檔 / Project file not found");
    if (!currentPath.isEmpty() && QFileInfo(currentPath).canonicalFilePath() == info.canonicalFilePath())
        return;
    if (confirmReplaceProject())
        openPath(info.absoluteFilePath());
}

void MainWindow::newProject()
{
    if (!confirmReplaceProject())
        return;
    document.reset(std::vector<Entity>{});
    currentPath.clear();
    viewport->resetToolState();
    viewport->selectObject(QString());
    refresh();
    fitViewIfAnything();
    discardRecovery();
}

void MainWindow::openProjectCommand()
{
    if (!confirmReplaceProject())
        return;
    const QString path = askOpenFileName(this, bilingual("開啟專案", "Open project"), QStringLiteral("varno (*.ruvo)"));
    if (!path.isEmpty())
        openPath(path);
}

void MainWindow::offerRecovery()
{
    const QString path = recoveryFilePath();
    if (!QFileInfo::exists(path))
        return;
    const auto answer = showMessage(this, QMessageBox::Question, bilingual("復原專案", "Recover project"),
        bilingual("發現上次未正常關閉的復原副本。要開啟嗎？", "A recovery file from an interrupted session exists. Open it?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes) {
        QFile::remove(path);
        return;
    }
    runGuarded([&] {
        ProjectData read = loadProjectFile(path);
        document.reset(std::vector<Entity>{});
        document.commit(QStringLiteral("Recover"), [&](ProjectData& project) { project = std::move(read); });
        currentPath.clear();
        refresh();
        fitViewIfAnything();
    });
}

bool requestedSnapshotMatches(const QJsonObject& arguments, const MainWindow& window)
{
    return mcpRevisionMatches(window.document, arguments);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    handleToolPaletteEvent(settingsHost, watched, event);
    if (watched == measurementInput && measurementInput && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && !viewport->walkState->walkMode) {
            const int tool = viewport->toolState->tool;
            QAction* select = toolActions.count(0) ? toolActions.at(0) : nullptr;
            const bool navigating = tool == 0 || tool == 17 || tool == 18 || tool == 19 || tool == 24;
            if (!navigating && select && select->shortcut() == QKeySequence(Qt::Key_Space)) {
                if (!key->isAutoRepeat())
                    select->trigger();
                return true;
            }
        } else if (key->key() == Qt::Key_Escape) {
            measurementInput->clear();
            viewport->resetToolState();
            viewport->setFocus();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace ruvo
