// The Edit menu's clipboard, array and dissolve commands reach the viewport.
#include "shell_test_support.h"

#include "app/dialogs/shell_dialogs.h"
#include "viewport/widget/viewport.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QMimeData>
#include <QSpinBox>

using shell_test::WindowTest;

namespace {

QAction* byCommandId(const ruvo::MainWindow& window, const QString& id)
{
    for (QAction* each : window.findChildren<QAction*>())
        if (each->property("commandId").toString() == id)
            return each;
    return nullptr;
}

ruvo::Entity box(const QString& id)
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = id;
    e.width = 100;
    e.depth = 100;
    e.height = 100;
    return e;
}

TEST_F(WindowTest, LinearArrayDialogMakesTheCopiesOrDoesNothingOnCancel)
{
    auto& main = withProject({box(QStringLiteral("b"))});
    main.viewport->selectObjects({QStringLiteral("b")});
    int shown = 0;
    bool accept = false;
    ruvo::shellDialogs().dialog = [&](QDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Linear Array · equal spacing"));
        auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
        EXPECT_EQ(copies->value(), 3);
        EXPECT_EQ(copies->maximum(), 1000);
        EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("spacingX"))->value(), 600.0);
        copies->setValue(2);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("spacingZ"))->setValue(250.5);
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    QAction* entry = byCommandId(main, QStringLiteral("Linear copy array…"));
    ASSERT_TRUE(entry && entry->isEnabled());
    entry->trigger();
    EXPECT_EQ(main.document.data().objects.size(), 1u);
    accept = true;
    entry->trigger();
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(main.document.data().objects.size(), 3u);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Linear copy array"));
    EXPECT_NEAR(main.document.data().objects.back().position.z, 501.0, 1e-9);
}

TEST_F(WindowTest, PasteOfForeignClipboardDataShowsTheRefusal)
{
    auto& main = withProject({box(QStringLiteral("b"))});
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("just words"));
    QGuiApplication::clipboard()->setMimeData(mime);
    QAction* paste = byCommandId(main, QStringLiteral("Paste"));
    ASSERT_TRUE(paste && paste->isEnabled());
    paste->trigger();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.back().endsWith(QStringLiteral("Clipboard has no varno geometry")))
        << messages.back().toStdString();
    EXPECT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_TRUE(byCommandId(main, QStringLiteral("Dissolve selected edges"))->isEnabled());
}

} // namespace
