#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace ruvo::ai_services {

// Sends one JPEG and one prompt to the Antigravity agent over the Agent
// Client Protocol (JSON-RPC 2.0, one message a line on its standard streams)
// and returns its text answer. One session at a time, on the GUI thread; a
// session ends only through finish, which stops the timer, ends the agent,
// removes the folder and reports once.
class AntigravityImageSession : public QObject {
public:
    enum State : int {
        Started = 0,
        NotFound = 1,
        SignInRequired = 2,
        Failed = 3,
        Stopped = 4,
        Finished = 5,
    };
    static constexpr qint64 lineLimit = 4194304;
    static constexpr qsizetype answerLimit = 4194304;
    static constexpr int sessionTimeoutMs = 480000;

    explicit AntigravityImageSession(QObject* parent = nullptr);
    ~AntigravityImageSession() override;

    std::function<void(State)> stateChanged;
    std::function<void(const QByteArray&)> answerReady;

    void start(const QByteArray& jpegImage, const QString& prompt);
    void cancel();
    bool isRunning() const { return running; }

    // The session's time-out, for tests that move its clock.
    QTimer& timeoutTimer() { return timer; }

private:
    void finish(State state);
    void sendInitialize();
    void sendMessage(QJsonObject message);
    void readStandardOutput();
    void handleMessage(const QJsonObject& message);

    QProcess process;
    QTimer timer;
    std::unique_ptr<QTemporaryDir> temporaryFolder;
    QString sessionId;
    QString prompt;
    QByteArray image;
    QByteArray answer;
    unsigned pendingRequest = 0;
    bool running = false;
};

} // namespace ruvo::ai_services
