#pragma once

#include "ai/photo_draft/photo_draft_result.h"
#include "ai/photo_draft/photo_prompts.h"
#include "ai/services/agent_discovery.h"
#include "ai/services/antigravity_image_session.h"
#include "ai/services/render_photo_client.h"
#include "model/document/document.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QThread;

namespace ruvo {

class PhotoDraftViewport;
struct PlanBuild;

using CliCommand = CodexCliCandidate;

// "AI model from photo": one reference photo, optional overall dimensions and
// a prompt become a modelling brief and then a construction plan on the
// chosen AI service; the plan is built on a worker thread, checked against
// the dimensions with at most one second attempt, and shown in a private
// preview. The project's document is never touched while the dialog is open.
class PhotoDraftDialog : public QDialog {
public:
    using Brief = PhotoDraftBrief;

    PhotoDraftDialog(QWidget* parent, bool english);
    ~PhotoDraftDialog() override;

    QString bilingual(const char* chinese, const char* english) const;
    static QString defaultPrompt(bool english);

    bool setReferenceImage(const QString& path);
    void updateControls();
    void clearDraft();
    void presentDraft(PhotoDraftResult result);

    void generate();
    void stop();
    void timedOut();
    void inputsChanged();
    void fail(const QString& message);
    void checkBuiltDraft(const std::shared_ptr<PlanBuild>& build, const std::shared_ptr<std::atomic<bool>>& cancel);
    bool requestRetry(const QString& status, const QString& correctionText);

    void startStage();
    void sendProviderRequest();
    QString stageStatusText() const;
    QString stagePrompt() const;
    void receivePlan(const QByteArray& text);

    void checkCodex();
    void startCodexCheck(bool checkOnly);
    void launchNextCodexCandidate();
    void recoverCodex();
    void antigravityFinished(int state);

    // The shown draft; the main window moves it out after Accepted.
    PhotoDraftResult current;

    // Seams for tests: where the HTTP services live and which authorities
    // they trust, how a provider's credentials are loaded, and the run's timer.
    void setServiceHosts(const render_photo::Client::ServiceHosts& hosts) { serviceHosts = hosts; }
    void setCaCertificates(const QList<QSslCertificate>& certificates) { extraAuthorities = certificates; }
    std::function<render_photo::Client::Credentials(int provider)> loadCredentials;
    // The worker body of a plan build; it runs on the build's own thread.
    std::function<void(PlanBuild&)> planBuilder;
    QTimer& runTimer() { return timeout; }
    ai_services::AntigravityImageSession& antigravitySession() { return antigravity; }
    bool isRunning() const { return running; }
    // Whether any plan build thread is still running.
    bool buildThreadAlive() const;

private:
    void chooseReferenceImage();
    void startCodexModellingRun();
    void processStarted();
    void processError(QProcess::ProcessError error);
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void readProcessOutput(bool standardError);
    bool appendReplyData();
    void finishProviderReply(bool openAi, bool anthropic);
    void setBriefView(const QString& text);
    void queueStage();
    int providerNumber() const;
    double deviation(const PhotoDraftResult& result) const;

    bool english = false;
    bool running = false;
    bool signInCheck = false;
    Document preview;
    PhotoDraftViewport* viewport = nullptr;

    QLabel* referenceLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* resetPromptButton = nullptr;
    QPushButton* settingsButton = nullptr;
    QPushButton* checkButton = nullptr;
    QPushButton* recoverButton = nullptr;
    QPushButton* briefToggle = nullptr;
    QPushButton* referenceViewButton = nullptr;
    QPushButton* overviewButton = nullptr;
    QPushButton* generateButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* insertButton = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QComboBox* provider = nullptr;
    QPlainTextEdit* prompt = nullptr;
    QPlainTextEdit* briefView = nullptr;

    std::optional<Brief> brief;
    QString briefText;
    quint64 runSerial = 0;
    QDoubleSpinBox* width = nullptr;
    QDoubleSpinBox* depth = nullptr;
    QDoubleSpinBox* height = nullptr;
    QImage referenceImage;
    PhotoDraftResult previous;
    QString correction;
    bool checkOnly = false;
    int setupKind = 0;
    int codexState = 0;
    QList<CliCommand> candidates;
    QString codexProgram;
    QStringList codexArguments;
    QProcess process;
    QTimer timeout;
    ai_services::AntigravityImageSession antigravity;
    QNetworkAccessManager network;
    QPointer<QNetworkReply> reply;
    QByteArray replyBuffer;
    QByteArray previousPlan;
    QByteArray stdoutTail;
    QByteArray stderrTail;
    std::unique_ptr<QTemporaryDir> tempDir;
    std::shared_ptr<std::atomic<bool>> buildCancel;
    // Build threads not yet deleted, a stopped run's included.
    QList<QPointer<QThread>> buildThreads;

    render_photo::Client::ServiceHosts serviceHosts;
    QList<QSslCertificate> extraAuthorities;
};

} // namespace ruvo
