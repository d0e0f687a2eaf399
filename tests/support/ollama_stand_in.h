#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varno_test {

// A small HTTP server on a loopback port that answers like a local Ollama
// server, or misbehaves, as each test tells it. It runs on the test's own
// event loop, so the program under test talks to it while the test waits.
class OllamaStandIn {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };
    // Answers one request on its socket; doing nothing leaves it unanswered.
    using Handler = std::function<void(const Request&, QTcpSocket*)>;

    OllamaStandIn()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    readRequests(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return server.serverPort(); }

    // A loopback port on which nothing listens, held bound for as long as this
    // lives: connections to it are refused, and a server of another test
    // running at the same time cannot be given it meanwhile.
    class ClosedPort {
    public:
        ClosedPort()
        {
            socket = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof address;
            if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
                number = ntohs(address.sin_port);
        }
        ~ClosedPort()
        {
            if (socket >= 0)
                ::close(socket);
        }
        ClosedPort(const ClosedPort&) = delete;
        ClosedPort& operator=(const ClosedPort&) = delete;
        quint16 port() const { return number; }

    private:
        int socket = -1;
        quint16 number = 0;
    };

    void on(const QByteArray& path, Handler handler) { handlers[path] = std::move(handler); }

    QList<Request> requests;

    int count(const QByteArray& path) const
    {
        int n = 0;
        for (const Request& r : requests)
            n += r.path == path;
        return n;
    }

    static void reply(QTcpSocket* socket, int status, const QByteArray& body)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Stand-in\r\nContent-Type: application/json\r\n"
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(body);
        socket->disconnectFromHost();
    }

    // Headers of a body that ends when the connection closes.
    static void startStream(QTcpSocket* socket, int status = 200)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Stand-in\r\nContent-Type: application/x-ndjson\r\n"
                      "Connection: close\r\n\r\n");
        socket->flush();
    }

    // Streams `total` bytes of `fill` as fast as the client reads them.
    static void flood(QTcpSocket* socket, qint64 total, char fill = 'x')
    {
        startStream(socket);
        auto left = std::make_shared<qint64>(total);
        auto more = [socket, left, fill] {
            if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > (1 << 20))
                return;
            const qint64 n = std::min<qint64>(*left, 1 << 18);
            if (n <= 0) {
                socket->disconnectFromHost();
                return;
            }
            *left -= n;
            socket->write(QByteArray(int(n), fill));
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    // The /api/tags body listing these model names.
    static QByteArray tags(const QList<QByteArray>& names)
    {
        QByteArray list;
        for (const QByteArray& name : names)
            list += (list.isEmpty() ? "" : ",") + QByteArray("{\"name\":\"") + name + "\",\"size\":1}";
        return "{\"models\":[" + list + "]}";
    }

private:
    void readRequests(QTcpSocket* socket, QByteArray& buffer)
    {
        for (;;) {
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            qsizetype length = 0;
            for (const QByteArray& line : lines)
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < headerEnd + 4 + length)
                return;
            const QList<QByteArray> start = lines.front().trimmed().split(' ');
            Request request{start.value(0), start.value(1), buffer.mid(headerEnd + 4, length)};
            buffer.remove(0, headerEnd + 4 + length);
            requests.append(request);
            const auto handler = handlers.find(request.path);
            if (handler == handlers.end())
                reply(socket, 404, "{\"error\":\"not found\"}");
            else
                (*handler)(request, socket);
        }
    }

    QTcpServer server;
    QHash<QByteArray, Handler> handlers;
};

} // namespace varno_test
