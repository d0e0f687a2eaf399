/*
 * Turns profiles, which are JSON objects from command id to key text, into the shortcuts of the
 * window's actions, and keeps the profile table in the application settings. Everything passes
 * through resolveShortcutBindings, which renames old ids, fills in defaults and throws on a bad
 * key or a conflict before any action is touched. Saving then applies the result, updates the
 * table and active name owned by the window, and writes one record. Loading must run after the
 * actions exist, since commands and their defaults are read from them; it also carries over older
 * records and the stores that preceded them.
 */
#include "app/settings/shortcut_profiles.h"

#include "app/settings/settings_host.h"
#include "platform/atomic_write.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMainWindow>
#include <QSettings>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ruvo {

namespace {

// 1024 × 1024 bytes; a file of exactly this size is still accepted.
constexpr qint64 maximumShortcutFileBytes = 1048576;
// Settings key of the one record holding version, active name and all profiles; it also forms the
// name of the backup file for a damaged record.
const QString recordKey = QStringLiteral("shortcutProfilesV3");

// The common way out for refused input: callers catch std::exception and show its text to the
// user. Being noreturn, it lets the code after a check rely on that check.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// A const host still gives a writable table, because the host holds just a pointer to the window's
// object. Both pointers are checked here, so active() can rely on this call.
QJsonObject& table(const SettingsHost& host)
{
    if (!host.shortcutProfiles || !host.activeShortcutProfile)
        fail(QStringLiteral("Shortcut profiles are not available"));
    return *host.shortcutProfiles;
}

QString& active(const SettingsHost& host)
{
    table(host);
    return *host.activeShortcutProfile;
}

// (present id, old suffix) of commands renamed from an earlier product name.
const QList<std::pair<QString, QString>>& earlierIds()
{
    static const QList<std::pair<QString, QString>> ids{
        {QStringLiteral("Photorealistic preview…"), QStringLiteral("model preview…")},
        {QStringLiteral("Photorealistic walkthrough…"), QStringLiteral("walkthrough…")},
        {QStringLiteral("Photorealistic render · 4K…"), QStringLiteral("still render · 4K…")},
        {QStringLiteral("Cinematic render · 4K…"), QStringLiteral("path-traced still · 4K…")}};
    // Each pair gives the present id first; the second part is completed to full old ids by
    // legacyCommandIds.
    return ids;
}

// The suffix "walkthrough…" gives "varno walkthrough…" and "Unreal walkthrough…". The order
// matters: when both are stored, the first one found wins.
QStringList legacyCommandIds(const QString& suffix)
{
    return {QStringLiteral("varno ") + suffix, QStringLiteral("Unreal ") + suffix};
}

// Pairs of (old id, present id), the opposite order to earlierIds.
const QList<std::pair<QString, QString>>& relabelledIds()
{
    static const QList<std::pair<QString, QString>> ids{
        {QStringLiteral("匯入 DWG / DXF… / Import CAD…"), QStringLiteral("匯入 DXF… / Import CAD…")},
        {QStringLiteral("DWG / DXF export preview…"), QStringLiteral("DXF export preview…")}};
    return ids;
}

// Ids dropped from a profile before the check for unknown commands, which would otherwise refuse
// the whole profile. A command carrying a listed id would always fall back to its default key, so
// an id to be used again must leave the list.
const QStringList& removedIds()
{
    static const QStringList ids{QStringLiteral("匯入 SketchUp 模型… / Import SketchUp…"),
        QStringLiteral("匯出 SketchUp 模型… / Export SketchUp…")};
    return ids;
}

// Dropped from profiles in the same way as removedIds, but after the relabelling step, so an id
// produced by that step would be caught as well.
const QStringList& retiredIds()
{
    static const QStringList ids{QStringLiteral("Revolve"), QStringLiteral("Make Surface"),
        QStringLiteral("Pull Profile"), QStringLiteral("Interpolated spline"), QStringLiteral("Bezier"),
        QStringLiteral("Join Curves"), QStringLiteral("Fill Boundary"), QStringLiteral("Surface from Three or Four Points"),
        QStringLiteral("Straight Extrusion"), QStringLiteral("Two-Rail Sweep"), QStringLiteral("Extend Surface"),
        QStringLiteral("Sew Surfaces"), QStringLiteral("Offset Surface"), QStringLiteral("Cap into Solid"),
        QStringLiteral("Inspect Geometry")};
    return ids;
}

// Portable text doesn't depend on the platform or interface language, so it is the form used for
// storing and comparing; native text is for display.
QString portable(const QKeySequence& sequence)
{
    return sequence.toString(QKeySequence::PortableText);
}

QKeySequence fromPortable(const QString& text)
{
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

// Whether the stored record is there but cannot be read as a table.
bool storedRecordDamaged(const QSettings& settings)
{
    if (!settings.contains(recordKey))
        return false;
    // Unreadable JSON gives a null document, which fails the isObject test. The active name is not
    // examined, because loading has a fallback for it.
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(recordKey).toByteArray());
    const QJsonObject record = document.object();
    return !document.isObject() || record.value(QStringLiteral("version")).toInt(0) != 3
        || !record.value(QStringLiteral("profiles")).isObject();
}

// A damaged record is kept until the user saves a profile of their own; then
// its bytes go beside the settings file first, under a name not yet taken.
void backUpDamagedRecord()
{
    QSettings settings;
    // A missing record counts as undamaged, so a first save makes no backup.
    if (!storedRecordDamaged(settings))
        return;
    const QString base = QFileInfo(settings.fileName()).absolutePath() + QStringLiteral("/") + recordKey
        + QStringLiteral(".damaged");
    QString path = base;
    // Tries ".damaged", then ".damaged.2", ".damaged.3" and so on, so an earlier backup is not
    // overwritten.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral(".") + QString::number(n);
    const QByteArray bytes = settings.value(recordKey).toByteArray();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    // Throwing here stops saveShortcutProfile before it replaces the record, so the old bytes
    // aren't lost when the backup can't be written.
    if (!writeFileAtomically(path, bytes, error))
        fail(QStringLiteral("Could not back up the damaged keyboard shortcut profiles: ") + error);
}

void showStatus(const SettingsHost& host, const QString& message)
{
    // Without a window the message is dropped; otherwise it stays for up to 15 seconds.
    if (host.window)
        host.window->statusBar()->showMessage(message, 15000);
}

} // namespace

// A command is any action below the window with a non-empty "commandId". Actions sharing an id are
// all returned; in the binding objects built from this list the last one's value stands.
QList<QAction*> shortcutCommands(const SettingsHost& host)
{
    QList<QAction*> commands;
    if (!host.window)
        return commands;
    for (QAction* action : host.window->findChildren<QAction*>())
        if (!action->property("commandId").toString().isEmpty())
            commands.append(action);
    return commands;
}

// Takes the text of the "defaultShortcut" property as it is, unchecked; an action without that
// property gets an empty string, meaning no key.
QJsonObject defaultShortcutBindings(const SettingsHost& host)
{
    QJsonObject bindings;
    for (QAction* action : shortcutCommands(host))
        bindings.insert(action->property("commandId").toString(), action->property("defaultShortcut").toString());
    return bindings;
}

// Reads the keys now on the actions, which differ from the active profile if something else has
// changed them since it was applied.
QJsonObject currentShortcutBindings(const SettingsHost& host)
{
    QJsonObject bindings;
    for (QAction* action : shortcutCommands(host))
        bindings.insert(action->property("commandId").toString(), portable(action->shortcut()));
    return bindings;
}

// Turns one stored value into a key sequence or throws with the command id in the message. Blank
// text is valid and means no key.
QKeySequence parseShortcut(const QString& id, const QJsonValue& value)
{
    if (!value.isString())
        fail(QStringLiteral("Shortcut must be text: ") + id);
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    const QKeySequence sequence = fromPortable(text);
    // Text that Qt can't read may give an empty sequence or one with an unknown key; the first is
    // refused here, the second in the loop below.
    if (sequence.isEmpty())
        fail(QStringLiteral("Invalid shortcut for ") + id + QStringLiteral(": ") + text);
    // Every chord is tested, not just the first: "Ctrl+K, 5" is refused because its second chord
    // is a bare digit.
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination chord = sequence[i];
        const Qt::Key key = chord.key();
        const Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
        // Shift+Tab is Backtab, which tool input does not use.
        const bool tab = key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
        // Refused with any modifiers, so "Ctrl+Enter" fails too; Return and Enter are the main and
        // keypad keys.
        if (key == Qt::Key_Escape || tab || key == Qt::Key_Return || key == Qt::Key_Enter)
            fail(QStringLiteral("Esc, Enter and Tab are reserved for tool input: ") + id);
        // A modifier pressed alone can't serve as a shortcut.
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt
            || key == Qt::Key_unknown || key == 0)
            fail(QStringLiteral("Invalid shortcut for ") + id + QStringLiteral(": ") + text);
        // Shift is left out on purpose of this test: "Ctrl+5" passes, while "5" and "Shift+5" are
        // refused as measurement input.
        const bool command = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool measuring = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Plus || key == Qt::Key_Comma
            || key == Qt::Key_Minus || key == Qt::Key_Period;
        if (!command && measuring)
            fail(QStringLiteral("Numbers and decimal/sign keys are reserved for measurements: ") + id);
    }
    return sequence;
}

// Two sequences collide when one is the beginning of the other, as the shorter would fire first or
// be ambiguous: "Ctrl+K" collides with "Ctrl+K, Ctrl+S", but "Ctrl+K, Ctrl+C" does not. Empty
// sequences collide with nothing, so many commands may have no key.
bool shortcutsCollide(const QKeySequence& a, const QKeySequence& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const int n = std::min(a.count(), b.count());
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Completes a profile to one normalised key text per command, changing neither the window nor the
// table. It starts from the defaults, lays the profile with its ids brought up to date over them,
// lets some defaults give way, then checks every pair. Anything it can't accept is thrown, so a
// returned object can be applied as a whole. Already resolved bindings may be passed again.
QJsonObject resolveShortcutBindings(const SettingsHost& host, const QJsonObject& profile)
{
    QJsonObject r = defaultShortcutBindings(host);
    QJsonObject b = profile;
    for (const auto& [present, suffix] : earlierIds()) {
        // If the command isn't in the window, its old id is left in place and is then refused
        // below as unknown, unless some command still has that id.
        if (!r.contains(present))
            continue;
        for (const QString& old : legacyCommandIds(suffix)) {
            if (!b.contains(old))
                continue;
            const QJsonValue value = b.take(old);
            // The old entry is taken out either way, but a key already stored under the present id
            // wins over it.
            if (!b.contains(present))
                b.insert(present, value);
        }
    }
    for (const QString& id : removedIds())
        b.remove(id);
    for (const auto& [old, now] : relabelledIds()) {
        if (!b.contains(old))
            continue;
        const QJsonValue value = b.take(old);
        if (!b.contains(now))
            b.insert(now, value);
    }
    for (const QString& id : retiredIds())
        b.remove(id);
    for (auto it = b.constBegin(); it != b.constEnd(); ++it) {
        // An unknown id refuses the whole profile instead of being skipped. The values are copied
        // unchecked here; the final loop parses them.
        if (!r.contains(it.key()))
            fail(QStringLiteral("Unknown shortcut command: ") + it.key());
        r.insert(it.key(), it.value());
    }

    // Commands whose default key a profile may hand to another command.
    const std::pair<QString, QKeySequence> yielding[] = {
        {QStringLiteral("Zoom to Selection"), fromPortable(r.value(QStringLiteral("Zoom to Selection")).toString())},
        {QStringLiteral("Board  W"), QKeySequence::fromString(QStringLiteral("W"), QKeySequence::NativeText)},
        {QStringLiteral("Make Group"), QKeySequence::fromString(QStringLiteral("G"), QKeySequence::NativeText)}};
    // Applies to a command the profile doesn't mention. If a profile gives "G" to another command
    // and says nothing of Make Group, Make Group loses its key instead of causing a conflict; if
    // the profile lists Make Group itself, the normal check decides. Zoom to Selection is compared
    // by its current default, the other two by the fixed keys above, so a new default for those
    // has to be entered there too.
    for (const auto& [command, key] : yielding) {
        if (b.contains(command) || !r.contains(command))
            continue;
        for (auto it = b.constBegin(); it != b.constEnd(); ++it) {
            const QKeySequence sequence = parseShortcut(it.key(), it.value());
            if (shortcutsCollide(sequence, key)) {
                r.insert(command, QString());
                break;
            }
        }
    }

    QList<std::pair<QString, QKeySequence>> seen;
    // Compares each command with all before it. Commands without a key are kept in the list too,
    // but collide with nothing.
    for (auto it = r.begin(); it != r.end(); ++it) {
        const QKeySequence sequence = parseShortcut(it.key(), it.value());
        for (const auto& [earlier, other] : seen)
            if (shortcutsCollide(sequence, other))
                fail(QStringLiteral("Shortcut conflict: ") + it.key() + QStringLiteral(" / ") + earlier
                    + QStringLiteral(" (") + sequence.toString(QKeySequence::NativeText) + QStringLiteral(")"));
        seen.append({it.key(), sequence});
        // Evens out spelling, so "ctrl+g" is returned as "Ctrl+G" and equal bindings compare as
        // equal text.
        it.value() = portable(sequence);
    }
    return r;
}

void applyShortcutBindings(const SettingsHost& host, const QJsonObject& profile)
{
    // Resolving before the loop means a refused profile throws while all actions still have their
    // old keys.
    const QJsonObject r = resolveShortcutBindings(host, profile);
    for (QAction* action : shortcutCommands(host)) {
        const QString id = action->property("commandId").toString();
        const QKeySequence key = fromPortable(r.value(id).toString());
        action->setShortcut(key);
        // "window" makes the key work throughout the window, "viewport" just while the widget
        // itself has the focus; other values, or none, include the widget's children.
        const QString scope = action->property("shortcutScope").toString();
        if (scope == QLatin1String("window"))
            action->setShortcutContext(Qt::WindowShortcut);
        else if (scope == QLatin1String("viewport"))
            action->setShortcutContext(Qt::WidgetShortcut);
        else
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A widget-bound shortcut works through the widgets its action was added to, so those
        // actions must be on the 3D view. The test for actions already present lets this run again
        // at each profile change.
        if (scope != QLatin1String("window") && host.viewportWidget && !host.viewportWidget->actions().contains(action))
            host.viewportWidget->addAction(action);
        // Commands of this scope need their keys in the 2D tab as well as in the 3D view.
        if (scope == QLatin1String("workspaces") && host.drawingWorkspace
            && !host.drawingWorkspace->actions().contains(action))
            host.drawingWorkspace->addAction(action);
        // Built afresh from the action's text, not from the old tool tip, so keys don't pile up
        // with each call.
        QString tip = shownText(*action);
        if (!key.isEmpty())
            tip += QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QStringLiteral(")");
        action->setToolTip(tip);
    }
}

// Writes the whole table and active name as one record, replacing what is stored. A damaged record
// must therefore be backed up or left alone by the caller before this runs.
void saveShortcutProfiles(const SettingsHost& host)
{
    QJsonObject record;
    record.insert(QStringLiteral("version"), 3);
    record.insert(QStringLiteral("active"), active(host));
    record.insert(QStringLiteral("profiles"), table(host));
    QSettings settings;
    settings.setValue(recordKey, QJsonDocument(record).toJson(QJsonDocument::Compact));
    // QSettings may delay writing; the explicit sync makes a failure show in the status checked
    // next.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        fail(QStringLiteral("Could not save keyboard shortcut profiles"));
}

// Returns the trimmed name, which callers must use in place of their input. The length is measured
// after trimming and in UTF-16 units, so a character outside the basic plane counts as two.
QString validateProfileName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.size() < 1 || trimmed.size() > 80)
        fail(QStringLiteral("Profile name must contain 1–80 characters"));
    for (const QChar c : trimmed)
        if (c.category() == QChar::Other_Control)
            fail(QStringLiteral("Profile name contains control characters"));
    return trimmed;
}

// Returns the base itself if free, otherwise counts from 2: with "Custom" and "Custom 2" taken it
// gives "Custom 3". The comparison is case-sensitive, like the table's keys.
QString uniqueProfileName(const QJsonObject& profiles, const QString& base)
{
    if (!profiles.contains(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" ") + QString::number(n);
        if (!profiles.contains(candidate))
            return candidate;
    }
}

QStringList shortcutProfileNames(const SettingsHost& host)
{
    QStringList names = table(host).keys();
    // Taken out before sorting and put in front afterwards, so the built-in profile comes first
    // and once, whether or not the table holds it.
    names.removeAll(builtInShortcutProfile);
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names.prepend(builtInShortcutProfile);
    return names;
}

// Stores edits under a name, makes that profile active and applies it. An existing profile of that
// name is replaced.
void saveShortcutProfile(const SettingsHost& host, const QString& name, const QJsonObject& edits)
{
    const QString n = validateProfileName(name);
    // Ignores case, so a name that differs from the built-in one just in capitals is refused too.
    if (n.compare(builtInShortcutProfile, Qt::CaseInsensitive) == 0)
        fail(QStringLiteral("This is a built-in profile; save changes under a custom name"));
    // Starting from the live keys lets the edits be partial: commands they don't mention keep
    // their present key, not their default.
    QJsonObject c = currentShortcutBindings(host);
    for (auto it = edits.constBegin(); it != edits.constEnd(); ++it)
        c.insert(it.key(), it.value());
    // The order matters: name and bindings are checked first, then a damaged record is backed up,
    // and only then do the actions, table and stored record change.
    const QJsonObject r = resolveShortcutBindings(host, c);
    backUpDamagedRecord();
    applyShortcutBindings(host, r);
    table(host).insert(n, r);
    active(host) = n;
    saveShortcutProfiles(host);
}

void selectShortcutProfile(const SettingsHost& host, const QString& name)
{
    const QJsonValue profile = table(host).value(name);
    if (!profile.isObject())
        fail(QStringLiteral("Shortcut profile not found: ") + name);
    // Throws on a profile that doesn't resolve, leaving the active name as it was.
    applyShortcutBindings(host, profile.toObject());
    active(host) = name;
    // Choosing is no profile of the user's own: a damaged record stays as it is.
    if (!storedRecordDamaged(QSettings()))
        saveShortcutProfiles(host);
}

// Reads an exchange file, checks it and saves it as a profile, which also makes it active. An
// empty name means that the file's own name for the profile is used.
void importShortcutFile(const SettingsHost& host, const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    if (file.size() > maximumShortcutFileBytes)
        fail(QStringLiteral("Shortcut file exceeds 1 MB"));
    // Read one byte past the limit so that a file growing meanwhile, or one
    // without a size, is still refused.
    const QByteArray bytes = file.read(maximumShortcutFileBytes + 1);
    if (bytes.size() > maximumShortcutFileBytes)
        fail(QStringLiteral("Shortcut file exceeds 1 MB"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("Invalid shortcut JSON: ") + error.errorString());
    const QJsonObject root = document.object();
    const int version = root.value(QStringLiteral("version")).toInt(0);
    const QJsonValue shortcuts = root.value(QStringLiteral("shortcuts"));
    // These are versions of the exchange file, counted apart from the stored record's version 3. A
    // missing version reads as 0 and is refused, as is a file without any shortcuts.
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("Solvane.Shortcuts")
        || (version != 1 && version != 2) || !shortcuts.isObject() || shortcuts.toObject().isEmpty())
        fail(QStringLiteral("Unsupported varno shortcut file"));

    QString profileName = name.trimmed();
    // A name given by the caller is used as it is and may replace a profile; a name found here is
    // made unique, so such an import overwrites nothing.
    if (profileName.isEmpty()) {
        const QJsonValue stated = root.value(QStringLiteral("profile"));
        // Without a stated profile the file name serves, less its last suffix: "keys.v2.json"
        // gives "keys.v2".
        profileName = stated.isString() ? stated.toString() : QFileInfo(path).completeBaseName();
        if (profileName.compare(QStringLiteral("varno"), Qt::CaseInsensitive) == 0
            || profileName.compare(QStringLiteral("SketchUp Windows"), Qt::CaseInsensitive) == 0
            || profileName.compare(QStringLiteral("Imported SketchUp Windows"), Qt::CaseInsensitive) == 0)
            profileName = QStringLiteral("Imported varno");
        profileName = uniqueProfileName(table(host), validateProfileName(profileName));
    }
    // Must happen before saveShortcutProfile merges in the live keys. Those contain every present
    // id, so an old id in the file would lose to the live key, and a command that should give up
    // its default would count as listed and cause a conflict.
    const QJsonObject r = resolveShortcutBindings(host, shortcuts.toObject());
    saveShortcutProfile(host, profileName, r);
}

// Fills the table and active name from the settings and puts the chosen keys on the actions. There
// are three ways through: a damaged record leaves the defaults active and is not touched, a
// readable one is brought up to date and applied, and with no record the older stores are gathered
// and a first record is written.
void loadShortcutProfiles(const SettingsHost& host)
{
    QJsonObject& profiles = table(host);
    QString& activeName = active(host);
    // Throws if the commands' own defaults conflict, before the table is changed. Once past it,
    // each later exit has a usable built-in profile to fall back on.
    const QJsonObject defaults = resolveShortcutBindings(host, defaultShortcutBindings(host));
    profiles = QJsonObject{{builtInShortcutProfile, defaults}};
    activeName = builtInShortcutProfile;

    QSettings settings;
    if (settings.contains(recordKey)) {
        const QJsonObject record = QJsonDocument::fromJson(settings.value(recordKey).toByteArray()).object();
        if (storedRecordDamaged(settings)) {
            showStatus(host, QStringLiteral("Cannot read saved shortcut profiles; using built-in defaults. Existing "
                                            "settings were preserved."));
            applyShortcutBindings(host, defaults);
            return;
        }
        profiles = record.value(QStringLiteral("profiles")).toObject();
        const QJsonValue stored = record.value(QStringLiteral("active"));
        activeName = stored.isString() ? stored.toString() : builtInShortcutProfile;

        const QString sketchUp = QStringLiteral("SketchUp Windows");
        // In a record with this entry, a profile under the built-in name is treated as the user's
        // own and moved to "varno (custom)", or a numbered name if taken. The old entry itself is
        // dropped in favour of the built-in profile. The active name follows both changes.
        if (profiles.contains(sketchUp)) {
            if (profiles.contains(builtInShortcutProfile)) {
                const QString moved = uniqueProfileName(profiles, QStringLiteral("varno (custom)"));
                profiles.insert(moved, profiles.take(builtInShortcutProfile));
                if (activeName == builtInShortcutProfile)
                    activeName = moved;
            }
            profiles.remove(sketchUp);
            if (activeName == sketchUp)
                activeName = builtInShortcutProfile;
        }
        // Replaces the stored copy, so new or changed defaults take effect. It has to follow the
        // move above, which would otherwise pick up the defaults in place of the user's keys.
        profiles.insert(builtInShortcutProfile, defaults);
        const QString oldMigrated = QStringLiteral("Previous Solvane (migrated)");
        if (profiles.contains(oldMigrated)) {
            const QJsonValue value = profiles.take(oldMigrated);
            const QString moved = uniqueProfileName(profiles, QStringLiteral("Previous varno (migrated)"));
            profiles.insert(moved, value);
            if (activeName == oldMigrated)
                activeName = moved;
        }
        try {
            const QJsonValue chosen = profiles.value(activeName);
            if (!chosen.isObject())
                fail(QStringLiteral("Missing active shortcut profile"));
            applyShortcutBindings(host, chosen.toObject());
        } catch (const std::exception& error) {
            // A profile that can't be applied stays in the table for correction; just the active
            // name and the keys fall back.
            showStatus(host, QStringLiteral("Saved shortcut profile requires correction; using built-in defaults. ")
                    + QString::fromStdString(error.what()));
            activeName = builtInShortcutProfile;
            applyShortcutBindings(host, defaults);
        }
        // Nothing is written on this path: the renames above stay in memory until the next save
        // and are repeated at each load until then.
        return;
    }

    // No record yet: gather the keys of the two older stores once.
    static const QList<std::pair<QString, QString>> legacyDefaults{{QStringLiteral("Make Group"), QStringLiteral("Ctrl+G")},
        {QStringLiteral("Make Component"), QString()}, {QStringLiteral("Lasso Select"), QString()},
        {QStringLiteral("Paint Bucket"), QString()}, {QStringLiteral("Duplicate, then move"), QStringLiteral("Ctrl+D")},
        {QStringLiteral("Isometric"), QStringLiteral("Ctrl+1")}, {QStringLiteral("Top"), QStringLiteral("Ctrl+2")},
        {QStringLiteral("Perspective / parallel"), QStringLiteral("V")},
        {QStringLiteral("Convert selected solid to panel"), QStringLiteral("Ctrl+Shift+P")}};
    QJsonObject migrated = defaults;
    bool changed = false;
    // Looks up each command in the newer store by id, then in the older one by its former default
    // key, and otherwise keeps that former default, so the migrated profile reproduces the keys as
    // they were.
    for (auto it = migrated.begin(); it != migrated.end(); ++it) {
        const QString id = it.key();
        // The present default stands in for commands that the list of former defaults doesn't
        // mention.
        QString old = it.value().toString();
        for (const auto& [legacyId, legacyKey] : legacyDefaults)
            if (legacyId == id)
                old = legacyKey;
        QString key = QStringLiteral("shortcutsV2/") + id;
        for (const auto& [present, suffix] : earlierIds())
            if (present == id && !settings.contains(key))
                for (const QString& earlier : legacyCommandIds(suffix))
                    if (settings.contains(QStringLiteral("shortcutsV2/") + earlier)) {
                        key = QStringLiteral("shortcutsV2/") + earlier;
                        break;
                    }
        if (settings.contains(key)) {
            it.value() = settings.value(key).toString();
            changed = true;
        } else if (!old.isEmpty() && settings.contains(QStringLiteral("shortcuts/") + old)) {
            it.value() = settings.value(QStringLiteral("shortcuts/") + old).toString();
            changed = true;
        } else {
            it.value() = old;
        }
    }
    if (changed) {
        // Stored as found, without resolving; it is checked when the user selects it. The built-in
        // profile stays active.
        profiles.insert(QStringLiteral("Previous varno (migrated)"), migrated);
        showStatus(host, QStringLiteral("Default shortcuts active. Previous shortcuts were preserved in the migrated profile."));
    }
    applyShortcutBindings(host, defaults);
    // The record written here is what makes the migration happen once: the next load finds it and
    // takes the path above.
    saveShortcutProfiles(host);
}

} // namespace ruvo
