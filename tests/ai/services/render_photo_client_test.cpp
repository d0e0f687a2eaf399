/*
 * Drives the image client against a local HTTPS server and checks what it sends, which states it
 * reports and which image it hands over. A test builds a ClientRun, sets the server's answer,
 * calls start() and then waits, since the server needs the event loop to turn before it can reply.
 * Callbacks append to `states` and fill `image`, so the order of states can be compared as well as
 * the last one. The tests at the end call the decoding and request-building functions directly,
 * without a server.
 */
#include "ai/services/image_requests.h"
#include "ai/services/render_photo_client.h"
#include "ai/services/retouch_answers.h"
#include "platform/process_memory.h"
#include "loopback_https.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

using namespace ruvo;
using namespace ruvo::render_photo;
using varno_test::HttpAnswer;
using varno_test::HttpRequest;
using varno_test::LoopbackHttps;
using varno_test::waitUntil;

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Wraps the image as the image-edit service does: a PNG in base64 at data[0].b64_json.
QByteArray openAiAnswer(const QImage& image)
{
    return QJsonDocument(QJsonObject{{"data", QJsonArray{QJsonObject{
                                                  {"b64_json", QString::fromLatin1(encoded(image, "PNG").toBase64())}}}}})
        .toJson();
}

// One client wired to one server. The server is declared first, so it is destroyed after the
// client that talks to it.
struct ClientRun {
    LoopbackHttps server;
    std::unique_ptr<Client> client = std::make_unique<Client>();
    std::vector<int> states;
    QImage image;

    ClientRun()
    {
        Client::ServiceHosts hosts;
        // All services share the local origin, so the path of a recorded request shows which
        // service the client meant to call.
        hosts.openAi = hosts.anthropic = hosts.gemini = hosts.vertex = server.origin();
        client->setServiceHosts(hosts);
        // The certificate is self-signed and therefore serves as its own authority.
        client->setCaCertificates(LoopbackHttps::authorities());
        client->stateChanged = [this](Client::State state) { states.push_back(state); };
        client->imageReady = [this](const QImage& result) { image = result; };
    }
    // Waits up to 20 seconds for an idle client whose last state is not Running. A start that
    // reports no state leaves `states` empty, so this would time out instead of passing by
    // mistake.
    bool waitEnd()
    {
        return waitUntil([this] { return !states.empty() && states.back() != Client::Running && !client->isBusy(); },
                         20000);
    }
};

Client::Credentials credentials(const QByteArray& key, const QString& model, const QUrl& endpoint = {})
{
    Client::Credentials c;
    c.key = key;
    c.model = model;
    c.endpoint = endpoint;
    return c;
}

} // namespace

TEST(RenderPhotoClient, UnusableCredentialsFailWithoutSendingAnything)
{
    ClientRun run;
    const QImage image = filled({64, 48}, Qt::gray);
    const QUrl good = run.server.url("/v1/images/edits");
    struct Case {
        const char* name;
        Client::Provider provider;
        Client::Credentials credentials;
    };
    // Each row spoils one thing. A line break in a key would end the header line it is sent in,
    // and 151 characters is one more than the model name that the image edit test sends with
    // success. The last three rows differ from a usable endpoint in scheme, path or query alone.
    const Case cases[] = {
        {"empty key", Client::ClaudeApi, credentials("", "claude-haiku-4-5")},
        {"key with a line feed", Client::OpenAiApi, credentials("sk-a\nb", "gpt-image-2")},
        {"key with a carriage return", Client::GeminiApi, credentials("AIza\rb", "gemini-3.1-flash-image")},
        {"empty model", Client::ClaudeApi, credentials("k", "")},
        {"model of 151 characters", Client::ClaudeApi, credentials("k", QString(151, 'm'))},
        {"model beginning with a dot", Client::ClaudeApi, credentials("k", ".model")},
        {"model beginning with a dash", Client::ClaudeApi, credentials("k", "-model")},
        {"model with a blank", Client::GeminiApi, credentials("k", "gemini 3")},
        {"plain http endpoint", Client::CustomApi,
         credentials("k", "gpt-image-2", QUrl(good.toString().replace("https:", "http:")))},
        {"wrong endpoint path", Client::CustomApi, credentials("k", "gpt-image-2", run.server.url("/v1/images/edit"))},
        {"endpoint with a query", Client::CustomApi, credentials("k", "gpt-image-2", run.server.url("/v1/images/edits?x=1"))},
    };
    for (const Case& c : cases) {
        // The same client serves all rows, so a refused start must leave it ready for the next
        // one; clearing keeps the rows' states apart.
        run.states.clear();
        run.client->start(c.provider, c.credentials, image);
        // No events are processed between start() and this check, so Failed has to be reported
        // from inside the call.
        EXPECT_EQ(run.states, std::vector<int>{Client::Failed}) << c.name;
        EXPECT_FALSE(run.client->isBusy()) << c.name;
    }
    // Nothing reached the server, not even a connection.
    QCoreApplication::processEvents();
    // `connections` is counted before any request is parsed, so it would also show a connection
    // that was opened and then left unused.
    EXPECT_EQ(run.server.connections, 0);
    EXPECT_TRUE(run.server.requests.isEmpty());

    // The agents, a null image: nothing at all.
    run.states.clear();
    // Unlike the rows above, these calls do not even report Failed. The third one has a usable key
    // and model, so the null image alone stops it.
    run.client->start(Client::Codex, credentials("k", "m"), image);
    run.client->start(Client::Antigravity, credentials("k", "m"), image);
    run.client->start(Client::ClaudeApi, credentials("k", "claude-haiku-4-5"), QImage());
    EXPECT_TRUE(run.states.empty());
}

TEST(RenderPhotoClient, ImageEditRequestsCarryTheFormAndReturnThePng)
{
    const QImage answer = filled({40, 30}, QColor(200, 10, 10));
    for (Client::Provider provider : {Client::OpenAiApi, Client::CustomApi}) {
        ClientRun run;
        run.server.answer = [&](const HttpRequest&) { return HttpAnswer{200, openAiAnswer(answer)}; };
        // 150 characters is the longest model name accepted; the credentials test refuses 151.
        const QString model(150, 'g');
        run.client->start(provider, credentials("sk-key-unchanged", model, run.server.url("/custom/v1/images/edits")),
                          filled({4000, 1000}, Qt::blue));
        // Running is reported from inside start(), before the server has had a chance to see the
        // connection.
        EXPECT_EQ(run.states, std::vector<int>{Client::Running});
        // A second start while busy changes nothing.
        run.client->start(provider, credentials("other", "m"), filled({4, 4}, Qt::red));
        ASSERT_TRUE(run.waitEnd());
        EXPECT_EQ(run.states, (std::vector<int>{Client::Running, Client::Finished}));
        EXPECT_EQ(run.image.size(), QSize(40, 30));
        EXPECT_EQ(run.image.pixelColor(0, 0), QColor(200, 10, 10));
        ASSERT_EQ(run.server.requests.size(), 1);
        const HttpRequest& request = run.server.requests.first();
        EXPECT_EQ(request.method, "POST");
        // Both providers are given the custom endpoint, but only CustomApi uses it; OpenAiApi
        // keeps to its own host and fixed path.
        EXPECT_EQ(request.path, provider == Client::OpenAiApi ? "/v1/images/edits" : "/custom/v1/images/edits");
        EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-key-unchanged");
        EXPECT_TRUE(request.headers.value("content-type").startsWith("multipart/form-data"));
        // indexOf gives -1 for a missing part, so the comparisons below check that all three parts
        // are present and that they come in the order model, prompt, image.
        const qsizetype modelPart = request.body.indexOf("Content-Disposition: form-data; name=\"model\"");
        const qsizetype promptPart = request.body.indexOf("Content-Disposition: form-data; name=\"prompt\"");
        const qsizetype imagePart =
            request.body.indexOf("Content-Disposition: form-data; name=\"image\"; filename=\"reference.jpg\"");
        EXPECT_GE(modelPart, 0);
        EXPECT_GT(promptPart, modelPart);
        EXPECT_GT(imagePart, promptPart);
        EXPECT_TRUE(request.body.contains(model.toUtf8()));
        EXPECT_TRUE(request.body.contains(retouchPrompt));
        // The search begins at the image part, so a content type that belongs to an earlier part
        // cannot satisfy it.
        EXPECT_GT(request.body.indexOf("Content-Type: image/jpeg", imagePart), imagePart);
    }
}

// Maps HTTP statuses and answer bodies to the client's final state. Each row gets a fresh
// ClientRun, so neither states nor recorded requests carry over from the row before.
TEST(RenderPhotoClient, StatusesAndUnusableAnswers)
{
    struct Case {
        const char* name;
        HttpAnswer answer;
        int state;
    };
    const QImage gif = filled({8, 8}, Qt::green);
    auto withImage = [](const QByteArray& bytes) {
        return QJsonDocument(QJsonObject{{"data", QJsonArray{QJsonObject{{"b64_json", QString::fromLatin1(bytes.toBase64())}}}}})
            .toJson();
    };
    // The 500 row carries a perfectly decodable image, so the status has to decide before the body
    // is looked at. The rows with status 200 differ in the body alone: an empty list, text that is
    // not JSON, or an image whose format decides the outcome.
    const Case cases[] = {
        {"401", {401, "{}"}, Client::AccessDenied},
        {"403", {403, "{}"}, Client::AccessDenied},
        {"429", {429, "{}"}, Client::RateLimited},
        {"500", {500, openAiAnswer(gif)}, Client::Failed},
        {"302 not followed", {302, "", "Location: https://127.0.0.1:1/elsewhere\r\n"}, Client::Failed},
        {"empty data", {200, "{\"data\":[]}"}, Client::Failed},
        {"not json", {200, "<html>"}, Client::Failed},
        {"gif", {200, withImage(encoded(gif, "GIF"))}, Client::Failed},
        {"bmp", {200, withImage(encoded(gif, "BMP"))}, Client::Failed},
        {"webp", {200, withImage(encoded(gif, "WEBP"))}, Client::Finished},
        {"jpeg", {200, withImage(encoded(gif, "JPEG"))}, Client::Finished},
    };
    for (const Case& c : cases) {
        ClientRun run;
        run.server.answer = [&](const HttpRequest&) { return c.answer; };
        run.client->start(Client::OpenAiApi, credentials("k", "gpt-image-2"), filled({16, 16}, Qt::gray));
        ASSERT_TRUE(run.waitEnd()) << c.name << " states " << run.states.size() << " requests " << run.server.requests.size() << " busy " << run.client->isBusy() << " timer " << (run.client->answerTimer() != nullptr);
        EXPECT_EQ(run.states.back(), c.state) << c.name;
        // Exactly one request per row means that the client neither retries after 429 or 500 nor
        // asks again after a redirect.
        EXPECT_EQ(run.server.requests.size(), 1) << c.name;
        // An image is handed over exactly when the run ends in Finished.
        EXPECT_EQ(run.image.isNull(), c.state != Client::Finished) << c.name;
    }
}

// For this provider the service returns colour settings instead of a picture, and the client
// applies them to the source image itself. The result therefore keeps the source's full size even
// though a reduced copy was sent.
TEST(RenderPhotoClient, ClaudeGradesTheFullSizeSourceAndItsAnswerIsCapped)
{
    // Only warmth differs from zero, so a changed red value can come from nothing else.
    const QByteArray settings = R"({"exposureStops":0,"contrast":0,"saturation":0,"warmth":0.12,"shadows":0,"highlights":0})";
    // The settings travel as JSON text inside the answer's JSON, so the client has to parse twice.
    const QByteArray answer =
        QJsonDocument(QJsonObject{{"stop_reason", "end_turn"},
                                  {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", QString::fromLatin1(settings)}}}}})
            .toJson();
    {
        ClientRun run;
        run.server.answer = [&](const HttpRequest&) { return HttpAnswer{200, answer}; };
        run.client->start(Client::ClaudeApi, credentials("sk-ant", "claude-haiku-4-5"), filled({3000, 200}, QColor(128, 128, 128)));
        ASSERT_TRUE(run.waitEnd());
        EXPECT_EQ(run.states.back(), Client::Finished);
        EXPECT_EQ(run.image.size(), QSize(3000, 200));
        // The source is neutral grey at 128, and positive warmth has to raise its red.
        EXPECT_GT(run.image.pixelColor(0, 0).red(), 128);
        const HttpRequest& request = run.server.requests.first();
        EXPECT_EQ(request.path, "/v1/messages");
        EXPECT_EQ(request.headers.value("x-api-key"), "sk-ant");
        EXPECT_EQ(request.headers.value("anthropic-version"), "2023-06-01");
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QByteArray jpeg = QByteArray::fromBase64(body["messages"][0]["content"][0]["source"]["data"].toString().toLatin1());
        // Only the uploaded copy is reduced. Fitting 3000 by 200 into a square of 1450 gives a
        // height of 200 * 1450 / 3000, cut down to 96, so the service sees 1450 by 96 while the
        // result above stays 3000 by 200.
        EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(3000, 200).scaled(1450, 1450, Qt::KeepAspectRatio));
    }
    // Tries an answer of exactly the limit and one a single byte longer.
    for (const qsizetype size : {Client::claudeAnswerLimit, Client::claudeAnswerLimit + 1}) {
        ClientRun run;
        QByteArray padded = answer;
        // Blanks after the closing brace are valid JSON, so the padded answer still parses and its
        // size alone decides the outcome.
        padded.append(QByteArray(size - padded.size(), ' '));
        run.server.answer = [&](const HttpRequest&) { return HttpAnswer{200, padded}; };
        run.client->start(Client::ClaudeApi, credentials("sk-ant", "claude-haiku-4-5"), filled({30, 20}, Qt::gray));
        ASSERT_TRUE(run.waitEnd());
        // The limit is inclusive: an answer of exactly claudeAnswerLimit bytes is still used.
        EXPECT_EQ(run.states.back(), size > Client::claudeAnswerLimit ? Client::Failed : Client::Finished) << size;
    }
}

TEST(RenderPhotoClient, GeminiRequestsAskForTheImageSizeAndTakeTheLastImage)
{
    // The two pictures differ in size, so the size of the result tells which one the client
    // picked.
    const QImage first = filled({5, 5}, Qt::red);
    const QImage last = filled({7, 3}, Qt::blue);
    const auto image = [](const QImage& i) {
        return QJsonObject{{"type", "image"}, {"data", QString::fromLatin1(encoded(i, "PNG").toBase64())}};
    };
    // Three steps hold an image: an output with the 5 by 5 picture, a thought with the same one,
    // and a final output with the 7 by 3 picture. Only the final output can lead to the size
    // expected below.
    const QByteArray interactions =
        QJsonDocument(QJsonObject{{"status", "completed"},
                                  {"steps", QJsonArray{QJsonObject{{"type", "model_output"}, {"content", QJsonArray{image(first)}}},
                                                       QJsonObject{{"type", "thought"}, {"content", QJsonArray{image(first)}}},
                                                       QJsonObject{{"type", "model_output"}, {"content", QJsonArray{image(last)}}}}}})
            .toJson();
    // Both sides of the size threshold: a long side of 2500 still asks for "2K", and 2501 is the
    // first to ask for "4K".
    for (const int side : {2500, 2501}) {
        ClientRun run;
        run.server.answer = [&](const HttpRequest&) { return HttpAnswer{200, interactions}; };
        run.client->start(Client::GeminiApi, credentials("AIza-key", "gemini-3.1-flash-image"), filled({side, 100}, Qt::gray));
        ASSERT_TRUE(run.waitEnd());
        EXPECT_EQ(run.states.back(), Client::Finished);
        EXPECT_EQ(run.image.size(), QSize(7, 3));
        const HttpRequest& request = run.server.requests.first();
        EXPECT_EQ(request.path, "/v1beta/interactions");
        EXPECT_EQ(request.headers.value("x-goog-api-key"), "AIza-key");
        EXPECT_EQ(request.headers.value("api-revision"), "2026-05-20");
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        EXPECT_EQ(body["response_format"]["image_size"].toString(), side > 2500 ? "4K" : "2K");
        // A missing key would read as undefined, which is not equal to false, so the field has to
        // be sent explicitly.
        EXPECT_EQ(body["store"], QJsonValue(false));
        EXPECT_FALSE(body.contains("generationConfig"));
    }
    // Vertex AI Express: generateContent with the model in the path.
    ClientRun run;
    const QJsonObject inlineImage{{"inlineData", QJsonObject{{"mimeType", "image/png"},
                                                             {"data", QString::fromLatin1(encoded(last, "PNG").toBase64())}}}};
    QJsonObject thought = inlineImage;
    thought.insert("thought", true);
    // Inserting under an existing key replaces its value, so the thought part now holds the 5 by 5
    // picture while the plain part keeps the 7 by 3 one.
    thought.insert("inlineData", QJsonObject{{"mimeType", "image/png"}, {"data", QString::fromLatin1(encoded(first, "PNG").toBase64())}});
    const QByteArray generated =
        QJsonDocument(QJsonObject{{"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"parts", QJsonArray{thought, inlineImage}}}}}}}})
            .toJson();
    run.server.answer = [&](const HttpRequest&) { return HttpAnswer{200, generated}; };
    Client::Credentials vertex = credentials("AIza-key", "gemini-3.1-flash-image");
    // The provider stays GeminiApi; this flag alone switches the path, the request body and the
    // shape of the expected answer.
    vertex.vertexExpress = true;
    run.client->start(Client::GeminiApi, vertex, filled({10, 10}, Qt::gray));
    ASSERT_TRUE(run.waitEnd());
    EXPECT_EQ(run.states.back(), Client::Finished);
    EXPECT_EQ(run.image.size(), QSize(7, 3));
    EXPECT_EQ(run.server.requests.first().path, "/v1/publishers/google/models/gemini-3.1-flash-image:generateContent");
    // The model name is already part of the path, so it is left out of the body.
    EXPECT_FALSE(QJsonDocument::fromJson(run.server.requests.first().body).object().contains("model"));
}

TEST(RenderPhotoClient, TimeOutAndCancelEndTheRequestOnce)
{
    {
        ClientRun run;
        // The fourth field makes the server record the request and then say nothing, which keeps
        // the client waiting for as long as the test needs.
        run.server.answer = [](const HttpRequest&) { return HttpAnswer{200, "", "", true}; };
        run.client->start(Client::OpenAiApi, credentials("k", "gpt-image-2"), filled({8, 8}, Qt::gray));
        // Waiting for the recorded request makes sure the client is really in its waiting phase
        // before its timer is touched.
        ASSERT_TRUE(waitUntil([&] { return run.server.requests.size() == 1; }, 10000));
        QTimer* timer = run.client->answerTimer();
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), Client::answerTimeoutMs);
        // Starting the same timer again with 0 makes it fire on the next turn of the event loop,
        // so the time-out path runs without the real delay.
        timer->start(0);
        ASSERT_TRUE(run.waitEnd());
        EXPECT_EQ(run.states, (std::vector<int>{Client::Running, Client::Failed}));
    }
    {
        ClientRun run;
        run.server.answer = [](const HttpRequest&) { return HttpAnswer{200, "", "", true}; };
        run.client->start(Client::OpenAiApi, credentials("k", "gpt-image-2"), filled({8, 8}, Qt::gray));
        ASSERT_TRUE(waitUntil([&] { return run.server.requests.size() == 1; }, 10000));
        run.client->cancel();
        // Compared straight after cancel(), without processing events, so Stopped must be reported
        // from inside the call.
        EXPECT_EQ(run.states, (std::vector<int>{Client::Running, Client::Stopped}));
        EXPECT_FALSE(run.client->isBusy());
        // A second cancel on an idle client, followed by any events still queued, must not add
        // another state.
        run.client->cancel();
        QCoreApplication::processEvents();
        EXPECT_EQ(run.states.size(), 2u);
    }
    // Cancelled while decoding: the image decoded later is never handed over.
    {
        ClientRun run;
        // Nine million pixels keep the decoder busy long enough for the test to step in while it
        // works.
        const QByteArray big = openAiAnswer(filled({3000, 3000}, Qt::red));
        run.server.answer = [&](const HttpRequest&) { return HttpAnswer{200, big}; };
        run.client->start(Client::OpenAiApi, credentials("k", "gpt-image-2"), filled({8, 8}, Qt::gray));
        // Busy without an answer timer marks the decoding phase: the answer has arrived and only
        // the image is still being worked on.
        ASSERT_TRUE(waitUntil([&] { return run.server.requests.size() == 1 && run.client->isBusy() && !run.client->answerTimer(); }, 20000));
        run.client->cancel();
        EXPECT_EQ(run.states.back(), Client::Stopped);
        // Let the decoding thread end and its finished notice arrive.
        waitUntil([] { return false; }, 300);
        // The 300 ms wait has a condition that is never true, so it runs its full time. A late
        // imageReady call would have filled `image` by now.
        EXPECT_TRUE(run.image.isNull());
        EXPECT_EQ(run.states.back(), Client::Stopped);
    }
}

TEST(AiImageAnswers, DecodingRefusesWhatIsNotAPlainSmallImage)
{
    const QImage image = filled({6, 4}, Qt::green);
    const QByteArray png = encoded(image, "PNG");
    EXPECT_EQ(decodeAiImage(QString::fromLatin1(png.toBase64())).size(), QSize(6, 4));
    EXPECT_EQ(decodeAiImage(QString::fromLatin1(encoded(image, "WEBP").toBase64())).size(), QSize(6, 4));
    QString spaced = QString::fromLatin1(encoded(image, "PNG").toBase64());
    // Many base64 decoders, Qt's default mode among them, skip characters outside the alphabet.
    // Here a single blank has to make the whole text invalid.
    spaced.insert(8, QLatin1Char(' '));
    EXPECT_TRUE(decodeAiImage(spaced).isNull());
    EXPECT_TRUE(decodeAiImage(QString()).isNull());
    EXPECT_TRUE(decodeAiImage(QStringLiteral("!!!!")).isNull());
    // Padding only at the end, unpadded tails allowed, nothing outside the alphabet.
    for (int cut = 0; cut < 3; ++cut) {
        // Bytes after the end of a PNG do not disturb its decoding. Adding 0, 1 and 2 of them runs
        // through all remainders of the length divided by 3, so the texts end once each with no,
        // one and two padding signs.
        const QByteArray bytes = png + QByteArray(cut, '\0');
        QString text = QString::fromLatin1(bytes.toBase64());
        EXPECT_FALSE(decodeAiImage(text).isNull()) << cut;
        // Without its padding the same text must still decode, whichever of the three tails it
        // has.
        while (text.endsWith(QLatin1Char('=')))
            text.chop(1);
        EXPECT_FALSE(decodeAiImage(text).isNull()) << cut;
    }
    QString inner = QString::fromLatin1(png.toBase64());
    // Padding in the middle of the text is refused even though the characters after it are valid.
    inner[12] = QLatin1Char('=');
    EXPECT_TRUE(decodeAiImage(inner).isNull());
    inner = QString::fromLatin1(png.toBase64());
    // This letter fits in Latin-1 but lies outside the base64 alphabet, so a conversion to Latin-1
    // alone would not remove it.
    inner[12] = QChar(0x00e9);
    EXPECT_TRUE(decodeAiImage(inner).isNull());
    // A valid PNG, but its 5000 * 4001 = 20005000 pixels are more than the decoder takes.
    EXPECT_TRUE(decodeAiImage(QString::fromLatin1(encoded(filled({5000, 4001}, Qt::white), "PNG").toBase64())).isNull());

    // A chunk claiming far more bytes than the answer holds is refused
    // before the PNG library allocates it: before the image data, where the
    // reader meets it while telling the size, and after it, where it meets it last.
    const QByteArray claim = QByteArray::fromHex("5b000000") + "tEXt" + QByteArray("Comment\0x", 9);
    // The length field sits four bytes before the type name, so this is where the first image data
    // chunk really starts.
    const qsizetype pixels = png.indexOf("IDAT") - 4;
    // The closing IEND chunk takes 12 bytes: length, type and checksum with no data. The second
    // variant puts the claim right before it.
    for (const QByteArray& claimed :
         {png.left(pixels) + claim + png.mid(pixels), png.left(png.size() - 12) + claim + png.right(12)}) {
        // The peak has to be reset for each variant, or an earlier and higher peak would hide or
        // distort what this decode used.
        ASSERT_TRUE(ruvo::resetPeakResident());
        const ruvo::ProcessMemory before = ruvo::processMemory();
        EXPECT_TRUE(decodeAiImage(QString::fromLatin1(claimed.toBase64())).isNull());
        // Allows 64 MiB of growth, far below the 1456 MiB that the chunk announces.
        EXPECT_LT(ruvo::processMemory().peakResidentBytes - before.residentBytes, std::int64_t(64) << 20);
    }

    // The image step is in place, but the status is not "completed", so nothing may be taken from
    // it.
    const QJsonObject notCompleted{{"status", "in_progress"},
                                   {"steps", QJsonArray{QJsonObject{{"type", "model_output"},
                                                                    {"content", QJsonArray{QJsonObject{{"type", "image"}, {"data", "AAAA"}}}}}}}};
    EXPECT_TRUE(extractAiImageBase64(Client::GeminiApi, notCompleted, false).isEmpty());
    // A number where the base64 text belongs gives an empty result.
    EXPECT_TRUE(extractAiImageBase64(Client::OpenAiApi, QJsonObject{{"data", QJsonArray{QJsonObject{{"b64_json", 5}}}}}, false).isEmpty());
}

TEST(AiImageRequests, JpegPromptAndBodies)
{
    // The longer side is reduced to 3072 and the other follows: 3000 * 3072 / 4000 = 2304. The
    // next line shows that a smaller image is not enlarged.
    EXPECT_EQ(QImage::fromData(encodeAiImageJpeg(filled({4000, 3000}, Qt::gray), 3072)).size(), QSize(3072, 2304));
    EXPECT_EQ(QImage::fromData(encodeAiImageJpeg(filled({1000, 800}, Qt::gray), 3072)).size(), QSize(1000, 800));
    QImage clear(20, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage white = QImage::fromData(encodeAiImageJpeg(clear, 3072));
    EXPECT_EQ(white.size(), QSize(20, 10));
    // JPEG has no transparency, and the cleared pixels carry black as their colour, so they must
    // be laid over white first. The margin below 255 leaves room for compression loss.
    EXPECT_GT(qGray(white.pixel(10, 5)), 250);
    EXPECT_TRUE(encodeAiImageJpeg(QImage(), 3072).isEmpty());
    EXPECT_TRUE(promptWithSchema(QStringLiteral("P"), {}).startsWith(QStringLiteral("P\nReturn a single JSON object")));
    // The schema is appended as compact JSON, so an empty one ends the prompt with "{}".
    EXPECT_TRUE(promptWithSchema(QStringLiteral("P"), {}).endsWith(QStringLiteral("instructions.\n{}")));

    const QJsonObject claude = buildRetouchRequest(Client::ClaudeApi, QStringLiteral("m"), "jpeg", false, false);
    const QJsonArray content = claude["messages"][0]["content"].toArray();
    // The image block has to come before the text block.
    EXPECT_EQ(content[0]["type"].toString(), "image");
    EXPECT_EQ(content[1]["text"].toString(), QLatin1String(colourAnalysisPrompt));
    EXPECT_EQ(claude["max_tokens"].toInt(), 450);
    const QJsonObject schema = claude["output_config"]["format"]["schema"].toObject();
    // Arrays compare element by element, so this also fixes the order of the names.
    EXPECT_EQ(schema["required"].toArray(),
              (QJsonArray{"exposureStops", "contrast", "saturation", "warmth", "shadows", "highlights"}));
    EXPECT_EQ(schema["additionalProperties"], QJsonValue(false));
    // The base64 form of the four letters "jpeg" passed in above: the builder encodes the bytes it
    // is given and does not check that they are an image.
    EXPECT_EQ(content[0]["source"]["data"].toString(), QStringLiteral("anBlZw=="));
}
