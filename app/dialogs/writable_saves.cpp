/*
 * Asks for a place to save and keeps asking until it can be written to or the user gives up. Two
 * of the functions probe the target before any work is done; the third runs the write itself and
 * takes its failure as the test. In all three a refusal travels as a path and a reason into one
 * question box, whose answer either reopens the file or folder dialog or ends the loop.
 */
#include "app/dialogs/writable_saves.h"

#include "app/dialogs/shell_dialogs.h"
#include "platform/atomic_write.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace ruvo {

namespace {

// Whether the user wants to pick another name after `text`; the box's
// Save button picks one, the other one gives up.
bool anotherNameWanted(QWidget* parent, const QString& title, const QString& text, const char* objectName,
    QMessageBox::StandardButton giveUp)
{
    // A message hook that is set answers in place of the box; it gets the same title, text and
    // buttons, but not the custom button labels.
    if (shellDialogs().message)
        return shellDialogs().message(parent, QMessageBox::Warning, title, text, QMessageBox::Save | giveUp,
                   QMessageBox::Save)
            == QMessageBox::Save;
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Save | giveUp, parent);
    box.setObjectName(QString::fromLatin1(objectName));
    box.button(QMessageBox::Save)->setText(dialogText(parent, "另選檔名…", "Choose another name…"));
    // The box has a Discard button only in this case, and button() returns null for one it lacks.
    if (giveUp == QMessageBox::Discard)
        box.button(QMessageBox::Discard)->setText(dialogText(parent, "捨棄", "Discard"));
    box.setDefaultButton(QMessageBox::Save);
    return box.exec() == QMessageBox::Save;
}

QString cannotWriteText(QWidget* parent, const QString& path, const QString& reason)
{
    // Both values go into one arg() call, so a path that itself contains %2 is not expanded a
    // second time.
    return dialogText(parent, "未能寫入「%1」：%2", "Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString askWritableSaveFilePath(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    const QString& start)
{
    QString path = askSaveFilePath(parent, title, filter, suffix, start);
    QString reason;
    // The empty test comes first, so a cancelled dialog ends the loop without a probe.
    while (!path.isEmpty() && !canWriteFile(path, reason)) {
        if (!anotherNameWanted(parent, title, cannotWriteText(parent, path, reason), "unwritableTarget", QMessageBox::Cancel))
            return {};
        path = askSaveFilePath(parent, title, filter, suffix, path);
    }
    return path;
}

QString askWritableDirectory(QWidget* parent, const QString& title)
{
    QString folder = askExistingDirectory(parent, title);
    QString reason;
    // A probe file of the folder's own stands for the files it will take.
    while (!folder.isEmpty() && !canWriteFile(QDir(folder).filePath(QStringLiteral(".varno-probe")), reason)) {
        if (!anotherNameWanted(parent, title, cannotWriteText(parent, folder, reason), "unwritableTarget", QMessageBox::Cancel))
            return {};
        folder = askExistingDirectory(parent, title);
    }
    return folder;
}

bool saveOfferingOtherNames(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    QString& path, const std::function<bool(const QString& path, QString& errorText)>& write)
{
    QString reason;
    while (!write(path, reason)) {
        const QString text = dialogText(parent, "未能儲存「%1」：%2\n要用另一個檔名儲存嗎？", "Could not save %1: %2\nSave it under another name?")
                                 .arg(QDir::toNativeSeparators(path), reason);
        // A cancelled save dialog comes back here: only Discard lets the work go.
        QString next;
        while (next.isEmpty()) {
            if (!anotherNameWanted(parent, title, text, "saveFailedQuestion", QMessageBox::Discard))
                return false;
            next = askSaveFilePath(parent, title, filter, suffix, path);
        }
        // Written back to the caller, so the next attempt and its error text use the new name.
        // After Discard it still holds the last name that failed.
        path = next;
    }
    return true;
}

} // namespace ruvo
