/*
 * Drives the photo dialog through its widgets against a local HTTPS server and checks requests,
 * status line and draft. A run asks for the brief, then for the plan, which is built on a worker
 * thread; a failed build, or a draft that misses the entered dimensions, leads to one more plan
 * request. The fixture points the service hosts at the server, and tests set the answers and
 * credentials they need before they click. Waiting has to turn the event loop, because replies and
 * build results arrive through it.
 */
#include "ai/photo_draft/plan_build.h"
#include "ai/photo_draft/provider_replies.h"
#include "ai/photo_draft_dialog/photo_draft_dialog.h"
#include "tests/ai/photo_draft/plan_fixtures.h"
#include "tests/ai/services/loopback_https.h"

#include <QDoubleSpinBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ruvo;
using namespace photo_test;

namespace {

QByteArray openAiAnswer(const QByteArray& text)
{
    const QJsonObject answer{
        {"status", "completed"},
        {"output", QJsonArray{QJsonObject{{"type", "message"},
                                          {"role", "assistant"},
                                          {"content", QJsonArray{QJsonObject{{"type", "output_text"},
                                                                             {"text", QString::fromUtf8(text)}}}}}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

const QByteArray briefText = R"({"scope":"object","modellingPrompt":"A cabinet.","checkpoints":["one box"]})";

// Content item 0 is the text and item 1 the image, so this finds the prompt. A body of another
// shape gives an empty string.
QString promptOf(const varno_test::HttpRequest& request)
{
    return QJsonDocument::fromJson(request.body).object()["input"][0]["content"][0]["text"].toString();
}

class PhotoDraftDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        photoPath = folder.filePath("photo.png");
        ASSERT_TRUE(photo.save(photoPath));
        dialog = std::make_unique<PhotoDraftDialog>(nullptr, true);
        // All four hosts lead to the same server, so the choice of provider cannot send a request
        // elsewhere.
        dialog->setServiceHosts({server.origin(), server.origin(), server.origin(), server.origin()});
        // The server's certificate comes from a test authority, which the dialog has to be told to
        // accept for the TLS handshake to succeed.
        dialog->setCaCertificates(varno_test::LoopbackHttps::authorities());
        // Reads the member at each call, so a test can change the credentials between two runs of
        // the same dialog.
        dialog->loadCredentials = [this](int) { return credentials; };
        auto* box = child<QComboBox>("photoDraftProvider");
        box->setCurrentIndex(box->findData(5));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        ASSERT_TRUE(dialog->setReferenceImage(photoPath));
    }

    template <class T>
    T* child(const char* name)
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }

    QString status() { return child<QLabel>("photoDraftStatus")->text(); }

    // Hands out the texts in order, one per request. After the last one the server answers 500, so
    // an extra request ends the run with an error and does not pass unnoticed.
    void answerWith(std::vector<QByteArray> texts)
    {
        server.answer = [texts = std::move(texts)](const varno_test::HttpRequest&) mutable {
            if (texts.empty())
                return varno_test::HttpAnswer{500, {}};
            const QByteArray next = texts.front();
            texts.erase(texts.begin());
            return varno_test::HttpAnswer{200, openAiAnswer(next)};
        };
    }

    // Returns when the run has ended and no build thread is left, so draft and status can be read
    // at once. Tests that act in the middle of a run click for themselves.
    void generateAndWait()
    {
        QTest::mouseClick(child<QPushButton>("photoDraftGenerate"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isRunning() && !dialog->buildThreadAlive(); }, 60000));
    }

    QTemporaryDir folder;
    QString photoPath;
    // Server and credentials stand before the dialog and so are destroyed after it: the dialog
    // holds a callback into this fixture and may still have a connection open.
    varno_test::LoopbackHttps server;
    render_photo::Client::Credentials credentials{"sk-test", "gpt-test", {}, false};
    std::unique_ptr<PhotoDraftDialog> dialog;
};

} // namespace

TEST_F(PhotoDraftDialogTest, TwoStagesOverHttpShowTheDraft)
{
    answerWith({"```json\n" + briefText + "\n```", text(plan({boxPart("box", vec(0, 0, 450), vec(600, 400, 900))}))});
    child<QDoubleSpinBox>("photoDraftWidth")->setValue(1200);
    generateAndWait();
    ASSERT_EQ(server.requests.size(), 2);
    for (const varno_test::HttpRequest& request : server.requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/responses");
        EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-test");
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        EXPECT_TRUE(body["input"][0]["content"][1]["image_url"].toString().startsWith("data:image/jpeg;base64,/9j/"));
    }
    EXPECT_TRUE(promptOf(server.requests[0]).contains("Return only the brief JSON."));
    EXPECT_TRUE(promptOf(server.requests[0]).contains("X 1200.00 · Y 0.00 · Z 0.00 mm"));
    EXPECT_TRUE(promptOf(server.requests[1]).contains(R"("modellingPrompt":"A cabinet.")"));
    EXPECT_EQ(dialog->current.partCount, 1);
    EXPECT_NEAR(dialog->current.bounds.max.x - dialog->current.bounds.min.x, 1200, 1e-6);
    // Width 600 is scaled to the entered 1200, and the factor 2 goes to the other axes as well:
    // 400 becomes 800 and 900 becomes 1800.
    EXPECT_TRUE(status().startsWith("1 editable parts · X 1200.00 · Y 800.00 · Z 1800.00 mm")) << status().toStdString();
    EXPECT_TRUE(child<QPushButton>("photoDraftInsert")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("photoDraftShowBrief")->isVisible());

    // A changed prompt discards the draft.
    child<QPlainTextEdit>("photoDraftPrompt")->setPlainText("Only the doors.");
    EXPECT_TRUE(dialog->current.groupId.isEmpty());
    EXPECT_FALSE(child<QPushButton>("photoDraftInsert")->isEnabled());
    EXPECT_EQ(status(), "Dimensions or prompt changed. Generate a new draft.");
}

// The key goes into a request header, where a line break would start another header. The count of
// connections shows that the key is checked before a connection is opened, not merely before the
// request is sent.
TEST_F(PhotoDraftDialogTest, KeyWithALineBreakSendsNothing)
{
    credentials.key = "sk-test\r\nX-Injected: yes";
    generateAndWait();
    EXPECT_EQ(server.connections, 0);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(status(), "The API denied access. Check the key and model permissions.");
    credentials.key = "sk-test\nX-Injected: yes";
    generateAndWait();
    EXPECT_EQ(server.connections, 0);
    // Key and model name are both bad here. The message about the key shows that it is checked
    // first; with the key restored, the model name is reported.
    credentials = {"", "gpt test", {}, false};
    generateAndWait();
    EXPECT_EQ(status(), "Add an API key in AI Service Settings.");
    credentials.key = "sk-test";
    generateAndWait();
    EXPECT_EQ(status(), "Check the AI model name.");
    EXPECT_EQ(server.connections, 0);
}

TEST_F(PhotoDraftDialogTest, OneCorrectionOnlyWhenTheDimensionsDiffer)
{
    // Width and depth entered: the first plan calibrates to 1200 wide but
    // only 600 deep, so one correction is asked for; the second fits.
    answerWith({briefText, text(plan({boxPart("box", vec(0, 0, 300), vec(1000, 500, 600))})),
                text(plan({boxPart("box", vec(0, 0, 300), vec(1000, 1000, 600))}))});
    child<QDoubleSpinBox>("photoDraftWidth")->setValue(1200);
    child<QDoubleSpinBox>("photoDraftDepth")->setValue(1200);
    generateAndWait();
    ASSERT_EQ(server.requests.size(), 3);
    const QString correction = promptOf(server.requests[2]);
    // 1200 / 1000 gives the factor 1.2, so 500 becomes 600 and 600 becomes 720. The depth of 600
    // misses the entered 1200.
    EXPECT_TRUE(correction.contains("Correction to the previous attempt. After calibration, the draft extent was "
                                    "X 1200.00 · Y 600.00 · Z 720.00 mm."));
    EXPECT_TRUE(correction.contains("Previous geometry plan as JSON data only."));
    EXPECT_NEAR(dialog->current.bounds.max.y - dialog->current.bounds.min.y, 1200, 1e-6);

    // All dimensions at zero: never a correction, however the draft looks.
    server.requests.clear();
    for (const char* name : {"photoDraftWidth", "photoDraftDepth"})
        child<QDoubleSpinBox>(name)->setValue(0);
    answerWith({briefText, text(plan({boxPart("box", vec(0, 0, 300), vec(1000, 500, 600))}))});
    generateAndWait();
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(PhotoDraftDialogTest, FailedBuildsRegenerateOnceThenGiveUp)
{
    // The fixture colour is swapped for a word that is still a JSON string, so the document parses
    // and the plan fails on its colour.
    const QByteArray bad = text(plan({boxPart("box", vec(0, 0, 300), vec(1000, 500, 600))})).replace("#A89068", "red");
    answerWith({briefText, bad, bad});
    generateAndWait();
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_TRUE(promptOf(server.requests[2]).contains(
        "The first plan produced no valid model. Part 1: A generated part has an invalid colour."));
    EXPECT_EQ(status(), "Neither attempt produced a valid draft. Part 1: A generated part has an invalid colour.");
    EXPECT_TRUE(dialog->current.groupId.isEmpty());
}

TEST_F(PhotoDraftDialogTest, HttpStatusesAndBrokenAnswersEndTheRun)
{
    // The rows fail at different steps: HTTP status, reply state, brief content and reply size.
    // The 302 is reported just like the 500.
    const struct {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {403, "{}", "The API denied access. Check the key and model permissions."},
        {429, "{}", "The service reached its usage limit."},
        {500, "{}", "Could not get a modelling plan. Check the model and connection."},
        {302, "{}", "Could not get a modelling plan. Check the model and connection."},
        {200, R"({"status":"incomplete"})", "OpenAI returned no complete plan. Check the model or retry."},
        {200, openAiAnswer(R"({"scope":"Interior","modellingPrompt":"x","checkpoints":["a"]})"),
         "The AI modelling prompt was incomplete. Modelling stopped. Please retry."},
        {200, QByteArray(modellingReplyLimit + 1, ' '), "The modelling response exceeds the size limit."},
    };
    for (const auto& c : cases) {
        server.answer = [&](const varno_test::HttpRequest&) { return varno_test::HttpAnswer{c.status, c.body}; };
        generateAndWait();
        EXPECT_EQ(status(), c.message) << c.status;
    }
}

// Stop, failure, time-out and destruction while the plan builds: the worker
// ends, and its result, which arrives after the end, is dropped.
TEST_F(PhotoDraftDialogTest, LateBuildResultsAreDropped)
{
    // 0 is Stop, 1 a time-out, 2 a failure and 3 the destruction of the dialog. Destruction has to
    // come last, since no dialog is left for another round.
    for (int ending = 0; ending < 4; ++ending) {
        // Shared, because in the last round the dialog and the callback it holds are gone before
        // the flag is read.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        // A build that answers only after the run has ended, with a good draft.
        dialog->planBuilder = [finished](PlanBuild& build) {
            // Holds the worker until the run is being ended, so the result cannot come too early.
            while (!build.cancel->load())
                std::this_thread::yield();
            PlanBuild late = build;
            // The copy gets a cancel flag of its own; with the raised one the build could stop
            // early and there would be no good draft to drop.
            late.cancel = std::make_shared<std::atomic<bool>>(false);
            runPlanBuild(late);
            build.result = std::move(late.result);
            finished->store(true);
        };
        answerWith({briefText, text(plan({boxPart("box", vec(0, 0, 300), vec(1000, 500, 600))}))});
        QTest::mouseClick(child<QPushButton>("photoDraftGenerate"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->buildThreadAlive(); }, 60000));
        if (ending == 0)
            QTest::mouseClick(child<QPushButton>("photoDraftStop"), Qt::LeftButton);
        else if (ending == 1)
            dialog->timedOut();
        else if (ending == 2)
            dialog->fail("Broken.");
        else
            dialog.reset();
        if (!dialog) {
            // The worker has to be done before the destructor returns, so the flag must already be
            // set after reset().
            EXPECT_TRUE(finished->load());
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->buildThreadAlive(); }, 60000));
        // A result the worker queued for the dialog is delivered here, so the checks below would
        // see it if it were accepted.
        QCoreApplication::processEvents();
        EXPECT_TRUE(finished->load());
        EXPECT_TRUE(dialog->current.groupId.isEmpty()) << ending;
        EXPECT_FALSE(dialog->isRunning());
        EXPECT_EQ(status(), ending == 0 ? "Generation stopped." : ending == 1 ? "The AI service timed out. You can retry." : "Broken.");
    }
}

TEST_F(PhotoDraftDialogTest, LargePhotosAreReadAtTheirReducedSize)
{
    QImage big(6000, 4000, QImage::Format_RGB32);
    big.fill(Qt::white);
    const QString path = folder.filePath("big.jpg");
    ASSERT_TRUE(big.save(path, "JPG", 50));
    ASSERT_TRUE(dialog->setReferenceImage(path));
    EXPECT_TRUE(status().startsWith("Ready to generate"));
    EXPECT_FALSE(dialog->setReferenceImage(folder.filePath("missing.png")));
    EXPECT_EQ(status(), "Could not read the reference image.");
    EXPECT_EQ(child<QDoubleSpinBox>("photoDraftWidth")->text(), "Estimate from photo");
}

TEST_F(PhotoDraftDialogTest, AWorseCorrectionKeepsTheFirstDraft)
{
    answerWith({briefText, text(plan({boxPart("box", vec(0, 0, 300), vec(1000, 500, 600))})),
                text(plan({boxPart("box", vec(0, 0, 300), vec(1000, 400, 600))}))});
    child<QDoubleSpinBox>("photoDraftWidth")->setValue(1200);
    child<QDoubleSpinBox>("photoDraftDepth")->setValue(1200);
    generateAndWait();
    EXPECT_EQ(server.requests.size(), 3);
    // The factor is 1.2 both times. The first draft is 600 deep and misses 1200 by 600; the second
    // is 480 deep and misses it by 720, so the first is kept.
    EXPECT_NEAR(dialog->current.bounds.max.y - dialog->current.bounds.min.y, 600, 1e-6);
    EXPECT_TRUE(status().contains("\nSome dimensions still differ. Entered values X 1200.00 · Y 1200.00 · Z 0.00 mm "
                                  "(0 means estimated).\nEstimated depth."))
        << status().toStdString();
    // Escape closes the dialog without handing the draft over.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

// A start queued by a run that has ended does nothing in the next run.
TEST_F(PhotoDraftDialogTest, AQueuedStartOfAStoppedRunIsVoid)
{
    // Both runs have to be still waiting for their first reply when the test acts on them; a
    // completed empty reply would end them.
    server.answer = [](const varno_test::HttpRequest&) { return varno_test::HttpAnswer{200, {}, {}, true}; };
    // Every stage start loads the credentials first, at once.
    int starts = 0;
    dialog->loadCredentials = [&](int) {
        ++starts;
        return credentials;
    };
    QTest::mouseClick(child<QPushButton>("photoDraftGenerate"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 60000));
    ASSERT_TRUE(dialog->requestRetry("Correcting…", "Fix it."));
    // A run grants one retry, so the second call is turned down.
    EXPECT_FALSE(dialog->requestRetry("Again…", "Twice."));
    QTest::mouseClick(child<QPushButton>("photoDraftStop"), Qt::LeftButton);
    // The test does not wait between Stop and this click, so the start queued by the retry can
    // still be pending when the new run begins.
    QTest::mouseClick(child<QPushButton>("photoDraftGenerate"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, 60000));
    // Gives the old start its chance to run before the count is read.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    // One start for each click on Generate; the queued one would make three.
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(dialog->isRunning());
    EXPECT_TRUE(promptOf(server.requests[1]).contains("Return only the brief JSON."));
    EXPECT_FALSE(promptOf(server.requests[1]).contains("Fix it."));
    QTest::mouseClick(child<QPushButton>("photoDraftStop"), Qt::LeftButton);
}
