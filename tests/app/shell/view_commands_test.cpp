/*
 * Drives the window's view commands through their actions, a real toolbar button and the menu bar,
 * then reads back viewport state, stored settings and the messages shown. Where a command would
 * ask the user, a test either replaces a function in shellDialogs() with a lambda that records the
 * question and returns a set answer, or restores the real dialogs and prepares the steps that
 * answer them. QSettings is shared between test and window: a value written before opening is
 * picked up at start, and one stored by a command can be read straight after the trigger.
 */
#include "shell_test_support.h"
#include "tests/app/shell/shown_window_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "tests/support/save_answers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

#include <cmath>

using shell_test::ShownWindowTest;
using shell_test::WindowTest;

namespace {

QAction* byCommandId(const ruvo::MainWindow& window, const QString& id)
{
    // The search covers the window's whole object tree and needs an exact match on the commandId
    // property, which for many commands here is the English text, including the … character. An
    // unknown id gives null, and most callers use the result unchecked, so renaming a command
    // means changing its id here too.
    for (QAction* each : window.findChildren<QAction*>())
        if (each->property("commandId").toString() == id)
            return each;
    return nullptr;
}

} // namespace

TEST_F(WindowTest, StandardViewsBringTheViewForwardAndSayTheyOnlyMoveTheCamera)
{
    auto& main = open(true);
    QAction* top = main.command(QStringLiteral("viewTop"));
    // The shortcut profiles rewrite every command's tooltip from its text and key.
    EXPECT_TRUE(top->toolTip().startsWith(QStringLiteral("Top")));
    // Moving to another tab first makes the next check meaningful: the viewport can only be
    // current again if the command brought it forward.
    main.workspaces->setCurrentIndex(1);
    top->trigger();
    EXPECT_EQ(main.workspaces->currentWidget(), main.viewport);
    // The pitch is kept from the top view so that the front view can be compared with it; the test
    // depends on the two being different, not on exact angles.
    const float topPitch = main.viewport->cameraState->cameraPitch;
    main.command(QStringLiteral("viewFront"))->trigger();
    EXPECT_NE(main.viewport->cameraState->cameraPitch, topPitch);

    main.command(QStringLiteral("walkClearStart"))->trigger();
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Start cleared. The next walk will use the default position."));
}

// The top view chosen on the toolbar lets go of the corner the cursor held:
// 18 px from it a held corner would still be found (16 px × 1.3), so the
// marker showing no corner there is the fresh search of the new view.
TEST_F(ShownWindowTest, TheTopViewButtonLetsGoOfTheHeldCorner)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("b"), 0, 0, 0)});
    ruvo::Viewport& view = *main.viewport;
    look(view, 0, {50, 50, 50}, 480);
    command(main, "tool_1");
    const ruvo::Vec3 corner{0, 0, 100};
    const QPointF at = view.projectToScreen(corner);
    mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    // The corner must be held before the button is clicked, otherwise there would be nothing to
    // let go of and the final check would pass for no reason.
    ASSERT_EQ(view.snapState->snapLabel, QStringLiteral("Endpoint"));

    auto* toolbar = main.findChild<QToolBar*>(QStringLiteral("cameraViewsToolbar"));
    ASSERT_TRUE(toolbar);
    QWidget* button = toolbar->widgetForAction(main.command(QStringLiteral("viewTop")));
    ASSERT_TRUE(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // Grabbing a frame makes the view draw with its new camera before the corner is projected
    // again.
    view.grabFramebuffer();
    const QPointF now = view.projectToScreen(corner);
    // The corner has to stay on the same pixel, because the 18 px offset below is measured from
    // the old position. If the view had shifted, the distance to the corner would no longer lie
    // between 16 and 20.8 px.
    ASSERT_LT(std::hypot(now.x() - at.x(), now.y() - at.y()), 0.01) << "the top view moved the corner on screen";

    // Out, away from the box and its edges.
    mouse(view, QEvent::MouseMove, at + QPointF(-18.0, 18.0) / std::sqrt(2.0), Qt::NoButton, Qt::NoButton);
    // The offset (-18, 18) divided by √2 is about (-12.7, 12.7), which is 18 px long. That is
    // beyond the 16 px reach of a new search but inside the 20.8 px of a held corner. Both
    // conditions are joined so that a leftover label without an active snap does not count.
    EXPECT_FALSE(view.snapState->snapped && view.snapState->snapLabel == QStringLiteral("Endpoint"));
}

TEST_F(WindowTest, AppearanceColoursFollowTheCurrentTheme)
{
    struct Case {
        bool dark;
        const char* command;
        const char* edited;
        const char* untouched;
        const char* initial;
    };
    // In each row the edited key belongs to the theme in use and the untouched key to the other
    // one. The initial colour is the default offered while nothing is stored.
    const Case cases[] = {
        {true, "Background colour…", "viewport/darkBackground", "viewport/lightBackground", "#25282d"},
        {false, "Background colour…", "viewport/lightBackground", "viewport/darkBackground", "#f1f3f6"},
        {true, "Edge colour…", "viewport/darkEdges", "viewport/lightEdges", "#e5e7eb"},
        {false, "Edge colour…", "viewport/lightEdges", "viewport/darkEdges", "#303743"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.command) + (row.dark ? " dark" : " light"));
        auto& main = open(true);
        // The theme is written after the window has opened, so the colour offered also shows that
        // the command looks at the setting when it is triggered.
        QSettings().setValue(QStringLiteral("dark"), row.dark);
        QString offered;
        ruvo::shellDialogs().colour = [&](QWidget*, const QColor& initial, const QString&) {
            offered = initial.name();
            return QColor(QStringLiteral("#123456"));
        };
        byCommandId(main, QString::fromUtf8(row.command))->trigger();
        EXPECT_EQ(offered, QString::fromLatin1(row.initial));
        EXPECT_EQ(QSettings().value(QString::fromLatin1(row.edited)).toString(), QStringLiteral("#123456"));
        EXPECT_FALSE(QSettings().contains(QString::fromLatin1(row.untouched)));
        // The stored colour is removed so that the next row starts from defaults. Row one writes
        // viewport/darkBackground, and row two expects that very key to be absent.
        QSettings().remove(QString::fromLatin1(row.edited));
    }
    // A cancelled colour dialog stores nothing.
    ruvo::shellDialogs().colour = [](QWidget*, const QColor&, const QString&) { return QColor(); };
    // The last row left the light theme in place, so lightBackground is the key an accepted colour
    // would have gone to. An invalid QColor stands for Cancel.
    byCommandId(*window, QStringLiteral("Background colour…"))->trigger();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("viewport/lightBackground")));
}

TEST_F(WindowTest, NumberDialogsOfferTheirRangesAndStoreOnlyOnOk)
{
    auto& main = open(true);
    struct Asked {
        QString title, label;
        double value, minimum, maximum;
        int decimals;
    } asked{};
    // The lambda below captures this by reference, so changing reply changes the answer of the
    // next dialog without installing a new function. An empty optional means the user cancelled.
    std::optional<double> reply = 24.0;
    ruvo::shellDialogs().number = [&](QWidget*, const QString& title, const QString& label, double value, double minimum,
                                      double maximum, int decimals, double) {
        asked = {title, label, value, minimum, maximum, decimals};
        return reply;
    };
    byCommandId(main, QStringLiteral("Text height…"))->trigger();
    EXPECT_EQ(asked.title, QStringLiteral("Dimension"));
    EXPECT_EQ(asked.label, QStringLiteral("Text height (px)"));
    EXPECT_EQ(asked.minimum, 6);
    EXPECT_EQ(asked.maximum, 256);
    EXPECT_EQ(asked.decimals, 0);
    // An accepted number must reach both places: the running viewport, for immediate effect, and
    // the settings, for the next start.
    EXPECT_EQ(main.viewport->dimensionState->dimensionTextHeight, 24.0);
    EXPECT_EQ(QSettings().value(QStringLiteral("dimension/textHeight")).toDouble(), 24.0);

    reply = 2.5;
    byCommandId(main, QStringLiteral("Edge width…"))->trigger();
    EXPECT_EQ(asked.value, 1.5);
    EXPECT_EQ(asked.minimum, 1.0);
    EXPECT_EQ(asked.maximum, 5.0);
    EXPECT_EQ(asked.decimals, 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("viewport/lineWidth")).toDouble(), 2.5);

    reply = std::nullopt;
    byCommandId(main, QStringLiteral("Polygon sides…"))->trigger();
    EXPECT_EQ(asked.minimum, 3);
    EXPECT_EQ(asked.maximum, 128);
    // The dialog still opened with its range of 3 to 128, but the empty reply leaves the side
    // count at its default of 6.
    EXPECT_EQ(main.viewport->drawState->polygonSideCount, 6);
}

TEST_F(WindowTest, PreferenceTogglesStoreAtOnceAndStartFromTheSettings)
{
    // Stored before the window is opened, since this part of the test is about the start-up value.
    // Zoom to cursor has nothing stored here and is expected to start checked.
    QSettings().setValue(QStringLiteral("camera/invertVertical"), true);
    auto& main = open(true);
    QAction* zoom = byCommandId(main, QStringLiteral("Zoom to cursor"));
    QAction* vertical = byCommandId(main, QStringLiteral("Invert vertical orbit"));
    EXPECT_TRUE(zoom->isChecked());
    EXPECT_TRUE(vertical->isChecked());
    EXPECT_TRUE(main.viewport->cameraState->invertVertical);
    zoom->trigger();
    EXPECT_FALSE(QSettings().value(QStringLiteral("camera/zoomToCursor")).toBool());
    EXPECT_FALSE(main.viewport->cameraState->zoomToCursor);
    vertical->trigger();
    EXPECT_FALSE(main.viewport->cameraState->invertVertical);
    EXPECT_FALSE(QSettings().value(QStringLiteral("camera/invertVertical")).toBool());
}

// A name typed without the suffix is asked about with it, in the real dialogs.
TEST_F(WindowTest, SaveDialogAsksAboutTheFileWithItsSuffix)
{
    // An empty kitchen.ruvo is enough to make the name taken. The steps type kitchen, so the
    // replace question can only mention kitchen.ruvo if the suffix is added before the check for
    // an existing file.
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("kitchen.ruvo"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ruvo::shellDialogs() = {}; // the real dialogs

    QString question;
    varno_test::ModalSteps steps;
    // The steps are prepared before askSaveFilePath because that call does not return until its
    // dialogs are finished.
    varno_test::declineReplacing(steps, folder.filePath(QStringLiteral("kitchen")), question);
    const QString chosen = ruvo::askSaveFilePath(nullptr, QStringLiteral("Save project"), QStringLiteral("varno (*.ruvo)"),
        QStringLiteral("ruvo"));
    EXPECT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
    // Declining the replacement ends with an empty path, which callers must read as nothing
    // chosen.
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(question.contains(QStringLiteral("kitchen.ruvo"))) << question.toStdString();
}

// The language entry chosen from the View menu: each choice stores the other
// language than the running window's for the next start, so its one message
// holds however often it is chosen, and the window keeps its own texts.
TEST_F(ShownWindowTest, TheLanguageChoiceStoresTheOtherLanguageEachTimeItIsChosen)
{
    const struct {
        bool english;
        const char* menu;
        const char* tab;
        const char* shown;
    } languages[] = {
        {false, "檢視", "3D 建模", "Language: 下次啟動會使用英文介面。"},
        {true, "View", "3D Model", "Language: Traditional Chinese will be used at next launch."},
    };
    for (const auto& language : languages) {
        ruvo::MainWindow& main = shownEmpty(language.english, {1000, 700});
        // The command id is the same English text in both languages, so this lookup does not
        // depend on the window's translation.
        QAction* entry = byCommandId(main, QStringLiteral("Switch to Traditional Chinese (restart)"));
        ASSERT_TRUE(entry);
        // Messages from opening the window are dropped, so the size below equals the number of
        // choices made.
        messages.clear();
        for (int choices = 1; choices <= 2; ++choices) {
            SCOPED_TRACE(std::string(language.tab) + ", choice " + std::to_string(choices));
            clickMenuBarEntry(main, QString::fromUtf8(language.menu), entry);
            ASSERT_EQ(messages.size(), choices);
            EXPECT_EQ(messages.back(), QString::fromUtf8(language.shown));
            // The second choice tells this apart from a simple toggle. In a Chinese window the
            // first choice stores true; flipping the stored value would then give false, but it
            // must still be true.
            EXPECT_EQ(QSettings().value(QStringLiteral("english")).toBool(), !language.english);
            EXPECT_EQ(main.workspaces->tabText(0), QString::fromUtf8(language.tab));
        }
        window.reset();
    }
}
