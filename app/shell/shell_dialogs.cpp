/*
 * Puts the questions the program asks the user behind plain functions, which first look for a
 * replacement in one shared ShellDialogs and use the Qt dialog when there is none. A replacement's
 * answer is returned as it is, so it must signal cancelling as the Qt path does: an empty string,
 * nullopt or an invalid colour. askSaveFilePath builds on askSaveFileName and showMessage, so
 * replacements of those reach it too.
 */
#include "app/shell/shell_dialogs.h"

#include "app/shell/main_window.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

namespace ruvo {

ShellDialogs& shellDialogs()
{
    // Created on first use and shared by the whole process, so a replacement set here stays until
    // it is cleared.
    static ShellDialogs dialogs;
    return dialogs;
}

QString askOpenFileName(QWidget* parent, const QString& title, const QString& filter)
{
    return askOpenFileNameIn(parent, title, filter, QString());
}

QString askOpenFileNameIn(QWidget* parent, const QString& title, const QString& filter, const QString& start)
{
    // The replacement isn't given `start`.
    if (shellDialogs().openFileName)
        return shellDialogs().openFileName(parent, title, filter);
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString askSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    const QString& start)
{
    if (shellDialogs().saveFileName)
        return shellDialogs().saveFileName(parent, title, filter, suffix);
    QFileDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

namespace {

// The question in the language of the main window the dialog belongs to;
// both languages when it belongs to none.
QString replaceQuestion(QWidget* parent)
{
    for (QWidget* up = parent; up; up = up->parentWidget())
        if (auto* window = dynamic_cast<MainWindow*>(up))
            return window->bilingual("「%1」已存在。要取代嗎？", "%1 already exists. Replace it?");
    return QStringLiteral("「%1」已存在。要取代嗎？ / %1 already exists. Replace it?");
}

} // namespace

QString askSaveFilePath(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    const QString& start)
{
    QString path = askSaveFileName(parent, title, filter, suffix, start);
    const QString extension = QLatin1Char('.') + suffix;
    if (path.isEmpty() || path.endsWith(extension, Qt::CaseInsensitive))
        return path;
    // The dialog adds its default suffix only to a name without one. With suffix "pdf", "plan.v2"
    // comes back unchanged and becomes "plan.v2.pdf" here, a name the dialog hasn't checked, so
    // replacing it must be asked about below.
    path += extension;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; isSymLink catches that case.
    if (!info.exists() && !info.isSymLink())
        return path;
    const QString question = replaceQuestion(parent).arg(info.fileName());
    // An answer other than Yes gives the same empty path as a cancelled dialog.
    if (showMessage(parent, QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return {};
    return path;
}

QString askExistingDirectory(QWidget* parent, const QString& title)
{
    if (shellDialogs().directory)
        return shellDialogs().directory(parent, title);
    return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
}

QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    if (shellDialogs().message)
        return shellDialogs().message(parent, icon, title, text, buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons, parent);
    // NoButton leaves the choice of default to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<double> askNumber(QWidget* parent, const QString& title, const QString& label, double value,
    double minimum, double maximum, int decimals, double step)
{
    if (shellDialogs().number)
        return shellDialogs().number(parent, title, label, value, minimum, maximum, decimals, step);
    bool ok = false;
    double chosen = 0.0;
    // Whole numbers get the integer dialog; int() drops fractions, so a value of 2.7 opens as 2.
    if (decimals == 0)
        chosen = QInputDialog::getInt(parent, title, label, int(value), int(minimum), int(maximum), int(step), &ok);
    else
        chosen = QInputDialog::getDouble(parent, title, label, value, minimum, maximum, decimals, &ok, Qt::WindowFlags(), step);
    // Cancelling still yields a number, so `ok` alone tells it from an answer.
    if (!ok)
        return std::nullopt;
    return chosen;
}

std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label, const QString& text)
{
    if (shellDialogs().text)
        return shellDialogs().text(parent, title, label, text);
    bool ok = false;
    const QString chosen = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // An accepted empty text is returned as an empty string; cancelling gives nullopt.
    if (!ok)
        return std::nullopt;
    return chosen;
}

QColor askColour(QWidget* parent, const QColor& initial, const QString& title)
{
    if (shellDialogs().colour)
        return shellDialogs().colour(parent, initial, title);
    // Cancelling gives an invalid QColor, to be tested with isValid().
    return QColorDialog::getColor(initial, parent, title);
}

int runDialog(QDialog& dialog)
{
    // The replacement gets the dialog itself, and its return value takes the place of exec()'s
    // result code.
    if (shellDialogs().dialog)
        return shellDialogs().dialog(dialog);
    return dialog.exec();
}

} // namespace ruvo
