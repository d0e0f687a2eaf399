/*
 * Drives a real main window through autosave by calling its steps directly instead of waiting for
 * the interval. A tick starts a recovery write and makes autosaveResultTimer active; the tests
 * then serve events until that timer stops, and only afterwards look at the recovery file, the
 * status bar and lastAutosavedRevision. The order edit, tick, collect matters, because a tick
 * without a new change starts no write.
 */
#include "shell/shell_test_support.h"
#include "tests/support/stopped_save.h"

#include "model/document/project_file.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QUuid>

namespace {

class AutosaveTest : public shell_test::WindowTest {
protected:
    // Each call adds an entity with a fresh id, so a test can call it twice and get a new unsaved
    // change both times.
    void edit(ruvo::MainWindow& window)
    {
        ruvo::Entity entity;
        entity.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        entity.name = QStringLiteral("Cabinet");
        window.document.add(entity);
    }

    // Serves events until the pending recovery write has been collected.
    static bool collect(ruvo::MainWindow& window)
    {
        QElapsedTimer clock;
        clock.start();
        // Each pass serves events for about 10 ms at most, so the ten-second limit is checked
        // often. The result is read from the timer itself, so a write collected right at the limit
        // still counts.
        while (window.autosaveResultTimer.isActive() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !window.autosaveResultTimer.isActive();
    }
};

TEST_F(AutosaveTest, TheIntervalFollowsTheSettingsClampedToTenSecondsAndAnHour)
{
    ruvo::MainWindow& window = open();
    // The invalid QVariant stands for a setting never written and has to come first, since later
    // rounds leave their value in QSettings. 5 s is raised to 10000 ms, 100000 s is cut to 3600000
    // ms, and 45 s passes through as 45000 ms.
    const std::pair<QVariant, int> cases[] = {{QVariant(), 30000}, {5, 10000}, {100000, 3600000}, {45, 45000}};
    for (const auto& [seconds, interval] : cases) {
        if (seconds.isValid())
            QSettings().setValue("autosave/seconds", seconds);
        window.applyAutosaveSettings();
        EXPECT_TRUE(window.autosaveTimer.isActive());
        EXPECT_EQ(window.autosaveTimer.interval(), interval);
    }
    const std::uint64_t generation = window.autosaveGeneration;
    QSettings().setValue("autosave/enabled", false);
    window.applyAutosaveSettings();
    EXPECT_FALSE(window.autosaveTimer.isActive());
    EXPECT_EQ(window.autosaveGeneration, generation + 1);
    // The largest 64-bit value marks that no revision counts as autosaved.
    EXPECT_EQ(window.lastAutosavedRevision, ~std::uint64_t(0));
}

TEST_F(AutosaveTest, AModifiedProjectIsWrittenOnceAndTheStatusBarSaysSo)
{
    ruvo::MainWindow& window = open();
    // A recovery file left from before would let the existence check below pass without a write.
    QFile::remove(ruvo::recoveryFilePath());
    edit(window);
    window.autosaveTick();
    ASSERT_TRUE(window.autosaveResultTimer.isActive());
    ASSERT_TRUE(collect(window));
    EXPECT_TRUE(QFile::exists(ruvo::recoveryFilePath()));
    EXPECT_EQ(window.lastAutosavedRevision, window.document.revision());
    EXPECT_EQ(window.statusBar()->currentMessage(), "Local recovery saved");

    // Nothing changed since: the next tick writes nothing.
    window.autosaveTick();
    EXPECT_FALSE(window.autosaveResultTimer.isActive());

    // Back at the saved state, the recovery copy goes.
    window.document.undo();
    // This tick deletes the file itself and dispatches no write, so there is nothing to collect.
    window.autosaveTick();
    EXPECT_FALSE(window.autosaveResultTimer.isActive());
    EXPECT_FALSE(QFile::exists(ruvo::recoveryFilePath()));
}

TEST_F(AutosaveTest, AResultOvertakenByASaveOrOpenShowsNothing)
{
    ruvo::MainWindow& window = open();
    edit(window);
    window.statusBar()->clearMessage();
    window.autosaveTick();
    ASSERT_TRUE(window.autosaveResultTimer.isActive());
    // The write is already dispatched here. Its outcome must touch neither the message cleared
    // above nor the revision marker.
    window.cancelPendingAutosave();
    ASSERT_TRUE(collect(window));
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(window.lastAutosavedRevision, ~std::uint64_t(0));
}

TEST_F(AutosaveTest, NoWriteIsDispatchedWhileAModalDialogIsUpOrTheTimerIsOff)
{
    ruvo::MainWindow& window = open();
    edit(window);
    {
        QDialog modal(&window);
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        // Without this check the test could pass although Qt does not treat the dialog as modal.
        // The inner scope then destroys the dialog, so the next refusal can only come from the
        // stopped timer.
        ASSERT_EQ(QApplication::activeModalWidget(), &modal);
        window.autosaveTick();
        EXPECT_FALSE(window.autosaveResultTimer.isActive());
    }
    window.autosaveTimer.stop();
    window.autosaveTick();
    EXPECT_FALSE(window.autosaveResultTimer.isActive());
    // Starts the timer again. The same edit is now written, which shows that the refused ticks did
    // not mark it as saved.
    window.applyAutosaveSettings();
    window.autosaveTick();
    EXPECT_TRUE(window.autosaveResultTimer.isActive());
    EXPECT_TRUE(collect(window));
}

// An autosave killed half-way leaves its temporary file beside the recovery
// copy. The next autosave removes it once no running program holds it.
TEST_F(AutosaveTest, TheNextAutosaveRemovesWhatAKilledOneLeft)
{
    ruvo::MainWindow& window = open();
    const QString recovery = ruvo::recoveryFilePath();
    const auto partial = [&] {
        return QDir(QFileInfo(recovery).absolutePath())
            .entryList({QStringLiteral("recovery.ruvo.*.part")}, QDir::Files | QDir::Hidden);
    };
    varno_test::StoppedSave other(QStringLiteral("file"), recovery);
    ASSERT_TRUE(other.stopped()) << other.errors().toStdString();
    const QStringList held = partial();
    ASSERT_EQ(held.size(), 1);

    // Still written by a live program: it stays.
    edit(window);
    window.autosaveTick();
    ASSERT_TRUE(collect(window));
    EXPECT_EQ(window.lastAutosavedRevision, window.document.revision());
    // Comparing names, not just the count, also shows that this window's own save left no
    // temporary file behind.
    EXPECT_EQ(partial(), held);

    other.kill();
    // A second edit is needed, because a tick for an already autosaved revision writes nothing.
    edit(window);
    window.autosaveTick();
    ASSERT_TRUE(collect(window));
    EXPECT_EQ(window.lastAutosavedRevision, window.document.revision());
    EXPECT_TRUE(partial().isEmpty()) << partial().join(' ').toStdString();
    EXPECT_EQ(ruvo::loadProjectFile(recovery).objects, window.document.data().objects);
}

} // namespace
