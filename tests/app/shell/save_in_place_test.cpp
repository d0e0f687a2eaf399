// Save and Save As typed on a shown window: the file dialog starts at the open
// file, and a save through a symbolic link writes the file it names and keeps
// that file's permissions and its backup's.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"

#include "model/document/project_file.h"
#include "model/records/project_data.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

class SaveInPlaceTest : public shell_test::ShownWindowTest {
protected:
    ruvo::MainWindow& openShown(const QString& path)
    {
        ruvo::MainWindow& main = shown({});
        main.openPath(path);
        QApplication::setActiveWindow(&main);
        return main;
    }
    static void typeKeys(ruvo::MainWindow& main, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(main.viewport, Qt::Key_S, modifiers);
    }
    static ruvo::ProjectData boards(int count)
    {
        ruvo::ProjectData project;
        for (int i = 0; i < count; ++i) {
            ruvo::Entity board(ruvo::EntityKind::Rectangle);
            board.width = 300.0 + i;
            project.objects.push_back(board);
        }
        return project;
    }
    static unsigned mode(const QString& path)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(SaveInPlaceTest, SaveAsStartsAtTheOpenFile)
{
    const QString path = folder.filePath(QStringLiteral("galley.ruvo"));
    ruvo::saveProjectFile(path, boards(1), false);
    ruvo::MainWindow& main = openShown(path);

    // The toolkit's own dialog, as the user meets it.
    QString directory, selected;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            directory = dialog->directory().absolutePath();
            selected = dialog->selectedFiles().value(0);
            dialog->reject();
        }
    });
    poll.start(20);
    typeKeys(main, Qt::ControlModifier | Qt::ShiftModifier);
    poll.stop();
    EXPECT_EQ(directory, folder.path());
    EXPECT_EQ(selected, path);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(SaveInPlaceTest, SavingThroughALinkWritesItsTargetAndKeepsPermissions)
{
    QDir().mkpath(folder.filePath(QStringLiteral("real")));
    const QString target = folder.filePath(QStringLiteral("real/private.ruvo"));
    const QString link = folder.filePath(QStringLiteral("private.ruvo"));
    ruvo::saveProjectFile(target, boards(1), false);
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(target, link));

    ruvo::MainWindow& main = openShown(link);
    main.document.commit(QStringLiteral("Add"), [](ruvo::ProjectData& project) {
        project.objects.push_back(ruvo::Entity(ruvo::EntityKind::Circle));
    });
    typeKeys(main, Qt::ControlModifier);
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(main.document.isModified());

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(ruvo::loadProjectFile(target).objects.size(), 2u);
    EXPECT_EQ(mode(target), 0600u);
    // The backup of the replaced file sits beside it, as private as it was.
    EXPECT_EQ(ruvo::loadProjectFile(target + QStringLiteral(".bak")).objects.size(), 1u);
    EXPECT_EQ(mode(target + QStringLiteral(".bak")), 0600u);
    EXPECT_FALSE(QFile::exists(link + QStringLiteral(".bak")));
}
