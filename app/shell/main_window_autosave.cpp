// The window's side of the recovery autosave: the timer, the dispatch that
// decides whether to write, wait or delete, and the poll of the result. The
// generation counters let a result that a save, open or new project made
// stale arrive harmlessly.
#include "app/shell/main_window.h"

#include "model/records/scoped_timer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

#include <algorithm>

namespace ruvo {

namespace {

constexpr std::uint64_t noRevision = ~std::uint64_t(0);

int autosaveIntervalSeconds()
{
    return std::clamp(QSettings().value(QStringLiteral("autosave/seconds"), 30).toInt(), 10, 3600);
}

} // namespace

QString recoveryFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/recovery.ruvo");
}

void MainWindow::cancelPendingAutosave()
{
    recoveryAutosave.invalidate();
    ++autosaveGeneration;
    lastAutosavedRevision = noRevision;
}

void MainWindow::discardRecovery()
{
    cancelPendingAutosave();
    QFile::remove(recoveryFilePath());
}

void MainWindow::applyAutosaveSettings()
{
    autosaveTimer.stop();
    if (QSettings().value(QStringLiteral("autosave/enabled"), true).toBool())
        autosaveTimer.start(autosaveIntervalSeconds() * 1000);
    else
        cancelPendingAutosave();
}

void MainWindow::autosaveTick()
{
    // The result poll runs exactly while a requested write has not been collected.
    if (!autosaveTimer.isActive() || autosaveResultTimer.isActive() || QApplication::activeModalWidget())
        return;
    const std::uint64_t revision = document.revision();
    if (lastAutosavedRevision == revision)
        return;
    if (document.isModified()) {
        bool accepted = false;
        {
            ScopedTimer timer("autosave_dispatch");
            accepted = recoveryAutosave.request(recoveryFilePath(), document.data(), revision);
        }
        if (accepted) {
            pendingAutosaveGeneration = autosaveGeneration;
            autosaveResultTimer.start();
        }
        return;
    }
    cancelPendingAutosave();
    const QString path = recoveryFilePath();
    if (QFile::exists(path))
        QFile::remove(path);
}

void MainWindow::pollAutosaveResult()
{
    const std::optional<RecoveryAutosave::Result> result = recoveryAutosave.takeResult();
    if (!result)
        return;
    autosaveResultTimer.stop();
    if (pendingAutosaveGeneration != autosaveGeneration)
        return;
    if (result->written) {
        lastAutosavedRevision = result->revision;
        statusBar()->showMessage(bilingual("已儲存本地復原副本", "Local recovery saved"), 2500);
    } else if (!result->message.isEmpty()) {
        statusBar()->showMessage(bilingual("自動儲存失敗：", "Autosave failed: ") + result->message);
    }
}

} // namespace ruvo
