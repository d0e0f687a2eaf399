// The Codex route against fake agents: the sign-in check, the modelling run
// with its files and prompt on standard input, and the setup offers.
#include "ai/photo_draft_dialog/photo_draft_dialog.h"
#include "tests/ai/photo_draft/plan_fixtures.h"
#include "tests/ai/services/fake_agent.h"
#include "tests/support/scoped_env.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace ruvo;
using namespace photo_test;

namespace {

// "login status" answers from $FAKE_DIR/status; "exec" records its arguments
// and standard input, then answers the brief or the plan as the schema file
// asks, or fails with $FAKE_DIR/failure.
const QByteArray fakeCodex = R"(dir="$FAKE_DIR"
if [ "$1" = login ]; then
  if [ "$2" = status ]; then cat "$dir/status"; exit 0; fi
  exit 0
fi
printf '%s\n' "$@" > "$dir/arguments"
cat > "$dir/prompt"
if [ -f "$dir/failure" ]; then cat "$dir/failure"; exit 1; fi
schema=""; out=""
while [ $# -gt 0 ]; do
  case "$1" in --output-schema) schema="$2";; --output-last-message) out="$2";; esac
  shift
done
if [ -f "$dir/hold" ]; then while [ -f "$dir/hold" ]; do sleep 0.02; done; fi
if grep -q modellingPrompt "$schema"; then cp "$dir/brief.json" "$out"; else cp "$dir/plan.json" "$out"; fi
)";

// Gives each test a new folder with the fake agent, its canned files and a photo, and a shown
// dialog set to the Codex entry. Tests steer the agent by writing files into that folder, so the
// environment variables that lead to it have to be set before a run starts.
class CodexRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        write("status", "Logged in using ChatGPT\n");
        write("brief.json", R"({"scope":"object","modellingPrompt":"A stool.","checkpoints":["three legs"]})");
        write("plan.json", text(plan({cylinderPart(vec(0, 0, 225), 150, 450)})));
        codex = varno_test::writeScript(folder.path(), "codex", fakeCodex);
        QImage photo(40, 30, QImage::Format_RGB32);
        photo.fill(Qt::gray);
        ASSERT_TRUE(photo.save(folder.filePath("photo.png")));
        dialog = std::make_unique<PhotoDraftDialog>(nullptr, true);
        auto* box = dialog->findChild<QComboBox*>("photoDraftProvider");
        box->setCurrentIndex(box->findData(0));
        dialog->show();
        // isVisible() on a button is true only while its window is shown too, so the visibility
        // checks in the tests need the dialog on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        ASSERT_TRUE(dialog->setReferenceImage(folder.filePath("photo.png")));
    }

    // Opening for writing truncates, so a second write replaces the first, as the tests do with
    // the status file. The QFile destructor closes and flushes the file before the agent gets to
    // read it.
    void write(const char* name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that is not there reads as empty. Tests use this to tell that the agent has not
    // written it yet, or was not asked to.
    QByteArray read(const char* name)
    {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString status() { return dialog->findChild<QLabel*>("photoDraftStatus")->text(); }
    QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(name); }

    // Waits for the run and for the build thread, since the draft is built after the agent has
    // answered.
    void clickAndWait(const char* name)
    {
        QTest::mouseClick(button(name), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isRunning() && !dialog->buildThreadAlive(); }, 60000));
    }

    // Members are destroyed in reverse order, so the dialog goes before the folder that holds its
    // agent and photo.
    QTemporaryDir folder;
    QString codex;
    std::unique_ptr<PhotoDraftDialog> dialog;
};

} // namespace

TEST_F(CodexRouteTest, SignedInAgentModelsFromItsFiles)
{
    varno_test::ScopedEnv dir("FAKE_DIR", folder.path().toUtf8());
    varno_test::ScopedEnv path("CODEX_CLI_PATH", codex.toUtf8());
    clickAndWait("photoDraftGenerate");
    ASSERT_EQ(dialog->current.partCount, 1) << status().toStdString();
    const QList<QByteArray> arguments = read("arguments").split('\n');
    EXPECT_TRUE(arguments.contains("exec"));
    const qsizetype image = arguments.indexOf("--image");
    ASSERT_GE(image, 0);
    EXPECT_TRUE(arguments[image + 1].endsWith("/reference.jpg"));
    EXPECT_TRUE(arguments.contains("--output-schema"));
    // The fake ends each argument with a line break, so splitting leaves an empty last entry. The
    // last real argument is therefore at size - 2 and the one before it at size - 3.
    EXPECT_EQ(arguments[arguments.size() - 3], "--");
    EXPECT_EQ(arguments[arguments.size() - 2], "-");
    // The last run was the plan stage: its prompt came on standard input,
    // the schema only as the file.
    const QByteArray prompt = read("prompt");
    EXPECT_TRUE(prompt.contains("construction plan")) << prompt.left(200).toStdString();
    EXPECT_TRUE(prompt.contains("\"modellingPrompt\":\"A stool.\""));
    EXPECT_FALSE(prompt.contains("Return a single JSON object conforming to this schema."));
}

TEST_F(CodexRouteTest, CheckAndFailuresEndTheRunWithTheirMessages)
{
    varno_test::ScopedEnv dir("FAKE_DIR", folder.path().toUtf8());
    varno_test::ScopedEnv path("CODEX_CLI_PATH", codex.toUtf8());
    clickAndWait("photoDraftCheckCodex");
    EXPECT_TRUE(status().startsWith("Codex CLI is signed in with ChatGPT.")) << status().toStdString();
    // The fake writes the prompt file only in its exec branch, so an empty read shows that the
    // check ran no model.
    EXPECT_TRUE(read("prompt").isEmpty());

    // The failure file makes the fake print this text and exit with 1; the dialog shows its own
    // message, not the agent's.
    write("failure", "Error: QUOTA exceeded for this account\n");
    clickAndWait("photoDraftGenerate");
    EXPECT_EQ(status(), "Codex reached its usage limit. Try again later.");
    QFile::remove(folder.filePath("failure"));

    // The fake exits with 0 whatever the status file says, so the sign-in state has to come from
    // the text.
    write("status", "Not logged in\n");
    clickAndWait("photoDraftGenerate");
    EXPECT_TRUE(status().startsWith("The CLI is signed out.")) << status().toStdString();
    EXPECT_TRUE(button("photoDraftRecoverCodex")->isVisible());
    EXPECT_EQ(button("photoDraftRecoverCodex")->text(), "Sign in to Codex CLI");

    write("status", "Logged in using an API key\n");
    clickAndWait("photoDraftCheckCodex");
    EXPECT_TRUE(status().startsWith("Codex CLI uses another sign-in method.")) << status().toStdString();
}

TEST_F(CodexRouteTest, MissingAgentOffersAnInstallWithoutWinget)
{
    QTemporaryDir emptyPath;
    varno_test::ScopedEnv path("CODEX_CLI_PATH", "");
    // An empty folder as the whole search path hides a Codex installed on the machine, and without
    // LOCALAPPDATA there is no WinGet path either.
    varno_test::ScopedEnv search("PATH", emptyPath.path().toUtf8());
    qunsetenv("LOCALAPPDATA");
    clickAndWait("photoDraftGenerate");
    EXPECT_EQ(status(), "Codex CLI was not found. The desktop app alone may not provide an accessible CLI.");
    QPushButton* recover = button("photoDraftRecoverCodex");
    ASSERT_TRUE(recover->isVisible());
    EXPECT_EQ(recover->text(), "Install Codex CLI");
    clickAndWait("photoDraftRecoverCodex");
    EXPECT_EQ(status(), "Cannot locate WinGet.");
    // Another provider hides the offer and forgets it.
    auto* box = dialog->findChild<QComboBox*>("photoDraftProvider");
    box->setCurrentIndex(box->findData(5));
    EXPECT_FALSE(recover->isVisible());
    EXPECT_FALSE(button("photoDraftCheckCodex")->isVisible());
}

TEST_F(CodexRouteTest, StopEndsTheAgentAndDropsItsAnswer)
{
    varno_test::ScopedEnv dir("FAKE_DIR", folder.path().toUtf8());
    varno_test::ScopedEnv path("CODEX_CLI_PATH", codex.toUtf8());
    write("hold", "");
    QTest::mouseClick(button("photoDraftGenerate"), Qt::LeftButton);
    // The arguments are written after the sign-in check and before the hold loop, so once they can
    // be read the agent is in its brief run and has not answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !read("arguments").isEmpty(); }, 60000));
    QTest::mouseClick(button("photoDraftStop"), Qt::LeftButton);
    // Lifting the hold lets an agent that is still alive go on and write its brief, which must no
    // longer count.
    QFile::remove(folder.filePath("hold"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("photoDraftGenerate")->isEnabled(); }, 60000));
    EXPECT_EQ(status(), "Generation stopped.");
    EXPECT_TRUE(dialog->current.groupId.isEmpty());
    // This button would show if the late brief had been taken.
    EXPECT_FALSE(button("photoDraftShowBrief")->isVisible());
}
