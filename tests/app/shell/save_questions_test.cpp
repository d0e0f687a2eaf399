// Every save of the main window through its real dialogs: a name typed
// without the extension, or with another one, over the file that the command
// would write is asked about under that file's own name, and "No" leaves the
// file as it was with nothing rendered or written.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/save_answers.h"
#include "tests/support/scoped_env.h"

#include "app/dialogs/shell_dialogs.h"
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
        auto* button = main.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        for (QWidget* up = button->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(button);
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The menu entry with this text.
    static QAction* entry(ruvo::MainWindow& main, const QString& text)
    {
        for (QAction* action : main.findChildren<QAction*>())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    static QDialog* renderSession()
    {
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
            main.viewport->presentationState->exportReport = {}; // the report of an earlier case's export
            command(main, "exportRenderImage");
        },
        [](ModalSteps& steps) {
            steps.then(QStringLiteral("renderExportDialog"), [](QWidget& dialog) {
                auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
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
    main.findChild<QTabWidget*>(QStringLiteral("renderSettingsTabs"))->setCurrentIndex(2);
    settle();
    checkTakenNames({QStringLiteral("json"), endingIn(QStringLiteral("json")), [&] { press(main, "renderGpuDiagnostics"); },
        [](ModalSteps& steps) {
            steps.then({}, [](QWidget& box) {
                for (QAbstractButton* button : box.findChildren<QAbstractButton*>())
                    if (button->text() == QStringLiteral("Save diagnostics…"))
                        return clickLater(button);
                ADD_FAILURE() << "no save button on " << box.metaObject()->className();
            });
        }});
}

// These write the name as the dialog gives it; a file is asked about only
// where that name is taken.
TEST_F(SaveQuestionsTest, ThePerformanceLogAndShortcutsAskOnlyAboutTheNameTheyWrite)
{
    ruvo::MainWindow& main = window();
    checkTakenNames({QStringLiteral("json"), asTyped(QStringLiteral("json")),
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
            steps.then(QStringLiteral("shortcutsDialog"), [](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
        }});
}

} // namespace
