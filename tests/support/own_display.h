#pragma once

// An X server of the test's own, so that programs it starts get their keys and
// focus even while other GL tests share the suite's display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace varno_test {

class OwnDisplay {
public:
    // `options` go to the server besides its own (for instance "-extension" and a name).
    explicit OwnDisplay(const QStringList& options = {})
    {
        // Xvfb picks a free display and tells its number on standard output.
        // Without -noreset the server resets when its last client leaves, and
        // a program connecting in that moment finds no display.
        server.start("Xvfb",
                     QStringList{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"} + options);
        if (!server.waitForStarted())
            return;
        while (!server.canReadLine() && server.waitForReadyRead(10'000)) {
        }
        if (server.canReadLine())
            display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    }
    ~OwnDisplay()
    {
        server.terminate();
        server.waitForFinished();
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // The given environment pointed at this display.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const
    {
        base.insert("DISPLAY", display);
        base.insert("QT_QPA_PLATFORM", "xcb");
        base.remove("XAUTHORITY");
        return base;
    }

    QString display;

private:
    QProcess server;
};

} // namespace varno_test
