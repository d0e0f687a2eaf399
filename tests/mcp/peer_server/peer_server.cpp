// The desktop end of the bridge in a process of its own: prints its socket
// path, then "handled" for every call its handler runs, and serves until its
// standard input ends; or prints "failed: " and why it could not start.
#include "mcp/bridge/desktop_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName("varno");
    QCoreApplication::setApplicationName("varno");
    ruvo::VarnoMcpLocalServer server(nullptr, [](const QString&, const QJsonObject&) {
        std::puts("handled");
        std::fflush(stdout);
        return QJsonObject{{"served", true}};
    });
    if (!server.setEnabled(true)) {
        std::printf("failed: %s\n", server.startFailure(true).toUtf8().constData());
        std::fflush(stdout);
        return 3;
    }
    std::printf("%s\n", server.socketPath().toLocal8Bit().constData());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
