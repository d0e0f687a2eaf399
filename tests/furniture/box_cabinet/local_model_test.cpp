// The Text / AI tab of the box-to-cabinet dialog against a stand-in of the
// local Ollama server: model list, download, layout requests and misbehaviour.
#include "furniture/dialogs/box_cabinet_dialog.h"
#include "furniture/dialogs/furniture_angle_preview.h"
#include "furniture/dialogs/ollama_request.h"
#include "furniture/generators/model_layout_answer.h"
#include "tests/furniture/box_cabinet/wardrobe_box.h"
#include "tests/support/ollama_stand_in.h"
#include "tests/support/type_text.h"
#include "tests/support/wait_until.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varno_test::OllamaStandIn;
using varno_test::waitUntil;

// The English texts below appear because the fixture opens the dialog with true as its second
// argument. With false the row speaks Chinese.
const QString ready = QStringLiteral("Local AI is ready.");
// Expected whenever no usable list arrives: nothing listening, silence, an HTTP error, a redirect,
// malformed data or a list that is too large.
const QString noServer = QStringLiteral("Install and start Ollama, then check again.");
// Expected when the list was read but does not hold the name in the field.
const QString missing =
    QStringLiteral("This model is unavailable. Download the default or enter an installed local model name.");
const QString downloadFailed =
    QStringLiteral("The download did not finish. Check the connection and disk space, then retry.");
// For a chat that failed on the way. An answer that arrived in full but was refused shows the
// parser's own message instead.
const QString couldNotFinish = QStringLiteral("Local AI could not finish. Check Ollama and the model, then retry.");

using box_cabinet_test::frontFace;
using box_cabinet_test::wardrobeBox;

// Takes the URLs the dialog would hand to the web browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot, because QDesktopServices calls its handler by method name through the
    // meta-object system. That is also why this source file includes its own moc output at the
    // end.
    void open(const QUrl& url) { opened.append(url); }
};

// A chat reply body holding `answer` as the model's message.
QByteArray chatBody(const QByteArray& answer)
{
    const QJsonObject reply{{QStringLiteral("message"),
                             QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                         {QStringLiteral("content"), QString::fromUtf8(answer)}}},
                            {QStringLiteral("done"), true}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

class LocalModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port must be set before a dialog is opened, since clicking the text tab already
        // sends a request.
        ruvo::setOllamaPortForTests(server.port());
        // By default the model the dialog starts with is installed, so tests about other things
        // begin in the ready state.
        serveTags({"qwen3:4b"});
    }
    // The dialog goes first, while its server is still alive. The port setting outlives the
    // fixture, so it is put back to Ollama's usual 11434 for whatever runs next.
    void TearDown() override
    {
        dialog.reset();
        ruvo::setOllamaPortForTests(11434);
    }

    // The names are captured by value because the handler runs later, when the request arrives.
    // Calling this again replaces the earlier answer, which the download test uses to make a model
    // appear.
    void serveTags(const QList<QByteArray>& names)
    {
        server.on("/api/tags", [names](const OllamaStandIn::Request&, QTcpSocket* s) {
            OllamaStandIn::reply(s, 200, OllamaStandIn::tags(names));
        });
    }

    // May be called repeatedly in one test. The new dialog is built before the assignment destroys
    // the previous one. The front is already chosen, so tests can generate without clicking the
    // preview.
    void open()
    {
        const ruvo::Entity box = wardrobeBox();
        dialog = std::make_unique<ruvo::BoxCabinetDialog>(nullptr, true, box, frontFace(box));
        dialog->show();
    }

    // Opens the dialog and clicks the Text / AI tab, which checks the models.
    void openTextTab()
    {
        open();
        QTabBar* bar = dialog->findChild<QTabWidget*>(QStringLiteral("boxCabinetModes"))->tabBar();
        // A real click on the second tab, so the dialog's own reaction to the tab change starts
        // the model check.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        ASSERT_EQ(bar->currentIndex(), 1);
        waitIdle();
    }

    // Idle means that neither a model list or download nor a chat is running. A failed ASSERT
    // leaves only this helper: the calling test goes on, with the failure recorded.
    void waitIdle() { ASSERT_TRUE(waitUntil([&] { return !dialog->modelReply && !dialog->chatReply; })); }

    // Gives null when no child has that name and type. The callers use the result directly, so a
    // renamed widget crashes the test instead of failing an expectation.
    template <class W>
    W* child(const char* name) const
    {
        return dialog->findChild<W*>(QString::fromUtf8(name));
    }
    // Finds a button by its exact visible text, for those the tests know by label. It works with
    // the English interface, and gives null when nothing matches.
    QPushButton* button(const char* label) const
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(label))
                return b;
        return nullptr;
    }
    QString modelStatus() const
    {
        // Takes the first label under the parent of the name field. Another label placed earlier
        // in that parent would be read instead.
        return child<QLineEdit>("boxCabinetModelName")->parentWidget()->findChild<QLabel*>()->text();
    }
    QString status() const { return child<QLabel>("boxCabinetStatus")->text(); }
    QPushButton* generate() const { return child<QPushButton>("generateBoxCabinetPreview"); }
    QPushButton* convert() const { return child<QPushButton>("convertBoxCabinet"); }

    // Does not clear the field, so a second call adds to the request. Tests that want a new text
    // use setPlainText instead.
    void typeRequest(const QString& text)
    {
        auto* field = child<QPlainTextEdit>("boxCabinetInstructions");
        field->setFocus();
        varno_test::typeText(field, text);
    }

    // Declared before the dialog, so it is destroyed after it.
    OllamaStandIn server;
    std::unique_ptr<ruvo::BoxCabinetDialog> dialog;
};

// Three things follow from the check: the state, the text, and which controls are offered. The
// Ollama link belongs to an unavailable server, the model download to a list without the model,
// and generating to a ready one.
TEST_F(LocalModel, TheModelListDecidesTheStatusRow)
{
    // What survives: the cloud name, the name with a space, the entry with a remote_host and the
    // bare 7 are dropped. An empty remote_model does not make phi3:mini remote, so it stays.
    // llama3:latest is entered twice, with and without its tag.
    const QByteArray entries = R"({"models":[{"name":"qwen3:4b-cloud"},{"name":"bad name"},)"
                               R"({"name":"mistral:7b","remote_host":"https://example.com"},{"name":"llama3:latest"},)"
                               R"({"name":"phi3:mini","remote_model":""},7]})";
    const struct {
        const char* what;
        std::function<void(QTcpSocket*)> answer;
        int state;
        QString text;
        QSet<QString> installed;
    } cases[] = {
        {"default installed", [](QTcpSocket* s) { OllamaStandIn::reply(s, 200, OllamaStandIn::tags({"qwen3:4b"})); },
         ruvo::BoxCabinetDialog::Listed, ready, {QStringLiteral("qwen3:4b")}},
        {"only remote, cloud, malformed or other names",
         [&](QTcpSocket* s) { OllamaStandIn::reply(s, 200, entries); }, ruvo::BoxCabinetDialog::Listed, missing,
         {QStringLiteral("llama3:latest"), QStringLiteral("llama3"), QStringLiteral("phi3:mini")}},
        {"server error", [](QTcpSocket* s) { OllamaStandIn::reply(s, 500, "{}"); }, ruvo::BoxCabinetDialog::Unavailable,
         noServer, {}},
        {"redirect elsewhere",
         [](QTcpSocket* s) {
             // The empty body and the closing header make this a complete reply, so the case is
             // about the redirect itself and not about a broken connection.
             s->write("HTTP/1.1 302 Found\r\nLocation: http://example.com/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
             s->disconnectFromHost();
         },
         ruvo::BoxCabinetDialog::Unavailable, noServer, {}},
        {"not JSON", [](QTcpSocket* s) { OllamaStandIn::reply(s, 200, "<html>hello</html>"); },
         ruvo::BoxCabinetDialog::Unavailable, noServer, {}},
        {"models not a list", [](QTcpSocket* s) { OllamaStandIn::reply(s, 200, R"({"models":{}})"); },
         ruvo::BoxCabinetDialog::Unavailable, noServer, {}},
        {"a list of 100 MB", [](QTcpSocket* s) { OllamaStandIn::flood(s, 100'000'000); },
         ruvo::BoxCabinetDialog::Unavailable, noServer, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.on("/api/tags", [&c](const OllamaStandIn::Request&, QTcpSocket* s) { c.answer(s); });
        openTextTab();
        EXPECT_EQ(dialog->modelState, c.state);
        EXPECT_EQ(modelStatus(), c.text);
        EXPECT_EQ(dialog->installedModels, c.installed);
        EXPECT_EQ(button("Download Ollama…")->isVisible(), c.state == ruvo::BoxCabinetDialog::Unavailable);
        EXPECT_EQ(child<QPushButton>("downloadBoxCabinetModel")->isVisible(),
                  c.state == ruvo::BoxCabinetDialog::Listed && c.text == missing);
        // An empty request would keep the button disabled too, so text is typed first and the next
        // check depends on the model alone.
        typeRequest(QStringLiteral("2 bays"));
        EXPECT_EQ(generate()->isEnabled(), c.text == ready);
    }
}

// Case counts, outer blanks do not. "llama3" matches llama3:latest, but "qwen3" does not match
// qwen3:4b, because only the latest tag may be left out.
TEST_F(LocalModel, NamesCompareExactlyAndLatestMayBeLeftOut)
{
    serveTags({"qwen3:4b", "llama3:latest"});
    openTextTab();
    auto* name = child<QLineEdit>("boxCabinetModelName");
    const std::pair<const char*, bool> cases[] = {
        {"Qwen3:4B", false}, {"llama3", true}, {"llama3:latest", true}, {" qwen3:4b ", true}, {"qwen3", false}};
    for (const auto& [typed, found] : cases) {
        // Selecting everything first makes the typed name replace the old one.
        name->selectAll();
        QTest::keyClicks(name, QString::fromUtf8(typed));
        EXPECT_EQ(dialog->isModelInstalled(), found) << typed;
        EXPECT_EQ(modelStatus(), found ? ready : missing) << typed;
    }
    EXPECT_EQ(server.count("/api/tags"), 1); // names are judged against the list already read
}

TEST_F(LocalModel, AModelListOfTheLimitIsReadAndOneByteMoreIsNot)
{
    // 262144 bytes is 256 KiB, the largest list that is accepted.
    for (const qsizetype size : {262144, 262145}) {
        SCOPED_TRACE(size);
        QByteArray body = OllamaStandIn::tags({"qwen3:4b"});
        // The padding goes in just after the opening brace. Its key, quotes, colon and comma take
        // 9 bytes, so size - old size - 9 letters bring the body to exactly the wanted size, and
        // it remains valid JSON.
        body.insert(1, "\"pad\":\"" + QByteArray(size - body.size() - 9, 'p') + "\",");
        ASSERT_EQ(body.size(), size);
        server.on("/api/tags", [body](const OllamaStandIn::Request&, QTcpSocket* s) { OllamaStandIn::reply(s, 200, body); });
        openTextTab();
        EXPECT_EQ(modelStatus(), size == 262144 ? ready : noServer);
    }
}

// Covers two kinds of absence: a port where the connection fails at once, and a server that
// accepts the request and then says nothing.
TEST_F(LocalModel, NoServerOrASilentOneLeavesTheModelUnavailable)
{
    const OllamaStandIn::ClosedPort closed;
    ruvo::setOllamaPortForTests(closed.port());
    openTextTab();
    EXPECT_EQ(modelStatus(), noServer);
    EXPECT_TRUE(button("Download Ollama…")->isVisible());

    // A server that never answers is given up after three seconds without data.
    ruvo::setOllamaPortForTests(server.port());
    // The empty handler neither replies nor closes, so only the dialog's own time limit can end
    // the check.
    server.on("/api/tags", [](const OllamaStandIn::Request&, QTcpSocket*) {});
    QTest::mouseClick(button("Check again"), Qt::LeftButton);
    // Read straight after the click, before any reply can come, so the text and the disabled
    // button must be set by the click itself.
    EXPECT_EQ(modelStatus(), QStringLiteral("Checking local AI…"));
    EXPECT_FALSE(button("Check again")->isEnabled());
    // A second press while the check runs sends nothing more.
    QTest::mouseClick(button("Check again"), Qt::LeftButton);
    // Calling the check directly gets past the disabled button, so the dialog itself must also
    // refuse a second run while one is under way.
    dialog->checkLocalModels(QString());
    EXPECT_EQ(dialog->modelReply->request().transferTimeout(), 3000);
    // The wait is far longer than the three-second limit, to leave room on a slow machine.
    ASSERT_TRUE(waitUntil([&] { return dialog->modelReply == nullptr; }, 20000));
    EXPECT_EQ(server.count("/api/tags"), 1);
    EXPECT_EQ(modelStatus(), noServer);
}

// The pull stays open in the test's hands, and lines are written step by step, so the row can be
// examined before, during and after the download.
TEST_F(LocalModel, TheDefaultModelDownloadsWithProgress)
{
    serveTags({"llama3:latest"});
    // Becomes null by itself when the socket is deleted.
    QPointer<QTcpSocket> pull;
    server.on("/api/pull", [&](const OllamaStandIn::Request&, QTcpSocket* s) {
        pull = s;
        OllamaStandIn::startStream(s);
        s->write("{\"status\":\"pulling manifest\"}\n{\"status\":\"pulling a1\",\"total\":5000,\"completed\":5000}\n");
    });
    openTextTab();
    auto* name = child<QLineEdit>("boxCabinetModelName");
    name->selectAll();
    // This name is installed, yet the download button stays visible: it depends on the default
    // model, which the list still lacks.
    QTest::keyClicks(name, QStringLiteral("llama3"));
    auto* download = child<QPushButton>("downloadBoxCabinetModel");
    ASSERT_TRUE(download->isVisible());
    QTest::mouseClick(download, Qt::LeftButton);

    auto* bar = dialog->findChild<QProgressBar*>();
    // Pressing download puts the default name back in the field, replacing the one typed, and
    // locks the field until the end.
    EXPECT_EQ(name->text(), QStringLiteral("qwen3:4b"));
    EXPECT_FALSE(name->isEnabled());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(button("Cancel download")->isVisible());
    EXPECT_FALSE(button("Check again")->isEnabled());
    EXPECT_EQ(modelStatus(), QStringLiteral("Downloading Qwen3 4B (about 2.5 GB)…"));
    ASSERT_TRUE(waitUntil([&] { return pull != nullptr; }));
    EXPECT_EQ(server.requests.back().body, QByteArray(R"({"model":"qwen3:4b","stream":true})"));
    // Small layers leave the bar busy.
    ASSERT_TRUE(waitUntil([&] { return dialog->pullBuffer.isEmpty() && server.requests.size() == 2; }));
    // A maximum of 0 is how a QProgressBar shows that it is busy without a percentage. The
    // finished layer of 5000 bytes must not turn it to 100.
    EXPECT_EQ(bar->maximum(), 0);

    // 499999999 of 2000000000 is just under 25 percent and shows as 24, so the value is rounded
    // down. The text ends in the middle of a line, and the next write brings the rest, so the
    // dialog must keep the half line until it is complete.
    pull->write("{\"status\":\"pulling b2\",\"total\":2000000000,\"completed\":499999999}\n{\"status\":\"pull");
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() == 100; }));
    EXPECT_EQ(bar->value(), 24);
    // Changed before the success line is sent, because the dialog reads the list again after the
    // download and must then find the model.
    serveTags({"llama3:latest", "qwen3:4b"});
    pull->write("ing b2\",\"total\":2000000000,\"completed\":2000000000}\n{\"status\":\"success\"}\n");
    pull->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return modelStatus() == ready; }));
    EXPECT_EQ(bar->value(), 100);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(name->isEnabled());
    EXPECT_FALSE(download->isVisible());
}

TEST_F(LocalModel, AnUnfinishedDownloadSaysSo)
{
    const struct {
        const char* what;
        std::function<void(QTcpSocket*)> answer;
    } cases[] = {
        {"no success line",
         [](QTcpSocket* s) {
             OllamaStandIn::startStream(s);
             // The connection closes normally here. Without a success line even a clean end is a
             // failed download.
             s->write("{\"status\":\"pulling manifest\"}\n");
             s->disconnectFromHost();
         }},
        {"an error line",
         [](QTcpSocket* s) {
             OllamaStandIn::startStream(s);
             // The connection is left open, so the dialog has to give up on reading the error line
             // and not wait for the end of the stream.
             s->write("{\"status\":\"pulling a1\"}\n{\"error\":\"no space left on device\"}\n");
         }},
        {"a line longer than 64 KiB", [](QTcpSocket* s) { OllamaStandIn::flood(s, 100'000'000); }},
        {"server error", [](QTcpSocket* s) { OllamaStandIn::reply(s, 500, "{\"status\":\"success\"}\n"); }},
        {"connection dropped", [](QTcpSocket* s) { s->abort(); }},
    };
    // The default model is absent from the list, which makes the download button appear in each
    // round.
    serveTags({"llama3"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.on("/api/pull", [&c](const OllamaStandIn::Request&, QTcpSocket* s) { c.answer(s); });
        openTextTab();
        QTest::mouseClick(child<QPushButton>("downloadBoxCabinetModel"), Qt::LeftButton);
        // After a failure the row returns to the listed state, but with the failure text in place
        // of the usual one about an unavailable model. The button stays visible for another try.
        ASSERT_TRUE(waitUntil([&] { return dialog->modelState == ruvo::BoxCabinetDialog::Listed; }));
        EXPECT_EQ(modelStatus(), downloadFailed);
        EXPECT_TRUE(child<QPushButton>("downloadBoxCabinetModel")->isVisible());
    }
}

TEST_F(LocalModel, CancellingADownloadChecksTheModelsAgain)
{
    serveTags({});
    // The stream starts and stays empty, so the download is still running when the cancel button
    // is pressed.
    server.on("/api/pull", [](const OllamaStandIn::Request&, QTcpSocket* s) { OllamaStandIn::startStream(s); });
    openTextTab();
    QTest::mouseClick(child<QPushButton>("downloadBoxCabinetModel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return server.count("/api/pull") == 1; }));
    EXPECT_EQ(dialog->modelState, ruvo::BoxCabinetDialog::Downloading);
    QTest::mouseClick(button("Cancel download"), Qt::LeftButton);
    // The new check begins within the click itself. It is the second list request, after the one
    // from opening the tab, and it puts the row back to what is really installed.
    EXPECT_EQ(dialog->modelState, ruvo::BoxCabinetDialog::Checking);
    waitIdle();
    EXPECT_EQ(server.count("/api/tags"), 2);
    EXPECT_EQ(modelStatus(), missing);
}

TEST_F(LocalModel, ARequestThroughTheModelBecomesThePreview)
{
    const QByteArray answer =
        R"({"shelves":[],"leftShelves":0,"rightShelves":3,"doors":2,"back":true,"thickness":18,"unsupported":""})";
    QPointer<QTcpSocket> chat;
    // Keeps the socket without answering, so the waiting state and the sent request can be
    // examined before the reply goes out.
    server.on("/api/chat", [&](const OllamaStandIn::Request&, QTcpSocket* s) { chat = s; });
    openTextTab();
    const QString request = QStringLiteral("我想一半留返掛長褸，另一半用三塊橫板分開放摺好嘅衫，外面兩扇門遮住。");
    // The blanks around the request are not sent: the user message below is compared with the text
    // without them.
    typeRequest(QStringLiteral("  ") + request + QStringLiteral(" "));
    ASSERT_TRUE(generate()->isEnabled());
    QTest::mouseClick(generate(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("Local model is arranging the boards…"));
    EXPECT_FALSE(generate()->isEnabled());
    EXPECT_FALSE(convert()->isEnabled());
    EXPECT_FALSE(button("Check again")->isEnabled());
    ASSERT_NE(dialog->chatReply, nullptr);
    // Two minutes, against three seconds for the list. With streaming off nothing arrives until
    // the model has finished its answer.
    EXPECT_EQ(dialog->chatReply->request().transferTimeout(), 120000);
    ASSERT_TRUE(waitUntil([&] { return chat != nullptr; }));

    const QJsonObject sent = QJsonDocument::fromJson(server.requests.back().body).object();
    EXPECT_EQ(server.requests.back().method, QByteArray("POST"));
    EXPECT_EQ(sent.value(QStringLiteral("model")), QJsonValue(QStringLiteral("qwen3:4b")));
    EXPECT_EQ(sent.value(QStringLiteral("stream")), QJsonValue(false));
    EXPECT_EQ(sent.value(QStringLiteral("think")), QJsonValue(false));
    EXPECT_EQ(sent.value(QStringLiteral("keep_alive")), QJsonValue(QStringLiteral("30s")));
    // The model is bound to the same schema that parseModelAnswer's tests examine, so prompt,
    // schema and parser have to change together.
    EXPECT_EQ(sent.value(QStringLiteral("format")).toObject(), ruvo::layoutAnswerSchema());
    const QJsonArray messages = sent.value(QStringLiteral("messages")).toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value(QStringLiteral("role")), QJsonValue(QStringLiteral("system")));
    EXPECT_EQ(messages[0].toObject().value(QStringLiteral("content")).toString(), ruvo::layoutSystemPrompt());
    EXPECT_EQ(messages[1].toObject().value(QStringLiteral("content")).toString(), request);
    // Compared as raw bytes, which works because QJsonObject writes keys alphabetically and the
    // body is compact.
    EXPECT_TRUE(server.requests.back().body.contains(R"("options":{"num_ctx":4096,"num_predict":512,"temperature":0})"));

    OllamaStandIn::reply(chat, 200, chatBody(answer));
    waitIdle();
    ASSERT_TRUE(dialog->cabinet.has_value());
    EXPECT_EQ(status(), QStringLiteral("11 boards · shelves by bay 0 / 3 · 2 doors · 18 mm boards · 9 mm back · Inset "
                                       "doors, 2 mm gaps"));
    EXPECT_TRUE(convert()->isEnabled());
}

TEST_F(LocalModel, ARefusedOrBrokenAnswerBuildsNothing)
{
    const QByteArray tooManyShelves =
        R"({"shelves":[2,13],"leftShelves":-1,"rightShelves":-1,"doors":0,"back":true,"thickness":18,"unsupported":""})";
    const QByteArray thick =
        R"({"shelves":[2],"leftShelves":-1,"rightShelves":-1,"doors":0,"back":true,"thickness":101,"unsupported":""})";
    const QByteArray drawers =
        R"({"shelves":[0],"leftShelves":-1,"rightShelves":-1,"doors":0,"back":true,"thickness":18,"unsupported":"目前未支援櫃桶同滑門。"})";
    // checksModels tells two kinds of failure apart. When the exchange itself breaks, the dialog
    // reads the model list again, since the server or model may be gone. When an answer arrives
    // but is refused, the list is left alone.
    const struct {
        const char* what;
        std::function<void(QTcpSocket*)> answer;
        QString text;
        bool checksModels;
    } cases[] = {
        {"server error", [](QTcpSocket* s) { OllamaStandIn::reply(s, 500, "{\"error\":\"model crashed\"}"); },
         couldNotFinish, true},
        {"connection dropped", [](QTcpSocket* s) { s->abort(); }, couldNotFinish, true},
        {"garbled answer",
         [](QTcpSocket* s) {
             // The status line has no numeric code, so this is not a valid HTTP reply at all.
             s->write("HTTP/1.1 ok, three shelves\r\n\r\n{");
             s->disconnectFromHost();
         },
         couldNotFinish, true},
        {"answer cut short",
         [](QTcpSocket* s) {
             // Announces 400 bytes and closes after a few, so the body is known to be incomplete.
             s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n{\"message\":");
             s->disconnectFromHost();
         },
         couldNotFinish, true},
        {"not JSON", [](QTcpSocket* s) { OllamaStandIn::reply(s, 200, "I would build three shelves."); },
         QStringLiteral("本機模型未回傳有效排板資料。 / The local model returned an invalid layout."), false},
        {"thirteen shelves", [&](QTcpSocket* s) { OllamaStandIn::reply(s, 200, chatBody(tooManyShelves)); },
         QStringLiteral("本機模型回傳的層板數量無效。 / Invalid shelf count from the local model."), false},
        {"101 mm boards", [&](QTcpSocket* s) { OllamaStandIn::reply(s, 200, chatBody(thick)); },
         QStringLiteral("本機模型未回傳有效排板資料。 / The local model returned an invalid layout."), false},
        {"unsupported", [&](QTcpSocket* s) { OllamaStandIn::reply(s, 200, chatBody(drawers)); },
         QStringLiteral("本機模型有未能處理的要求 / Unsupported request: 目前未支援櫃桶同滑門。"), false},
        {"an answer of 100 MB", [](QTcpSocket* s) { OllamaStandIn::flood(s, 100'000'000, '{'); },
         QStringLiteral("The local model response was too long."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.on("/api/chat", [&c](const OllamaStandIn::Request&, QTcpSocket* s) { c.answer(s); });
        openTextTab();
        typeRequest(QStringLiteral("three shelves"));
        // The server keeps counting through all the rounds, so the checks below compare with the
        // numbers taken just before the click.
        const int checks = server.count("/api/tags");
        const int chats = server.count("/api/chat");
        QTest::mouseClick(generate(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return dialog->chatReply == nullptr; }));
        // After the chat has ended, a follow-up check of the models may still be running, and it
        // must finish before the list requests are counted.
        waitIdle();
        // A failed request is not repeated on its own. The user has to press again, and the button
        // is enabled for that.
        EXPECT_EQ(server.count("/api/chat"), chats + 1) << "one click sends one request";
        EXPECT_EQ(status(), c.text);
        EXPECT_FALSE(dialog->cabinet.has_value());
        EXPECT_TRUE(dialog->pickingFront);
        EXPECT_FALSE(convert()->isEnabled());
        EXPECT_TRUE(generate()->isEnabled());
        EXPECT_EQ(server.count("/api/tags"), checks + (c.checksModels ? 1 : 0));
    }
}

// The request on its way belongs to inputs that no longer hold, so any such change drops it, and
// the status goes empty without an error text.
TEST_F(LocalModel, ChangingAnInputWhileTheModelWorksCancelsQuietly)
{
    // This answer is valid on purpose. If the dialog still listened, it would build a cabinet and
    // the last checks of the loop would notice.
    const QByteArray late = chatBody(
        R"({"shelves":[1],"leftShelves":-1,"rightShelves":-1,"doors":2,"back":true,"thickness":18,"unsupported":""})");
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"typing in the request", [this] { typeRequest(QStringLiteral(" please")); }},
        {"typing in the model name",
         [this] { QTest::keyClick(child<QLineEdit>("boxCabinetModelName"), Qt::Key_Backspace); }},
        {"the model check box", [this] { QTest::mouseClick(child<QCheckBox>("boxCabinetUseModel"), Qt::LeftButton); }},
        {"the style tab",
         [this] {
             QTabBar* bar = child<QTabWidget>("boxCabinetModes")->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
         }},
        {"choosing the front again", [this] { QTest::mouseClick(button("Choose front again"), Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QTcpSocket> chat;
        server.on("/api/chat", [&](const OllamaStandIn::Request&, QTcpSocket* s) { chat = s; });
        openTextTab();
        typeRequest(QStringLiteral("two doors"));
        QTest::mouseClick(generate(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return chat != nullptr; }));
        c.change();
        // Checked without waiting, so the change itself must drop the reply.
        EXPECT_EQ(dialog->chatReply, nullptr);
        EXPECT_EQ(status(), QString());
        // The late answer reaches nobody.
        if (chat)
            OllamaStandIn::reply(chat, 200, late);
        // The pointer clears when the server's socket is deleted. After that, nothing more can
        // arrive from this request.
        ASSERT_TRUE(waitUntil([&] { return chat == nullptr; }));
        waitIdle();
        EXPECT_FALSE(dialog->cabinet.has_value());
        EXPECT_EQ(status(), QString());
    }
}

TEST_F(LocalModel, BasicTextModeReadsFixedPhrases)
{
    openTextTab();
    auto* use = child<QCheckBox>("boxCabinetUseModel");
    EXPECT_FALSE(generate()->isEnabled()); // no request yet
    // With the box unchecked the request is read by the fixed phrases, and the model name field
    // disappears.
    QTest::mouseClick(use, Qt::LeftButton);
    ASSERT_FALSE(use->isChecked());
    EXPECT_FALSE(child<QLineEdit>("boxCabinetModelName")->isVisible());

    typeRequest(QStringLiteral("左邊掛衫，右邊四層板，單門"));
    QTest::mouseClick(generate(), Qt::LeftButton);
    // No waiting is needed: the phrases are parsed within the click and no request is sent.
    ASSERT_TRUE(dialog->cabinet.has_value());
    // Again 11 boards, as in the model's example: one shelf more and one door fewer.
    EXPECT_TRUE(status().startsWith(QStringLiteral("11 boards · shelves by bay 0 / 4 · 1 doors"))) << status().toStdString();
    EXPECT_EQ(server.count("/api/chat"), 0);

    // Added to the end of the earlier request. Typing alone already discards the cabinet, because
    // it no longer matches the text. On generating, only the phrase that could not be read is
    // named, not the whole request.
    typeRequest(QStringLiteral("，趟門"));
    EXPECT_FALSE(dialog->cabinet.has_value());
    QTest::mouseClick(generate(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("未能處理「趟門」。請將每項要求用逗號分開。 / Unsupported instruction: 趟門. Separate "
                                       "instructions with commas."));
    EXPECT_FALSE(dialog->cabinet.has_value());

    // Counts the phrases pass on are judged by the board builder.
    const std::pair<const char*, const char*> refused[] = {
        {"20 shelves", "各櫃格的層板數量無效。 / Invalid shelf count for cabinet bays."},
        {"5 doors", "層板、直隔板或門板數量超出範圍。"},
        {"board thickness 0.5", "請檢查板厚、背板厚度及門縫。"},
    };
    for (const auto& [request, message] : refused) {
        child<QPlainTextEdit>("boxCabinetInstructions")->setPlainText(QString::fromUtf8(request));
        QTest::mouseClick(generate(), Qt::LeftButton);
        EXPECT_EQ(status(), QString::fromUtf8(message)) << request;
        EXPECT_FALSE(dialog->cabinet.has_value());
    }

    child<QPlainTextEdit>("boxCabinetInstructions")->setPlainText(QString(1001, QLatin1Char('a')));
    QTest::mouseClick(generate(), Qt::LeftButton);
    // The dialog has its own wording for the length limit, shown here instead of the parser's
    // message.
    EXPECT_EQ(status(), QStringLiteral("Enter 1–1000 characters."));
}

TEST_F(LocalModel, AModelThatIsNotInstalledIsCheckedNotAsked)
{
    serveTags({"llama3"});
    openTextTab();
    typeRequest(QStringLiteral("two doors"));
    EXPECT_FALSE(generate()->isEnabled());
    // Called directly because a click on the disabled button would do nothing. The method must
    // itself refuse to ask an absent model and read the list again instead.
    dialog->generatePreview();
    waitIdle();
    EXPECT_EQ(server.count("/api/tags"), 2);
    EXPECT_EQ(server.count("/api/chat"), 0);
    // Switching to the style tab drops the Text / AI state and asks nothing.
    QTabBar* bar = child<QTabWidget>("boxCabinetModes")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    // A style needs neither a request text nor a model, so generating is possible again at once.
    EXPECT_TRUE(generate()->isEnabled());
    EXPECT_EQ(server.count("/api/tags"), 2);
}

TEST_F(LocalModel, PreviewClicksWaitForTheFrameOnScreen)
{
    const ruvo::Entity box = wardrobeBox();
    // Face numbers start at 1, so 0 opens the dialog with no front chosen and leaves the choice to
    // a click on the preview.
    dialog = std::make_unique<ruvo::BoxCabinetDialog>(nullptr, true, box, 0);
    dialog->show();
    auto* preview = child<ruvo::FurnitureAnglePreview>("boxCabinetPreview");
    // The first picture must be finished before a point on it can be looked up.
    ASSERT_TRUE(waitUntil([&] { return !preview->framePending() && !preview->shownImage().isNull(); }));
    // A point on the side facing -Y in the frame shown.
    const QPoint side = box_cabinet_test::pointOnFace(*preview, frontFace(box));
    ASSERT_FALSE(side.isNull());
    // From here until the new frame is shown, the picture on screen is out of date. The click that
    // follows must not choose a front, while the same click after the frame has arrived must.
    preview->requestFrame();
    QTest::mouseClick(preview, Qt::LeftButton, {}, side);
    EXPECT_EQ(dialog->front, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !preview->framePending(); }));
    QTest::mouseClick(preview, Qt::LeftButton, {}, side);
    ASSERT_NE(dialog->front, nullptr);
    EXPECT_EQ(dialog->front->faceIndex, preview->pickAt(side)->faceIndex);
}

TEST_F(LocalModel, DownloadOllamaOpensItsPageInTheBrowser)
{
    // With no server answering, the row offers the button that leads to the Ollama page.
    const OllamaStandIn::ClosedPort closed;
    ruvo::setOllamaPortForTests(closed.port());
    UrlCatcher catcher;
    // Catches https addresses inside the program, so no browser opens during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    openTextTab();
    QTest::mouseClick(button("Download Ollama…"), Qt::LeftButton);
    // Removed right after the click, because the handler is a local object and must not stay
    // registered once the test ends.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.front().host(), QStringLiteral("ollama.com"));
    EXPECT_EQ(server.requests.size(), 0);
}

TEST_F(LocalModel, ClosingTheDialogDropsEveryPendingRequest)
{
    QList<QPointer<QTcpSocket>> held;
    // Serves both paths, so the chat socket and the list socket end up in one list and neither
    // gets an answer.
    auto hold = [&](const OllamaStandIn::Request&, QTcpSocket* s) { held.append(s); };
    server.on("/api/chat", hold);
    openTextTab();
    typeRequest(QStringLiteral("two doors"));
    QTest::mouseClick(generate(), Qt::LeftButton);
    // Installed only now, because opening the tab needed a real list to make the generate button
    // available.
    server.on("/api/tags", hold);
    auto* use = child<QCheckBox>("boxCabinetUseModel");
    dialog->checkLocalModels(QString()); // runs beside the chat
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }));
    ASSERT_TRUE(dialog->chatReply && dialog->modelReply);
    // Escape closes the dialog but does not destroy it, as the fixture still owns it. Its members
    // can therefore be read afterwards.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->chatReply, nullptr);
    EXPECT_EQ(dialog->modelReply, nullptr);
    // The server sees both connections go.
    ASSERT_TRUE(waitUntil([&] { return !held[0] && !held[1]; }));
    // Closing drops the requests without touching the rest: the check box stays set, and the state
    // remains at the check that was cut off.
    EXPECT_TRUE(use->isChecked());
    EXPECT_EQ(dialog->modelState, ruvo::BoxCabinetDialog::Checking);
}

TEST_F(LocalModel, TheRowSpeaksTheInterfaceLanguage)
{
    const ruvo::Entity box = wardrobeBox();
    // The second argument chooses the interface language, and false gives Chinese. The fixture's
    // open() passes true, so the dialog is built by hand here.
    dialog = std::make_unique<ruvo::BoxCabinetDialog>(nullptr, false, box, frontFace(box));
    dialog->show();
    QTabBar* bar = child<QTabWidget>("boxCabinetModes")->tabBar();
    EXPECT_EQ(bar->tabText(1), QStringLiteral("文字／AI"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    waitIdle();
    EXPECT_EQ(modelStatus(), QStringLiteral("本機 AI 已就緒。"));
    auto* field = child<QPlainTextEdit>("boxCabinetInstructions");
    field->setPlainText(QString(1001, QLatin1Char('x')));
    QTest::mouseClick(generate(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("請輸入 1 至 1000 字。"));
}

} // namespace

#include "local_model_test.moc"
