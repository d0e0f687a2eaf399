// "AI model from photo…" from the window's menu to the undo stack, against a
// loopback provider.
#include "shell_test_support.h"

#include "ai/photo_draft/plan_build.h"
#include "ai/photo_draft_dialog/photo_draft_dialog.h"
#include "tests/ai/photo_draft/plan_fixtures.h"
#include "tests/ai/services/loopback_https.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace shell_test;
using namespace photo_test;

namespace {

// Wraps a text in the nesting of a completed reply: an output list holding one message, whose
// content list holds one text item. The answers passed in are JSON themselves and travel as a
// string inside this JSON.
QByteArray openAiAnswer(const QByteArray& text)
{
    return QJsonDocument(QJsonObject{
                             {"status", "completed"},
                             {"output", QJsonArray{QJsonObject{
                                            {"type", "message"},
                                            {"role", "assistant"},
                                            {"content", QJsonArray{QJsonObject{{"type", "output_text"},
                                                                               {"text", QString::fromUtf8(text)}}}}}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

TEST_F(WindowTest, PhotoDraftIsAddedAsOneUndoStep)
{
    // The dialog's preview paints with OpenGL, which the offscreen platform
    // lacks: this test runs itself again on the display.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs a display";
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child finds itself on xcb, skips this branch and runs the real test, so it does not
        // start another process.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=WindowTest.PhotoDraftIsAddedAsOneUndoStep"});
        // Four minutes leave room for the wait of up to one minute that the child makes for the
        // draft.
        ASSERT_TRUE(child.waitForFinished(240000));
        const QByteArray output = child.readAllStandardOutput();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // The exit code alone is not enough, because a skipped test also ends with 0. This line
        // appears only if the one test really ran and passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
        return;
    }
    ruvo::MainWindow& main = open(true);
    QTemporaryDir folder;
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkYellow);
    ASSERT_TRUE(photo.save(folder.filePath("photo.png")));
    varno_test::LoopbackHttps server;
    // Handed out in order, one per request: first the reading of the photo, then the plan of the
    // room. A request beyond these would get an empty text, and the count of two checked at the
    // end would fail.
    std::vector<QByteArray> answers{
        R"({"scope":"interior","modellingPrompt":"A small room.","checkpoints":["a door","a window"]})",
        text(roomPlan())};
    server.answer = [&](const varno_test::HttpRequest&) {
        const QByteArray next = answers.empty() ? QByteArray() : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return varno_test::HttpAnswer{200, openAiAnswer(next)};
    };
    const std::size_t before = main.document.data().objects.size();

    // A failed ASSERT in a lambda leaves just that lambda. This flag lets the test body notice
    // that the dialog was never driven.
    bool shown = false;
    const auto drive = [&](ruvo::PhotoDraftDialog* dialog) {
        shown = true;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // All four services point at the loopback server, so the provider chosen below is answered
        // by the list above.
        dialog->setServiceHosts({server.origin(), server.origin(), server.origin(), server.origin()});
        dialog->setCaCertificates(varno_test::LoopbackHttps::authorities());
        dialog->loadCredentials = [](int) { return ruvo::render_photo::Client::Credentials{"sk-room", "gpt-room", {}, false}; };
        auto* provider = dialog->findChild<QComboBox*>("photoDraftProvider");
        // Looked up by its stored value, so the choice does not depend on the order of the box.
        provider->setCurrentIndex(provider->findData(5));
        ASSERT_TRUE(dialog->setReferenceImage(folder.filePath("photo.png")));
        auto* width = dialog->findChild<QDoubleSpinBox*>("photoDraftWidth");
        // Selecting the old text makes the typed digits replace it, and Tab leaves the field,
        // which completes the entry.
        width->selectAll();
        QTest::keyClicks(width, "3300");
        QTest::keyClick(width, Qt::Key_Tab);
        EXPECT_EQ(width->value(), 3300);
        QTest::mouseClick(dialog->findChild<QPushButton*>("photoDraftGenerate"), Qt::LeftButton);
        auto* insert = dialog->findChild<QPushButton*>("photoDraftInsert");
        // The insert button comes on once the draft is ready. The wait keeps events running, and
        // the status text is printed if a minute passes without a draft.
        ASSERT_TRUE(QTest::qWaitFor([&] { return insert->isEnabled(); }, 60000))
            << dialog->findChild<QLabel*>("photoDraftStatus")->text().toStdString();
        EXPECT_TRUE(dialog->findChild<QPushButton*>("photoDraftOverview")->isVisible());
        QTest::mouseClick(insert, Qt::LeftButton);
    };
    // Queued before the command is triggered, because `trigger()` does not return while the modal
    // dialog is open. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = main.findChild<ruvo::PhotoDraftDialog*>("photoDraftDialog");
        ASSERT_NE(dialog, nullptr);
        drive(dialog);
        // A failed step above must not leave the modal dialog waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
    main.command("photoDraftFromImage")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(server.requests.size(), 2);
    const auto& objects = main.document.data().objects;
    // The root, the shell group, the floor, four wall groups and their pieces.
    ASSERT_GT(objects.size(), before + 7);
    EXPECT_EQ(main.document.lastStep()->label, "Add model from photo");
    // New objects are appended, so the index equal to the old count is the first one added, the
    // root.
    EXPECT_EQ(objects[before].name, "Model");
    EXPECT_EQ(main.findChild<ruvo::PhotoDraftDialog*>("photoDraftDialog"), nullptr);
    // One undo must bring back the old count, which shows that the whole model went in as a single
    // step.
    main.document.undo();
    EXPECT_EQ(main.document.data().objects.size(), before);
}

TEST_F(WindowTest, PhotoDraftIsRefusedWhenTheProjectChanged)
{
    ruvo::MainWindow& main = open(false);
    ruvo::PhotoDraftResult draft;
    QTimer::singleShot(0, [&] {
        auto* dialog = main.findChild<ruvo::PhotoDraftDialog*>("photoDraftDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("AI 按圖起模"));
        // Puts a finished draft of one box straight into the dialog, so this test needs no
        // provider and no display.
        dialog->presentDraft(ruvo::buildPhotoDraft(text(plan({boxPart("box", vec(0, 0, 50), vec(100, 100, 100))})), 0,
                                                   0, 0, nullptr, {}));
        // Edits the project while the dialog is open, after the draft was presented. That is the
        // change for which the insertion has to be refused.
        main.document.add(ruvo::Entity(ruvo::EntityKind::Line));
        QTest::mouseClick(dialog->findChild<QPushButton*>("photoDraftInsert"), Qt::LeftButton);
    });
    main.command("photoDraftFromImage")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("工程喺生成期間有改動，請重新開啟 AI 按圖起模。 / The project changed during generation."));
    // The one object is the line added above, so nothing of the box reached the project.
    EXPECT_EQ(main.document.data().objects.size(), 1u);
}
