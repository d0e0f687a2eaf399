#pragma once

#include <QNetworkRequest>
#include <QString>

namespace ruvo {

// A request to the local Ollama server on the loopback interface: JSON
// content, redirects not followed, `timeoutMs` without data ends it.
QNetworkRequest ollamaRequest(const QString& path, int timeoutMs);

// The server's port: 11434 unless a test points it at its own stand-in.
quint16 ollamaPort();
void setOllamaPortForTests(quint16 port);

} // namespace ruvo
