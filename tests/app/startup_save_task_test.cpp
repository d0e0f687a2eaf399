/*
 * Checks saving a project while a modal progress dialog is up. The call returns only when the save
 * is finished and throws when it fails, yet events are served meanwhile, so timers still fire. The
 * save waits behind work already running in the CAD worker pool. The tests compare file contents
 * before and after and check that no modal window remains.
 */
#include "app/shell/project_save_task.h"

#include "model/document/cad_task.h"
#include "model/document/project_document.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

namespace {

// The ids are new on every call, so a test that compares contents has to keep one result in a
// variable.
ruvo::ProjectData twoObjects()
{
    ruvo::ProjectData project;
    for (const char* name : {"Cabinet", "Shelf"}) {
        ruvo::Entity entity;
        entity.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        entity.name = QString::fromLatin1(name);
        project.objects.push_back(entity);
    }
    return project;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProjectSaveTask, WritesAVerifiedFileAndBacksUpTheEarlierOne)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kitchen.ruvo");
    const ruvo::ProjectData first = twoObjects();
    ruvo::saveProjectTask(nullptr, path, first);
    EXPECT_TRUE(ruvo::loadProjectFile(path) == first);
    // Read now because the next save replaces the file; the backup must match these bytes exactly.
    const QByteArray written = readFile(path);

    ruvo::ProjectData second = first;
    second.objects.pop_back();
    ruvo::saveProjectTask(nullptr, path, second);
    EXPECT_TRUE(ruvo::loadProjectFile(path) == second);
    EXPECT_EQ(readFile(path + ".bak"), written);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST(ProjectSaveTask, AFailedSaveHidesTheDialogAndKeepsTheEarlierFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kitchen.ruvo");
    ruvo::saveProjectTask(nullptr, path, twoObjects());
    const QByteArray before = readFile(path);

    ruvo::ProjectData invalid = twoObjects();
    // Only the id is emptied and the rest stays valid, so the error can have no other cause.
    invalid.projectId.clear();
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::saveProjectTask(nullptr, path, invalid); }), "Invalid project ID");
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(QApplication::activeModalWidget());

    // A write that cannot be committed keeps the earlier file.
    // Its temporary file is gone when it should take the name, so the rename fails.
    ruvo::setProjectFileSeam({.beforeCommit = [](const QString& staged) { QFile::remove(staged); }});
    ruvo::ProjectData smaller = twoObjects();
    smaller.objects.pop_back();
    EXPECT_FALSE(varno_test::errorOf([&] { ruvo::saveProjectTask(nullptr, path, smaller); }).empty());
    // The seam outlives the failed save, so it is cleared before the next one; otherwise later
    // saves would lose their temporary files too. This line is reached because errorOf turns the
    // exception into text.
    ruvo::setProjectFileSeam({});
    EXPECT_EQ(readFile(path), before);

    // Beneath a regular file nothing can be written, for root as well.
    const std::string beneath = varno_test::errorOf([&] {
        ruvo::saveProjectTask(nullptr, folder.filePath("kitchen.ruvo/x.ruvo"), twoObjects());
    });
    EXPECT_FALSE(beneath.empty());
}

TEST(ProjectSaveTask, WaitsBehindARunningCadJobWithTheDialogUpAndIgnoresClose)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("queued.ruvo");
    // Keeps the pool busy for 300 ms so that the save has to queue. The timer at 100 ms falls
    // inside that wait, and the limit of 250 ms below allows for the job starting a little before
    // the clock.
    ruvo::cadWorkerPool()->start([] { QThread::msleep(300); });
    bool dialogSeen = false;
    bool stayedOpen = false;
    QTimer::singleShot(100, [&] {
        // The cast gives null when no window or a different one is modal, so the test then fails
        // on dialogSeen instead of crashing.
        auto* dialog = dynamic_cast<ruvo::ProjectSaveProgress*>(QApplication::activeModalWidget());
        dialogSeen = dialog && dialog->isVisible();
        if (dialog) {
            // close() delivers its event at once, so the visibility read on the next line already
            // tells whether the dialog refused it.
            dialog->close();
            stayedOpen = dialog->isVisible();
        }
    });
    QElapsedTimer clock;
    clock.start();
    ruvo::saveProjectTask(nullptr, path, twoObjects());
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(QFile::exists(path));
}

TEST(ProjectSaveTask, TheDialogIsBusyModalAndWithoutCancel)
{
    ruvo::ProjectSaveProgress dialog(nullptr);
    EXPECT_EQ(dialog.labelText(), QString::fromUtf8("儲存及驗證工程… / Saving and verifying project…"));
    // A range from 0 to 0 makes QProgressDialog show a busy indicator without a percentage.
    EXPECT_EQ(dialog.minimum(), 0);
    EXPECT_EQ(dialog.maximum(), 0);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    // The cancel button would be a QPushButton child, so finding none means that the user is
    // offered no way to abandon a save.
    EXPECT_EQ(dialog.findChild<QPushButton*>(), nullptr);
    // With either of these on, QProgressDialog could reset or hide itself on reaching its maximum,
    // instead of staying up until the save is over.
    EXPECT_FALSE(dialog.autoClose());
    EXPECT_FALSE(dialog.autoReset());
}

} // namespace
