/*
 * Routes each question of the settings dialogs to the callback stored in the host, and to a stored
 * setting or the toolkit's own dialog when that callback is empty. Callers use the same methods
 * either way and can't tell who answered. Free functions beside them convert menu text with its
 * "&" marks and find actions by command id.
 */
#include "app/settings/settings_host.h"

#include "app/dialogs/shell_dialogs.h"

#include <QAction>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>

namespace ruvo {

QString withLiteralAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Reverses the ampersand marking: "R&&D &View" comes out as "R&D View", and a lone "&" at the very
// end is dropped.
QString shownText(const QAction& action)
{
    const QString text = action.text();
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" shows one ampersand; a single one marks the next character.
        if (text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        shown.append(text[i]);
    }
    return shown;
}

QString SettingsHost::text(const char* chinese, const char* english) const
{
    if (bilingual)
        return bilingual(chinese, english);
    return QString::fromUtf8(QSettings().value(QStringLiteral("english"), false).toBool() ? english : chinese);
}

bool SettingsHost::exec(QDialog& dialog) const
{
    if (runDialog) {
        runDialog(dialog);
        // The callback returns nothing, so the answer is read from the dialog; one left neither
        // accepted nor rejected counts as not accepted.
        return dialog.result() == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

QString SettingsHost::fileName(QWidget* parent, const QString& caption, const QString& filter, bool save) const
{
    if (chooseFile)
        return chooseFile(parent, caption, filter, save);
    // A save writes the name as typed, with no suffix of its own.
    return save ? askSaveFilePath(parent, caption, filter, QString())
                : QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

std::optional<QString> SettingsHost::textInput(QWidget* parent, const QString& title, const QString& label,
    const QString& text) const
{
    if (askText)
        return askText(parent, title, label, text);
    // Cancelling also yields an empty string, so the flag is what separates it from an empty text
    // that was confirmed.
    bool ok = false;
    const QString value = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QColor SettingsHost::color(const QColor& initial, QWidget* parent) const
{
    if (chooseColor)
        return chooseColor(initial, parent);
    // Cancelling gives an invalid colour, so callers must test isValid() before using it.
    return QColorDialog::getColor(initial, parent, QString());
}

void SettingsHost::warning(QWidget* parent, const QString& title, const QString& text) const
{
    if (warn) {
        warn(parent, title, text);
        return;
    }
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

QList<QAction*> commandActions(QWidget* root, const QString& id)
{
    QList<QAction*> found;
    if (!root)
        return found;
    // Searches all levels below the root; several actions may carry one id, hence a list.
    for (QAction* action : root->findChildren<QAction*>())
        if (action->property("commandId").toString() == id)
            found.append(action);
    return found;
}

} // namespace ruvo
