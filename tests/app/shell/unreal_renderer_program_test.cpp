// The photoreal commands against the renderer program this tree builds: the
// session goes from export to the renderer's own status and back, a still
// arrives at 3840 x 2160 and opens the preview, and a walkthrough embeds the renderer's window and
// keeps its camera in step.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWindow>

#include <unistd.h>

namespace {

using varno_test::waitUntil;

// The fixture adds nothing to its base; its own name only groups these two tests. What they use
// from the base is shown(), which opens a window on the given entities, and messages, which must
// stay empty when a still succeeds.
class UnrealProgramTest : public shell_test::ShownWindowTest {};

QDialog* sessionDialog()
{
    // Hidden dialogs are passed over, so a match is a session on screen. With no match, or a match
    // that is not a QDialog, the caller gets null and its ASSERT stops the test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "unrealSession" && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// The session folder named on the command line of the renderer this process started.
QString rendererSession()
{
    // The search goes through /proc for a direct child of this process. The fourth field of a stat
    // file is the parent's pid, so fields[3] is compared with getpid(), and short or unreadable
    // entries are skipped because processes can end during the scan.
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        if (fields.size() < 4 || fields[3] != self.toLatin1())
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!command.open(QIODevice::ReadOnly))
            continue;
        // Arguments in cmdline are separated by NUL bytes, so a folder path with spaces stays in
        // one piece. An empty result means no such child has been found yet, and callers ask again
        // on their next poll.
        for (const QByteArray& argument : command.readAll().split('\0'))
            if (argument.startsWith("-VarnoSession="))
                return QString::fromUtf8(argument.mid(int(qstrlen("-VarnoSession="))));
    }
    return {};
}

QJsonObject status(const QString& folder)
{
    // A file that is missing or not yet complete JSON gives an empty object, whose values read as
    // an empty string or 0. Polling code can therefore call this at any moment and simply try
    // again.
    QFile file(QDir(folder).filePath(QStringLiteral("status.json")));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

ruvo::Entity floorBoard()
{
    ruvo::Entity floor(ruvo::EntityKind::Rectangle);
    floor.width = 2000;
    floor.depth = 2000;
    floor.height = 50;
    return floor;
}

TEST_F(UnrealProgramTest, AStillIsRenderedByTheRendererAndSavedAt4K)
{
    ruvo::MainWindow& main = shown({floorBoard()});
    QTemporaryDir dir;
    // The name is given without a suffix while the test later reads room.png, so the command has
    // to add the suffix itself.
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath("room");
    };
    main.runGuarded([&] { main.openUnrealRender(true, false, false, QStringLiteral(VARNO_UNREAL_RENDERER_PROGRAM)); });
    // QPointer turns null when the dialog is destroyed, which the wait below takes as the end of
    // the session.
    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog) << messages.join('\n').toStdString();
    QString folder;
    QStringList states;
    // One poll does two jobs: it looks for the folder until the child process shows up, then notes
    // the status only when it differs from the last one. Readings of ready, ready, rendering leave
    // two entries. The list has to be gathered while the session runs, since it is needed after
    // the dialog has gone.
    ASSERT_TRUE(waitUntil([&] {
        if (folder.isEmpty())
            folder = rendererSession();
        const QString state = folder.isEmpty() ? QString() : status(folder).value("status").toString();
        if (!state.isEmpty() && (states.isEmpty() || states.last() != state))
            states << state;
        return !dialog;
    }, 120000)) << states.join(' ').toStdString();
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_TRUE(states.contains("rendering")) << states.join(' ').toStdString();
    const QString saved = dir.filePath("room.png");
    EXPECT_EQ(QImageReader(saved, "png").size(), QSize(3840, 2160)) << messages.join('\n').toStdString();
    auto* preview = main.findChild<QDialog*>(QStringLiteral("renderImagePreview"));
    ASSERT_TRUE(preview);
    auto* images = preview->findChild<QListWidget*>(QStringLiteral("renderPreviewImages"));
    ASSERT_EQ(images->count(), 1);
    EXPECT_EQ(images->item(0)->data(Qt::UserRole).toString(), saved);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(UnrealProgramTest, AWalkthroughEmbedsTheRendererAndFollowsTheDesktop)
{
    ruvo::MainWindow& main = shown({floorBoard()});
    main.runGuarded([&] { main.openUnrealRender(false, false, false, QStringLiteral(VARNO_UNREAL_RENDERER_PROGRAM)); });
    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog) << messages.join('\n').toStdString();
    QString folder;
    // The folder stays empty until the child is found, and only then is its status file consulted.
    // Everything after this point relies on that folder.
    ASSERT_TRUE(waitUntil([&] {
        if (folder.isEmpty())
            folder = rendererSession();
        return !folder.isEmpty() && status(folder).value("status") == QJsonValue("ready");
    }, 60000)) << status(folder).value("status").toString().toStdString();
    // The renderer's own window, checked as the renderer's, sits in the dialog.
    ASSERT_TRUE(waitUntil([&] { return dialog && dialog->findChild<QWidget*>("unrealRenderView"); }, 30000));
    const QJsonObject ready = status(folder);
    EXPECT_NE(ready.value("hwnd").toVariant().toULongLong(), 0u) << QJsonDocument(ready).toJson().toStdString();

    // A camera change reaches the renderer, which echoes its revision.
    ASSERT_TRUE(waitUntil([&] { return status(folder).value("navigationRevision").toInt() >= 1; }, 30000));
    // The revision is taken before the mode changes, so the later check needs a strictly higher
    // number and cannot pass on the first camera update.
    const int navigation = status(folder).value("navigationRevision").toInt();
    auto* modes = dialog->findChild<QComboBox*>("unrealNavigationMode");
    ASSERT_TRUE(modes);
    // Index 0 goes to 1 and any other index goes to 0. The value really changes whatever mode was
    // current, and a combo box signals only a real change.
    modes->setCurrentIndex(modes->currentIndex() == 0 ? 1 : 0);
    EXPECT_TRUE(waitUntil([&] { return status(folder).value("navigationRevision").toInt() > navigation; }, 30000));

    // A lighting change is taken or answered; a scene edit arrives as an update scene.
    varno::render::Settings settings = main.viewport->renderSettings();
    settings.exposure += 1.0f;
    main.viewport->setRenderSettings(settings, true);
    EXPECT_TRUE(waitUntil([&] {
        const QJsonObject now = status(folder);
        return now.value("lightingRevision").toInt() >= 1
               || now.value("message") == QJsonValue("Lighting update rejected");
    }, 30000)) << QJsonDocument(status(folder)).toJson().toStdString();
    ruvo::Entity table(ruvo::EntityKind::Rectangle);
    table.position = {300, 300, 700};
    table.height = 30;
    main.document.add(table);
    main.refresh();
    EXPECT_TRUE(waitUntil([&] { return status(folder).value("sceneRevision").toInt() >= 1; }, 30000))
        << QJsonDocument(status(folder)).toJson().toStdString();

    // Closing is followed by two separate waits, first for the dialog object to be destroyed and
    // then for the session folder to disappear from disk.
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return !dialog; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return !QDir(folder).exists(); }, 30000));
}

} // namespace
