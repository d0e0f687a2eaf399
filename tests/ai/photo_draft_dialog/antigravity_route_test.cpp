// The Antigravity route against the fake agent built on the protocol's SDK:
// its text reaches the brief stage, its end states end the run.
#include "ai/photo_draft_dialog/photo_draft_dialog.h"
#include "tests/ai/photo_draft/plan_fixtures.h"
#include "tests/ai/services/fake_agent.h"
#include "tests/support/scoped_env.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace ruvo;
using namespace photo_test;

namespace {

// The fake agent as "agy" and a reference photo, both in `folder`.
QString agentAndPhoto(const QTemporaryDir& folder)
{
    const QByteArray script = QByteArray(VARNO_TEST_DATA_DIR) + "/../../../tools/fake_antigravity_agent.mjs";
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    // EXPECT_ and not ASSERT_, because the ASSERT_ macros return without a value and this function
    // has to return a path.
    EXPECT_TRUE(photo.save(folder.filePath("photo.png")));
    // exec replaces the shell with node, so the process started under this name becomes the agent
    // itself and signals reach it directly. The quoted "$@" hands the arguments over unsplit.
    return varno_test::writeScript(folder.path(), "agy", "exec node \"" + script + "\" \"$@\"\n");
}

} // namespace

// Each row runs a new dialog to its end and compares the status line: a reply that is no brief, a
// missing sign-in, and an executable that does not exist.
TEST(AntigravityRoute, AnswersAndEndStatesReachTheRun)
{
    QTemporaryDir folder;
    const QString agy = agentAndPhoto(folder);
    const struct {
        const char* mode;
        bool agent;
        QString message;
    } cases[] = {
        // The fake answers with a colour setting, which is no modelling brief.
        {"answer", true, "The AI modelling prompt was incomplete. Modelling stopped. Please retry."},
        {"auth", true, "Sign in to Google in Antigravity CLI first."},
        {"answer", false, "Antigravity CLI was not found."},
    };
    for (const auto& c : cases) {
        if (c.agent)
            QSettings().setValue("ai/antigravityExecutable", agy);
        else
            QSettings().setValue("ai/antigravityExecutable", folder.filePath("missing"));
        varno_test::ScopedEnv mode("FAKE_AGY_MODE", c.mode);
        // The folder that holds agy is itself not on the search path, so the last row cannot find
        // the agent by name. The system folders stay, since the wrapper looks up node.
        varno_test::ScopedEnv search("PATH", folder.path().toUtf8() + "/none:/usr/bin:/bin");
        PhotoDraftDialog dialog(nullptr, true);
        auto* box = dialog.findChild<QComboBox*>("photoDraftProvider");
        box->setCurrentIndex(box->findData(4));
        ASSERT_TRUE(dialog.setReferenceImage(folder.filePath("photo.png")));
        QTest::mouseClick(dialog.findChild<QPushButton*>("photoDraftGenerate"), Qt::LeftButton);
        // qWaitFor keeps the event loop turning, without which the agent's output would not reach
        // the dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isRunning(); }, 60000));
        EXPECT_EQ(dialog.findChild<QLabel*>("photoDraftStatus")->text(), c.message) << c.mode;
        EXPECT_FALSE(dialog.runTimer().isActive());
    }
    // QSettings outlive the test, so the path into the temporary folder is taken out again.
    QSettings().remove("ai/antigravityExecutable");
}

// The whole way from agent to draft: the fenced brief has to be unwrapped and parsed, the second
// prompt has to quote its modelling text to be given the plan, and the build has to turn that plan
// into one part.
TEST(AntigravityRoute, BriefAndPlanFromTheAgentShowTheDraft)
{
    QTemporaryDir folder;
    const QString agy = agentAndPhoto(folder);
    // The brief stage asks for the brief alone; the plan stage quotes the brief.
    const QJsonObject answers{
        {"Return only the brief JSON.",
            R"(```json
{"scope":"object","modellingPrompt":"A stool.","checkpoints":["one seat"]}
```)"},
        {"A stool.", QString::fromUtf8(text(plan({cylinderPart(vec(0, 0, 225), 150, 450)})))}};
    QFile file(folder.filePath("answers.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(answers).toJson());
    // Closing flushes the file, so the agent, a separate process, reads it whole.
    file.close();
    QSettings().setValue("ai/antigravityExecutable", agy);
    varno_test::ScopedEnv mode("FAKE_AGY_MODE", "answers");
    varno_test::ScopedEnv path("FAKE_AGY_ANSWERS", file.fileName().toUtf8());
    PhotoDraftDialog dialog(nullptr, true);
    auto* box = dialog.findChild<QComboBox*>("photoDraftProvider");
    box->setCurrentIndex(box->findData(4));
    ASSERT_TRUE(dialog.setReferenceImage(folder.filePath("photo.png")));
    QTest::mouseClick(dialog.findChild<QPushButton*>("photoDraftGenerate"), Qt::LeftButton);
    // The plan is built on a thread of its own, so the wait covers that thread as well as the run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isRunning() && !dialog.buildThreadAlive(); }, 60000));
    const QString status = dialog.findChild<QLabel*>("photoDraftStatus")->text();
    EXPECT_EQ(dialog.current.partCount, 1) << status.toStdString();
    // One cylinder 300 across and 450 high.
    EXPECT_NEAR(dialog.current.bounds.max.x - dialog.current.bounds.min.x, 300, 1e-6);
    // A centre at 225 with 225 on either side puts the cylinder between 0 and 450.
    EXPECT_NEAR(dialog.current.bounds.max.z - dialog.current.bounds.min.z, 450, 1e-6);
    EXPECT_TRUE(status.startsWith("1 editable parts")) << status.toStdString();
    EXPECT_TRUE(dialog.findChild<QPushButton*>("photoDraftInsert")->isEnabled());
    QSettings().remove("ai/antigravityExecutable");
}
