// The settings reached from the main window's menus, on a shown window with
// its real view: what a start loads, what the dialogs show, and what their
// controls do under real clicks and keys.
#include "tests/app/shell/shown_window_support.h"

#include "geometry/exact/exact_validation.h"
#include "model/records/performance_log.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Drives the settings dialogs from their menu commands and follows a value from the store to the
// view, the dialog and back. Most tests write settings first, open a window that loads them, and
// use withDialog to work in the dialog while the command is still running. They then check the
// window, the store or a second window opened afterwards. The order matters: stored values have to
// be written before the window is opened, and a window is reset before the next one stands for a
// new start.
class SettingsWindowTest : public shell_test::ShownWindowTest {
protected:
    // Opens the dialog of the menu command `id` and lets `body` use it, shown.
    void withDialog(ruvo::MainWindow& main, const QString& id, const std::function<void(QDialog&)>& body)
    {
        // Set by the handler and checked after the trigger, so a command that opens no dialog
        // fails the test instead of skipping the body unnoticed.
        bool ran = false;
        // The handler stands in for the dialog's own modal run and refers to this function's
        // locals. It is taken off again at the end, before those locals go away.
        main.settingsHost.runDialog = [&](QDialog& dialog) {
            ran = true;
            dialog.show();
            // Typing starts once the dialog is up and holds the keyboard, as a person waits for it.
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            QTest::qWaitForWindowActive(&dialog, 2000); // another window on a shared display may hold the focus
            body(dialog);
            // A body that pressed OK or Cancel has already closed the dialog; one that only looked
            // at it leaves it open, and it is then ended without accepting.
            if (dialog.isVisible())
                dialog.reject();
        };
        QAction* entry = nullptr;
        // Commands are matched by their id property and not by their text, which may be in another
        // language. If several actions carry the same id, the last one found is triggered.
        for (QAction* each : main.findChildren<QAction*>())
            if (each->property("commandId").toString() == id)
                entry = each;
        ASSERT_NE(entry, nullptr) << id.toStdString();
        entry->trigger();
        EXPECT_TRUE(ran) << id.toStdString();
        main.settingsHost.runDialog = {};
    }
    static void press(QDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
    }
    static void type(QAbstractSpinBox* box, const QString& text)
    {
        // Select all makes the typed text replace the old value, and Tab moves the focus on so
        // that the box takes the text as finished.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
};

} // namespace

TEST_F(SettingsWindowTest, ThePaletteOpensAtItsWidthWithSeveralColumns)
{
    ruvo::MainWindow& main = shown({});
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("toolPalette"));
    ASSERT_NE(dock, nullptr);
    // The reflow after the first layout runs on a later turn.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_GE(dock->width(), 230);
    // The integer division gives the largest n for which 51n - 3 pixels fit the visible width: 201
    // gives 204 / 51 = 4 columns, while 200 gives 3. The count of at least 4 therefore needs 201
    // pixels inside the scroll area.
    const int viewport = dock->findChild<QScrollArea*>(QStringLiteral("toolPaletteScroll"))->viewport()->width();
    EXPECT_EQ(dock->property("paletteColumns").toInt(), (viewport + 3) / 51);
    EXPECT_GE(dock->property("paletteColumns").toInt(), 4);
}

TEST_F(SettingsWindowTest, VisibilityCategoriesAreRowsOf26Pixels)
{
    ruvo::MainWindow& main = shown({});
    main.settingsHost.runDialog = [&](QDialog& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        auto* categories = dialog.findChild<QListWidget*>(QStringLiteral("visibilityCategories"));
        // Requires several rows first, since the loop over an empty list would pass without
        // measuring anything.
        ASSERT_GT(categories->count(), 2);
        for (int row = 0; row < categories->count(); ++row)
            EXPECT_EQ(categories->visualItemRect(categories->item(row)).height(), 26) << row;
        // No horizontal bar may show, so the rows have to fit the list's width as well as keep
        // their height.
        EXPECT_FALSE(categories->horizontalScrollBar()->isVisible());
        dialog.reject();
    };
    main.command(QStringLiteral("toolVisibilitySettings"))->trigger();
}

TEST_F(SettingsWindowTest, GridLoadsWithClampsFromItsGroup)
{
    // What a start reads from the store is what the grid dialog then shows.
    struct Case {
        const char* key;
        QVariant stored;
        const char* box; // the dialog control, or nullptr for the colour button
        QString shown;
    };
    // Values outside the range come back at its nearer end: an interval of 0 shows as 1 and 250 as
    // 100. The origin of -1234.5 is kept as it is, which shows that negative values are allowed
    // there.
    const Case cases[] = {
        {"majorInterval", 0, "Major Grid Interval", "1.000"},
        {"majorInterval", 250, "Major Grid Interval", "100.000"},
        {"spacing", 0.01, "Grid Spacing (mm)", "0.100"},
        {"spacing", 5e7, "Grid Spacing (mm)", "1000000.000"},
        {"opacity", 3.0, "Grid Opacity", "1.000"},
        {"x", -1234.5, "Origin X", "-1234.500"},
        // The view keeps its own colour for a text the colour parser rejects.
        {"color", "not a colour", nullptr, "#637080"},
        {"color", "#a1b2c3", nullptr, "#a1b2c3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Cleared before the window opens, so a case sees its own key and nothing left by the case
        // before it.
        QSettings().clear();
        QSettings().setValue(QStringLiteral("grid/") + c.key, c.stored);
        ruvo::MainWindow& main = shown({});
        withDialog(main, QStringLiteral("Grid…"), [&](QDialog& dialog) {
            if (c.box) {
                // The box's text is compared and not its value, so the three decimals are checked
                // too.
                EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>(QString::fromUtf8(c.box))->text(), c.shown);
            } else {
                // The colour is shown as a button's text, so the buttons are searched for that
                // text and one match is enough.
                bool found = false;
                for (QPushButton* button : dialog.findChildren<QPushButton*>())
                    found = found || button->text() == c.shown;
                EXPECT_TRUE(found);
            }
        });
        window.reset();
    }
}

TEST_F(SettingsWindowTest, NavigationSpeedsRestoreAndStore)
{
    // Stored before the window opens, because the speeds are read at its start. The zoom speed
    // lies above its limit on purpose.
    QSettings().setValue(QStringLiteral("camera/orbitSpeed"), 2.5);
    QSettings().setValue(QStringLiteral("camera/zoomSpeed"), 9.0); // held at 5 by the view
    ruvo::MainWindow& main = shown({});
    const auto box = [](QDialog& dialog, const char* name) {
        return dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    };

    // Restore Defaults, then Cancel: nothing changes.
    withDialog(main, QStringLiteral("Camera Controls…"), [&](QDialog& dialog) {
        EXPECT_EQ(box(dialog, "orbitSpeed")->text(), QStringLiteral("2.50 ×"));
        EXPECT_EQ(box(dialog, "zoomSpeed")->text(), QStringLiteral("5.00 ×"));
        EXPECT_EQ(box(dialog, "panSpeed")->text(), QStringLiteral("1.00 ×"));
        // Restore Defaults changes the boxes in the dialog; Cancel must then leave the view and
        // the store at 2.5.
        press(dialog, QDialogButtonBox::RestoreDefaults);
        EXPECT_EQ(box(dialog, "orbitSpeed")->text(), QStringLiteral("1.00 ×"));
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(main.viewport->cameraState->orbitSpeed, 2.5);
    EXPECT_EQ(QSettings().value(QStringLiteral("camera/orbitSpeed")).toDouble(), 2.5);

    // Typed values and OK reach the view and the store.
    withDialog(main, QStringLiteral("Camera Controls…"), [&](QDialog& dialog) {
        // One speed is typed and the other stepped with a key, so both ways of entering a value
        // are followed through OK. Up takes the pan speed from 1.0 to 1.1.
        type(box(dialog, "orbitSpeed"), QStringLiteral("0.7"));
        QTest::keyClick(box(dialog, "panSpeed"), Qt::Key_Up); // steps of 0.1
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_DOUBLE_EQ(main.viewport->cameraState->orbitSpeed, 0.7);
    EXPECT_DOUBLE_EQ(main.viewport->cameraState->panSpeed, 1.1);
    EXPECT_DOUBLE_EQ(QSettings().value(QStringLiteral("camera/orbitSpeed")).toDouble(), 0.7);
    // The zoom speed was not touched in the dialog, yet OK writes it as well: the stored 9 is
    // replaced by the 5 that the view was using.
    EXPECT_DOUBLE_EQ(QSettings().value(QStringLiteral("camera/zoomSpeed")).toDouble(), 5.0);

    // The next start reads them back.
    window.reset();
    // The first window is gone by now, so the store is what carries the two speeds over to this
    // one.
    ruvo::MainWindow& again = shown({});
    EXPECT_DOUBLE_EQ(again.viewport->cameraState->orbitSpeed, 0.7);
    EXPECT_DOUBLE_EQ(again.viewport->cameraState->panSpeed, 1.1);
}

TEST_F(SettingsWindowTest, EveryCommandHasOneIdInBothLanguages)
{
    // The ids are copied out as strings before the window is reset, because its actions go with
    // it.
    const auto ids = [&](bool english) {
        QStringList found;
        for (QAction* each : open(english).findChildren<QAction*>())
            if (!each->property("commandId").toString().isEmpty())
                found.append(each->property("commandId").toString());
        window.reset();
        return found;
    };
    const QStringList english = ids(true);
    const QStringList chinese = ids(false);
    // The lists are compared position by position, so equal lengths are required first; otherwise
    // the loop could read past the end of the Chinese list.
    ASSERT_EQ(english.size(), chinese.size());
    QStringList differing;
    // All differences are gathered before the check, so one failure reports the full set of pairs.
    for (qsizetype i = 0; i < english.size(); ++i)
        if (english[i] != chinese[i])
            differing.append(english[i] + QStringLiteral(" | ") + chinese[i]);
    EXPECT_TRUE(differing.isEmpty()) << differing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("Add U Control Row…")));
    EXPECT_TRUE(english.contains(QStringLiteral("Add V Control Row…")));
}

TEST_F(SettingsWindowTest, ACustomKeyOutlivesASwitchOfTheInterfaceLanguage)
{
    // The command id names the editor in the dialog, and the object name finds the action in the
    // window. One case saves in English and reads in Chinese, the other goes the opposite way.
    const struct {
        bool savedInEnglish;
        const char* command;
        const char* objectName;
        Qt::Key key;
    } cases[] = {{true, "Add U Control Row…", "surfaceInsertNurbsKnotU", Qt::Key_F7},
        {false, "Add V Control Row…", "surfaceInsertNurbsKnotV", Qt::Key_F8}};
    for (const auto& c : cases) {
        const QString id = QString::fromUtf8(c.command);
        ruvo::MainWindow& saving = shownEmpty(c.savedInEnglish, QSize(1440, 900));
        withDialog(saving, QStringLiteral("Shortcuts…"), [&](QDialog& dialog) {
            // The editor is looked up under the same id in either language, so a translated id
            // would already fail here.
            auto* editor = dialog.findChild<QKeySequenceEdit*>(QStringLiteral("shortcut_") + id);
            ASSERT_NE(editor, nullptr) << c.command;
            dialog.findChild<QScrollArea*>()->ensureWidgetVisible(editor);
            editor->setFocus();
            QTest::keyClick(editor, c.key);
            press(dialog, QDialogButtonBox::Ok);
        });
        // The key must work in the window that saved it before the test asks whether it survives a
        // restart.
        ASSERT_EQ(saving.command(QString::fromLatin1(c.objectName))->shortcut(), QKeySequence(c.key)) << c.command;
        window.reset();

        // The next start runs in the other language.
        ruvo::MainWindow& next = shownEmpty(!c.savedInEnglish, QSize(1440, 900));
        // A start that cannot read its shortcut record says so in the status bar, so an empty
        // message shows that the record was accepted.
        EXPECT_EQ(next.statusBar()->currentMessage(), QString()) << c.command;
        EXPECT_EQ(next.shortcutProfileName, QStringLiteral("Custom")) << c.command;
        EXPECT_EQ(next.command(QString::fromLatin1(c.objectName))->shortcut(), QKeySequence(c.key)) << c.command;
        window.reset();
    }
}

TEST_F(SettingsWindowTest, AKeyIsClearedWithTheEditorsClearButton)
{
    ruvo::MainWindow& main = shown({});
    withDialog(main, QStringLiteral("Shortcuts…"), [&](QDialog& dialog) {
        auto* editor = dialog.findChild<QKeySequenceEdit*>(QStringLiteral("shortcut_Make Group"));
        ASSERT_NE(editor, nullptr);
        dialog.findChild<QScrollArea*>()->ensureWidgetVisible(editor);
        // Lets the scroll take effect before the clear button is looked for and clicked.
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->keySequence(), QKeySequence(Qt::Key_G));
        QToolButton* clear = nullptr;
        // The clear button is a tool button inside the editor's line edit and shows while there is
        // text, so the visible one is taken.
        for (QToolButton* button : editor->findChild<QLineEdit*>()->findChildren<QToolButton*>())
            if (button->isVisible())
                clear = button;
        ASSERT_NE(clear, nullptr);
        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_TRUE(editor->keySequence().isEmpty());
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(main.shortcutProfileName, QStringLiteral("Custom"));
    // The cleared key has to reach the action itself, not just the editor; an empty shortcut must
    // be kept and not fall back to G.
    for (QAction* each : main.findChildren<QAction*>())
        if (each->property("commandId").toString() == QStringLiteral("Make Group"))
            EXPECT_TRUE(each->shortcut().isEmpty());
}

TEST_F(SettingsWindowTest, ADamagedShortcutRecordStaysUntilAProfileOfTheUsersOwnIsSaved)
{
    // The text is well-formed JSON, but its version is 2, where the record written at the end of
    // this test has 3. The start must report it as unreadable and leave its bytes alone.
    const QByteArray damaged = "{\"version\":2,\"active\":\"mine\",\"profiles\":{\"mine\":{\"Save\":\"F2\"}}}";
    QSettings().setValue(QStringLiteral("shortcutProfilesV3"), damaged);
    QSettings().sync();
    const QString backup = QFileInfo(QSettings().fileName()).absolutePath() + QStringLiteral("/shortcutProfilesV3.damaged");
    // A copy left by an earlier run would make the checks for its absence and its content
    // meaningless.
    QFile::remove(backup);
    ruvo::MainWindow& main = shown({});
    EXPECT_EQ(main.statusBar()->currentMessage(),
        QStringLiteral("Cannot read saved shortcut profiles; using built-in defaults. Existing settings were preserved."));

    // OK on the built-in profile without a change writes nothing.
    withDialog(main, QStringLiteral("Shortcuts…"), [&](QDialog& dialog) { press(dialog, QDialogButtonBox::Ok); });
    EXPECT_EQ(QSettings().value(QStringLiteral("shortcutProfilesV3")).toByteArray(), damaged);
    EXPECT_FALSE(QFile::exists(backup));

    // A profile of the user's own replaces it, once its bytes are kept beside the settings.
    withDialog(main, QStringLiteral("Shortcuts…"), [&](QDialog& dialog) {
        auto* editor = dialog.findChild<QKeySequenceEdit*>(QStringLiteral("shortcut_Save"));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_F2);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(main.shortcutProfileName, QStringLiteral("Custom"));
    // The kept copy is compared byte for byte with the old record, so it must be the raw text and
    // not a rewritten form of it.
    QFile kept(backup);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    const QJsonObject record
        = QJsonDocument::fromJson(QSettings().value(QStringLiteral("shortcutProfilesV3")).toByteArray()).object();
    // The damaged record also gave Save the key F2, so that key alone would prove little. The
    // version, the active name and the path through the "Custom" profile show that a new record
    // was written.
    EXPECT_EQ(record.value(QStringLiteral("version")).toInt(), 3);
    EXPECT_EQ(record.value(QStringLiteral("active")).toString(), QStringLiteral("Custom"));
    EXPECT_EQ(record.value(QStringLiteral("profiles")).toObject().value(QStringLiteral("Custom")).toObject()
                  .value(QStringLiteral("Save")).toString(),
        QStringLiteral("F2"));
}

TEST_F(SettingsWindowTest, ReleasingOrRestrictingTheHiddenCacheKeepsTheShownObjects)
{
    // The two ways the performance dialog lets hidden geometry go.
    const struct {
        const char* name;
        std::function<void(SettingsWindowTest&, QDialog&)> act;
    } cases[] = {
        {"release now",
            [](SettingsWindowTest&, QDialog& dialog) {
                auto* status = dialog.findChild<QLabel*>(QStringLiteral("performanceResourceStatus"));
                EXPECT_TRUE(status->text().contains(QStringLiteral("Hidden cache: 1 objects / "))) << status->text().toStdString();
                // The button works at once: the status text and the validation cache are checked
                // while the dialog is still open, and Cancel afterwards must not undo the release.
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("clearGeometryCache")), Qt::LeftButton);
                EXPECT_TRUE(status->text().contains(QStringLiteral("Hidden cache: 0 objects / 0.0 MiB")))
                    << status->text().toStdString();
                EXPECT_EQ(ruvo::exactValidationCacheReport().value(QStringLiteral("used_bytes")).toDouble(), 0.0);
                press(dialog, QDialogButtonBox::Cancel);
            }},
        {"no hidden geometry kept",
            [](SettingsWindowTest&, QDialog& dialog) {
                auto* retain = dialog.findChild<QCheckBox*>(QStringLiteral("retainHiddenGeometry"));
                dialog.findChild<QScrollArea*>()->ensureWidgetVisible(retain);
                // On its box: the row's free width beyond the label takes no click.
                QTest::mouseClick(retain, Qt::LeftButton, {}, QPoint(6, retain->height() / 2));
                // One click has to leave the box unchecked, so it must have started checked; the
                // setting then takes effect through OK.
                ASSERT_FALSE(retain->isChecked());
                press(dialog, QDialogButtonBox::Ok);
            }},
    };
    for (const auto& c : cases) {
        // The second case stores a changed performance setting, so the group is removed before a
        // window opens and both cases start from the defaults.
        QSettings().remove(QStringLiteral("performance"));
        ruvo::MainWindow& main = shown({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0)});
        ruvo::Viewport& view = *main.viewport;
        view.selectObject(QStringLiteral("b"));
        command(main, "hideSelected");
        settle();
        // The two counts differ: the list holds the object still drawn, while objectCount() falls
        // to 0 once the hidden geometry is released. Both are 1 here, for "a" shown and "b"
        // hidden.
        ASSERT_EQ(view.sceneRenderer.objects.size(), 1u) << c.name;
        ASSERT_EQ(view.sceneRenderer.objectCount(), 1u) << c.name;
        // Kept to show later that the visible object still has the same mesh; a rebuilt one could
        // look alike but carry another serial.
        const std::int64_t shownSerial = view.sceneRenderer.objects[0].meshSerial;
        // Set to the current revision by hand, so that the -1 expected below must come from the
        // release and cannot be a leftover starting value.
        view.renderers.pickSceneRevision = static_cast<std::int64_t>(main.document.revision());

        withDialog(main, QStringLiteral("Performance / CPU Threads…"), [&](QDialog& dialog) { c.act(*this, dialog); });
        EXPECT_EQ(view.sceneRenderer.objectCount(), 0u) << c.name;
        EXPECT_EQ(view.renderers.pickSceneRevision, -1) << c.name;
        ASSERT_EQ(view.sceneRenderer.objects.size(), 1u) << c.name;
        EXPECT_EQ(view.sceneRenderer.objects[0].meshSerial, shownSerial) << c.name;

        // Shown again, the object is built anew: nothing of it was kept.
        ruvo::PerformanceLog::instance().setEnabled(true);
        // Cleared just before the object is shown again, so the counters cover that one step and
        // not the building of the scene.
        ruvo::PerformanceLog::instance().clear();
        command(main, "unhideLast");
        settle();
        EXPECT_EQ(view.sceneRenderer.objects.size(), 2u) << c.name;
        const QMap<QString, double> counters = ruvo::PerformanceLog::instance().countersSnapshot();
        // No hit and exactly one miss mean that "b" was meshed anew while "a", still held, was
        // not.
        EXPECT_EQ(counters.value(QStringLiteral("hidden_mesh_cache_hits")), 0.0) << c.name;
        EXPECT_EQ(counters.value(QStringLiteral("mesh_cache_misses")), 1.0) << c.name;
        // The log is shared by the whole process, so it is switched off again before the next
        // case.
        ruvo::PerformanceLog::instance().setEnabled(false);
        window.reset();
    }
}
