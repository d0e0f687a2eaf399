// The AI scene commands of a shown window against a fake Codex agent: the
// dock's fixture button adds the recognised fixtures' lights as one undo step
// and lists them; the white-model material command applies the reviewed
// matches as one undo step; an answer that arrives after the project changed
// is refused with its message and adds nothing.
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/ai/scene_analysis/scene_analysis_support.h"
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "ai/scene_analysis/plan_dialog.h"
#include "model/document/material_ids.h"
#include "model/records/builtin_materials.h"
#include "viewport/widget/viewport.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QComboBox>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using varno_test::waitUntil;

namespace {

// Runs the AI commands of a shown window from click to commit, with a shell script in place of the
// agent program. The fixture points environment variables at the script, and the temporary folder
// is the meeting place: the test writes the answer there, the run leaves a pid file, and a go file
// lets it finish. The commands do not return until their dialog is done, so a test queues its
// callback on a zero timer first and then starts the command, whose event loop runs that callback.
// Results are read from the undo index, the last step's label and the collected messages.
class AiSceneCommandsTest : public shell_test::ShownWindowTest {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        // The loop keeps the script waiting, looking every 0.02 s, until a file named go is in the
        // LOG folder. That lets a test change the project while a run is certainly on.
        const QString codex = varno_test::writeScript(dir.path(), QStringLiteral("codex"),
                                                      scene_analysis_test::fakeCodex(
                                                          "echo 'Logged in using ChatGPT'",
                                                          "while [ ! -f \"$LOG/go\" ]; do sleep 0.02; done\n"));
        // Both variables need paths that exist only once the folder and script are made, so they
        // are set here and not as plain members. Declared after dir, they are also destroyed
        // before it.
        log = std::make_unique<varno_test::ScopedEnv>("LOG", dir.path().toUtf8());
        program = std::make_unique<varno_test::ScopedEnv>("CODEX_CLI_PATH", codex.toUtf8());
    }
    // Sets the agent's reply and must come before the command starts. WriteOnly truncates, so a
    // second call replaces the earlier answer.
    void answer(const QByteArray& json)
    {
        QFile file(dir.filePath(QStringLiteral("answer.json")));
        file.open(QIODevice::WriteOnly);
        file.write(json);
    }
    // Lets the waiting agent answer, after `meanwhile` ran while its run was on.
    void releaseAgent(const std::function<void()>& meanwhile = {})
    {
        // The zero timer fires only when an event loop turns, which happens inside the command
        // started afterwards. The callback outlives this call, so meanwhile is captured by value.
        QTimer::singleShot(0, [this, meanwhile] {
            // The pid file shows that the run has begun. A failed ASSERT here leaves only the
            // callback, not the test.
            ASSERT_TRUE(waitUntil([this] { return QFile::exists(dir.filePath(QStringLiteral("pid"))); }));
            if (meanwhile)
                meanwhile();
            // Opening for writing is enough to create the empty file, since the script tests only
            // that it exists. It comes after meanwhile, so the change is in the project before the
            // answer can arrive.
            QFile(dir.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
        });
    }
    // Gives null while no such dialog exists, which serves both to wait for it to appear and to
    // check that it has gone.
    static ruvo::ai_scene::PlanDialog* planDialog(ruvo::MainWindow& main)
    {
        return main.findChild<ruvo::ai_scene::PlanDialog*>(QStringLiteral("aiScenePlanDialog"));
    }
    // The order matters: answers count parts from 1, so part 1 is the pendant and part 2 the
    // cabinet, while the tests reach the same two as objects[0] and objects[1].
    static std::vector<ruvo::Entity> scene()
    {
        // A pendant 200 mm across under a ceiling height, and a cabinet.
        return {wt::box(QStringLiteral("Pendant"), 900, 900, 2400, 200, 200, 100),
                wt::box(QStringLiteral("Cabinet"), 0, 0, 0, 600, 500, 900)};
    }
    QTemporaryDir dir;
    std::unique_ptr<varno_test::ScopedEnv> log;
    std::unique_ptr<varno_test::ScopedEnv> program;
};

const QByteArray pendantBulb
    = R"({"summary":"","assignments":[{"part":1,"face":0,"type":"bulb","role":"ambient","temperature":2700,"reason":"pendant"}]})";

TEST_F(AiSceneCommandsTest, RecognisedFixturesBecomeLightsInTheDockAsOneUndoStep)
{
    ruvo::MainWindow& main = shown(scene());
    command(main, "renderLights");
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("renderLightsDock"));
    ASSERT_TRUE(dock);
    auto* button = dock->findChild<QPushButton*>(QStringLiteral("aiRenderFixtureButton"));
    ASSERT_TRUE(button && button->isEnabled());
    answer(pendantBulb);
    const std::size_t steps = main.document.undoIndex();
    // Queued before the click, because the click returns only when the whole command has finished.
    releaseAgent();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(main.document.data().renderLights.size(), 1u);
    const ruvo::RenderLight& light = main.document.data().renderLights.front();
    // The box starts at 900 and is 200 wide, so its centre is 900 + 100 = 1000 in x and y. The
    // light sits 22 mm below the underside at 2400, at z = 2378.
    EXPECT_EQ(light.position, (ruvo::Vec3{1000, 1000, 2400 - 22}));
    EXPECT_DOUBLE_EQ(light.temperature, 2700) << "the dialog's temperature is kept";
    EXPECT_TRUE(light.name.contains(QStringLiteral("P1 Pendant")));
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Add recognized fixture lights"));
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Added emitters to 1 recognized fixtures."));
    EXPECT_EQ(dock->findChild<QListWidget*>(QStringLiteral("renderLightList"))->count(), 1);
    EXPECT_FALSE(planDialog(main)) << "the dialog lives for the command only";

    // The same fixtures again give the same light, dropped as a repeat.
    QFile::remove(dir.filePath(QStringLiteral("pid")));
    // With the first pid file removed, this waits for the second run's own. The go file is still
    // there, so the script's loop ends at once.
    releaseAgent();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("No additional modeled fixtures could be identified."));
    EXPECT_EQ(main.document.undoIndex(), steps + 1);

    // The repeat committed nothing, so the light is still the newest step and a single undo must
    // remove it.
    main.document.undo();
    main.refresh();
    EXPECT_TRUE(main.document.data().renderLights.empty());
}

TEST_F(AiSceneCommandsTest, AFixtureAnswerArrivingAfterAProjectChangeIsRefused)
{
    ruvo::MainWindow& main = shown(scene());
    answer(pendantBulb);
    // The change renames the cabinet, which the answer does not mention: a change anywhere in the
    // project is enough for a refusal, not just one to the matched part.
    releaseAgent([&main] {
        main.document.commit(QStringLiteral("Rename"),
                             [](ruvo::ProjectData& project) { project.objects[1].name = QStringLiteral("Dresser"); });
    });
    command(main, "aiRenderFixtures");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("The project changed during analysis. Identify the fixtures again.")))
        << messages[0].toStdString();
    EXPECT_TRUE(main.document.data().renderLights.empty());
    // The rename is still the newest step, so nothing was committed after it.
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Rename"));
}

TEST_F(AiSceneCommandsTest, MatchedMaterialsApplyAsOneUndoStepAndAChangedProjectRefusesThem)
{
    ruvo::MainWindow& main = shown(scene());
    const QList<ruvo::RenderMaterial> library = ruvo::builtinMaterialLibrary();
    // Must stop the test here, as library[1] is read below.
    ASSERT_GE(library.size(), 2);
    // Parts count from 1 but presets from 0: the pendant gets library[1] as it is, and the cabinet
    // gets library[0] with a tint.
    answer(R"({"summary":"","assignments":[{"part":1,"face":0,"preset":1,"tint":""},{"part":2,"face":0,"preset":0,"tint":"#806040"}]})");
    // Analyse, then accept the reviewed result, in the dialog as a user would.
    const auto review = [this, &main](const std::function<void()>& meanwhile) {
        // The command blocks in its dialog, so the clicks have to come from a callback that runs
        // inside the dialog's event loop.
        QTimer::singleShot(0, [this, &main, meanwhile] {
            ASSERT_TRUE(waitUntil([&main] { return planDialog(main) && planDialog(main)->isVisible(); }));
            ruvo::ai_scene::PlanDialog* dialog = planDialog(main);
            // Queued before Generate is clicked; it runs once the event loop turns again, at the
            // latest during the wait for Apply.
            releaseAgent(meanwhile);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("aiScenePlanGenerate")), Qt::LeftButton);
            auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("aiScenePlanApply"));
            // Apply becomes enabled only when a result is there to review, so this wait covers the
            // whole agent run.
            ASSERT_TRUE(waitUntil([apply] { return apply->isEnabled(); }));
            QTest::mouseClick(apply, Qt::LeftButton);
        });
    };
    const std::size_t steps = main.document.undoIndex();
    review({});
    main.runGuarded([&main] { main.matchWhiteModelMaterials(); });
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    const ruvo::Entity* pendant = main.document.find(QStringLiteral("Pendant"));
    const ruvo::Entity* cabinet = main.document.find(QStringLiteral("Cabinet"));
    EXPECT_EQ(pendant->renderMaterial, ruvo::renderMaterialHash(library[1]));
    // The expected material is a copy of the preset with #806040 set as its tint, hashed
    // afterwards, because an entity stores the hash of the finished material.
    ruvo::RenderMaterial tinted = library[0];
    tinted.tint = QColor(0x80, 0x60, 0x40);
    EXPECT_EQ(cabinet->renderMaterial, ruvo::renderMaterialHash(tinted));
    // Applying materials also leaves the paint bucket as the active tool.
    EXPECT_EQ(main.viewport->toolState->tool, int(ruvo::Tool::PaintBucket));
    main.document.undo();
    EXPECT_TRUE(main.document.find(QStringLiteral("Pendant"))->renderMaterial.isEmpty());
    EXPECT_TRUE(main.document.find(QStringLiteral("Cabinet"))->renderMaterial.isEmpty());

    QFile::remove(dir.filePath(QStringLiteral("pid")));
    // Unlike the repeated fixture run, go is removed too. The script must wait again, or the
    // answer could come before the rename below.
    QFile::remove(dir.filePath(QStringLiteral("go")));
    const std::size_t before = main.document.undoIndex();
    // Only the name changes, not the id. Apply is still enabled and clicked in this round, so the
    // refusal comes after the review.
    review([&main] {
        main.document.commit(QStringLiteral("Rename"),
                             [](ruvo::ProjectData& project) { project.objects[0].name = QStringLiteral("Lamp"); });
    });
    main.runGuarded([&main] { main.matchWhiteModelMaterials(); });
    // The first round left no messages, so this one belongs to the second.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("The project changed during analysis. Start again.")))
        << messages[0].toStdString();
    EXPECT_EQ(main.document.undoIndex(), before + 1) << "only the change made meanwhile";
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Rename"));
    EXPECT_TRUE(main.document.find(QStringLiteral("Cabinet"))->renderMaterial.isEmpty());
}

} // namespace

namespace {

// The AI texture command over a room: its surfaces sorted by shape and name,
// a polygon mesh by its vertices, one generated material each, applied as one
// undo step.
class AiTextureCommandTest : public shell_test::ShownWindowTest {
protected:
    // There is no shared agent here: the one test that generates writes its own script, and the
    // other two end before a run is needed.
    QTemporaryDir dir;
};

TEST_F(AiTextureCommandTest, RoomSurfacesGetTheirOwnGeneratedMaterialsAsOneUndoStep)
{
    // The same id names the image folder and appears in the thread.started event, which ties the
    // picture to the run.
    const QByteArray thread = "0a1b2c3d-0000-1111-2222-333344445555";
    // A JSON string that itself holds JSON, hence the escaped quotes: it is spliced in whole as
    // the value of "text". It names only the floor and the wall, so the other surfaces need names
    // from elsewhere.
    const QByteArray reply = R"("{\"floor\":{\"name\":\"Terrazzo\"},\"wall\":{\"name\":\"Lime plaster\"}}")";
    // The login call is answered first and exits. Any other call drains its input, puts the
    // picture in place and then prints its events one per line, so the image exists before the
    // turn is reported complete.
    const QString codex = varno_test::writeScript(
        dir.path(), QStringLiteral("codex"),
        "if [ \"$1\" = login ]; then echo 'Logged in using ChatGPT'; exit 0; fi\n"
        "cat > /dev/null\n"
        "mkdir -p \"$CODEX_HOME/generated_images/" + thread + "\"\n"
        "cp \"$LOG/generated.png\" \"$CODEX_HOME/generated_images/" + thread + "/exec-1.png\"\n"
        "echo '{\"type\":\"thread.started\",\"thread_id\":\"" + thread + "\"}'\n"
        "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":" + reply + "}}'\n"
        "echo '{\"type\":\"turn.completed\"}'\n");
    varno_test::ScopedEnv log("LOG", dir.path().toUtf8());
    varno_test::ScopedEnv program("CODEX_CLI_PATH", codex.toUtf8());
    // Keeps the generated images inside the temporary folder, away from a real home folder of the
    // program.
    varno_test::ScopedEnv home("CODEX_HOME", dir.filePath(QStringLiteral("codex-home")).toUtf8());
    QImage atlas(512, 512, QImage::Format_RGB32);
    atlas.fill(QColor(150, 110, 70));
    // The script copies this file, so it has to be on disk before the command runs.
    ASSERT_TRUE(atlas.save(dir.filePath(QStringLiteral("generated.png")), "PNG"));

    // A 5000 x 4000 x 2800 room: floor and ceiling slabs, a wall, a wardrobe.
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("slab-low"), 0, 0, 0, 4500, 3800, 100),
                                    wt::box(QStringLiteral("slab-high"), 0, 0, 2700, 4500, 3800, 100),
                                    wt::box(QStringLiteral("wall"), 0, 3850, 0, 5000, 150, 2800),
                                    wt::box(QStringLiteral("wardrobe"), 3000, 100, 100, 1200, 600, 2400)});
    const std::size_t steps = main.document.undoIndex();
    QTimer::singleShot(0, [&main] {
        QDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = main.findChild<QDialog*>(QStringLiteral("aiMaterialDialog"));
            return dialog && dialog->isVisible();
        }));
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("aiMaterialMode"))->currentIndex(), 1)
            << "several surfaces start by room surface";
        auto* prompt = dialog->findChild<QPlainTextEdit*>(QStringLiteral("aiMaterialPrompt"));
        // A text edit takes mouse events on its viewport, so the click goes there to give it the
        // focus before typing.
        QTest::mouseClick(prompt->viewport(), Qt::LeftButton);
        QTest::keyClicks(prompt, QStringLiteral("calm room"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("aiMaterialGenerate")), Qt::LeftButton);
        auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("aiMaterialApply"));
        ASSERT_TRUE(waitUntil([apply] { return apply->isEnabled(); }));
        QTest::mouseClick(apply, Qt::LeftButton);
    });
    main.runGuarded([&main] { main.generateAiMaterials(); });
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    // An entity holds only a key into the project's material table. A key that is not found yields
    // a default material.
    const auto materialOf = [&main](const char* id) {
        const ruvo::Entity* entity = main.document.find(QString::fromLatin1(id));
        return main.document.data().renderMaterials.value(entity->renderMaterial).name;
    };
    // The ids do not say floor or ceiling. The low slab fills z 0 to 100 and the high one 2700 to
    // 2800 of a room 2800 high, so their place has to tell them apart.
    EXPECT_EQ(materialOf("slab-low"), QStringLiteral("Terrazzo"));
    EXPECT_EQ(materialOf("wall"), QStringLiteral("Lime plaster"));
    // The reply had no entry for furniture, so this name does not come from the agent.
    EXPECT_EQ(materialOf("wardrobe"), QStringLiteral("AI furniture"));
    // The reply gave no ceiling name either, so the test asks only for some name that is not the
    // floor's.
    const QString ceiling = materialOf("slab-high");
    EXPECT_FALSE(ceiling.isEmpty());
    EXPECT_NE(ceiling, QStringLiteral("Terrazzo"));
    EXPECT_EQ(main.viewport->toolState->tool, int(ruvo::Tool::PaintBucket));
    main.document.undo();
    for (const char* id : {"slab-low", "slab-high", "wall", "wardrobe"})
        EXPECT_TRUE(main.document.find(QString::fromLatin1(id))->renderMaterial.isEmpty()) << id;
}

TEST_F(AiTextureCommandTest, AMeshSlabInTheRoomIsSortedAsFloorByItsVertices)
{
    // An unnamed mesh slab over the floor of a 4500 x 3800 x 2500 room and a
    // wardrobe: two surfaces, so the dialog starts by room surface.
    ruvo::Entity slab = observation_test::meshEntity(observation_test::boxMesh({0, 0, 0}, {4500, 3800, 100}),
                                                     QStringLiteral("Mesh 1"));
    ruvo::MainWindow& main = shown({slab, wt::box(QStringLiteral("wardrobe"), 3000, 100, 100, 1200, 600, 2400)});
    const std::size_t steps = main.document.undoIndex();
    // Set once the dialog is seen. Without it, a command that returned without opening one would
    // also leave the undo index unchanged and pass.
    bool opened = false;
    QTimer inDialog; // scoped, so a dialog that never opens leaves no wait behind
    inDialog.setSingleShot(true);
    QObject::connect(&inDialog, &QTimer::timeout, [&] {
        QDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = main.findChild<QDialog*>(QStringLiteral("aiMaterialDialog"));
            return dialog && dialog->isVisible();
        }));
        opened = true;
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("aiMaterialMode"))->currentIndex(), 1);
        // Rejecting ends the command without a run, so no agent script is needed and no undo step
        // may appear.
        dialog->reject();
    });
    inDialog.start(0);
    main.runGuarded([&main] { main.generateAiMaterials(); });
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(opened);
    EXPECT_EQ(main.document.undoIndex(), steps);
}

TEST_F(AiTextureCommandTest, ALockedTargetRefusesBeforeAnyDialogOpens)
{
    ruvo::Entity locked = wt::box(QStringLiteral("locked"), 0, 0, 0);
    locked.locked = true;
    ruvo::MainWindow& main = shown({locked});
    // No callback is queued to answer a dialog, so both commands must refuse before opening one.
    // Each adds one message, which makes the two counted below.
    main.runGuarded([&main] { main.generateAiMaterials(); });
    main.runGuarded([&main] { main.matchWhiteModelMaterials(); });
    ASSERT_EQ(messages.size(), 2);
    for (const QString& message : messages)
        EXPECT_TRUE(message.endsWith(QStringLiteral("An object in the application scope is locked."))) << message.toStdString();
    EXPECT_FALSE(main.findChild<QDialog*>(QStringLiteral("aiMaterialDialog")));
}

} // namespace
