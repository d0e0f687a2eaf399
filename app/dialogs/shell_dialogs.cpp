/*
 * Wraps Qt's modal dialogs in functions that first look for a replacement in one shared
 * ShellDialogs object and open the real dialog only when that entry is empty. Saving takes several
 * steps: askSaveFilePath gets a name, completes its suffix and then asks about replacing the file
 * of that final name. The interface language is a dynamic property on a window, written by
 * setDialogLanguage and found by dialogText on its way up the parents.
 */
#include "app/dialogs/shell_dialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QVariant>

namespace ruvo {

// Returned by reference, so a function set here works for every later call in the program until it
// is cleared.
ShellDialogs& shellDialogs()
{
    static ShellDialogs dialogs;
    return dialogs;
}

QString askOpenFileName(QWidget* parent, const QString& title, const QString& filter)
{
    return askOpenFileNameIn(parent, title, filter, QString());
}

// A replacement function is not told `start`; only the real dialog uses it.
QString askOpenFileNameIn(QWidget* parent, const QString& title, const QString& filter, const QString& start)
{
    if (shellDialogs().openFileName)
        return shellDialogs().openFileName(parent, title, filter);
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

namespace {

// The dynamic property that tells the interface language of a window.
constexpr const char* languageProperty = "dialogsEnglish";

// Gives the name before askSaveFilePath applies its suffix rule. The real dialog already adds the
// default suffix to a name without an extension, but a replacement may return the bare name, so
// the caller can't rely on it.
QString askSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    const QString& start)
{
    if (shellDialogs().saveFileName)
        return shellDialogs().saveFileName(parent, title, filter, suffix);
    QFileDialog dialog(parent, title, start, filter);
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    // Its question would name the answer, not always the file written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool replaceAllowed(QWidget* parent, const QString& title, const QFileInfo& file)
{
    // When the window's language is unknown the text holds "%1" twice; one arg() call fills both.
    const QString question = dialogText(parent, "「%1」已存在。要取代嗎？", "%1 already exists. Replace it?").arg(file.fileName());
    if (shellDialogs().message)
        return shellDialogs().message(parent, QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No)
            == QMessageBox::Yes;
    // "No" is the default button, and any answer but Yes keeps the file.
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("replaceFileQuestion"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void setDialogLanguage(QWidget& window, bool english)
{
    window.setProperty(languageProperty, english);
}

QString dialogText(QWidget* parent, const char* chinese, const char* english)
{
    // The search starts at `parent` itself and the nearest window with the property wins.
    // isValid() is needed because an unset property would read as false, which means Chinese.
    for (QWidget* up = parent; up; up = up->parentWidget()) {
        const QVariant language = up->property(languageProperty);
        if (language.isValid())
            return QString::fromUtf8(language.toBool() ? english : chinese);
    }
    return QString::fromUtf8(chinese) + QStringLiteral(" / ") + QString::fromUtf8(english);
}

QString askSaveFilePath(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    const QString& start, ExistingFile existing, SuffixRule rule)
{
    QString path = askSaveFileName(parent, title, filter, suffix, start);
    // A cancelled dialog must leave here, or the suffix would turn the empty path into a name like
    // ".png".
    if (path.isEmpty())
        return {};
    const QString extension = QLatin1Char('.') + suffix;
    // With suffix "png", Always keeps "view.PNG" as it is. WhenNone looks at the file name alone,
    // so a dot in a folder, as in "v1.2/view", doesn't count and "view.png" is written.
    const bool appended = rule == SuffixRule::Always ? !path.endsWith(extension, Qt::CaseInsensitive)
                                                      : !QFileInfo(path).fileName().contains(QLatin1Char('.'));
    // An empty suffix would otherwise add a lone dot.
    if (!suffix.isEmpty() && appended)
        path += extension;
    // Built from the completed path: for "view" typed and "view.png" present, the question is
    // about "view.png".
    const QFileInfo info(path);
    // A dangling link would be written through as well.
    if (existing == ExistingFile::AskBeforeReplacing && (info.exists() || info.isSymLink())
        && !replaceAllowed(parent, title, info))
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
    // NoButton leaves the choice of the default button to Qt.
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
    // The casts cut towards zero, so a value of 2.7 starts as 2 and a step below 1 becomes 0; the
    // limits must fit an int.
    if (decimals == 0)
        chosen = QInputDialog::getInt(parent, title, label, int(value), int(minimum), int(maximum), int(step), &ok);
    else
        chosen = QInputDialog::getDouble(parent, title, label, value, minimum, maximum, decimals, &ok, Qt::WindowFlags(), step);
    // On cancel Qt hands back the starting value, so only `ok` tells a cancel from an unchanged
    // number.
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
    // Keeps a cancel apart from an empty text that was accepted.
    if (!ok)
        return std::nullopt;
    return chosen;
}

QColor askColour(QWidget* parent, const QColor& initial, const QString& title)
{
    if (shellDialogs().colour)
        return shellDialogs().colour(parent, initial, title);
    return QColorDialog::getColor(initial, parent, title);
}

// The dialog must be fully built before this call, since a replacement works on its widgets in
// place of exec().
int runDialog(QDialog& dialog)
{
    if (shellDialogs().dialog)
        return shellDialogs().dialog(dialog);
    return dialog.exec();
}

} // namespace ruvo
