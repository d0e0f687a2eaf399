// Whole render sessions on the display: the dialog exports the scene, starts
// the renderer (a stand-in by default; VARNO_UNREAL_RENDERER names another),
// follows its status file and collects its still, embeds its window and
// keeps camera, lighting and scene in step. The renderer's time-outs are
// shortened through the session's timings rather than waited out.
#include "tests/import/glb/assimp_models.h"
#include "tests/platform/window_holder/window_holder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait_until.h"
#include "tests/unreal_bridge/glb_file.h"

#include "model/records/render_settings.h"
#include "platform/window_owner.h"
#include "unreal_bridge/dialog/session_timings.h"
#include "unreal_bridge/dialog/unreal_render_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

using varno_test::ScopedEnv;
using varno_test::waitUntil;

// The default applies while the variable is unset. A variable that is set but empty still counts
// as set and gives an empty program path.
QString rendererProgram()
{
    return qEnvironmentVariable("VARNO_UNREAL_RENDERER", QStringLiteral(VARNO_FAKE_UNREAL_RENDERER));
}

// One floor slab 3000 by 2000 by 100 under default settings. As a box it exports as 12 triangles
// of 3 corners, the 36 positions the walkthrough test counts for this mesh, so a change of shape
// here changes that number.
ruvo::ProjectData room()
{
    ruvo::ProjectData p;
    p.renderConfiguration = ruvo::renderSettingsToJson(varno::render::Settings(), false);
    ruvo::Entity floor(ruvo::EntityKind::Rectangle);
    floor.id = "floor";
    floor.width = 3000;
    floor.depth = 2000;
    floor.height = 100;
    p.objects.push_back(floor);
    return p;
}

const ruvo::CameraPose camera{{1500, 1000, 0}, 5000, 30, 20, 60, true};

// Tests take no handle from openUnrealRenderDialog and find the dialog by object name among the
// top-level windows. A dialog that was closed but not yet destroyed is hidden and so passed over.
// Null means that no session is showing.
QDialog* sessionDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "unrealSession" && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Relies on the status label being the first label created directly under the dialog, because
// findChildren keeps the order of children. The dialog has to be alive and own such a label, since
// neither is checked here.
QString statusText(QDialog* dialog)
{
    return dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).first()->text();
}

// Restores the session's timings after a test that shortened them.
struct Timings {
    // Copied when the object is constructed, so it has to be declared before the test changes a
    // timing. The destructor puts the copy back even when a failed ASSERT leaves the test early.
    ruvo::UnrealSessionTimings saved = ruvo::unrealSessionTimings();
    ~Timings() { ruvo::unrealSessionTimings() = saved; }
};

// The outcome of one still session. When the dialog closed itself, status holds the last progress
// text seen before that, not a final message.
struct StillRun {
    QString status;      // the dialog's last status text
    bool closed = false; // the dialog closed itself
    QString savedPath;   // what the saved-still callback was told
};

// Runs a still session to its end, which is either a final message or the dialog closing itself,
// and leaves no dialog behind. The saved-still callback writes into the local run by reference, so
// the dialog must be gone before this function returns.
StillRun runStill(const QString& output, bool cinematic = false)
{
    StillRun run;
    ruvo::openUnrealRenderDialog(nullptr, rendererProgram(), room(), camera, output, cinematic, true,
                                 [&run](const QString& path) { run.savedPath = path; }, {}, {}, false, {}, {});
    // The QPointer turns null once the dialog is destroyed, which is how the waits below notice
    // that it closed.
    QPointer<QDialog> dialog = sessionDialog();
    EXPECT_TRUE(dialog);
    if (!dialog)
        return run;
    QString last;
    // Final messages are told from progress by how they begin: "The renderer timed out…", "Could
    // not start…" and "Rendering failed." match, while "Preparing…", "Loading…" and "Path
    // tracing…" do not. A final message with a new beginning has to be added here, or the wait
    // runs into its time limit.
    const bool ended = waitUntil([&] {
        if (!dialog)
            return true;
        last = statusText(dialog);
        return last.startsWith("The ") || last.startsWith("Could not") || last.startsWith("Rendering failed");
    });
    EXPECT_TRUE(ended);
    // Has to be read before the close() below; after it, a dialog that stayed open on an error
    // would also count as having closed itself.
    run.closed = !dialog;
    run.status = last;
    if (dialog)
        dialog->close();
    // Destruction comes after close() through the event loop, so the wait keeps events running
    // until the pointer is null.
    waitUntil([&] { return !dialog; });
    return run;
}

// Follows a path-traced still in two halves. The renderer is first held while rendering, so that
// its arguments and scene can be read from the session folder, and then released to deliver the
// image. Without the hold the dialog could close and remove the folder before these checks.
TEST(UnrealSession, StillGoesFromRenderingToSavedAt4K)
{
    QTemporaryDir dir;
    const QString report = dir.filePath("folder.txt");
    ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    ScopedEnv hold("VARNO_FAKE_RENDERER_HOLD", "1");
    // The renderer writes the path of its session folder into this file, which lies outside that
    // folder and so outlives it.
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    const QString output = dir.filePath("render.png");
    QString savedPath;
    ruvo::openUnrealRenderDialog(nullptr, rendererProgram(), room(), camera, output, true, true,
                                 [&](const QString& path) { savedPath = path; }, {}, {}, false, {}, {});
    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Cinematic render · 4K");
    EXPECT_EQ(dialog->size(), QSize(460, 170));
    // The text comes from a renderer that is already at work, so its report can be opened next
    // without a further wait.
    ASSERT_TRUE(waitUntil([&] { return dialog && statusText(dialog) == "Path tracing at 3840 × 2160…"; }));

    QFile reportFile(report);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    const QString folder = QString::fromUtf8(reportFile.readAll());
    // The renderer was given the path-traced still's switches and the scene.
    QFile arguments(QDir(folder).filePath("arguments.json"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    const QJsonArray args = QJsonDocument::fromJson(arguments.readAll())["arguments"].toArray();
    // Eight is the count for a path-traced still; a still without path tracing has seven, as
    // LaunchArgumentsFollowTheScreen checks.
    EXPECT_EQ(args.size(), 8);
    EXPECT_EQ(args.last().toString(), "-VarnoPathTraced");
    // The validator's answer is its error text, so an empty string means that the exported scene
    // has no errors.
    EXPECT_EQ(glb_test::validatorErrors(QDir(folder).filePath("scene.glb")), QString());

    // Creating the file is what releases the held renderer; nothing is written into it.
    QFile go(QDir(folder).filePath("continue"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    // The test does not close the dialog: a saved still has to end the session by itself, after
    // the callback was told the path.
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_EQ(savedPath, output);
    // QImageReader takes the size from the PNG header, so the 3840 by 2160 pixels need not be
    // decoded. Naming the format makes a file of another type fail.
    QImageReader saved(output, "png");
    EXPECT_EQ(saved.size(), QSize(3840, 2160));
    // Closing the dialog took the session folder with it.
    EXPECT_TRUE(waitUntil([&] { return !QDir(folder).exists(); }));
}

// Each fault has to leave the dialog open with its own message, report no saved path and keep the
// file that was at the output path before.
TEST(UnrealSession, RendererFaultsEndTheStillWithTheirMessage)
{
    Timings timings;
    // A crash is reported by the process before its end, with the system's words.
    const QString crashed = QStringLiteral("Could not start or communicate with the renderer.\nProcess crashed");
    const QString timedOut = QStringLiteral("The renderer timed out. Check the GPU and its driver.");
    // The long time-out belongs to faults that must be noticed by themselves: were one missed, the
    // status would be the time-out text and not the expected one. The two modes with 300 ms can
    // end in no other way. An oversized status file reads as no status at all, so it ends like
    // silence.
    struct Case {
        const char* mode;
        QString status;
        int timeout; // ms; a renderer that never answers is given little
    } cases[] = {
        {"crash", crashed, 60000},
        {"silent", timedOut, 300},
        {"huge-status", timedOut, 300},
        {"protocol", "Rendering failed.\nvarno renderer protocol version mismatch.", 60000},
        {"wrong-size", "Could not validate or save the rendered image.", 60000},
    };
    for (const Case& c : cases) {
        // Set before the dialog is opened for this case; the Timings object above restores the
        // original value after the last one.
        ruvo::unrealSessionTimings().stillTimeout = c.timeout;
        QTemporaryDir dir;
        const QString output = dir.filePath("render.png");
        // Seven known bytes at the output path. Reading them back afterwards shows that a failed
        // still neither truncated nor replaced the file.
        QFile earlier(output);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        ScopedEnv mode("VARNO_FAKE_RENDERER", c.mode);
        const StillRun run = runStill(output);
        EXPECT_EQ(run.status, c.status) << c.mode;
        EXPECT_FALSE(run.closed) << c.mode;
        EXPECT_TRUE(run.savedPath.isEmpty()) << c.mode;
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier") << c.mode;
        earlier.close();
    }
}

// Checks that the export gives control back to the event loop while it works, and that the
// renderer and the session's timers wait for its end. The check runs in both languages, since the
// status text is what marks the change from preparing to loading.
TEST(UnrealSession, PreparingRunsNoTimerAndNoRendererUntilTheSceneIsWritten)
{
    // Curved parts the export has to mesh, so that preparing lasts a while.
    ruvo::ProjectData project = room();
    // A grid of 40 columns by 20 rows at a spacing of 5000. The second division is between
    // integers: i = 85 gives column 5 and row 2, so the position is (25000, 10000, 0). With a
    // radius of 1000 the parts keep 3000 between them.
    for (int i = 0; i < 800; ++i) {
        ruvo::Entity column(ruvo::EntityKind::Circle);
        column.id = QStringLiteral("column-%1").arg(i);
        column.position = {(i % 40) * 5000.0, (i / 40) * 5000.0, 0};
        column.radius = 1000;
        column.height = 2400;
        project.objects.push_back(column);
    }
    const struct {
        bool english;
        QString preparing;
        QString loading;
    } languages[] = {
        {true, QStringLiteral("Preparing the varno scene…"), QStringLiteral("Loading the scene…")},
        {false, QStringLiteral("正在傳送 varno 場景…"), QStringLiteral("正在載入場景…")},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.preparing.toStdString());
        QTemporaryDir dir;
        const QString report = dir.filePath("folder.txt");
        ScopedEnv mode("VARNO_FAKE_RENDERER", "walk");
        ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
        // The empty output path asks for a live session; a path there asks for a still.
        ruvo::openUnrealRenderDialog(nullptr, rendererProgram(), project, camera, QString(), false, language.english, {},
                                     {}, {}, true, [](bool) { return QJsonObject{{"eye", 1600.0}}; }, {});
        QPointer<QDialog> dialog = sessionDialog();
        ASSERT_TRUE(dialog);
        // The process object exists as a child of the dialog before it is started, so its state
        // can be watched from the first turn.
        auto* renderer = dialog->findChild<QProcess*>();
        ASSERT_TRUE(renderer);
        // Counts timers directly under the dialog, so that timers inside its child widgets do not
        // disturb the expected numbers.
        const auto runningTimers = [&dialog] {
            int running = 0;
            for (const QTimer* timer : dialog->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
                running += timer->isActive() ? 1 : 0;
            return running;
        };
        // Every turn of the event loop until the scene is written.
        int turns = 0;
        QString after;
        // The condition is also the probe: each time it is polled while the text still says
        // preparing, it checks that nothing has started. The first different text ends the wait
        // and is kept, so a failed export shows its message in the comparison below instead of a
        // time-out.
        ASSERT_TRUE(waitUntil([&] {
            const QString text = statusText(dialog);
            if (text != language.preparing) {
                after = text;
                return true;
            }
            ++turns;
            EXPECT_EQ(runningTimers(), 0) << "turn " << turns;
            EXPECT_EQ(renderer->state(), QProcess::NotRunning) << "turn " << turns;
            EXPECT_FALSE(QFile::exists(report)) << "turn " << turns;
            return false;
        }, 120000));
        // Guards against an empty pass. If the export blocked the event loop, the checks above
        // would run once or not at all and prove nothing.
        EXPECT_GT(turns, 10);
        // Then the renderer starts and the session's timers run.
        EXPECT_EQ(after, language.loading);
        // Starting and Running are both accepted, since the process may not have finished starting
        // when the text changes.
        EXPECT_NE(renderer->state(), QProcess::NotRunning);
        EXPECT_EQ(runningTimers(), 2);
        dialog->close();
        waitUntil([&] { return !dialog; });
    }
}

// The widgets of the dialog that Tab gives the keyboard to, by object name or text.
QStringList reachedByTab(QDialog* dialog)
{
    // Tests of other programs share the display and may hold its activation;
    // then the dialog is given it as the platform would.
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog, 2000))
        QApplication::setActiveWindow(dialog);
    QStringList reached;
    // Eight presses are more than the three controls expected at most, so the focus goes round at
    // least once. Names met again are dropped.
    for (int i = 0; i < 8; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        const auto* button = qobject_cast<QPushButton*>(focus);
        // The close button has no object name, so its visible text stands for it, and the expected
        // list therefore depends on the language.
        const QString name = button && focus->objectName().isEmpty() ? button->text() : focus->objectName();
        if (!reached.contains(name))
            reached << name;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Sorting removes the dependence on which widget had the focus first; the expected list is
    // sorted in the same way.
    reached.sort();
    return reached;
}

// Opens one dialog for each of four cases in two languages, eight in all, and compares what is
// visible with what Tab reaches. In the still case both callbacks are given and yet none of the
// controls may show.
TEST(UnrealSession, ModeControlsAppearOnlyWithANavigationSource)
{
    // A renderer that does not answer leaves the dialog in its initial mode while the controls are
    // examined.
    ScopedEnv mode("VARNO_FAKE_RENDERER", "silent");
    const ruvo::UnrealNavigationSource navigation = [](bool) { return QJsonObject{{"eye", 1600.0}}; };
    // Answers at once with no pose. The button is not pressed in this test, so what counts is
    // whether a callback was given.
    const ruvo::UnrealPickStart pick = [](std::function<void(std::optional<ruvo::CameraPose>)> done) { done({}); };
    const struct {
        const char* what;
        bool still;
        bool navigation;
        bool pick;
        bool modes;      // mode box, reset button and help text
        bool pickButton;
    } cases[] = {
        {"live with both", false, true, true, true, true},
        {"live without a pick", false, true, false, true, false},
        {"live without navigation", false, false, true, false, false},
        {"still", true, true, true, false, false},
    };
    const struct {
        bool english;
        QString help;  // how the help text of the initial follow-editor mode begins
        QString close;
    } languages[] = {
        {true, QStringLiteral("Drag to orbit"), QStringLiteral("Close")},
        {false, QStringLiteral("拖曳旋轉"), QStringLiteral("關閉")},
    };
    for (const auto& language : languages)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(language.close.toStdString());
            QTemporaryDir dir;
            // A still is chosen by the output path alone here; the other arguments stay the same,
            // and a null callback stands for a missing source.
            ruvo::openUnrealRenderDialog(nullptr, rendererProgram(), room(), camera,
                                         c.still ? dir.filePath("x.png") : QString(), false, language.english, {}, {}, {},
                                         true, c.navigation ? navigation : nullptr, c.pick ? pick : nullptr);
            QPointer<QDialog> dialog = sessionDialog();
            ASSERT_TRUE(dialog);
            // The three controls exist in every case and are merely hidden, so the lookups are
            // used without a null check. Creating them on demand would break these lines.
            EXPECT_EQ(dialog->findChild<QComboBox*>("unrealNavigationMode")->isVisible(), c.modes);
            EXPECT_EQ(dialog->findChild<QPushButton*>("unrealResetView")->isVisible(), c.modes);
            EXPECT_EQ(dialog->findChild<QPushButton*>("unrealPickWalkStart")->isVisible(), c.pickButton);
            // The help label is recognised by how its text begins, in whichever label of the
            // dialog it is shown.
            bool help = false;
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                help = help || (label->isVisible() && label->text().startsWith(language.help));
            EXPECT_EQ(help, c.modes);
            // The pick button is missing from the list even for the case that shows it: in the
            // initial mode Tab has to pass it by.
            QStringList expected = c.modes ? QStringList{language.close, "unrealNavigationMode", "unrealResetView"}
                                           : QStringList{language.close};
            expected.sort();
            EXPECT_EQ(reachedByTab(dialog), expected);
            dialog->close();
            waitUntil([&] { return !dialog; });
        }
}

// A project without objects fails in the export. The renderer would write the report file when
// started, so its absence at the end shows that no process ran.
TEST(UnrealSession, SceneThatCannotBeExportedStartsNoRenderer)
{
    QTemporaryDir dir;
    const QString report = dir.filePath("folder.txt");
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    ruvo::ProjectData empty;
    ruvo::openUnrealRenderDialog(nullptr, rendererProgram(), empty, camera, dir.filePath("x.png"), false, false, {}, {}, {},
                                 false, {}, {});
    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "寫實出圖 · 4K");
    ASSERT_TRUE(waitUntil([&] { return statusText(dialog).startsWith("未能準備"); }));
    // The first line is in the dialog's language, while the second carries the exporter's own
    // words untranslated.
    EXPECT_EQ(statusText(dialog), "未能準備 varno 場景。\nProject has no visible surface geometry");
    EXPECT_FALSE(QFile::exists(report));
    dialog->close();
    waitUntil([&] { return !dialog; });
}

// A project the test edits while a walkthrough runs, as the main window would.
struct LiveProject {
    // The scene callback hands out a pointer to this object, so an edit made by the test is seen
    // without another call.
    ruvo::ProjectData data = room();
    // Has to be raised after each edit of data, because the dialog gets this number beside the
    // project to tell a changed scene from the same one.
    std::uint64_t revision = 1;
    // Needs no counter of its own: the publisher compares the settings with those it sent last.
    varno::render::Settings settings;
    int publishes = 0;
};

// A walkthrough session of the stand-in renderer in `mode`, with its folder known.
struct Walkthrough {
    // The order of the members matters. The report path is built from dir and the environment
    // variable from report, and members are initialised in the order of their declaration.
    QTemporaryDir dir;
    QString report = dir.filePath("folder.txt");
    ScopedEnv mode;
    ScopedEnv where{"VARNO_FAKE_RENDERER_REPORT", report.toUtf8()};
    LiveProject live;
    QString folder;
    QPointer<QDialog> dialog;

    // Opens the session and waits for the renderer to report its folder. The callbacks keep this
    // object's address, so it must not be copied or moved, and a test closes the dialog and waits
    // for its end before the object goes out of scope.
    explicit Walkthrough(const char* fakeMode)
        : mode("VARNO_FAKE_RENDERER", fakeMode)
    {
        ruvo::openUnrealRenderDialog(
            nullptr, rendererProgram(), live.data, camera, QString(), false, true, {},
            [this](ruvo::UnrealLightingPublisher& publisher, const QString& path) {
                ++live.publishes;
                // Null emitters mean that the settings alone are compared and sent.
                return publisher.publish(path, live.settings, nullptr);
            },
            [this](std::uint64_t& revision) -> const ruvo::ProjectData* {
                // Revision and project are handed out in one call, so the dialog cannot pair a
                // number with another state of the scene.
                revision = live.revision;
                return &live.data;
            },
            true,
            [](bool editor) {
                // The flag selects the shape of the answer: an orbit pose with target, distance
                // and angles for the editor's view, or eye height, step and speed for walking.
                return editor ? QJsonObject{{"x", 1.0}, {"y", 2.0}, {"z", 3.0}, {"distance", 4000.0}, {"yaw", 10.0},
                                            {"pitch", 5.0}, {"fov", 60.0}, {"perspective", true}}
                              : QJsonObject{{"eye", 1600.0}, {"step", 220.0}, {"speed", 1200.0}, {"floor", 0.0}, {"fov", 60.0}};
            },
            {});
        dialog = sessionDialog();
        // If the renderer does not report in time, folder stays empty, and the tests fail later at
        // the files they expect there.
        if (dialog && waitUntil([&] { return QFile::exists(report); })) {
            QFile file(report);
            if (file.open(QIODevice::ReadOnly))
                folder = QString::fromUtf8(file.readAll());
        }
    }
};

// A missing or half-written file gives an empty object, whose numbers read as 0. A poll for
// revision 1 or higher therefore simply goes on waiting while the renderer is writing.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Takes one session through embedding, camera, lighting and scene updates. The renderer answers
// each by putting the revision it took into its status file, and the test waits for that number
// before it looks at the files.
TEST(UnrealSession, WalkthroughEmbedsTheRendererAndKeepsItInStep)
{
    Walkthrough session("walk");
    LiveProject& live = session.live;
    const QString& folder = session.folder;
    QPointer<QDialog>& dialog = session.dialog;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Photorealistic preview");
    ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QWidget*>("unrealRenderView") != nullptr; }));
    EXPECT_EQ(statusText(dialog), "Photorealistic rendering\nLive updates for geometry, materials, HDR and lighting.");
    EXPECT_EQ(glb_file::meshPositions(glb_file::readGlb(QDir(folder).filePath("scene.glb")), 0).count, 36);

    // Page Up in the mode box hands the keys to the renderer instead of changing the mode.
    auto* modes = dialog->findChild<QComboBox*>("unrealNavigationMode");
    dialog->activateWindow();
    modes->setFocus();
    QTest::keyClick(modes, Qt::Key_PageUp);
    // Index 1 is the initial mode, which follows the editor; the key must leave it selected.
    EXPECT_EQ(modes->currentIndex(), 1);
    EXPECT_EQ(dialog->focusWidget(), dialog->findChild<QWidget*>("unrealRenderView"));

    // The first camera was sent before the start and echoed; a mode change sends the walk.
    const QString status = QDir(folder).filePath("status.json");
    ASSERT_TRUE(waitUntil([&] { return readJson(status)["navigationRevision"].toInt() == 1; }));
    // Index 0 is walking. The change sends a second camera file, and the window title follows the
    // mode.
    dialog->findChild<QComboBox*>("unrealNavigationMode")->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return readJson(status)["navigationRevision"].toInt() == 2; }));
    EXPECT_EQ(dialog->windowTitle(), "Photorealistic walkthrough");

    // A lighting change is written once and acknowledged.
    live.settings.exposure = 2.0f;
    ASSERT_TRUE(waitUntil([&] { return readJson(status)["lightingRevision"].toInt() == 1; }));
    // A copy of the first lighting file as the renderer took it, kept because the exchanged file
    // itself is gone by then.
    const QJsonObject lighting = readJson(QDir(folder).filePath("lighting-1.seen"));
    EXPECT_NEAR(lighting["profile"]["exposure"].toDouble(), 2.0, 1e-6);

    // A scene edit becomes update scene 1, which the peers read too.
    ruvo::Entity table(ruvo::EntityKind::Rectangle);
    table.id = "table";
    table.position = {500, 500, 700};
    table.height = 30;
    live.data.objects.push_back(table);
    // Raised after the table is in the list, so that the new number stands for the finished edit.
    ++live.revision;
    // Updates are numbered apart from the project: live.revision is now 2, while the first update
    // scene is 1.
    ASSERT_TRUE(waitUntil([&] { return readJson(status)["sceneRevision"].toInt() == 1; }));
    const QString update = QDir(folder).filePath("update-1.seen");
    EXPECT_EQ(glb_test::validatorErrors(update), QString());
    // The whole visible scene again: the floor and the new table.
    const glb_file::Glb updated = glb_file::readGlb(update);
    EXPECT_EQ(glb_file::meshPositions(updated, 0).count, 36);
    EXPECT_EQ(glb_file::meshPositions(updated, 1).count, 36);
    EXPECT_EQ(readJson(QDir(folder).filePath("scene-update.json"))["revision"].toInt(), 1);
    // The answered update file is removed.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QDir(folder).filePath("update-1.glb")); }));

    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_TRUE(waitUntil([&] { return !QDir(folder).exists(); }));
}

// The renderer embeds its window but takes no files. The session may then not overwrite a file
// that is still waiting, and has to tell the user.
TEST(UnrealSession, RendererThatTakesNoFileBlocksTheNext)
{
    Timings timings;
    // With no time allowed for an answer the messages come at the next check. The values are set
    // before the session opens, and timings, declared first, is restored after the session is
    // destroyed.
    ruvo::unrealSessionTimings().navigationAcknowledge = 0;
    ruvo::unrealSessionTimings().lightingAcknowledge = 0;
    Walkthrough session("walk-deaf");
    LiveProject& live = session.live;
    const QString& folder = session.folder;
    QPointer<QDialog>& dialog = session.dialog;
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QWidget*>("unrealRenderView") != nullptr; }));
    const QString navigation = QDir(folder).filePath("navigation.json");
    ASSERT_TRUE(QFile::exists(navigation));
    EXPECT_EQ(readJson(navigation)["revision"].toInt(), 1);
    EXPECT_EQ(readJson(navigation)["mode"].toString(), "model");

    // The walk does not replace the file the renderer has not taken.
    dialog->findChild<QComboBox*>("unrealNavigationMode")->setCurrentIndex(2);
    // The camera message is shown in a label other than the status line, so every label of the
    // dialog is searched.
    ASSERT_TRUE(waitUntil([&] {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == "Waiting for the camera…" && label->isVisible())
                return true;
        return false;
    }));
    EXPECT_EQ(readJson(navigation)["revision"].toInt(), 1);

    // Lighting: the first file goes out, the second waits for its answer.
    live.settings.exposure = 2.0f;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QDir(folder).filePath("lighting.json")); }));
    live.settings.exposure = 3.0f;
    ASSERT_TRUE(waitUntil([&] { return statusText(dialog) == "No lighting acknowledgement. Reopen the walkthrough."; }));
    // The file still holds the first exposure, 2.0; the change to 3.0 was held back and not
    // written over it.
    EXPECT_NEAR(readJson(QDir(folder).filePath("lighting.json")).value("profile")["exposure"].toDouble(), 2.0, 1e-6);
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
}

// Runs four sessions: own and foreign window, each with both ways of finding a window's owner.
// Only a window that belongs to the started renderer may be embedded.
TEST(UnrealSession, OnlyTheRenderersOwnWindowIsEmbedded)
{
    // A window of another live process, which names that process as its own.
    varno_test::WindowHolder other(VARNO_WINDOW_HOLDER, "self");
    ASSERT_NE(other.window, 0u);
    const ScopedEnv foreign("VARNO_FAKE_RENDERER_WINDOW", QByteArray::number(qulonglong(other.window)));
    // Puts the default lookup back when the test ends, also after a failed ASSERT, so that later
    // tests do not inherit the switched-off extension.
    struct Restore {
        ~Restore() { ruvo::windowOwnerLookup() = ruvo::WindowOwnerLookup(); }
    } restore;
    for (const bool resources : {true, false}) {
        // Without the server's record the windows' _NET_WM_PID decides.
        ruvo::windowOwnerLookup().resourceExtension = resources;
        for (const char* mode : {"walk", "walk-foreign"}) {
            SCOPED_TRACE(std::string(mode) + (resources ? " with the server's record" : " by _NET_WM_PID"));
            const bool own = std::strcmp(mode, "walk") == 0;
            Walkthrough session(mode);
            QPointer<QDialog>& dialog = session.dialog;
            ASSERT_TRUE(dialog);
            // Either outcome ends the wait, so a wrong decision fails at once in the comparison
            // below and not through a time-out.
            ASSERT_TRUE(waitUntil([&] {
                return dialog->findChild<QWidget*>("unrealRenderView")
                       || statusText(dialog) == "Could not verify the render viewport window.";
            }));
            EXPECT_EQ(dialog->findChild<QWidget*>("unrealRenderView") != nullptr, own);
            dialog->close();
            ASSERT_TRUE(waitUntil([&] { return !dialog; }));
        }
    }
}

} // namespace
