#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace ruvo {

// A request to the local Ollama server on the loopback interface: JSON
// content, redirects not followed, `timeoutMs` without data ends it.
QNetworkRequest ollamaRequest(const QString& path, int timeoutMs);

// Posts `body` and sends it once: Qt's HTTP layer sends a request again,
// unasked, when the server drops or garbles its answer, unless the body
// cannot be read a second time; this body cannot, so such a reply ends with
// an error instead.
QNetworkReply* postOnce(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body);

// The server's port: 11434 unless a test points it at its own stand-in.
quint16 ollamaPort();
void setOllamaPortForTests(quint16 port);

} // namespace ruvo
