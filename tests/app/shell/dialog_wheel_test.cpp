// The dialogs of the Settings and Tools menus, opened from a shown window and
// shortened as on a small screen: a wheel notch over each of their spin boxes,
// lists and sliders scrolls what holds it and changes no value; a field that
// was clicked into takes the wheel.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/modal_steps.h"
#include "tests/support/system_wheel.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

namespace {

using varno_test::waitUntil;

class DialogWheelTest : public shell_test::ShownWindowTest {
protected:
    // The window's command whose object name, command id or text this is.
    static QAction* commandNamed(ruvo::MainWindow& main, const QString& name)
    {
        for (QAction* each : main.findChildren<QAction*>())
            if (each->objectName() == name || each->property("commandId").toString() == name || each->text() == name)
                return each;
        return nullptr;
    }

    // Shortens the dialog, turns the wheel over what it holds, and says what changed.
    static void sweep(QWidget& dialog)
    {
        dialog.resize(dialog.width(), std::min(dialog.height(), 420));
        QCoreApplication::processEvents();
        for (const int angle : {-120, 120}) {
            const varno_test::WheelSweep done = varno_test::wheelOverValuedControls(&dialog, angle);
            EXPECT_GT(done.turned, 0);
            EXPECT_TRUE(done.changed.isEmpty()) << done.changed.join(QStringLiteral(", ")).toStdString();
        }
    }
};

TEST_F(DialogWheelTest, TheWheelChangesNoValueInTheSettingsDialogs)
{
    ruvo::MainWindow& main = shown({});
    // The tool visibility and shortcut dialogs scroll check boxes and key fields, and their one list starts with the focus.
    const std::pair<const char*, const char*> dialogs[] = {{"autosaveSettings", "autosaveSettingsDialog"},
        {"performanceSettings", "performanceSettingsDialog"}, {"cursorSettings", "cursorSettingsDialog"},
        {"navigationSettings", "navigationSettingsDialog"}, {"Snapping…", "snapSettingsDialog"},
        {"Grid…", "gridSettingsDialog"}};
    for (const auto& [command, dialog] : dialogs) {
        SCOPED_TRACE(command);
        QAction* entry = commandNamed(main, QString::fromUtf8(command));
        ASSERT_TRUE(entry);
        varno_test::ModalSteps steps;
        steps.then(QString::fromLatin1(dialog), [](QWidget& shown) {
            sweep(shown);
            static_cast<QDialog&>(shown).reject();
        });
        entry->trigger();
        EXPECT_TRUE(steps.done()) << "waiting for " << steps.waitingFor().toStdString();
    }
}

TEST_F(DialogWheelTest, ThePhotoFormScrollsUnderTheWheelUntilAFieldIsClickedInto)
{
    ruvo::MainWindow& main = shown({});
    commandNamed(main, QStringLiteral("modelFromPhoto"))->trigger();
    auto* form = main.findChild<QDialog*>(QStringLiteral("photoFormDialog"));
    ASSERT_TRUE(form && waitUntil([&] { return form->isVisible(); }, 5000));
    sweep(*form);

    auto* field = form->findChild<QAbstractSpinBox*>();
    ASSERT_TRUE(field);
    QScrollBar* bar = varno_test::barWithRoomBelow(field);
    ASSERT_TRUE(bar) << "the shortened form must scroll";
    const int scrolled = bar->value();
    const QString typed = field->text();
    varno_test::turnWheel(field, field->rect().center(), -120);
    EXPECT_GT(bar->value(), scrolled);
    EXPECT_EQ(field->text(), typed);

    ASSERT_TRUE(varno_test::scrolledIntoView(field));
    QApplication::setActiveWindow(form);
    QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());
    const QString before = field->text();
    varno_test::turnWheel(field, field->rect().center(), 120);
    EXPECT_NE(field->text(), before);
    form->close();
}

} // namespace
