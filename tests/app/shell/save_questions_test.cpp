// Every save of the main window through its real dialogs: a name typed
// without the extension, or with another one, over the file that the command
// would write is asked about under that file's own name, and "No" leaves the
// file as it was with nothing rendered or written.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/save_answers.h"
#include "tests/support/scoped_env.h"

#include "app/dialogs/shell_dialogs.h"
#include "model/document/project_file.h"
#include "platform/file_name_fit.h"
#include "tests/support/wait_until.h"
#include "viewport/widget/viewport_presentation_state.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QScrollArea>
#include <QTabWidget>

namespace {

using varno_test::asTyped;
using varno_test::checkTakenNames;
using varno_test::clickLater;
using varno_test::endingIn;
using varno_test::ModalSteps;

// Drives the window's save commands through the real file dialogs. The earlier tests hand
// `checkTakenNames` an extension, the rule that turns a typed name into the written one, and a
// callback that starts the save. Where needed they add steps to queue before the file dialog,
// steps for after it, and a check that nothing was produced. The last test instead queues its own
// `ModalSteps`, lets the saves go through and reads the folder back. `window()` must come first in
// a test, because it clears the dialog hooks that `recordMessages()` then partly fills.
class SaveQuestionsTest : public shell_test::ShownWindowTest {
protected:
    ruvo::MainWindow& window()
    {
        ruvo::MainWindow& main = shown({wt::box(QStringLiteral("box"), -100, -100, 0, 200, 200, 300)});
        ruvo::shellDialogs() = {}; // the real dialogs, every one
        return main;
    }

    // A button of the window, scrolled into sight and clicked.
    static void press(ruvo::MainWindow& main, const char* name)
    {
        // A missing button ends only this helper, since `ASSERT_TRUE` returns from the function it
        // stands in; the calling test goes on with the failure recorded.
        auto* button = main.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        // The walk goes on past the first scroll area, so a button inside nested ones is brought
        // into view in each of them.
        for (QWidget* up = button->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(button);
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The menu entry with this text.
    static QAction* entry(ruvo::MainWindow& main, const QString& text)
    {
        // The text has to match exactly, down to the single character "…" at the end of entries
        // such as "Save as…". This helper returns a value, so it reports a miss with
        // `ADD_FAILURE`, as `ASSERT_TRUE` works only in void functions.
        for (QAction* action : main.findChildren<QAction*>())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    // Message boxes recorded in `messages` and answered OK, the file dialogs still the real ones.
    void recordMessages()
    {
        // Only the message hook is set, so this has to run after `window()`, which would empty it
        // again. Each box becomes one "title: text" entry, which lets a test show that no box came
        // up by checking that the list is empty.
        ruvo::shellDialogs().message = [this](QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            messages.append(title + QStringLiteral(": ") + text);
            return QMessageBox::Ok;
        };
    }

    static QDialog* renderSession()
    {
        // A session window that was closed but not yet deleted is still a top-level widget, so
        // visibility decides whether a session counts as open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("unrealSession") && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }
};

TEST_F(SaveQuestionsTest, SaveAsAsksAboutTheProjectFileItWrites)
{
    ruvo::MainWindow& main = window();
    const QString title = main.windowTitle();
    checkTakenNames({QStringLiteral("ruvo"), endingIn(QStringLiteral("ruvo")),
        [&] { entry(main, QStringLiteral("Save as…"))->trigger(); }, {}, {},
        [&] { EXPECT_EQ(main.windowTitle(), title); }}); // still the untitled project
}

TEST_F(SaveQuestionsTest, ARenderImageIsRenderedOnlyAfterItsNameIsSettled)
{
    ruvo::MainWindow& main = window();
    checkTakenNames({QStringLiteral("png"), endingIn(QStringLiteral("png")),
        [&] {
            // All cases share one window, so a report left from one case would fail the emptiness
            // check of the next.
            main.viewport->presentationState->exportReport = {}; // the report of an earlier case's export
            command(main, "exportRenderImage");
        },
        [](ModalSteps& steps) {
            steps.then(QStringLiteral("renderExportDialog"), [](QWidget& dialog) {
                auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
                // Taken by count rather than by a fixed index, so sizes added ahead of the last
                // one leave the choice as it is.
                sizes->setCurrentIndex(sizes->count() - 1); // 640 × 360
                auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("renderExportEngine"));
                engine->setCurrentIndex(0); // as the live view
                clickLater(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
            });
        },
        {}, [&] { EXPECT_TRUE(main.viewport->presentationExportReport().isEmpty()); }});
}

TEST_F(SaveQuestionsTest, APhotorealStillStartsNoRendererUntilItsNameIsSettled)
{
    ruvo::MainWindow& main = window();
    QTemporaryDir reports;
    const QString report = reports.filePath(QStringLiteral("session.txt"));
    // The report path lies in an empty folder and the test does not create the file, so its
    // presence would show that the renderer wrote it. Both passes of the loop use the same path,
    // so a file from the first would fail the second as well.
    varno_test::ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    varno_test::ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    for (const bool cinematic : {false, true}) {
        SCOPED_TRACE(cinematic ? "cinematic" : "photoreal");
        checkTakenNames({QStringLiteral("png"), endingIn(QStringLiteral("png")),
            [&] {
                main.runGuarded([&] {
                    main.openUnrealRender(true, cinematic, false, QStringLiteral(VARNO_FAKE_UNREAL_RENDERER));
                });
            },
            {}, {},
            [&] {
                EXPECT_EQ(renderSession(), nullptr);
                EXPECT_FALSE(QFileInfo::exists(report)); // the renderer never ran
            }});
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(SaveQuestionsTest, ACustomMaterialAsksAboutItsMaterialFile)
{
    ruvo::MainWindow& main = window();
    main.showMaterialLibrary(false);
    settle();
    checkTakenNames({QStringLiteral("varmat"), endingIn(QStringLiteral("varmat")), [&] { press(main, "materialSave"); }});
}

TEST_F(SaveQuestionsTest, TheDiagnosticsAskAboutTheirJsonFile)
{
    ruvo::MainWindow& main = window();
    main.showRenderSettings();
    settle();
    // A tab widget shows only its current page, so the third tab is selected and settled before
    // the button is pressed. The index has to follow if the tabs are reordered.
    main.findChild<QTabWidget*>(QStringLiteral("renderSettingsTabs"))->setCurrentIndex(2);
    settle();
    checkTakenNames({QStringLiteral("json"), endingIn(QStringLiteral("json")), [&] { press(main, "renderGpuDiagnostics"); },
        [](ModalSteps& steps) {
            steps.then({}, [](QWidget& box) {
                // The return inside the loop ends the step at the first match, so the failure
                // below is reached only when no button carries that text.
                for (QAbstractButton* button : box.findChildren<QAbstractButton*>())
                    if (button->text() == QStringLiteral("Save diagnostics…"))
                        return clickLater(button);
                ADD_FAILURE() << "no save button on " << box.metaObject()->className();
            });
        }});
}

// The performance log and the shortcuts are written under the name as the
// dialog gives it, with no suffix of their own.
TEST_F(SaveQuestionsTest, ThePerformanceLogAndShortcutsAskOnlyAboutTheNameTheyWrite)
{
    ruvo::MainWindow& main = window();
    checkTakenNames({QStringLiteral("json"), asTyped(QString()),
        [&] { entry(main, QStringLiteral("Save Performance Log…"))->trigger(); }});
    checkTakenNames({QStringLiteral("json"), asTyped(QString()),
        [&] { entry(main, QStringLiteral("Keyboard Shortcuts…"))->trigger(); },
        [](ModalSteps& steps) {
            steps.then(QStringLiteral("shortcutsDialog"), [](QWidget& dialog) {
                for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                    if (button->text() == QStringLiteral("Export…"))
                        return clickLater(button);
                ADD_FAILURE() << "no export button";
            });
        },
        [](ModalSteps& steps) {
            // The shortcuts dialog is still open once the file dialog has gone, so it is met a
            // second time and closed here.
            steps.then(QStringLiteral("shortcutsDialog"), [](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
        }});
}

// The longest name the file system takes, 255 bytes of UTF-8 with the
// extension: "a"s, then 視 of three bytes each.
QString longestName(const QString& extension)
{
    // One byte goes to the dot, and the extension is counted in characters, which equals its bytes
    // only for ASCII. For "ruvo", room is 250: one "a" and 83 characters of three bytes make 250,
    // and ".ruvo" brings it to 255. For "png", room is 251: two "a" and 83 characters, then four
    // bytes more.
    const int room = 255 - 1 - int(extension.size());
    return QString(room % 3, QLatin1Char('a')) + QString(room / 3, QChar(0x8996)) + QLatin1Char('.') + extension;
}

// Names up to the longest the file system takes are written as typed: a
// project saved as one and saved again keeps a backup that fits beside it,
// and a material, a render image and a 4K still are written under one.
TEST_F(SaveQuestionsTest, TheLongestNamesTheFileSystemTakesAreSavedAndSavedAgain)
{
    ruvo::MainWindow& main = window();
    recordMessages();
    const QString see(QChar(0x8996));
    int added = 0;
    // The names take 239, 245 and 255 bytes. Adding ".bak" gives 243 and 249, which still fit, but
    // 259 for the last, so the backup's path is asked of `siblingPath` below instead of being
    // built by appending.
    for (const QString& name : {see.repeated(78) + QStringLiteral(".ruvo"), see.repeated(80) + QStringLiteral(".ruvo"),
             longestName(QStringLiteral("ruvo"))}) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        ModalSteps steps;
        // Queued before the command starts, because the checks right after `trigger()` count on
        // the dialog having come and gone within that call.
        steps.then(QStringLiteral("saveFileDialog"), [path](QWidget& modal) { varno_test::typeSaveName(modal, path); });
        entry(main, QStringLiteral("Save as…"))->trigger();
        ASSERT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        // Read before the second save replaces the file. The window keeps its project from pass to
        // pass, so the count grows and is compared with itself: if the first save holds 1 object,
        // the second holds 2 and the backup 1.
        const std::size_t saved = ruvo::loadProjectFile(path).objects.size();
        main.document.add(wt::box(QStringLiteral("more %1").arg(++added), 300, 300, 0, 100, 100, 100));
        // The shortcut reaches only the active window, and the file dialog has just taken that
        // place.
        QApplication::setActiveWindow(&main);
        QTest::keyClick(main.viewport, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_FALSE(main.document.isModified());
        EXPECT_EQ(ruvo::loadProjectFile(path).objects.size(), saved + 1);
        const QString backup = ruvo::siblingPath(path, QStringLiteral(".bak"));
        EXPECT_EQ(ruvo::loadProjectFile(backup).objects.size(), saved);
        QStringList both{name, QFileInfo(backup).fileName()};
        // A shortened backup name may sort on either side of the project's, so the expected list
        // is sorted too. Comparing the whole folder also shows that no temporary file stays
        // behind.
        both.sort();
        EXPECT_EQ(varno_test::filesIn(folder.path()), both);
    }

    main.showMaterialLibrary(false);
    settle();
    // Kept apart from the folder each save writes to, whose listing must hold the saved file
    // alone.
    QTemporaryDir reports;
    varno_test::ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    varno_test::ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", reports.filePath(QStringLiteral("session.txt")).toUtf8());
    const struct {
        const char* what;
        QString extension;
        std::function<void()> start;
        std::function<void(ModalSteps&)> before;
    } saves[] = {
        {"material", QStringLiteral("varmat"), [&] { press(main, "materialSave"); }, {}},
        {"render image", QStringLiteral("png"), [&] { command(main, "exportRenderImage"); },
            [](ModalSteps& steps) {
                steps.then(QStringLiteral("renderExportDialog"), [](QWidget& dialog) {
                    auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
                    sizes->setCurrentIndex(sizes->count() - 1); // 640 × 360
                    dialog.findChild<QComboBox*>(QStringLiteral("renderExportEngine"))->setCurrentIndex(0);
                    clickLater(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
                });
            }},
        {"4K still", QStringLiteral("png"),
            [&] { main.runGuarded([&] { main.openUnrealRender(true, false, false, QStringLiteral(VARNO_FAKE_UNREAL_RENDERER)); }); },
            {}},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.what);
        QTemporaryDir folder;
        const QString name = longestName(save.extension);
        // Checks `longestName` for this extension, so that a shorter name can't let the case pass
        // without testing the limit.
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        const QString path = folder.filePath(name);
        ModalSteps steps;
        // Only the render image has a dialog ahead of the file dialog; its step is queued first
        // because the steps are expected in order.
        if (save.before)
            save.before(steps);
        steps.then(QStringLiteral("saveFileDialog"), [path](QWidget& modal) { varno_test::typeSaveName(modal, path); });
        save.start();
        ASSERT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
        // The file may arrive after the command returns, so this waits up to a minute for the
        // session window to go and the file to have content. `QFileInfo` is built anew on each
        // poll, as one object would keep its cached size; a file not there yet counts as size 0.
        EXPECT_TRUE(varno_test::waitUntil([&] { return !renderSession() && QFileInfo(path).size() > 0; }, 60000));
        EXPECT_EQ(varno_test::filesIn(folder.path()), QStringList{name});
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

} // namespace
