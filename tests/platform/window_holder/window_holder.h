#pragma once

// A live process of its own holding one window on the display of its
// environment (the stand-in program beside this header), for tests of whose
// a window is.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdint>

namespace varno_test {

class WindowHolder {
public:
    // netWmPid: "self", a process id, or "none" (no _NET_WM_PID on the window).
    WindowHolder(const QString& program, const QString& netWmPid,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
        process.start(program, {netWmPid});
        if (!process.waitForStarted())
            return;
        while (!process.canReadLine() && process.waitForReadyRead(10'000)) {
        }
        if (process.canReadLine())
            window = QString::fromLatin1(process.readLine()).trimmed().toULongLong();
    }
    ~WindowHolder() { end(); }
    WindowHolder(const WindowHolder&) = delete;
    WindowHolder& operator=(const WindowHolder&) = delete;

    // The window goes with the process.
    void end()
    {
        process.closeWriteChannel();
        process.waitForFinished();
    }

    std::uint64_t pid() const { return std::uint64_t(process.processId()); }

    std::uint64_t window = 0; // 0 when the process could not make one

private:
    QProcess process;
};

} // namespace varno_test
