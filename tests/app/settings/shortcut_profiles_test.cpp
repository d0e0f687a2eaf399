/*
 * Pins how shortcut bindings are resolved, checked, applied, stored and edited. Most tests call
 * load() first, which fills the fixture's profiles and active name from one JSON record in
 * QSettings, then save, select, import or use the dialog and compare the actions, the active name
 * and the stored bytes. Refusals arrive as exceptions whose text is the message for the user, and
 * failure() turns them into strings. Tests that need older or damaged settings write them before
 * loading, so the order of seeding and load() matters.
 */
#include "settings_fixture.h"

#include "app/settings/shortcut_dialog.h"
#include "app/settings/shortcut_profiles.h"
#include "tests/support/disk_limits.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>

#include <stdexcept>

using namespace ruvo;

namespace {

// Runs f and returns the text of the exception it throws, or an empty string if it returns
// normally. Exceptions not derived from std::exception pass through and fail the test.
QString failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// Returns the raw bytes rather than parsed JSON, so a comparison notices a rewrite that keeps the
// same meaning. A missing record gives an empty array.
QByteArray storedRecord()
{
    return QSettings().value("shortcutProfilesV3").toByteArray();
}

// ASSERT_TRUE leaves only this helper, so a failed open marks the test failed while the caller
// runs on. Opening with WriteOnly truncates, which lets one path serve a whole loop of cases, and
// the QFile destructor closes the file before the importer reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds an exchange file with valid defaults, so a test changes just the part it is about. An
// undefined profile leaves the field out altogether, whereas a JSON null would be written as a
// value.
QByteArray exchange(const QJsonObject& shortcuts, const QJsonValue& profile = QJsonValue::Undefined, int version = 2)
{
    QJsonObject root{{"format", "Solvane.Shortcuts"}, {"version", version}, {"shortcuts", shortcuts}};
    if (!profile.isUndefined())
        root.insert("profile", profile);
    return QJsonDocument(root).toJson();
}

} // namespace

// Members are built before SetUp() runs, which is early enough because building the fixture reads
// no settings. load() is a separate step so that a test can put records in the store first.
class ShortcutProfiles : public ::testing::Test {
protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override { clearSettings(); }
    void load() { loadShortcutProfiles(f.host); }
    QString key(const char* id) const { return f.command(QString::fromUtf8(id))->shortcut().toString(QKeySequence::PortableText); }
    SettingsFixture f;
    QTemporaryDir dir;
};

TEST_F(ShortcutProfiles, DefaultBindingsOfSampleCommands)
{
    // The defaults go through the same resolver as a user's profile, so this also shows that they
    // contain no conflict or reserved key.
    const QJsonObject defaults = resolveShortcutBindings(f.host, defaultShortcutBindings(f.host));
    const std::pair<const char*, const char*> expected[] = {{"New project", "Ctrl+N"}, {"Save as…", "Ctrl+Shift+S"},
        {"Delete selection", "Del"}, {"Make Group", "G"}, {"Zoom to Selection", "Home"}, {"Lasso Select", "Shift+Space"},
        {"Board  W", "W"}, {"Copy", "Ctrl+C"}, {"Sew Surfaces", ""}, {"Auto Dimension", ""}};
    for (const auto& [id, binding] : expected)
        EXPECT_EQ(defaults.value(QString::fromUtf8(id)).toString(), binding) << id;
    // value() gives an empty string for a missing id as well, so the loop cannot tell unbound from
    // absent. Equal sizes show that unbound commands have entries too.
    EXPECT_EQ(defaults.size(), shortcutCommands(f.host).size());
}

TEST_F(ShortcutProfiles, ReservedAndInvalidKeysAreRefused)
{
    const QString measurements = "Numbers and decimal/sign keys are reserved for measurements: Save";
    const QString toolInput = "Esc, Enter and Tab are reserved for tool input: Save";
    struct Case {
        QJsonValue value;
        QString message; // empty: accepted
    };
    // Digits, signs and separators are refused alone or with Shift, but pass with Ctrl or Alt:
    // "Shift+5" fails and "Ctrl+5" is accepted. Tool keys are refused even as "Ctrl+Tab", though
    // "Shift+Tab" passes. Later chords count too, so "Ctrl+K, Esc" fails on its second part.
    // Surrounding blanks are trimmed, which makes "  " a valid way to say unbound, while the
    // number 3 is refused for its type.
    const Case cases[] = {{"5", measurements}, {"Shift+5", measurements}, {".", measurements}, {"-", measurements},
        {"+", measurements}, {",", measurements}, {"Ctrl+5", ""}, {"Alt+.", ""}, {"Esc", toolInput}, {"Tab", toolInput},
        {"Return", toolInput}, {"Enter", toolInput}, {"Shift+Tab", ""}, {"Backtab", ""}, {"Ctrl+Tab", toolInput}, {"Ctrl+K, Esc", toolInput},
        {"Ctrl", "Invalid shortcut for Save: Ctrl"}, {"NoSuchKey", "Invalid shortcut for Save: NoSuchKey"},
        {3, "Shortcut must be text: Save"}, {"  ", ""}, {" Ctrl+K ", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(failure([&] { parseShortcut("Save", c.value); }).toStdString(), c.message.toStdString())
            << c.value.toVariant().toString().toStdString();
}

TEST_F(ShortcutProfiles, CollisionsIncludeLeadingChords)
{
    // Two sequences collide when one is the beginning of the other, in either order, because after
    // Ctrl+K it would be unclear whether to act or wait for Ctrl+S. Sharing just the first chord
    // is fine. Empty sequences must not collide, or any two unbound commands would conflict.
    const auto seq = [](const char* text) { return QKeySequence::fromString(text, QKeySequence::PortableText); };
    EXPECT_TRUE(shortcutsCollide(seq("Ctrl+K"), seq("Ctrl+K, Ctrl+S")));
    EXPECT_TRUE(shortcutsCollide(seq("Ctrl+K, Ctrl+S"), seq("Ctrl+K")));
    EXPECT_FALSE(shortcutsCollide(seq("Ctrl+K, Ctrl+S"), seq("Ctrl+K, Ctrl+D")));
    EXPECT_FALSE(shortcutsCollide(QKeySequence(), QKeySequence()));
}

TEST_F(ShortcutProfiles, ResolutionMapsOldIdsYieldsDefaultsAndRefusesConflicts)
{
    // A case with a message expects a refusal and has no check. One without a message expects
    // success and inspects the resolved bindings.
    struct Case {
        QJsonObject profile;
        QString message;
        std::function<bool(const QJsonObject&)> check;
    };
    // A key the profile names beats another command's default: giving "Line  L" the key W leaves
    // "Board  W" unbound. If the profile names both with W, that is a conflict. The same yielding
    // works across scopes, as when Copy takes Home from "Zoom to Selection". Earlier ids are moved
    // to their current names, and where both occur the current one wins, so Ctrl+7 replaces
    // Ctrl+4. A binding for "Sew Surfaces" is dropped, as is one retired id, whereas an unknown id
    // is an error.
    const Case cases[] = {
        {{{"Move  M", "G"}, {"Make Group", "G"}}, "Shortcut conflict: Move  M / Make Group (G)", {}},
        {{{"Save", "Ctrl+K"}, {"Open…", "Ctrl+K, Ctrl+S"}}, "Shortcut conflict: Save / Open… (Ctrl+K)", {}},
        {{{"No such command", "Ctrl+J"}}, "Unknown shortcut command: No such command", {}},
        {{{"Save", "5"}}, "Numbers and decimal/sign keys are reserved for measurements: Save", {}},
        {{{"Line  L", "W"}}, "", [](const QJsonObject& r) { return r["Board  W"] == "" && r["Line  L"] == "W"; }},
        {{{"Line  L", "W"}, {"Board  W", "W"}}, "Shortcut conflict: Line  L / Board  W (W)", {}},
        {{{"Copy", "Home"}}, "", [](const QJsonObject& r) { return r["Zoom to Selection"] == ""; }},
        {{{"Unreal still render · 4K…", "Ctrl+4"}}, "",
            [](const QJsonObject& r) { return r["Photorealistic render · 4K…"] == "Ctrl+4"; }},
        {{{"Unreal still render · 4K…", "Ctrl+4"}, {"Photorealistic render · 4K…", "Ctrl+7"}}, "",
            [](const QJsonObject& r) { return r["Photorealistic render · 4K…"] == "Ctrl+7" && !r.contains("Unreal still render · 4K…"); }},
        {{{"DWG / DXF export preview…", "Ctrl+E"}}, "", [](const QJsonObject& r) { return r["DXF export preview…"] == "Ctrl+E"; }},
        {{{"Sew Surfaces", "Ctrl+U"}}, "", [](const QJsonObject& r) { return r["Sew Surfaces"] == ""; }},
        {{{"匯出 SketchUp 模型… / Export SketchUp…", "Ctrl+U"}}, "", [](const QJsonObject& r) { return !r.contains("匯出 SketchUp 模型… / Export SketchUp…"); }},
        {{{"Delete selection", " Delete "}}, "", [](const QJsonObject& r) { return r["Delete selection"] == "Del"; }},
    };
    for (const Case& c : cases) {
        // Declared per case, so a refused profile leaves it empty instead of holding the bindings
        // of the case before.
        QJsonObject resolved;
        EXPECT_EQ(failure([&] { resolved = resolveShortcutBindings(f.host, c.profile); }), c.message)
            << QJsonDocument(c.profile).toJson().toStdString();
        if (c.check)
            EXPECT_TRUE(c.check(resolved)) << QJsonDocument(c.profile).toJson().toStdString();
    }
}

TEST_F(ShortcutProfiles, ApplyingSetsKeysReachAndTooltips)
{
    load();
    // Only two commands are named, so the rest are set to their defaults.
    applyShortcutBindings(f.host, {{"Make Group", "Ctrl+Shift+G"}, {"Auto Dimension", "Ctrl+D"}});
    QAction* group = f.command("Make Group");
    EXPECT_EQ(group->shortcut().toString(), "Ctrl+Shift+G");
    EXPECT_EQ(group->toolTip(), "Make Group (Ctrl+Shift+G)");
    // The scope property picks the reach: "model" keys work while the viewport or a child of it
    // has focus, "window" keys work throughout the window, and "viewport" keys need focus on the
    // widget itself. Qt matches the widget contexts against widgets that hold the action, so the
    // action must also be added to the viewport, or to the drawing widget for "workspaces".
    EXPECT_EQ(group->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(f.viewport->actions().contains(group));
    EXPECT_EQ(f.command("Save")->shortcutContext(), Qt::WindowShortcut);
    EXPECT_FALSE(f.viewport->actions().contains(f.command("Save")));
    EXPECT_EQ(f.command("Copy")->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_TRUE(f.drawing->actions().contains(f.command("Auto Dimension")));
    // An unbound command gets a tooltip without empty brackets.
    EXPECT_EQ(f.command("Sew Surfaces")->toolTip(), "Sew Surfaces");

    // A refused profile leaves every action as it was.
    EXPECT_FALSE(failure([&] { applyShortcutBindings(f.host, {{"Save", "Esc"}}); }).isEmpty());
    // The refused profile did not name Make Group, so a partly applied one would have put it back
    // to its default, G.
    EXPECT_EQ(key("Make Group"), "Ctrl+Shift+G");
}

TEST_F(ShortcutProfiles, ProfileNamesAreCheckedAndMadeUnique)
{
    load();
    // The built-in name is protected after trimming and without regard to case.
    for (const char* name : {"varno", " VARNO ", "Varno"})
        EXPECT_EQ(failure([&] { saveShortcutProfile(f.host, name, {}); }),
            "This is a built-in profile; save changes under a custom name");
    // The limit is 80 characters, so 81 is the first length refused. Length is measured after
    // trimming, so three blanks count as zero.
    EXPECT_EQ(failure([&] { saveShortcutProfile(f.host, QString(81, 'x'), {}); }), "Profile name must contain 1–80 characters");
    EXPECT_EQ(failure([&] { saveShortcutProfile(f.host, "   ", {}); }), "Profile name must contain 1–80 characters");
    EXPECT_EQ(failure([&] { saveShortcutProfile(f.host, "tab\there", {}); }), "Profile name contains control characters");
    // Only the built-in profile is there: none of the refused saves left an entry behind.
    EXPECT_EQ(f.profiles.size(), 1);

    // Names are stored trimmed, so this profile is found later as "zeta". Saving also makes a
    // profile active, which is why "Alpha", saved second, is the active one below.
    saveShortcutProfile(f.host, "  zeta ", {{"Save", "Ctrl+Alt+S"}});
    saveShortcutProfile(f.host, "Alpha", {});
    EXPECT_EQ(f.active, "Alpha");
    // The display list puts the built-in profile first and sorts the others. The stored object
    // checked at the end has plain key order instead, with "Alpha" in front.
    EXPECT_EQ(shortcutProfileNames(f.host), (QStringList{"varno", "Alpha", "zeta"}));
    // A taken name gets the number 2, and a free name comes back unchanged.
    EXPECT_EQ(uniqueProfileName(f.profiles, "zeta"), "zeta 2");
    EXPECT_EQ(uniqueProfileName(f.profiles, "Custom"), "Custom");

    // Selecting applies the keys and stores the choice. The record is read after the failed
    // selection, so it also shows that a missing name does not replace "zeta" as active.
    selectShortcutProfile(f.host, "zeta");
    EXPECT_EQ(key("Save"), "Ctrl+Alt+S");
    EXPECT_EQ(failure([&] { selectShortcutProfile(f.host, "missing"); }), "Shortcut profile not found: missing");
    const QJsonObject record = QJsonDocument::fromJson(storedRecord()).object();
    EXPECT_EQ(record["version"].toInt(), 3);
    EXPECT_EQ(record["active"].toString(), "zeta");
    EXPECT_EQ(record["profiles"].toObject().keys(), (QStringList{"Alpha", "varno", "zeta"}));
}

TEST_F(ShortcutProfiles, ImportedFilesAreCheckedAsOutsideInput)
{
    load();
    // Taken after load(), which has already written the built-in profile, so any later difference
    // comes from an import.
    const QByteArray before = storedRecord();
    const QString path = dir.filePath("profile.json");
    QByteArray huge = exchange({{"Save", "Ctrl+Alt+S"}});
    // The indented JSON ends in a brace and a newline, so two bytes from the end is just inside
    // the object. Blanks there keep the JSON valid, which leaves size as the only ground for
    // refusal: 1,048,576 blanks plus the document itself exceed 1 MB.
    huge.insert(huge.size() - 2, QByteArray(1048576, ' '));
    struct Case {
        QByteArray bytes;
        QString message;
    };
    // Messages are compared as prefixes because the JSON parser adds its own detail after "Invalid
    // shortcut JSON: ". The array "[1, 2]" parses but is refused because the root must be an
    // object. A file with no shortcuts counts as unsupported, just like one with the wrong format
    // or version.
    const Case cases[] = {{"{not json", "Invalid shortcut JSON: "}, {"[1, 2]", "Invalid shortcut JSON: "},
        {exchange({{"No such command", "Ctrl+J"}}), "Unknown shortcut command: No such command"},
        {exchange({{"Save", "Esc"}}), "Esc, Enter and Tab are reserved for tool input: Save"},
        {exchange({{"Save", "7"}}), "Numbers and decimal/sign keys are reserved for measurements: Save"},
        {exchange({{"Save", "G"}, {"Make Group", "G"}}), "Shortcut conflict: Save / Make Group (G)"},
        {exchange({{"Save", "Ctrl+Alt+S"}}, QJsonValue::Undefined, 3), "Unsupported varno shortcut file"},
        {exchange({}), "Unsupported varno shortcut file"},
        {QJsonDocument(QJsonObject{{"format", "Other"}, {"version", 2}, {"shortcuts", QJsonObject{{"Save", "F2"}}}}).toJson(),
            "Unsupported varno shortcut file"},
        {exchange({{"Save", "Ctrl+Alt+S"}}, "tab\tname"), "Profile name contains control characters"},
        {huge, "Shortcut file exceeds 1 MB"}};
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        const QString message = failure([&] { importShortcutFile(f.host, path, QString()); });
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString() << " / " << c.message.toStdString();
        // A refused import must change nothing: not the profiles, the active name, the live keys
        // or a byte of the record. Checking inside the loop catches a leak at the case that causes
        // it.
        EXPECT_EQ(f.profiles.size(), 1);
        EXPECT_EQ(f.active, "varno");
        EXPECT_EQ(key("Save"), "Ctrl+S");
        EXPECT_EQ(storedRecord(), before);
    }
    // Only the presence of a message is checked, since its wording may depend on the system.
    EXPECT_FALSE(failure([&] { importShortcutFile(f.host, dir.filePath("missing.json"), QString()); }).isEmpty());
}

TEST_F(ShortcutProfiles, ImportNamesFollowTheFile)
{
    load();
    const QString sketchUp = dir.filePath("SketchUp Windows.json");
    // This file carries no profile name, and its file name is not used as one either. The import
    // falls back to a fixed name, and importing it again adds a numbered copy rather than
    // overwriting.
    writeFile(sketchUp, exchange({{"Save", "Ctrl+Alt+S"}}));
    importShortcutFile(f.host, sketchUp, QString());
    EXPECT_EQ(f.active, "Imported varno");
    EXPECT_EQ(key("Save"), "Ctrl+Alt+S");
    importShortcutFile(f.host, sketchUp, QString());
    EXPECT_EQ(f.active, "Imported varno 2");

    const QString named = dir.filePath("mine.json");
    // Version 1 is accepted as well as 2, and the name inside the file is used.
    writeFile(named, exchange({{"Open…", "F3"}}, "Studio keys", 1));
    importShortcutFile(f.host, named, QString());
    EXPECT_EQ(f.active, "Studio keys");
    // Commands the file does not name take their defaults.
    EXPECT_EQ(key("Save"), "Ctrl+S");
    EXPECT_EQ(key("Open…"), "F3");
    // The given name is trimmed before it is looked up, so it hits the existing profile.
    importShortcutFile(f.host, named, "  Studio keys ");
    EXPECT_EQ(f.active, "Studio keys"); // an explicit name replaces that profile
    // The four are the built-in profile, two imports without a name and "Studio keys", so the last
    // import added none.
    EXPECT_EQ(f.profiles.size(), 4);
}

TEST_F(ShortcutProfiles, DamagedRecordsFallBackToDefaultsAndStayStored)
{
    struct Case {
        QByteArray record;
        QString message;
    };
    // Readable JSON whose active name is not among its profiles.
    const QByteArray missingActive = QJsonDocument(QJsonObject{{"version", 3}, {"active", "gone"},
        {"profiles", QJsonObject{{"mine", QJsonObject{{"Save", "F2"}}}}}}).toJson(QJsonDocument::Compact);
    // Both commands name G explicitly, so neither can yield as a default would.
    const QByteArray conflicting = QJsonDocument(QJsonObject{{"version", 3}, {"active", "mine"},
        {"profiles", QJsonObject{{"mine", QJsonObject{{"Save", "G"}, {"Make Group", "G"}}}}}}).toJson(QJsonDocument::Compact);
    // The first two records cannot be read at all and share one general message. The other two can
    // be read but have no usable active profile, so the message ends with the reason.
    const Case cases[] = {
        {"{\"version\":2,\"active\":\"varno\",\"profiles\":{}}",
            "Cannot read saved shortcut profiles; using built-in defaults. Existing settings were preserved."},
        {"not json", "Cannot read saved shortcut profiles; using built-in defaults. Existing settings were preserved."},
        {missingActive, "Saved shortcut profile requires correction; using built-in defaults. Missing active shortcut profile"},
        {conflicting, "Saved shortcut profile requires correction; using built-in defaults. Shortcut conflict: Save / Make Group (G)"}};
    for (const Case& c : cases) {
        // The same fixture is loaded again for each record, so load() must also replace what the
        // previous case left in memory.
        clearSettings();
        QSettings().setValue("shortcutProfilesV3", c.record);
        load();
        EXPECT_EQ(f.window->statusBar()->currentMessage(), c.message);
        EXPECT_EQ(f.active, "varno");
        EXPECT_EQ(key("Save"), "Ctrl+S");
        // Falling back must not write the defaults over the record, or the user's own keys would
        // be lost.
        EXPECT_EQ(storedRecord(), c.record);
    }
    EXPECT_TRUE(f.profiles.contains("mine")); // the faulty profile can still be chosen and corrected
}

TEST_F(ShortcutProfiles, LoadingRepairsEarlierNames)
{
    const QJsonObject keys{{"Save", "F2"}};
    // One entry sits under the built-in name but holds the user's own keys, and two others have
    // target names that are already taken, so the repair has to rename without overwriting.
    QSettings().setValue("shortcutProfilesV3",
        QJsonDocument(QJsonObject{{"version", 3}, {"active", "varno"},
                          {"profiles", QJsonObject{{"SketchUp Windows", QJsonObject{}}, {"varno", keys},
                                           {"varno (custom)", QJsonObject{}}, {"Previous Solvane (migrated)", keys},
                                           {"Previous varno (migrated)", QJsonObject{}}}}})
            .toJson(QJsonDocument::Compact));
    load();
    EXPECT_FALSE(f.profiles.contains("SketchUp Windows"));
    EXPECT_FALSE(f.profiles.contains("Previous Solvane (migrated)"));
    // "varno (custom)" exists already, so the user's keys move to the name with 2 after it. The
    // earlier migrated profile is numbered the same way.
    EXPECT_EQ(f.profiles["varno (custom) 2"].toObject(), keys);
    EXPECT_EQ(f.profiles["Previous varno (migrated) 2"].toObject(), keys);
    // The active name follows the renamed keys, so the user's F2 for Save stays in force while the
    // built-in profile gets Ctrl+S back.
    EXPECT_EQ(f.active, "varno (custom) 2");
    EXPECT_EQ(key("Save"), "F2");
    EXPECT_EQ(f.profiles["varno"].toObject()["Save"].toString(), "Ctrl+S");
}

TEST_F(ShortcutProfiles, OlderKeySettingsMigrateOnce)
{
    // Nothing stored: only the built-in profile is written, without a message.
    load();
    EXPECT_EQ(QJsonDocument::fromJson(storedRecord()).object()["profiles"].toObject().keys(), QStringList{"varno"});
    EXPECT_TRUE(f.window->statusBar()->currentMessage().isEmpty());

    clearSettings();
    {
        // Two older layouts are seeded: "shortcuts/" is indexed by a command's former default key,
        // "shortcutsV2/" by command id. Ctrl+G therefore stands for Make Group.
        QSettings s;
        s.setValue("shortcuts/Ctrl+G", "Ctrl+Shift+G");
        s.setValue("shortcutsV2/Unreal model preview…", "F9");
        s.setValue("shortcutsV2/Save", "F2");
    }
    load();
    EXPECT_EQ(f.window->statusBar()->currentMessage(),
        "Default shortcuts active. Previous shortcuts were preserved in the migrated profile.");
    // The old keys are kept but not switched on, so Make Group still answers to G.
    EXPECT_EQ(f.active, "varno");
    EXPECT_EQ(key("Make Group"), "G");
    // The migrated profile is a full set, not just the three stored keys. An earlier id is
    // translated to "Photorealistic preview…", and commands without a stored key take the default
    // of that time: Ctrl+D for "Duplicate, then move" and none for "Lasso Select", which now has
    // Shift+Space.
    const QJsonObject migrated = f.profiles["Previous varno (migrated)"].toObject();
    EXPECT_EQ(migrated["Make Group"].toString(), "Ctrl+Shift+G");
    EXPECT_EQ(migrated["Photorealistic preview…"].toString(), "F9");
    EXPECT_EQ(migrated["Save"].toString(), "F2");
    EXPECT_EQ(migrated["Duplicate, then move"].toString(), "Ctrl+D"); // the old default
    EXPECT_EQ(migrated["Lasso Select"].toString(), "");
    EXPECT_EQ(migrated["Open…"].toString(), "Ctrl+O");

    // The record exists now: the older keys are never read again, and the
    // migrated profile round-trips through the record.
    QSettings().setValue("shortcuts/Ctrl+G", "Ctrl+Alt+G");
    // A second fixture acts as a restart, with the same store but fresh memory. Reading the
    // changed older key again would give Make Group Ctrl+Alt+G.
    SettingsFixture again;
    loadShortcutProfiles(again.host);
    EXPECT_EQ(again.profiles["Previous varno (migrated)"].toObject(), migrated);
    selectShortcutProfile(again.host, "Previous varno (migrated)");
    EXPECT_EQ(again.command("Make Group")->shortcut().toString(), "Ctrl+Shift+G");

    clearSettings();
    // A key set and then removed must count as absent. One "shortcutsV2/" value is enough to start
    // the migration, and Make Group then takes its former default, Ctrl+G.
    QSettings().setValue("shortcuts/Ctrl+G", "Ctrl+Shift+G");
    QSettings().remove("shortcuts/Ctrl+G");
    SettingsFixture plain;
    QSettings().setValue("shortcutsV2/Top", "F4");
    loadShortcutProfiles(plain.host);
    EXPECT_EQ(plain.profiles["Previous varno (migrated)"].toObject()["Make Group"].toString(), "Ctrl+G");
}

TEST_F(ShortcutProfiles, DialogValidatesSavesAndRoundTripsFiles)
{
    load();
    QString firstText;
    // The body runs inside showShortcutSettings(), so firstText and the expectations after that
    // call depend on it having run.
    f.onDialog([&](QDialog& d) {
        firstText = child<QLabel>(d, "shortcutValidation")->text();
        auto* move = child<QKeySequenceEdit>(d, "shortcut_Move  M");
        // G belongs to Make Group. Both keys are visible in the editors, so this is a conflict
        // rather than a default giving way, and it blocks OK, export and saving until one editor
        // is cleared.
        move->setKeySequence(QKeySequence("G"));
        EXPECT_TRUE(child<QLabel>(d, "shortcutValidation")->text().startsWith("Shortcut conflict: Move  M / Make Group"));
        EXPECT_FALSE(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
        EXPECT_FALSE(buttonWithText(d, "Export…")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(d, "saveShortcutProfile")->isEnabled());
        child<QKeySequenceEdit>(d, "shortcut_Make Group")->clear();
        EXPECT_TRUE(buttonWithText(d, "Export…")->isEnabled());

        // Search by key text, ignoring case.
        child<QLineEdit>(d, "shortcutSearch")->setText("ctrl+s");
        // The search matches part of the key text, so "ctrl+s" finds Ctrl+S and also Ctrl+Shift+S,
        // which begins with the same letters. isHidden() looks at the widget's own state, not at
        // whether its parents are shown.
        EXPECT_FALSE(child<QKeySequenceEdit>(d, "shortcut_Save")->isHidden());
        EXPECT_FALSE(child<QKeySequenceEdit>(d, "shortcut_Save as…")->isHidden());
        EXPECT_TRUE(child<QKeySequenceEdit>(d, "shortcut_Undo")->isHidden());
        pressOk(d);
    });
    showShortcutSettings(f.host);
    EXPECT_EQ(firstText, "No shortcut conflicts / 快捷鍵沒有衝突");
    // The built-in profile cannot be changed, so OK stores the edited keys under a new name.
    EXPECT_EQ(f.active, "Custom");
    EXPECT_EQ(key("Move  M"), "G");
    EXPECT_EQ(key("Make Group"), "");

    // Export the editors' keys, reset to defaults, OK re-selects the built-in profile.
    const QString path = dir.filePath("exported.json");
    // Export and import both ask through this hook, so the later import reads back the file
    // written here.
    f.host.chooseFile = [&](QWidget*, const QString&, const QString&, bool) { return path; };
    f.onDialog([&](QDialog& d) {
        EXPECT_EQ(child<QComboBox>(d, "shortcutProfiles")->currentText(), "Custom");
        // F5 is exported straight from the editor without being saved. The reset then discards it,
        // so it reaches the file but not the stored profile.
        child<QKeySequenceEdit>(d, "shortcut_Save")->setKeySequence(QKeySequence("F5"));
        buttonWithText(d, "Export…")->click();
        child<QPushButton>(d, "resetSketchUpDefaults")->click();
        EXPECT_EQ(child<QComboBox>(d, "shortcutProfiles")->currentText(), "varno");
        pressOk(d);
    });
    showShortcutSettings(f.host);
    EXPECT_EQ(f.active, "varno");
    EXPECT_EQ(key("Save"), "Ctrl+S");
    // The built-in profile and "Custom": OK after a reset selects a profile and adds none.
    EXPECT_EQ(f.profiles.size(), 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(written["format"].toString(), "Solvane.Shortcuts");
    EXPECT_EQ(written["version"].toInt(), 2);
    EXPECT_EQ(written["profile"].toString(), "Custom");
    EXPECT_EQ(written["shortcuts"].toObject()["Save"].toString(), "F5");

    // Import it back through the dialog; Cancel keeps the imported profile active.
    f.onDialog([&](QDialog& d) {
        buttonWithText(d, "Import…")->click();
        // The file names its profile "Custom", which is taken, so the import is numbered. It is
        // stored and applied at once, which is why Cancel below does not undo it.
        EXPECT_EQ(child<QComboBox>(d, "shortcutProfiles")->currentText(), "Custom 2");
        EXPECT_EQ(child<QKeySequenceEdit>(d, "shortcut_Save")->keySequence().toString(), "F5");
        pressCancel(d);
    });
    showShortcutSettings(f.host);
    EXPECT_EQ(f.active, "Custom 2");
    EXPECT_EQ(key("Save"), "F5");
    // The export held the keys of the whole profile, so the earlier change to this command comes
    // back along with F5.
    EXPECT_EQ(key("Move  M"), "G");

    // OK on "varno" without changes adds no profile; Save as... names "Custom 3".
    f.host.askText = [](QWidget*, const QString&, const QString&, const QString& text) { return std::optional<QString>(text); };
    f.onDialog([&](QDialog& d) {
        // The askText hook set above returns the suggested text as it is, so the name "Custom 3"
        // checked below is the one the dialog proposed.
        child<QComboBox>(d, "shortcutProfiles")->setCurrentText("varno");
        child<QPushButton>(d, "saveShortcutProfile")->click();
        EXPECT_EQ(child<QLabel>(d, "shortcutValidation")->text(), "Profile saved / 已儲存方案");
        pressCancel(d);
    });
    showShortcutSettings(f.host);
    EXPECT_EQ(f.active, "Custom 3");
    EXPECT_EQ(f.profiles.size(), 4);
}

// An export the file-size limit stops, smaller than Qt's write buffer: the
// user is told why, and the file exported before is whole.
TEST_F(ShortcutProfiles, AnExportStoppedByTheFileSizeLimitKeepsTheEarlierFile)
{
    load();
    const QString path = dir.filePath("exported.json");
    f.host.chooseFile = [&](QWidget*, const QString&, const QString&, bool) { return path; };
    QStringList warnings;
    f.host.warn = [&](QWidget*, const QString&, const QString& text) { warnings << text; };
    // Opens the dialog, exports and cancels, so the two runs differ only in the limit in force.
    const auto exportKeys = [&] {
        f.onDialog([&](QDialog& d) {
            buttonWithText(d, "Export…")->click();
            pressCancel(d);
        });
        showShortcutSettings(f.host);
    };
    exportKeys();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray earlier = file.readAll();
    // The same QFile is opened again after the second export, which would fail if it were still
    // open.
    file.close();
    // These bounds keep the test meaningful: above 512 bytes the limit must cut the export short,
    // and below 16 KiB the data can sit in the buffer, so the failure may show only when it is
    // flushed.
    ASSERT_GT(earlier.size(), 512);
    ASSERT_LT(earlier.size(), 16 * 1024);
    EXPECT_TRUE(warnings.isEmpty());

    {
        // The inner scope ends the limit before the checks below and before the test's cleanup.
        const varno_test::FileSizeLimit limit(512);
        exportKeys();
    }
    // The warning carries the system's own text for this error, and it appears once.
    EXPECT_EQ(warnings, QStringList{"File too large"});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    // Hidden files are listed too, so a leftover temporary file from the stopped export would show
    // up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"exported.json"});
}
