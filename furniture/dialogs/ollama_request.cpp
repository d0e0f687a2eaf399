#include "furniture/dialogs/ollama_request.h"

#include <QUrl>

#include <atomic>

namespace ruvo {

namespace {

std::atomic<quint16> port{11434};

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

} // namespace ruvo
