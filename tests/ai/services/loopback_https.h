/*
 * Runs a small HTTPS server inside the test process, with a self-signed certificate that openssl
 * makes on first use. Each accepted connection gets its own byte buffer; once the headers and the
 * announced body are in, the request is stored in `requests` and handed to `answer`, whose result
 * is written back before the connection closes. The server works through signals, so the thread
 * that owns it must run its event loop, and `answer` should be set before a client connects.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

namespace varno_test {

// A certificate for 127.0.0.1 made by openssl for this test run.
struct LoopbackCertificate {
    QSslCertificate certificate;
    QSslKey key;

    static const LoopbackCertificate& get()
    {
        // The local static runs this lambda once, on first use, so server and client share one
        // certificate for the whole process. The files must be read before the lambda returns,
        // because the temporary folder goes with it. If openssl writes no files, certificate and
        // key stay null.
        static const LoopbackCertificate made = [] {
            LoopbackCertificate result;
            QTemporaryDir dir;
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                           "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                           dir.filePath("cert.pem")});
            openssl.waitForFinished(30000);
            QFile cert(dir.filePath("cert.pem"));
            QFile key(dir.filePath("key.pem"));
            if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
                result.certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
                result.key = QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem);
            }
            return result;
        }();
        return made;
    }
};

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// What the server answers: a status line and body, or silence.
struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray extraHeaders;
    bool silent = false;
};

// An HTTPS server on the loopback interface that records each request and
// answers it with `answer`.
class LoopbackHttps : public QSslServer {
public:
    std::function<HttpAnswer(const HttpRequest&)> answer = [](const HttpRequest&) { return HttpAnswer{}; };
    QList<HttpRequest> requests;
    int connections = 0;

    LoopbackHttps()
    {
        const LoopbackCertificate& made = LoopbackCertificate::get();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(made.certificate);
        tls.setPrivateKey(made.key);
        // Clients are not asked for a certificate of their own.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        setSslConfiguration(tls);
        connect(this, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = nextPendingConnection())
                serve(static_cast<QSslSocket*>(socket));
        });
        listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
    QUrl origin() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort())); }
    static QList<QSslCertificate> authorities() { return {LoopbackCertificate::get().certificate}; }

private:
    void serve(QSslSocket* socket)
    {
        ++connections;
        // The buffer outlives this call because a request may arrive over several readyRead
        // signals; it is freed with its socket.
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, socket, [buffer] { delete buffer; });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            HttpRequest request;
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // removes.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A missing length header converts to 0, so such a request counts as complete right
            // after its headers.
            const qsizetype length = request.headers.value("content-length").toLongLong();
            // The 4 is the blank line's "\r\n\r\n". With `end` at 100 and a length of 20, nothing
            // is recorded before 124 bytes are there.
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            requests.append(request);
            const HttpAnswer reply = answer(request);
            // The request is already recorded and the socket stays open, so the client goes on
            // waiting.
            if (reply.silent)
                return;
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\nContent-Type: application/json\r\n"
                          + reply.extraHeaders + "Content-Length: " + QByteArray::number(reply.body.size())
                          + "\r\nConnection: close\r\n\r\n" + reply.body);
            socket->disconnectFromHost();
        });
    }
};

} // namespace varno_test
