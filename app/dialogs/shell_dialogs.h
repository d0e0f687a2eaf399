#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace ruvo {

// Every file dialog and message box of the shell goes through these, so tests
// can answer them without a modal loop. Empty functions mean the real dialog.
struct ShellDialogs {
    // (parent, title, filter) -> chosen path, empty on cancel
    std::function<QString(QWidget*, const QString&, const QString&)> openFileName;
    // (parent, title, filter, default suffix) -> the dialog's answer, empty on cancel
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> saveFileName;
    // (parent, icon, title, text, buttons, default button) -> the button pressed
    std::function<QMessageBox::StandardButton(QWidget*, QMessageBox::Icon, const QString&, const QString&,
        QMessageBox::StandardButtons, QMessageBox::StandardButton)> message;
    // (parent, title, label, value, minimum, maximum, decimals, step) -> value, empty on cancel
    std::function<std::optional<double>(QWidget*, const QString&, const QString&, double, double, double, int, double)>
        number;
    // (parent, title, label, text) -> text, empty on cancel
    std::function<std::optional<QString>(QWidget*, const QString&, const QString&, const QString&)> text;
    // (parent, initial colour, title) -> colour, invalid on cancel
    std::function<QColor(QWidget*, const QColor&, const QString&)> colour;
    // (parent, title) -> chosen folder, empty on cancel
    std::function<QString(QWidget*, const QString&)> directory;
    // (the shell's own built dialog) -> its result code; the function may fill the dialog's widgets first
    std::function<int(QDialog&)> dialog;
};

ShellDialogs& shellDialogs();

QString askOpenFileName(QWidget* parent, const QString& title, const QString& filter);
// The same, opening in the folder `start`.
QString askOpenFileNameIn(QWidget* parent, const QString& title, const QString& filter, const QString& start);

enum class ExistingFile {
    AskBeforeReplacing,
    Refused, // the caller never replaces a file, so nothing is asked
};

// Tells the dialogs over `window` and its children its interface language, so
// that their own questions are asked in it alone; over other windows they ask
// in both languages.
void setDialogLanguage(QWidget& window, bool english);
// The text in the language of the window `parent` belongs to; both, Chinese
// first, when none says which.
QString dialogText(QWidget* parent, const char* chinese, const char* english);

// How a save adds its `suffix` to the name typed.
enum class SuffixRule {
    // Appended unless the name ends in "." + `suffix` (letter case ignored),
    // also to a name typed with another extension ("view.jpg" is written as
    // "view.jpg.png").
    Always,
    // Only to a name typed without any extension, as the dialog's default
    // suffix ("view.jpg" stays "view.jpg").
    WhenNone,
};

// Every save of the program asks here, so that the name written is the one
// the user was asked about: the dialog's own question is off, and the name
// that will be written, suffix included, is asked about once when it exists.
// "No" answers empty, like a cancelled dialog. An empty `suffix` adds none.
// `start` is the file or folder the dialog opens at; empty means the working folder.
QString askSaveFilePath(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    const QString& start = {}, ExistingFile existing = ExistingFile::AskBeforeReplacing,
    SuffixRule rule = SuffixRule::Always);
// A folder chooser showing folders only, starting in the working folder.
QString askExistingDirectory(QWidget* parent, const QString& title);
QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A number dialog; decimals 0 asks for a whole number.
std::optional<double> askNumber(QWidget* parent, const QString& title, const QString& label, double value,
    double minimum, double maximum, int decimals, double step);
std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label, const QString& text);
QColor askColour(QWidget* parent, const QColor& initial, const QString& title);
// Runs one of the shell's own dialogs modally and returns its result code.
int runDialog(QDialog& dialog);

} // namespace ruvo
