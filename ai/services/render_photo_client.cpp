/*
 * Sends one image to a retouching service over HTTP and hands back the picture made from the
 * answer. start posts the request and reports Running; the answer gathers in received until
 * replyFinished passes it to a worker thread, whose completion delivers the image and then
 * Finished. reply is set during the transfer and decodeThread during decoding, and late handlers
 * compare against them to tell whether their work is still wanted. Errors, timeouts and cancel
 * leave that path early with a state of their own.
 */
#include "ai/services/render_photo_client.h"

#include "ai/services/credentials.h"
#include "ai/services/image_requests.h"
#include "ai/services/retouch_answers.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <memory>

namespace ruvo::render_photo {

void addFormPart(QHttpMultiPart* form, const QString& disposition, const QByteArray& body, bool jpeg)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", disposition.toUtf8());
    if (jpeg)
        part.setRawHeader("Content-Type", "image/jpeg");
    part.setBody(body);
    form->append(part);
}

namespace {

QUrl withPath(QUrl host, const QString& path)
{
    host.setPath(path);
    return host;
}

} // namespace

Client::Client(QObject* parent) : QObject(parent) {}

Client::~Client()
{
    // Any reply dies with the network manager; a running decoding thread
    // finishes on its own copies and deletes itself, unheard.
    if (decodeThread)
        disconnect(decodeThread, nullptr, this, nullptr);
}

// The timer is a child of the reply, so it can be found only while a request is in flight, by the
// name start gives it.
QTimer* Client::answerTimer() const
{
    return reply ? reply->findChild<QTimer*>(QStringLiteral("answerTimeout")) : nullptr;
}

void Client::start(Provider requested, const Credentials& credentials, const QImage& image)
{
    // These cases are ignored without a state change, whereas unusable credentials, models or
    // endpoints report Failed below.
    if (isBusy() || image.isNull() || requested == Codex || requested == Antigravity)
        return;
    const QUrl target = requested == OpenAiApi ? withPath(serviceHosts.openAi, QStringLiteral("/v1/images/edits"))
                                               : credentials.endpoint;
    const QByteArray jpeg = encodeAiImageJpeg(image, requested == ClaudeApi ? 1450 : 3072);
    const bool endpointNeeded = requested == CustomApi || requested == OpenAiApi;
    // The key goes into a header, where a line break could begin another one. An empty jpeg means
    // encoding failed.
    if (credentials.key.isEmpty() || credentials.key.contains('\n') || credentials.key.contains('\r')
        || credentials.model.isEmpty() || jpeg.isEmpty() || !isValidModelId(credentials.model)
        || (endpointNeeded && !isValidImageEditEndpoint(target))) {
        if (stateChanged)
            stateChanged(Failed);
        return;
    }
    provider = requested;
    vertex = requested == GeminiApi && credentials.vertexExpress;
    source = image;
    // Judged on the original size, not the encoded one: a longest side of 2500 asks for 2K and
    // 2501 for 4K.
    const bool fourK = std::max(image.width(), image.height()) >= 2501;

    QNetworkRequest request;
    // Redirects are not followed, so the key and image go only to the URL set here; a 3xx answer
    // ends as Failed in replyFinished.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // This limit restarts whenever data moves; the timer created further down bounds the whole
    // exchange.
    request.setTransferTimeout(answerTimeoutMs);
    if (!extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extraAuthorities);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* sent = nullptr;
    if (endpointNeeded) {
        request.setUrl(target);
        request.setRawHeader("Authorization", "Bearer " + credentials.key);
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        addFormPart(form, QStringLiteral("form-data; name=\"model\""), credentials.model.toUtf8(), false);
        addFormPart(form, QStringLiteral("form-data; name=\"prompt\""), QByteArray(retouchPrompt), false);
        addFormPart(form, QStringLiteral("form-data; name=\"image\"; filename=\"reference.jpg\""), jpeg, true);
        sent = network.post(request, form);
        // The upload reads from the form until the reply is done, so the form must live as long
        // and is deleted with it.
        form->setParent(sent);
    } else {
        if (requested == GeminiApi && vertex) {
            // A valid model id has no slash or colon, so it cannot alter the path around it.
            request.setUrl(withPath(serviceHosts.vertex,
                                    QStringLiteral("/v1/publishers/google/models/") + credentials.model
                                        + QStringLiteral(":generateContent")));
            request.setRawHeader("x-goog-api-key", credentials.key);
        } else if (requested == GeminiApi) {
            request.setUrl(withPath(serviceHosts.gemini, QStringLiteral("/v1beta/interactions")));
            request.setRawHeader("x-goog-api-key", credentials.key);
            request.setRawHeader("Api-Revision", "2026-05-20");
        } else {
            request.setUrl(withPath(serviceHosts.anthropic, QStringLiteral("/v1/messages")));
            request.setRawHeader("x-api-key", credentials.key);
            request.setRawHeader("anthropic-version", "2023-06-01");
        }
        request.setRawHeader("Content-Type", "application/json");
        const QJsonObject body = buildRetouchRequest(requested, credentials.model, jpeg, fourK, vertex);
        sent = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    reply = sent;
    received.clear();
    // Qt stops fetching once this much is unread, so a large answer arrives in pieces and
    // overLimit can cut it off early.
    sent->setReadBufferSize(262144);
    answerLimit = requested == ClaudeApi ? claudeAnswerLimit : imageAnswerLimit;
    connect(sent, &QNetworkReply::readyRead, this, [this] {
        readAnswer();
        overLimit();
    });
    auto* timer = new QTimer(sent);
    timer->setObjectName(QStringLiteral("answerTimeout"));
    timer->setSingleShot(true);
    // The reply and its timer are deleted later than the field is cleared; the comparison keeps a
    // late timeout from hitting a newer request.
    connect(timer, &QTimer::timeout, this, [this, sent] {
        if (reply == sent)
            dropReply(Failed);
    });
    timer->start(answerTimeoutMs);
    connect(sent, &QNetworkReply::finished, this, &Client::replyFinished);
    if (stateChanged)
        stateChanged(Running);
}

void Client::readAnswer()
{
    if (reply)
        received += reply->readAll();
}

bool Client::overLimit()
{
    if (!reply || received.size() <= answerLimit)
        return false;
    dropReply(Failed);
    return true;
}

// Needs a reply in flight. The field is cleared and the signals disconnected before abort, because
// abort emits finished at once and replyFinished would otherwise run for a dropped request.
void Client::dropReply(State state)
{
    QNetworkReply* dropped = reply;
    reply = nullptr;
    received.clear();
    disconnect(dropped, nullptr, this, nullptr);
    for (QTimer* timer : dropped->findChildren<QTimer*>())
        disconnect(timer, nullptr, this, nullptr);
    dropped->abort();
    dropped->deleteLater();
    if (stateChanged)
        stateChanged(state);
}

void Client::replyFinished()
{
    if (!reply)
        return;
    // Picks up bytes that came after the last readyRead, so the limit has to be tested again.
    readAnswer();
    if (overLimit())
        return;
    QNetworkReply* done = reply;
    // Without an HTTP answer the status reads as 0, which falls under the failures below.
    const int status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = done->error();
    const QByteArray answer = std::exchange(received, QByteArray());
    reply = nullptr;
    done->deleteLater();
    State failure = Failed;
    if (status == 401 || status == 403)
        failure = AccessDenied;
    else if (status == 429)
        failure = RateLimited;
    if (failure != Failed || status < 200 || status > 299 || error != QNetworkReply::NoError) {
        if (stateChanged)
            stateChanged(failure);
        return;
    }
    auto holder = std::make_shared<QImage>();
    const Provider answered = provider;
    const QImage copy = source;
    const bool claude = provider == ClaudeApi;
    const bool generateContent = vertex;
    source = QImage();
    // The thread works on captured copies and shares only holder, so cancelling or destroying the
    // client does not pull data from under it.
    QThread* thread = QThread::create([holder, answer, answered, copy, claude, generateContent] {
        decodeRetouchReply(holder, answer, answered, copy, claude, generateContent);
    });
    decodeThread = thread;
    connect(thread, &QThread::finished, this, [this, thread, holder] {
        // The completion is queued to the client's thread, so one already waiting when cancel
        // disconnects can still arrive; it no longer matches and is dropped.
        if (decodeThread != thread)
            return;
        decodeThread = nullptr;
        if (holder->isNull()) {
            if (stateChanged)
                stateChanged(Failed);
            return;
        }
        if (imageReady)
            imageReady(*holder);
        if (stateChanged)
            stateChanged(Finished);
    });
    // After the completion, so its queued call arrives before the deletion.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void Client::cancel()
{
    if (reply)
        dropReply(Stopped);
    // Decoding is not interrupted: the thread runs on and its result is dropped. The disconnect
    // covers only this client, so the thread's own deleteLater still happens.
    if (decodeThread) {
        disconnect(decodeThread, nullptr, this, nullptr);
        decodeThread = nullptr;
        source = QImage();
        if (stateChanged)
            stateChanged(Stopped);
    }
}

} // namespace ruvo::render_photo
