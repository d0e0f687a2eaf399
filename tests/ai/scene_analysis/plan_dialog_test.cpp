// The plan dialog on a shown window against fake Codex agents: a material
// analysis from the button to a reviewed result, fixtures found without a
// click, each failure with its message and nothing kept, and runs that are
// stopped, timed out or destroyed leaving no process or capture behind.
#include "tests/ai/scene_analysis/scene_analysis_support.h"

#include "ai/scene_answers/scene_prompts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace scene_analysis_test;
using varno_test::waitUntil;

namespace {

// Part numbers in an answer start at 1, so with boxes(2) part 1 is "b0" and part 2 is "b1". Face 0
// names the whole part, an empty tint leaves the preset as it is, and the second entry carries a
// tint so that both forms are covered.
const QByteArray twoMaterials
    = R"({"summary":"","assignments":[{"part":1,"face":0,"preset":0,"tint":""},{"part":2,"face":0,"preset":1,"tint":"#204060"}]})";

} // namespace

TEST(PlanDialog, AMaterialAnalysisEndsInAReviewedResultThatEditingTheBriefClears)
{
    const ruvo::ProjectData project = boxes(2);
    // Mode 0 is the material analysis and mode 1, used further down, the light fixture analysis. A
    // material run waits for the button or a call to analyze().
    DialogRun run(fakeCodex(), 0, project, whole(project));
    run.answer(twoMaterials);
    auto* analyze = run.find<QPushButton>("aiScenePlanGenerate");
    auto* apply = run.find<QPushButton>("aiScenePlanApply");
    ASSERT_TRUE(analyze->isVisible());
    EXPECT_FALSE(apply->isEnabled());
    // Qt delivers no click to a disabled button, so the dialog must still be open afterwards.
    QTest::mouseClick(run.find<QPushButton>("aiScenePlanApply"), Qt::LeftButton);
    EXPECT_TRUE(run.dialog->isVisible()) << "Apply finishes without a result does nothing";

    QTest::mouseClick(analyze, Qt::LeftButton);
    EXPECT_TRUE(run.dialog->busy);
    EXPECT_FALSE(analyze->isEnabled());
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.status(), QStringLiteral("Review the part-to-material matches before applying."));
    // An assertion, not an expectation, because the lines below index both entries.
    ASSERT_EQ(run.dialog->assignments.size(), 2u);
    const auto& library = run.dialog->library;
    EXPECT_EQ(run.dialog->assignments[0].material, library[0]);
    // Face 0 in the answer becomes an item with both numbers 0, the same form whole() gives to an
    // object selected as a whole.
    EXPECT_EQ(run.dialog->assignments[0].targets, (std::vector<ruvo::SelectionItem>{{QStringLiteral("b0"), 0, 0}}));
    // The tint "#204060" of the second assignment is read as red 0x20, green 0x40 and blue 0x60.
    EXPECT_EQ(run.dialog->assignments[1].material.tint, QColor(0x20, 0x40, 0x60));
    auto* result = run.find<QPlainTextEdit>("aiScenePlanResult");
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->toPlainText(), QStringLiteral("P1 Box 0 → %1\nP2 Box 1 → %2").arg(library[0].name, library[1].name));
    EXPECT_TRUE(run.find<QPushButton>("aiSceneNumberedModel")->isVisible());
    EXPECT_TRUE(apply->isEnabled());
    ASSERT_EQ(run.dialog->sectionImages.size(), 1u);
    // The height is a 476 pixel base plus 118 for each row of up to eight thumbnails: two boxes
    // need one row, 476 + 118 = 594.
    EXPECT_EQ(QImage::fromData(run.dialog->sectionImages[0], "JPEG").size(), QSize(1280, 594)) << "two thumbnails";

    // What the run was given: its files, the schema of the mode and the prompt.
    const QList<QByteArray> args = run.logged(QStringLiteral("args1.txt")).split('\n');
    // Guards the indexes counted from the end below. The fake prints a newline after every
    // argument, so the split leaves an empty last entry: size - 2 is the final argument "-", and
    // size - 9 is the eighth argument from the end.
    ASSERT_GE(args.size(), 9);
    EXPECT_TRUE(args.contains("exec"));
    EXPECT_TRUE(args[args.size() - 9] == "--output-schema" && args[args.size() - 3] == "--" && args[args.size() - 2] == "-")
        << run.logged(QStringLiteral("args1.txt")).toStdString();
    EXPECT_TRUE(args[args.size() - 8].endsWith("/schema.json"));
    EXPECT_TRUE(args[args.size() - 6].endsWith("/answer.json"));
    EXPECT_TRUE(args[args.size() - 4].endsWith("/model.jpg"));
    // The fake copies the schema into the log folder while it runs, since the run folder it was
    // passed in is gone by now. The comparison is byte for byte, so the file must hold the compact
    // form.
    EXPECT_EQ(run.logged(QStringLiteral("schema.json")),
              QJsonDocument(ruvo::ai_scene::answerSchema(false)).toJson(QJsonDocument::Compact));
    const QByteArray prompt = run.logged(QStringLiteral("prompt.txt"));
    EXPECT_TRUE(prompt.contains("\nSTYLE REFERENCE attached: no\n"));
    // With no brief typed, the prompt stops right after its last heading. The second run below
    // shows the brief appended there with no newline after it.
    EXPECT_TRUE(prompt.endsWith("\nUser style brief:\n"));
    EXPECT_TRUE(prompt.contains("\"name\":\"Box 1\""));
    EXPECT_FALSE(run.dialog->tempDir) << "the run folder goes once its answer is read";

    // Typing in the brief makes the earlier answer stale, so the assignments go, the result text
    // hides and Apply is disabled until a new analysis succeeds.
    QTest::keyClicks(run.find<QPlainTextEdit>("aiSceneStylePrompt"), QStringLiteral("oak"));
    EXPECT_TRUE(run.dialog->assignments.empty());
    EXPECT_FALSE(result->isVisible());
    EXPECT_FALSE(apply->isEnabled());

    // Once more with the brief, then accept.
    QTest::mouseClick(analyze, Qt::LeftButton);
    ASSERT_TRUE(run.settle());
    // The fake overwrites prompt.txt on each run, so this reads the prompt of the second analysis.
    EXPECT_TRUE(run.logged(QStringLiteral("prompt.txt")).endsWith("\nUser style brief:\noak"));
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(run.dialog->result(), QDialog::Accepted);
}

TEST(PlanDialog, SectionsMergeOneMaterialAcrossThemAndTheViewerListsEachSection)
{
    // 26 objects: two sections of 13, each answered with preset 0 on its first part.
    const ruvo::ProjectData project = boxes(26);
    // The last argument turns English off, which is why the texts expected below are Chinese.
    DialogRun run(fakeCodex(), 0, project, whole(project), false);
    // No numbered answer file exists, so both section runs fall back to this one. Part numbers
    // restart in each section: part 1 is b0 in the first and b13 in the second.
    run.answer(R"({"summary":"","assignments":[{"part":1,"face":0,"preset":0,"tint":""}]})");
    run.dialog->analyze();
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.status(), QStringLiteral("核對部件配對後，可以一次套用。"));
    ASSERT_EQ(run.dialog->sections.size(), 2u);
    // Both sections chose preset 0 without a tint, so their targets are joined under one
    // assignment instead of listing the same material twice.
    ASSERT_EQ(run.dialog->assignments.size(), 1u) << "one material, merged";
    EXPECT_EQ(run.dialog->assignments[0].targets,
              (std::vector<ruvo::SelectionItem>{{QStringLiteral("b0"), 0, 0}, {QStringLiteral("b13"), 0, 0}}));
    EXPECT_EQ(run.dialog->summaryLines.first(), QStringLiteral("區段 1"));
    // Each section adds its heading and one line for its single match, so the second heading
    // stands at index 2.
    EXPECT_EQ(run.dialog->summaryLines[2], QStringLiteral("區段 2"));
    QStringList entries;
    // The hook runs inside the click below, because entries is compared directly after it. If the
    // viewer had no chooser, the list would stay empty and the comparison would fail instead of a
    // null pointer being followed.
    run.dialog->numberedModelHook = [&entries](QDialog& viewer) {
        auto* chooser = viewer.findChild<QComboBox*>(QStringLiteral("aiSceneNumberedSection"));
        if (chooser)
            for (int i = 0; i < chooser->count(); ++i)
                entries << chooser->itemText(i);
    };
    QTest::mouseClick(run.find<QPushButton>("aiSceneNumberedModel"), Qt::LeftButton);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("區段 1"), QStringLiteral("區段 2")}));
}

TEST(PlanDialog, FixtureModeStartsItselfAndClosesAcceptedWithItsLights)
{
    const ruvo::ProjectData project = boxes(1);
    DialogRun run(fakeCodex(), 1, project, whole(project));
    run.answer(R"({"summary":"","assignments":[{"part":1,"face":0,"type":"bulb","role":"task","temperature":2700,"reason":""}]})");
    EXPECT_FALSE(run.find<QPushButton>("aiScenePlanGenerate")->isVisible());
    EXPECT_FALSE(run.find<QPlainTextEdit>("aiSceneStylePrompt")->isVisible());
    // Waits for the dialog to close rather than calling settle(), which would also return at once
    // for an idle dialog that has not begun its run.
    ASSERT_TRUE(waitUntil([&] { return !run.dialog->isVisible(); }));
    EXPECT_EQ(run.dialog->result(), QDialog::Accepted);
    ASSERT_EQ(run.dialog->lights.size(), 1u);
    // The box spans 0 to 100 on each axis, so its centre is 50, 50 in plan, and the bulb sits 22
    // below the underside at z = 0.
    EXPECT_EQ(run.dialog->lights[0].position, (ruvo::Vec3{50, 50, -22}));
    // Roles are kept beside the lights, keyed by light id, so the id has to match between the two.
    EXPECT_EQ(run.dialog->lightRoles.value(run.dialog->lights[0].id), QStringLiteral("task"));
    EXPECT_FALSE(run.logged(QStringLiteral("prompt.txt")).contains("NATIVE MATERIALS"));
    EXPECT_TRUE(run.logged(QStringLiteral("prompt.txt")).startsWith("Recognize actual existing light fittings"));

    // No fixture is still an accepted analysis.
    DialogRun none(fakeCodex(), 1, project, whole(project));
    none.answer(R"({"summary":"","assignments":[]})");
    ASSERT_TRUE(waitUntil([&] { return !none.dialog->isVisible(); }));
    EXPECT_EQ(none.dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(none.dialog->lights.empty());
}

TEST(PlanDialog, EveryFailureEndsIdleWithItsMessageAndNoResult)
{
    QByteArray big = "{\"assignments\":[]}";
    // Pads the 18 byte object with 524271 spaces before its closing brace, giving 524289 bytes,
    // one more than 512 KiB. It stays valid JSON, so its size alone sets it apart: read normally,
    // its empty list would give the "No surfaces could be matched" message instead.
    big.insert(big.size() - 1, QByteArray(524289 - big.size(), ' '));
    ASSERT_EQ(big.size(), 524289);
    // One row per failure: the script that plays the agent, the answer it would copy, and the
    // exact English status expected.
    struct Case {
        const char* name;
        QByteArray codex;
        QByteArray answer;
        const char* message;
    };
    // The first row exits with 0 yet is refused, so the text of the login status counts as well as
    // its exit code. The usage and connection rows both end with code 1 before any answer is
    // copied and differ just in what they print to stderr, which picks the message. In "bad part"
    // the first entry is valid, but part 3 does not exist among two boxes, and one bad entry
    // discards the whole answer.
    const Case cases[] = {
        {"api key", fakeCodex("echo 'Logged in using an API key'"), twoMaterials,
         "Sign in to local Codex with your ChatGPT account first."},
        {"signed out", fakeCodex("echo 'Not logged in'; exit 1"), twoMaterials,
         "Sign in to local Codex with your ChatGPT account first."},
        {"usage", fakeCodex("echo 'Logged in using ChatGPT'", "echo 'ERROR: Rate Limit reached' >&2; exit 1\n"),
         twoMaterials, "Codex reached its current usage limit."},
        {"connection", fakeCodex("echo 'Logged in using ChatGPT'", "echo 'stream error' >&2; exit 1\n"), twoMaterials,
         "The AI analysis did not complete. Check the connection or try a smaller area."},
        {"oversized", fakeCodex(), big,
         "The AI analysis did not complete. Check the connection or try a smaller area."},
        {"object", fakeCodex(), R"({"assignments":{"part":1}})", "The AI did not return a valid plan."},
        {"missing", fakeCodex(), R"({"summary":"x"})", "The AI did not return a valid plan."},
        {"unparsable", fakeCodex(), "{\"assignments\":[", "The AI did not return a valid plan."},
        {"bad part", fakeCodex(), R"({"assignments":[{"part":1,"face":0,"preset":0,"tint":""},{"part":3,"face":0,"preset":0,"tint":""}]})",
         "The AI proposed an invalid part, face or material number."},
        {"nothing matched", fakeCodex(), R"({"assignments":[]})",
         "No surfaces could be matched. Try changing the view or adding a style prompt."},
    };
    const ruvo::ProjectData project = boxes(2);
    for (const Case& c : cases) {
        // A new dialog and log folder for each row keep one failure's state from hiding in the
        // next.
        DialogRun run(c.codex, 0, project, whole(project));
        run.answer(c.answer);
        run.dialog->analyze();
        ASSERT_TRUE(run.settle()) << c.name;
        EXPECT_EQ(run.status(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(run.dialog->assignments.empty()) << c.name;
        EXPECT_TRUE(run.dialog->summaryLines.isEmpty()) << c.name;
        // The captured pictures must go too, although in most rows the capture itself had
        // succeeded before the run failed.
        EXPECT_TRUE(run.dialog->sectionImages.empty()) << c.name;
        EXPECT_TRUE(run.find<QPushButton>("aiScenePlanGenerate")->isEnabled()) << c.name;
        EXPECT_FALSE(run.find<QPushButton>("aiScenePlanApply")->isEnabled()) << c.name;
    }

    // No agent at all.
    varno_test::ScopedEnv path("PATH", "/nonexistent");
    DialogRun missing(fakeCodex(), 0, project, whole(project));
    // Has to come after the DialogRun, whose constructor points CODEX_CLI_PATH at its own script.
    // It takes effect because the program is looked up when analyze() is called, not when the
    // dialog is built.
    varno_test::ScopedEnv noProgram("CODEX_CLI_PATH", "");
    missing.dialog->analyze();
    // Read without waiting: this failure is reported before analyze() returns.
    EXPECT_EQ(missing.status(), QStringLiteral("Local Codex was not found."));
    EXPECT_FALSE(missing.dialog->busy);
}

TEST(PlanDialog, ATimedOutRunIsKilledAndItsLateEndChangesNothing)
{
    const ruvo::ProjectData project = boxes(2);
    // The agent answers only once the test lets it, after the stop.
    DialogRun run(fakeCodex("echo 'Logged in using ChatGPT'",
                            "while [ ! -f \"$LOG/go\" ]; do sleep 0.02; done\n"),
                  0, project, whole(project));
    run.answer(twoMaterials);
    run.dialog->analyze();
    // The pid file is written by the exec part of the script alone, after the login call has
    // exited, so once it has content the section run itself is under way.
    ASSERT_TRUE(waitUntil([&] { return !run.logged(QStringLiteral("pid")).isEmpty(); }));
    const qint64 pid = run.logged(QStringLiteral("pid")).trimmed().toLongLong();
    EXPECT_EQ(run.status(), QStringLiteral("Matching materials · Section 1 of 1…"));
    // Called directly so that the test need not wait for the real time limit.
    run.dialog->timeOut();
    EXPECT_EQ(run.status(), QStringLiteral("Analysis timed out."));
    EXPECT_FALSE(run.dialog->busy);
    // The status changes at once, but the process may take a moment to end, so the test waits for
    // QProcess to report it.
    ASSERT_TRUE(waitUntil([&] { return run.dialog->process.state() == QProcess::NotRunning; }));
    // Would release the script if it were still looping, and it would then copy a good answer. The
    // file stays in place, so the next analysis passes the loop without waiting.
    QFile(run.dir.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
    // Delivers whatever the ended process still had queued, so that a late signal would show up in
    // the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(varno_test::processAlive(pid));
    EXPECT_EQ(run.status(), QStringLiteral("Analysis timed out."));
    EXPECT_TRUE(run.dialog->assignments.empty());
    EXPECT_TRUE(run.find<QPushButton>("aiScenePlanGenerate")->isEnabled());

    // The next analysis runs whole.
    run.dialog->analyze();
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.dialog->assignments.size(), 2u);
}

TEST(PlanDialog, DestroyingTheDialogEndsItsAgentAndDropsItsCapture)
{
    const ruvo::ProjectData project = boxes(3);
    {
        DialogRun run(fakeCodex("echo 'Logged in using ChatGPT'",
                                "while [ ! -f \"$LOG/go\" ]; do sleep 0.02; done\n"),
                      0, project, whole(project));
        run.dialog->analyze();
        ASSERT_TRUE(waitUntil([&] { return !run.logged(QStringLiteral("pid")).isEmpty(); }));
        const qint64 pid = run.logged(QStringLiteral("pid")).trimmed().toLongLong();
        // The path is copied first because the dialog owns the folder and takes it along when
        // destroyed.
        const QString folder = run.dialog->tempDir->path();
        run.dialog.reset();
        // Checked with no wait after the reset, so the destructor itself must have ended the
        // process and removed the folder before returning.
        EXPECT_FALSE(varno_test::processAlive(pid));
        EXPECT_FALSE(QDir(folder).exists());
    }
    {
        // Destroyed while its section is being captured: the thread ends on
        // its own copies and its result reaches no one.
        DialogRun run(fakeCodex(), 0, project, whole(project));
        run.answer(twoMaterials);
        // The program, busy flag and sections are filled in by hand so that captureBatch() can be
        // called directly, skipping the login check that analyze() makes first.
        run.dialog->program = run.dir.filePath(QStringLiteral("codex"));
        run.dialog->busy = true;
        run.dialog->sections = {whole(project)};
        run.dialog->captureBatch();
        EXPECT_EQ(run.status(), QStringLiteral("Capturing section 1 of 1…"));
        run.dialog.reset();
        // The capture thread may outlive the dialog, so the test waits for the live count to reach
        // zero before looking for effects.
        ASSERT_TRUE(waitUntil([] { return ruvo::ai_scene::liveCaptureThreads() == 0; }));
        // Qt does not handle deferred deletions in a plain processEvents() call made outside an
        // event loop, so they are sent explicitly before the remaining events are processed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The fake writes this counter at the start of each exec run, so an empty read means none
        // got that far.
        EXPECT_TRUE(run.logged(QStringLiteral("runs")).isEmpty()) << "no section run was started";
    }
}

TEST(PlanDialog, AReferenceImageIsKeptAtMost1200PixelsAndClearsTheResult)
{
    const ruvo::ProjectData project = boxes(1);
    DialogRun run(fakeCodex(), 0, project, whole(project));
    // The answer has no summary, which is accepted; a missing assignments list is not.
    run.answer(R"({"assignments":[{"part":1,"face":0,"preset":0,"tint":""}]})");
    run.dialog->analyze();
    ASSERT_TRUE(run.settle());
    ASSERT_FALSE(run.dialog->assignments.empty());
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(Qt::darkGreen);
    const QString path = run.dir.filePath(QStringLiteral("ref.png"));
    ASSERT_TRUE(large.save(path));
    ASSERT_TRUE(run.dialog->loadReference(path));
    // The longer side is brought down to 1200 and the ratio kept: 1200 / 4000 = 0.3, and 3000 ×
    // 0.3 = 900.
    EXPECT_EQ(run.dialog->reference.size(), QSize(1200, 900));
    EXPECT_TRUE(run.dialog->assignments.empty());
    EXPECT_FALSE(run.find<QPushButton>("aiScenePlanApply")->isEnabled());
    // A file that cannot be read reports its message but leaves the earlier reference in place, so
    // the next analysis still attaches it.
    EXPECT_FALSE(run.dialog->loadReference(run.dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_EQ(run.status(), QStringLiteral("Could not read the reference image."));
    EXPECT_EQ(run.dialog->reference.size(), QSize(1200, 900));

    run.dialog->analyze();
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(run.logged(QStringLiteral("prompt.txt")).contains("\nSTYLE REFERENCE attached: yes\n"));
}
