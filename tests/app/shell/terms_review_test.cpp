// The terms reviewed from the About box, through the window's own menus and
// keys: afterwards the window still repaints what changes in it.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"

#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using shell_test::ShownWindowTest;
using varno_test::waitUntil;

// Qt's warnings while the test runs.
QStringList* warnings = nullptr;
QtMessageHandler previousHandler = nullptr;

void keepWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (warnings && type != QtDebugMsg && type != QtInfoMsg)
        warnings->append(text);
    if (previousHandler)
        previousHandler(type, context, text);
}

// Calls `answer` from the event loop of the modal dialog named `name` once it is up.
void whenDialogUp(const QString& name, std::function<void(QDialog&)> answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, name, answer] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal->objectName() != name || !modal->windowHandle() || !modal->windowHandle()->isExposed())
            return;
        poll->stop();
        poll->deleteLater();
        answer(*modal);
    });
    poll->start(10);
}

// What the display shows of `widget`'s area on screen, `part` of it in its own coordinates.
QImage onScreen(const QWidget& widget, QRect part)
{
    const QPoint at = widget.mapToGlobal(part.topLeft());
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), part.width(), part.height()).toImage();
}

// Pixels of `image` unlike its top-left one: the text drawn on a plain background.
int ink(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != image.pixel(0, 0);
    return count;
}

class TermsReviewTest : public ShownWindowTest {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        warnings = &seen;
        previousHandler = qInstallMessageHandler(keepWarning);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        warnings = nullptr;
        ShownWindowTest::TearDown();
    }

    QStringList seen;
};

TEST_F(TermsReviewTest, AfterTheTermsReviewTheWindowStillShowsANewStatusText)
{
    ruvo::MainWindow& main = open(false);
    ruvo::ProjectData project;
    project.objects.push_back(wt::box(QStringLiteral("b"), 0, 0, 0));
    main.document.reset(project);
    main.refresh();
    main.resize(1200, 800);
    main.show();
    ASSERT_TRUE(waitUntil([&] { return main.windowHandle() && main.windowHandle()->isExposed(); }, 10000));
    QApplication::setActiveWindow(&main);

    // Help, About, its terms button, then Escape in each dialog.
    bool reviewed = false;
    whenDialogUp(QStringLiteral("aboutVarno"), [&](QDialog& about) {
        whenDialogUp(QStringLiteral("varnoTerms"), [&](QDialog& terms) {
            reviewed = true;
            QTest::keyClick(terms.windowHandle(), Qt::Key_Escape);
        });
        auto* review = about.findChild<QPushButton*>(QStringLiteral("reviewTerms"));
        ASSERT_NE(review, nullptr);
        QTest::mouseClick(review, Qt::LeftButton);
        QTest::keyClick(about.windowHandle(), Qt::Key_Escape);
    });
    QMenuBar* bar = main.menuBar();
    QAction* help = nullptr;
    for (QAction* each : bar->actions())
        if (each->text() == QStringLiteral("說明"))
            help = each;
    ASSERT_TRUE(help && help->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
    ASSERT_TRUE(waitUntil([&] { return help->menu()->isVisible(); }, 10000));
    QAction* about = main.findChild<QAction*>(QStringLiteral("aboutVarnoAction"));
    ASSERT_EQ(about->text(), QStringLiteral("關於 varno"));
    QTest::mouseClick(help->menu(), Qt::LeftButton, {}, help->menu()->actionGeometry(about).center());
    ASSERT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }, 10000));
    ASSERT_TRUE(reviewed);

    // Delete with nothing selected says so in the status bar, on screen.
    QStatusBar* status = main.statusBar();
    const QRect message(0, 0, status->width() / 3, status->height());
    // Other tests' windows share the display and may lie over the status
    // bar; with no window manager, raising puts the window back on top.
    const auto inkShown = [&] {
        main.raise();
        QCoreApplication::processEvents();
        return ink(onScreen(*status, message));
    };
    status->clearMessage();
    ASSERT_TRUE(waitUntil([&] { return inkShown() == 0; }, 10000)) << "the status bar is not cleared on screen";
    // Without a window manager the window gets the keyboard back from the test.
    QApplication::setActiveWindow(&main);
    main.viewport->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(main.viewport->selection.items.empty());
    QTest::keyClick(main.viewport, Qt::Key_Delete);
    ASSERT_EQ(status->currentMessage(), QStringLiteral("已刪除所選幾何。"));
    EXPECT_TRUE(waitUntil([&] { return inkShown() > 100; }, 10000)) << "the new status text is not on screen";
    EXPECT_TRUE(seen.filter(QStringLiteral("make")).isEmpty()) << seen.join('\n').toStdString();
}

} // namespace
