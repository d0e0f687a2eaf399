#pragma once

// A shown main window whose dialogs the test answers, and File menu entries
// reached by clicking the menu bar and the entry as a user would.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>

namespace import_test {

class ImportWindowTest : public shell_test::ShownWindowTest {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        ruvo::shellDialogs().openFileName = [this](QWidget*, const QString& title, const QString& filter) {
            fileDialogs.append(title + QStringLiteral(" | ") + filter);
            return chosenFile;
        };
        ruvo::shellDialogs().dialog = [this](QDialog& dialog) {
            if (!answerDialog)
                return int(QDialog::Rejected);
            // Shown for real, so clicks land where the user's would.
            dialog.show();
            varno_test::waitUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }, 5000);
            QCoreApplication::processEvents();
            return answerDialog(dialog);
        };
    }

    // Clicks File on the menu bar, then the entry with this object name.
    void clickFileEntry(ruvo::MainWindow& main, const char* objectName)
    {
        QMenuBar* bar = main.menuBar();
        QAction* file = bar->actions().at(0);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file).center());
        QMenu* menu = file->menu();
        ASSERT_TRUE(varno_test::waitUntil([&] { return menu->isVisible(); }, 5000));
        QAction* entry = main.command(QString::fromLatin1(objectName));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        QTest::mouseMove(menu, menu->actionGeometry(entry).center());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
        varno_test::waitUntil([&] { return !menu->isVisible(); }, 5000);
    }

    // Clicks a push button found by its text or object name inside `parent`.
    template <class Button>
    static void clickButton(QWidget& parent, const QString& nameOrText)
    {
        for (Button* button : parent.findChildren<Button*>())
            if (button->objectName() == nameOrText || button->text() == nameOrText) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << nameOrText.toStdString();
    }

    QString chosenFile;
    QStringList fileDialogs;
    std::function<int(QDialog&)> answerDialog;
};

} // namespace import_test
