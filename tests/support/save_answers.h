#pragma once

// The user's side of a save: a name typed into the program's save dialog,
// then the question whether to replace a file answered with a click.
#include "tests/support/file_bytes.h"
#include "tests/support/modal_steps.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace varno_test {

// Types `path` into the toolkit's save dialog `modal`; its Save button in `save`.
inline void fillSaveName(QWidget& modal, const QString& path, QPushButton*& save)
{
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The name field takes the keyboard, as when the user types. (Without it a
    // typed name would not replace a file the dialog opened on; tests whose
    // dialogs open on a file that is there clear it first, since on a display
    // shared with other tests the keyboard may go elsewhere.)
    dialog->activateWindow();
    (void)QTest::qWaitForWindowActive(dialog); // the focus follows when it can
    name->setFocus();
    // Set at once: a completer popup would take the keys meant for the dialog.
    name->setText(path);
    save = buttons->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
}

// Types `path` into the toolkit's save dialog `modal` and clicks Save.
inline void typeSaveName(QWidget& modal, const QString& path)
{
    QPushButton* save = nullptr;
    fillSaveName(modal, path, save);
    if (save)
        QTest::mouseClick(save, Qt::LeftButton);
}

// Clicks `button` of the message box `modal` and keeps its text in `text`.
inline void answerBox(QWidget& modal, QMessageBox::StandardButton button, QString& text)
{
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr) << modal.metaObject()->className();
    text = box->text();
    ASSERT_NE(box->button(button), nullptr);
    // Until it is on screen its buttons have no size to be clicked in.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QTest::mouseClick(box->button(button), Qt::LeftButton);
}

// Adds the steps of a user who types `typed` into the save dialog and, asked
// whether to replace a file, clicks No; `question` gets the question's text.
inline ModalSteps& declineReplacing(ModalSteps& steps, const QString& typed, QString& question)
{
    steps.then(QStringLiteral("saveFileDialog"), [typed](QWidget& modal) { typeSaveName(modal, typed); })
        .then(QStringLiteral("replaceFileQuestion"),
            [&question](QWidget& modal) { answerBox(modal, QMessageBox::No, question); });
    return steps;
}

// A save command as the user meets it, for checkTakenNames.
struct SaveCommand {
    QString extension; // of the files it writes
    // The name that a name typed into the save dialog is written under.
    std::function<QString(const QString& typed)> written;
    std::function<void()> start; // starts the command through the window
    std::function<void(ModalSteps&)> before = {}; // answers the dialogs up before the save dialog
    std::function<void(ModalSteps&)> after = {}; // and those still up once the save is answered
    std::function<void()> nothingDone = {}; // checks that a declined save did nothing else
};

// The name written when the save adds ".<extension>" unless the name ends so.
inline std::function<QString(const QString&)> endingIn(const QString& extension)
{
    return [extension](const QString& typed) {
        return typed.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive) ? typed
                                                                                  : typed + QLatin1Char('.') + extension;
    };
}

// The name written when `suffix` is added only to a name typed without any
// extension (none when it is empty).
inline std::function<QString(const QString&)> asTyped(const QString& suffix)
{
    return [suffix](const QString& typed) {
        const QString name = QFileInfo(typed).fileName();
        return suffix.isEmpty() || name.mid(1).contains(QLatin1Char('.')) ? typed : typed + QLatin1Char('.') + suffix;
    };
}

// Clicks `button` from the event loop, so that a dialog the click opens runs
// outside the step that clicked.
inline void clickLater(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// Runs `command` once for each way a typed name meets a file that is there:
// "plan" over "plan.<ext>", "view.jpg" over "view.jpg.<ext>", and the file's
// own name typed in full. The user answers No whenever asked. A file is asked
// about exactly when it is the one the command would write, and after No it
// holds its bytes and nothing else is written; a name the command writes
// elsewhere leaves the file that is there alone.
inline void checkTakenNames(const SaveCommand& command)
{
    const QString ext = command.extension;
    const struct {
        QString existing;
        QString typed;
    } cases[] = {{QStringLiteral("plan.") + ext, QStringLiteral("plan")},
        {QStringLiteral("view.jpg.") + ext, QStringLiteral("view.jpg")},
        {QStringLiteral("plan.") + ext, QStringLiteral("plan.") + ext}};
    for (const auto& each : cases) {
        SCOPED_TRACE(("typed \"" + each.typed + "\" over \"" + each.existing + "\"").toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString existing = folder.filePath(each.existing);
        {
            QFile earlier(existing);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier work");
        }
        const QString written = command.written(folder.filePath(each.typed));
        const bool replaces = written == existing;
        QString question;
        ModalSteps steps;
        if (command.before)
            command.before(steps);
        if (replaces) {
            declineReplacing(steps, folder.filePath(each.typed), question);
        } else {
            const QString typed = folder.filePath(each.typed);
            steps.then(QStringLiteral("saveFileDialog"), [typed](QWidget& modal) { typeSaveName(modal, typed); });
        }
        if (command.after)
            command.after(steps);
        // A question the command should not ask fails the case instead of holding it open.
        const StrayModals strays;
        command.start();
        EXPECT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
        EXPECT_TRUE(strays.rejected().isEmpty()) << strays.rejected().join('\n').toStdString();
        EXPECT_EQ(fileBytes(existing), QByteArray("earlier work"));
        if (replaces) {
            EXPECT_TRUE(question.contains(QStringLiteral("%1 already exists. Replace it?").arg(each.existing)))
                << question.toStdString();
            EXPECT_EQ(filesIn(folder.path()), QStringList{each.existing});
            if (command.nothingDone)
                command.nothingDone();
        } else {
            EXPECT_TRUE(QFileInfo::exists(written)) << written.toStdString();
        }
    }
}

} // namespace varno_test
