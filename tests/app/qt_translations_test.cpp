// Qt's own texts follow the interface language as the program's start-up
// sets it: the main window's close prompt and the file dialog, shown for real.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"
#include "app/shell/startup.h"
#include "tests/support/when_modal.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using varno_test::whenModal;

TEST(QtTranslations, StandardButtonsAndFileDialogsSpeakTheInterfaceLanguage)
{
    QSettings().clear();
    ruvo::shellDialogs() = {};
    ASSERT_TRUE(ruvo::installQtTranslations(false)) << "qt6-translations-l10n is not installed";
    ruvo::MainWindow window;
    window.show();
    window.document.add(ruvo::Entity(ruvo::EntityKind::Rectangle));

    // Closing asks Save / Discard / Cancel in Qt's own Chinese words.
    QStringList buttons;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            buttons.append(button->text());
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join(' ').toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")));
    EXPECT_FALSE(buttons.contains(QStringLiteral("Discard")));

    // Save As shows the file dialog with its labels translated.
    QStringList labels;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labels.append(label->text());
        dialog->reject();
    });
    EXPECT_FALSE(window.saveProject(true));
    EXPECT_FALSE(labels.contains(QStringLiteral("File &name:"))) << labels.join(' ').toStdString();
    EXPECT_FALSE(labels.filter(QStringLiteral("檔案")).isEmpty()) << labels.join(' ').toStdString();
    window.document.markSaved();
}

} // namespace
