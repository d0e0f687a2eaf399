/*
 * Builds HTTP requests for the Ollama server on this machine and posts them with a body that can
 * be read one time. ollamaRequest loads the shared port whenever it builds a URL, so a changed
 * port applies to later requests and not to those already built. A caller hands such a request to
 * postOnce, which wraps the body in a device that refuses to rewind.
 */
#include "furniture/dialogs/ollama_request.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ruvo {

namespace {

std::atomic<quint16> port{11434};

// Bytes read front to back, with no way back to the start.
class ReadOnceDevice : public QIODevice {
public:
    ReadOnceDevice(const QByteArray& bytes, QObject* parent) : QIODevice(parent), bytes_(bytes)
    {
        // Unbuffered keeps QIODevice from reading ahead, so size minus at_ is exactly what is
        // still unread.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool seek(qint64) override { return false; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return bytes_.size() - at_; }

protected:
    qint64 readData(char* data, qint64 maximum) override
    {
        if (at_ >= bytes_.size())
            return -1;
        const qint64 n = std::min(maximum, bytes_.size() - at_);
        std::memcpy(data, bytes_.constData() + at_, static_cast<std::size_t>(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

} // namespace

quint16 ollamaPort()
{
    return port.load();
}

void setOllamaPortForTests(quint16 value)
{
    port.store(value);
}

QNetworkRequest ollamaRequest(const QString& path, int timeoutMs)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(ollamaPort());
    url.setPath(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    return request;
}

QNetworkReply* postOnce(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body)
{
    // A sequential device has no total size Qt could ask for, so the length is stated here.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Without buffering the manager reads the body straight from the device.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* device = new ReadOnceDevice(body, nullptr);
    QNetworkReply* reply = network.post(request, device);
    // The reply exists only after the post; as parent it keeps the device alive during sending and
    // deletes it with itself.
    device->setParent(reply);
    return reply;
}

} // namespace ruvo
