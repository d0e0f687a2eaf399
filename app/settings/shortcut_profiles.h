#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;

namespace ruvo {

struct SettingsHost;

// Keyboard shortcut profiles. A command is any action below the main window
// whose "commandId" is not empty; a binding set maps command ids to key
// sequences in portable text ("" = unbound). Failures throw std::runtime_error
// with the message to show; a failure changes no action and no profile.

// The commands in the depth-first order of the window's object tree.
QList<QAction*> shortcutCommands(const SettingsHost& host);

QJsonObject defaultShortcutBindings(const SettingsHost& host);
QJsonObject currentShortcutBindings(const SettingsHost& host);

// One binding; refuses reserved and invalid keys.
QKeySequence parseShortcut(const QString& commandId, const QJsonValue& value);

// True when one sequence equals the other or leads it; empty never collides.
bool shortcutsCollide(const QKeySequence& a, const QKeySequence& b);

// Every command once with its normalised key: defaults, earlier ids mapped
// to their present ones, retired ids dropped, checks for unknown commands,
// bad keys and conflicts. Changes nothing.
QJsonObject resolveShortcutBindings(const SettingsHost& host, const QJsonObject& profile);

// Resolves, then sets every command's key, reach and tooltip.
void applyShortcutBindings(const SettingsHost& host, const QJsonObject& profile);

// Writes the table under "shortcutProfilesV3".
void saveShortcutProfiles(const SettingsHost& host);

QString validateProfileName(const QString& name);
QString uniqueProfileName(const QJsonObject& table, const QString& base);
QStringList shortcutProfileNames(const SettingsHost& host);

void saveShortcutProfile(const SettingsHost& host, const QString& name, const QJsonObject& edits);
void selectShortcutProfile(const SettingsHost& host, const QString& name);
void importShortcutFile(const SettingsHost& host, const QString& path, const QString& name);

// Start-up: fills the table from "shortcutProfilesV3" (repairing old names) or
// migrates the two older key stores once; applies the active profile or the
// defaults, with a status-bar message for damaged data.
void loadShortcutProfiles(const SettingsHost& host);

// The built-in profile's name.
inline const QString builtInShortcutProfile = QStringLiteral("varno");

} // namespace ruvo
