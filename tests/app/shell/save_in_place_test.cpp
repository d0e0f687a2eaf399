// Save and Save As typed on a shown window: the file dialog starts at the open
// file, a save through a symbolic link writes the file it names and keeps
// that file's permissions and its backup's, and a file replaced by Save As
// is kept as the backup whatever it held and passes its mode bits on.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/save_answers.h"
#include "tests/support/wait_until.h"

#include "model/document/project_document.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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

// Save As onto a file that is there, replaced as the user confirms: that
// file, whatever it held, a note or a project of a later version, stays
// beside the new one as its backup, byte for byte.
TEST_F(SaveInPlaceTest, SaveAsOverAnyFileKeepsThatFileAsTheBackup)
{
    QJsonObject later = QJsonDocument::fromJson(ruvo::writeProjectJson(boards(1))).object();
    later[QStringLiteral("version")] = 8;
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"notes", "kitchen measurements\n"},
        {"a project of a later version", QJsonDocument(later).toJson()},
    };
    ruvo::MainWindow& main = shown({});
    main.document.reset(boards(2));
    ruvo::shellDialogs() = {}; // the real dialogs
    const QString path = folder.filePath(QStringLiteral("plan.ruvo"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(earlier.write(c.bytes), c.bytes.size());
        }
        QFile::remove(path + QStringLiteral(".bak"));
        QString question;
        varno_test::ModalSteps steps;
        steps.then(QStringLiteral("saveFileDialog"),
                 [&](QWidget& modal) { varno_test::typeSaveName(modal, folder.filePath(QStringLiteral("plan"))); })
            .then(QStringLiteral("replaceFileQuestion"),
                [&](QWidget& modal) { varno_test::answerBox(modal, QMessageBox::Yes, question); });
        QApplication::setActiveWindow(&main);
        typeKeys(main, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
        EXPECT_EQ(question, QStringLiteral("plan.ruvo already exists. Replace it?"));
        EXPECT_FALSE(main.document.isModified());
        EXPECT_EQ(main.currentPath, path);
        EXPECT_EQ(varno_test::fileBytes(path + QStringLiteral(".bak")), c.bytes);
        EXPECT_EQ(ruvo::loadProjectFile(path).objects, main.document.data().objects);
        EXPECT_EQ(varno_test::filesIn(folder.path()), (QStringList{QStringLiteral("plan.ruvo"), QStringLiteral("plan.ruvo.bak")}));
    }
}

// Save As onto a file whose mode forbids writing, or holds a set-id bit, as
// root too: the new file takes exactly the mode bits of the file it replaced.
TEST_F(SaveInPlaceTest, SaveAsKeepsTheModeBitsOfTheFileItReplaces)
{
    ruvo::MainWindow& main = shown({});
    ruvo::shellDialogs() = {}; // the real dialogs
    const QString path = folder.filePath(QStringLiteral("plan.ruvo"));
    int boardCount = 1;
    for (const unsigned bits : {0444u, 0640u, 02640u}) {
        ++boardCount;
        SCOPED_TRACE(QString::number(bits, 8).toStdString());
        QFile::remove(path + QStringLiteral(".bak"));
        QFile::remove(path);
        ruvo::saveProjectFile(path, boards(1), false);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), bits), 0);
        ASSERT_EQ(mode(path), bits);
        main.document.reset(boards(boardCount));

        QString question;
        varno_test::ModalSteps steps;
        steps.then(QStringLiteral("saveFileDialog"), [&](QWidget& modal) { varno_test::typeSaveName(modal, path); })
            .then(QStringLiteral("replaceFileQuestion"),
                [&](QWidget& modal) { varno_test::answerBox(modal, QMessageBox::Yes, question); });
        QApplication::setActiveWindow(&main);
        typeKeys(main, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(main.currentPath, path);
        EXPECT_FALSE(main.document.isModified());

        EXPECT_EQ(QString::number(mode(path), 8), QString::number(bits, 8));
        const ruvo::ProjectData written = ruvo::loadProjectFile(path);
        EXPECT_EQ(written.objects, main.document.data().objects);
        EXPECT_EQ(written.objects.size(), std::size_t(boardCount));
        EXPECT_EQ(ruvo::loadProjectFile(path + QStringLiteral(".bak")).objects.size(), 1u);
    }
}
