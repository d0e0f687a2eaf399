#pragma once

// A save by another program (tests/app/interrupted_save) stopped just before
// one of its commits, to be killed there as a crash or a lost session ends a
// program: the system drops what it held and nothing of its own runs after.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace varno_test {

class StoppedSave {
public:
    StoppedSave(const QString& step, const QString& path)
    {
        process_.setProgram(QStringLiteral(VARNO_INTERRUPTED_SAVE));
        process_.setArguments({step, path});
        process_.start();
        process_.waitForStarted(30000);
        QElapsedTimer clock;
        clock.start();
        while (!stopped() && process_.state() == QProcess::Running && clock.elapsed() < 120000) {
            process_.waitForReadyRead(100);
            said_ += process_.readAllStandardOutput();
        }
    }
    ~StoppedSave() { kill(); }
    StoppedSave(const StoppedSave&) = delete;
    StoppedSave& operator=(const StoppedSave&) = delete;

    // Whether it reached the commit and waits there.
    bool stopped() const { return said_.contains("stopped\n"); }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(30000);
    }

private:
    QProcess process_;
    QByteArray said_;
};

} // namespace varno_test
