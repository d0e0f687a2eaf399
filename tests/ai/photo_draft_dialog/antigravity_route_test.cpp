// The Antigravity route against the fake agent built on the protocol's SDK:
// its text reaches the brief stage, its end states end the run.
#include "ai/photo_draft_dialog/photo_draft_dialog.h"
#include "tests/ai/services/fake_agent.h"
#include "tests/support/scoped_env.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace ruvo;

TEST(AntigravityRoute, AnswersAndEndStatesReachTheRun)
{
    QTemporaryDir folder;
    const QByteArray script = QByteArray(VARNO_TEST_DATA_DIR) + "/../../../tools/fake_antigravity_agent.mjs";
    const QString agy = varno_test::writeScript(folder.path(), "agy", "exec node \"" + script + "\" \"$@\"\n");
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    ASSERT_TRUE(photo.save(folder.filePath("photo.png")));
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
        varno_test::ScopedEnv search("PATH", folder.path().toUtf8() + "/none:/usr/bin:/bin");
        PhotoDraftDialog dialog(nullptr, true);
        auto* box = dialog.findChild<QComboBox*>("photoDraftProvider");
        box->setCurrentIndex(box->findData(4));
        ASSERT_TRUE(dialog.setReferenceImage(folder.filePath("photo.png")));
        QTest::mouseClick(dialog.findChild<QPushButton*>("photoDraftGenerate"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isRunning(); }, 60000));
        EXPECT_EQ(dialog.findChild<QLabel*>("photoDraftStatus")->text(), c.message) << c.mode;
        EXPECT_FALSE(dialog.runTimer().isActive());
    }
    QSettings().remove("ai/antigravityExecutable");
}
