#include "tests/app/shell/shown_window_support.h"

#include "app/shell/main_window.h"
#include "app/shell/shell_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using shell_test::ShownWindowTest;

class RenderMenuTest : public ShownWindowTest {
protected:
    // Opens the Render menu on the menu bar and clicks the entry, as a user does.
    void clickRenderEntry(ruvo::MainWindow& main, const char* name)
    {
        QMenuBar* bar = main.menuBar();
        QAction* menuAction = nullptr;
        for (QAction* each : bar->actions())
            if (each->text() == QStringLiteral("Render"))
                menuAction = each;
        ASSERT_TRUE(menuAction);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
        QMenu* menu = menuAction->menu();
        QElapsedTimer wait;
        wait.start();
        while (!menu->isVisible() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(menu->isVisible());
        QAction* entry = main.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(entry && entry->isEnabled()) << name;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        QCoreApplication::processEvents();
    }

    static QColor centrePixel(ruvo::MainWindow& main)
    {
        const QImage image = main.viewport->grabFramebuffer();
        return image.pixelColor(image.width() / 4, image.height() / 4);
    }
};

TEST_F(RenderMenuTest, LiveRenderSwitchesThePresentationDisplayOnAndOff)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    look(*main.viewport, 0, {0.0, 0.0, 0.0}, 2400.0);
    const QColor modelling = centrePixel(main);
    clickRenderEntry(main, "liveRender");
    EXPECT_TRUE(main.viewport->presentationMode()) << main.viewport->lastRenderError().toStdString();
    EXPECT_TRUE(main.findChild<QAction*>(QStringLiteral("liveRender"))->isChecked());
    EXPECT_FALSE(wt::near(centrePixel(main), modelling, 6));
    clickRenderEntry(main, "liveRender");
    EXPECT_FALSE(main.viewport->presentationMode());
    EXPECT_TRUE(wt::colourNear(centrePixel(main), modelling, 2));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RenderMenuTest, ExportWritesAPngWithItsBackendTextAndSrgb)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kitchen"));
    ruvo::shellDialogs().dialog = [](QDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
        if (!sizes)
            return int(QDialog::Rejected);
        sizes->setCurrentIndex(sizes->count() - 1); // 640 x 360
        return int(QDialog::Accepted);
    };
    ruvo::shellDialogs().saveFileName = [&path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    command(main, "exportRenderImage");
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const QString written = path + QStringLiteral(".png");
    ASSERT_TRUE(QFile::exists(written));

    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-verbose"), written});
    ASSERT_TRUE(identify.waitForFinished(20000));
    const QString report = QString::fromUtf8(identify.readAllStandardOutput());
    EXPECT_TRUE(report.contains(QStringLiteral("Geometry: 640x360+0+0"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("RenderBackend: OpenGL raster"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("png:sRGB")) || report.contains(QStringLiteral("png:iCCP")))
        << report.toStdString();
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("kitchen.png")});
}

TEST_F(RenderMenuTest, ExportOfAnEmptyModelSaysWhyAndWritesNothing)
{
    ruvo::MainWindow& main = shown({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty.png"));
    ruvo::shellDialogs().dialog = [](QDialog&) { return int(QDialog::Accepted); };
    ruvo::shellDialogs().saveFileName = [&path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    command(main, "exportRenderImage");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().endsWith(QStringLiteral("沒有可渲染的可見面。請先顯示模型。"))) << messages.front().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
