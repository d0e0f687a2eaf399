/*
 * Builds the modal shortcut dialog with one key editor per command, and treats those editors as
 * the working copy of a profile. Each edit, profile switch or reset runs the full conflict check,
 * whose outcome enables or disables OK, saving and exporting. The window's keys change when a
 * profile is saved, imported or confirmed with OK; Cancel drops what is still in the editors but
 * does not undo a save or import made meanwhile. Failures arrive as exceptions from the profile
 * operations and are shown as warnings while the dialog stays open.
 */
#include "app/settings/shortcut_dialog.h"

#include "app/settings/settings_host.h"
#include "app/settings/shortcut_profiles.h"
#include "platform/atomic_write.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <stdexcept>

namespace ruvo {

namespace {

// One command's line in the form. The action belongs to the window and outlives the dialog; the
// label and editor belong to the dialog and are shown or hidden together by the search.
struct ShortcutRow {
    QAction* action = nullptr;
    QLabel* label = nullptr;
    QKeySequenceEdit* editor = nullptr;
};

// Lives on the stack of showShortcutSettings and is captured by reference in the signal handlers,
// which is valid because that function does not return before the dialog has closed.
struct ShortcutDialogState {
    SettingsHost* host = nullptr;
    QDialog* dialog = nullptr;
    QList<ShortcutRow> rows;
    QComboBox* profiles = nullptr;
    QLabel* validation = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* saveProfile = nullptr;
    QPushButton* exportButton = nullptr;

    // Reads every row, including those hidden by the search. A cleared editor gives an empty
    // string, which means "no key" to resolveShortcutBindings. Rows sharing one command id
    // collapse into one entry, the last row winning.
    QJsonObject collectShortcutEdits() const
    {
        QJsonObject edits;
        for (const ShortcutRow& row : rows)
            edits.insert(row.action->property("commandId").toString(),
                row.editor->keySequence().toString(QKeySequence::PortableText));
        return edits;
    }

    // Loads a set of bindings into the editors; a command missing from the set ends up with an
    // empty editor. Signals are blocked so that a half-filled form isn't checked row by row, so
    // callers must run refreshShortcutValidation afterwards.
    void fillShortcutEdits(const QJsonObject& bindings)
    {
        for (const ShortcutRow& row : rows) {
            const QSignalBlocker block(row.editor);
            row.editor->setKeySequence(QKeySequence::fromString(
                bindings.value(row.action->property("commandId").toString()).toString(), QKeySequence::PortableText));
        }
    }

    // Uses the same resolution as saving, so whatever passes here fails on no other key rule on
    // OK. Its exception text becomes the message. Profile switching, reset and import stay
    // enabled, as they are ways out of a conflict.
    void refreshShortcutValidation()
    {
        bool valid = true;
        try {
            resolveShortcutBindings(*host, collectShortcutEdits());
            validation->setText(QStringLiteral("No shortcut conflicts / 快捷鍵沒有衝突"));
        } catch (const std::exception& error) {
            validation->setText(QString::fromStdString(error.what()));
            valid = false;
        }
        ok->setEnabled(valid);
        saveProfile->setEnabled(valid);
        exportButton->setEnabled(valid);
    }

    void refreshProfileList()
    {
        // Clearing and refilling the box would emit currentTextChanged, whose handler would
        // overwrite the editors with another profile's keys.
        const QSignalBlocker block(profiles);
        profiles->clear();
        profiles->addItems(shortcutProfileNames(*host));
        // A name that isn't in the list leaves the first entry selected, which is the built-in
        // profile.
        profiles->setCurrentText(*host->activeShortcutProfile);
    }

    void warn(const QString& text) const { host->warning(dialog, QStringLiteral("Shortcuts"), text); }
};

// Writes the form that importShortcutFile reads: the format name and version here must stay among
// those it accepts. A failed write is thrown, so the export handler can show it.
void writeExchangeFile(const QString& path, const QString& profile, const QJsonObject& bindings)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("Solvane.Shortcuts"));
    root.insert(QStringLiteral("version"), 2);
    root.insert(QStringLiteral("profile"), profile);
    root.insert(QStringLiteral("shortcuts"), bindings);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    QString error;
    if (!writeFileAtomically(path, bytes, error))
        throw std::runtime_error(error.toStdString());
}

} // namespace

void showShortcutSettings(SettingsHost& host)
{
    if (!host.shortcutProfiles || !host.activeShortcutProfile)
        return;
    QDialog dialog(host.window);
    dialog.setObjectName(QStringLiteral("shortcutsDialog"));
    dialog.setWindowTitle(QStringLiteral("Settings > Keyboard Shortcuts"));
    dialog.resize(800, 760);
    ShortcutDialogState s;
    s.host = &host;
    s.dialog = &dialog;
    auto* layout = new QVBoxLayout(&dialog);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Profile / 操作方案")));
    s.profiles = new QComboBox;
    s.profiles->setObjectName(QStringLiteral("shortcutProfiles"));
    top->addWidget(s.profiles, 1);
    s.saveProfile = new QPushButton(QStringLiteral("Save as profile… / 另存方案"));
    s.saveProfile->setObjectName(QStringLiteral("saveShortcutProfile"));
    top->addWidget(s.saveProfile);
    layout->addLayout(top);

    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("shortcutSearch"));
    search->setPlaceholderText(QStringLiteral("Search commands or shortcuts / 搜尋命令或快捷鍵"));
    layout->addWidget(search);

    s.validation = new QLabel(QStringLiteral(
        "Built-in defaults are preserved. Edits are saved to a custom profile. / 預設方案不會被覆寫。"));
    s.validation->setObjectName(QStringLiteral("shortcutValidation"));
    s.validation->setWordWrap(true);
    layout->addWidget(s.validation);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* rowsWidget = new QWidget;
    auto* form = new QFormLayout(rowsWidget);
    // The editors start from the keys now live on the actions, not from the stored profile.
    for (QAction* action : shortcutCommands(host)) {
        ShortcutRow row;
        row.action = action;
        row.label = new QLabel(shownText(*action));
        row.editor = new QKeySequenceEdit(action->shortcut());
        row.editor->setObjectName(QStringLiteral("shortcut_") + action->property("commandId").toString());
        row.editor->setClearButtonEnabled(true); // the only way to leave a command without a key
        form->addRow(row.label, row.editor);
        s.rows.append(row);
    }
    scroll->setWidget(rowsWidget);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    s.ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* reset = buttons->addButton(QStringLiteral("Reset to Defaults"), QDialogButtonBox::ActionRole);
    reset->setObjectName(QStringLiteral("resetSketchUpDefaults"));
    QPushButton* importButton = buttons->addButton(QStringLiteral("Import…"), QDialogButtonBox::ActionRole);
    s.exportButton = buttons->addButton(QStringLiteral("Export…"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);

    s.refreshProfileList();

    // One edit can create or clear a conflict with any other row, so the whole set is checked
    // again.
    for (const ShortcutRow& row : s.rows)
        QObject::connect(row.editor, &QKeySequenceEdit::keySequenceChanged, &dialog, [&s] { s.refreshShortcutValidation(); });
    QObject::connect(search, &QLineEdit::textChanged, &dialog, [&s](const QString& text) {
        for (const ShortcutRow& row : s.rows) {
            const QString haystack = shownText(*row.action) + QStringLiteral(" ") + row.action->property("commandId").toString()
                + QStringLiteral(" ") + row.editor->keySequence().toString(QKeySequence::PortableText);
            // Matches label, command id and portable key text, so typing "ctrl+g" finds a command
            // by its key. An empty search matches every row.
            const bool shown = haystack.contains(text, Qt::CaseInsensitive);
            row.label->setVisible(shown);
            row.editor->setVisible(shown);
        }
    });
    // Switching replaces the editors' contents, unsaved edits included; the window's keys and the
    // active profile wait for OK.
    QObject::connect(s.profiles, &QComboBox::currentTextChanged, &dialog, [&s](const QString& name) {
        s.fillShortcutEdits(s.host->shortcutProfiles->value(name).toObject());
        s.refreshShortcutValidation();
    });
    QObject::connect(reset, &QPushButton::clicked, &dialog, [&s] {
        s.profiles->setCurrentText(builtInShortcutProfile);
        // Needed although selecting the built-in profile also fills the editors: when it is
        // already selected, no change signal is sent and the edits would remain.
        s.fillShortcutEdits(defaultShortcutBindings(*s.host));
        s.refreshShortcutValidation();
    });
    QObject::connect(s.saveProfile, &QPushButton::clicked, &dialog, [&s] {
        const std::optional<QString> name = s.host->textInput(s.dialog, QStringLiteral("Shortcut profile"),
            QStringLiteral("Name"), uniqueProfileName(*s.host->shortcutProfiles, QStringLiteral("Custom")));
        if (!name)
            return;
        try {
            // Applies the keys and makes the profile active at once; a name already in the table
            // is overwritten. The list is refreshed afterwards so that the new name can be
            // selected.
            saveShortcutProfile(*s.host, *name, s.collectShortcutEdits());
            s.refreshProfileList();
            s.validation->setText(QStringLiteral("Profile saved / 已儲存方案"));
        } catch (const std::exception& error) {
            s.warn(QString::fromStdString(error.what()));
        }
    });
    QObject::connect(importButton, &QPushButton::clicked, &dialog, [&s] {
        const QString path = s.host->fileName(s.dialog, QStringLiteral("Import shortcuts"), QStringLiteral("JSON (*.json)"), false);
        if (path.isEmpty())
            return;
        try {
            importShortcutFile(*s.host, path, QString());
            s.refreshProfileList();
            // The import has already put its keys on the actions, so the live bindings are the
            // imported ones.
            s.fillShortcutEdits(currentShortcutBindings(*s.host));
            s.refreshShortcutValidation();
        } catch (const std::exception& error) {
            s.warn(QString::fromStdString(error.what()));
        }
    });
    QObject::connect(s.exportButton, &QPushButton::clicked, &dialog, [&s] {
        const QString path = s.host->fileName(s.dialog, QStringLiteral("Export shortcuts"), QStringLiteral("JSON (*.json)"), true);
        if (path.isEmpty())
            return;
        try {
            // Exports what the editors show, unsaved edits included, completed to a full set of
            // commands.
            writeExchangeFile(path, s.profiles->currentText(), resolveShortcutBindings(*s.host, s.collectShortcutEdits()));
        } catch (const std::exception& error) {
            s.warn(QString::fromStdString(error.what()));
        }
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&s] {
        try {
            const QJsonObject r = resolveShortcutBindings(*s.host, s.collectShortcutEdits());
            QString name = s.profiles->currentText();
            // The built-in profile can't be overwritten. Unchanged defaults just select it;
            // changed ones are saved as "Custom", or "Custom 2" if that is taken. The comparison
            // is by text and r holds normalised portable text, so the defaultShortcut properties
            // must be written in that form to count as unchanged.
            if (name == builtInShortcutProfile) {
                if (r == defaultShortcutBindings(*s.host)) {
                    selectShortcutProfile(*s.host, builtInShortcutProfile);
                    s.dialog->accept();
                    return;
                }
                name = uniqueProfileName(*s.host->shortcutProfiles, QStringLiteral("Custom"));
            }
            saveShortcutProfile(*s.host, name, r);
            s.dialog->accept();
        } catch (const std::exception& error) {
            s.warn(QString::fromStdString(error.what()));
        }
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // The live keys may already conflict, so the buttons need their state before the dialog opens.
    s.refreshShortcutValidation();
    host.exec(dialog);
}

} // namespace ruvo
