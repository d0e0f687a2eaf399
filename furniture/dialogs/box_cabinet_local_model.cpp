// The box-to-cabinet dialog's "Text / AI" tab: written requests, the local
// Ollama server's model list and download, and layout requests to its model.
#include "furniture/dialogs/box_cabinet_dialog.h"
#include "furniture/dialogs/ollama_request.h"
#include "furniture/generators/model_layout_answer.h"

#include <Standard_Failure.hxx>

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Used for the name field's first text, the download request and the test that hides the download
// button, so all three agree.
const QString defaultModel = QStringLiteral("qwen3:4b");
// Must match the position at which the dialog's constructor adds this page.
constexpr int textTab = 1;
// Serves as read buffer size and as refusal threshold: a list that fills the buffer is rejected,
// so at most 262144 bytes are accepted.
constexpr qint64 modelListLimit = 262145;
// Bounds a whole chat answer, and for a download the unfinished line still waiting for its end.
constexpr qint64 answerLimit = 65536;

// An aborted reply is closed and has nothing more to give.
QByteArray readRest(QNetworkReply* reply)
{
    return reply->isOpen() ? reply->readAll() : QByteArray();
}

// Gives 0 when no HTTP response arrived, which fails the callers' comparison with 200.
int httpStatus(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Stops a reply so that none of its handlers runs again.
void dropReply(QNetworkReply*& slot, QObject* receiver)
{
    QNetworkReply* reply = slot;
    if (!reply)
        return;
    // The slot is emptied and the handlers disconnected before abort, because abort emits finished
    // at once and would otherwise run the normal completion code.
    slot = nullptr;
    QObject::disconnect(reply, nullptr, receiver, nullptr);
    reply->abort();
    // Deferred deletion, since this can run inside one of the reply's own signal handlers.
    reply->deleteLater();
}

// A model the server runs itself; remote and cloud entries are left out.
bool isLocalModelEntry(const QJsonObject& entry, const QString& name)
{
    // Allows one name with at most one tag: "qwen3:4b" passes, while "a/b" and "a:b:c" do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]+(?::[A-Za-z0-9_.-]+)?$"));
    if (!pattern.match(name).hasMatch() || name.contains(QStringLiteral("cloud"), Qt::CaseInsensitive))
        return false;
    for (const char* key : {"remote_model", "remote_host"}) {
        // Only a missing field or an empty string counts as local; null or any other type rejects
        // the entry.
        const QJsonValue value = entry.value(QLatin1String(key));
        if (!value.isUndefined() && !(value.isString() && value.toString().isEmpty()))
            return false;
    }
    return true;
}

} // namespace

// Only builds widgets. The dialog's constructor calls this before status and the buttons exist, so
// signals are connected later, in wireTextPage.
QWidget* BoxCabinetDialog::buildTextPage()
{
    auto* page = new QWidget(modes);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text("Bays, shelves and doors", "櫃格、層板及門板要求"), page);
    layout->addWidget(label);
    instructions = new QPlainTextEdit(page);
    instructions->setObjectName(QStringLiteral("boxCabinetInstructions"));
    instructions->setMaximumHeight(100);
    instructions->setPlaceholderText(
        text("For example: leave the left open for coats, divide the right into three levels, and add two doors.",
             "例如：右手邊想分三層擺衫，左邊留空掛褸，最好兩邊都有門。"));
    label->setBuddy(instructions);
    layout->addWidget(instructions);
    useModel = new QCheckBox(text("Natural language AI (local)", "自然語言 AI（本機）"), page);
    useModel->setObjectName(QStringLiteral("boxCabinetUseModel"));
    useModel->setChecked(true);
    useModel->setToolTip(text("Turning this off uses basic text mode, which follows fixed phrases.",
                              "取消勾選會使用基本文字模式，只處理固定句式。"));
    layout->addWidget(useModel);

    localAiPanel = new QWidget(page);
    auto* panel = new QVBoxLayout(localAiPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    modelStatus = new QLabel(localAiPanel);
    modelStatus->setTextFormat(Qt::PlainText);
    modelStatus->setWordWrap(true);
    panel->addWidget(modelStatus);
    auto* row = new QHBoxLayout;
    modelName = new QLineEdit(defaultModel, localAiPanel);
    modelName->setObjectName(QStringLiteral("boxCabinetModelName"));
    modelName->setMaxLength(100);
    modelName->setAccessibleName(text("Local model name", "本機模型名稱"));
    row->addWidget(modelName, 1);
    checkAgain = new QPushButton(text("Check again", "重新檢查"), localAiPanel);
    row->addWidget(checkAgain);
    panel->addLayout(row);
    downloadOllama = new QPushButton(text("Download Ollama…", "下載 Ollama…"), localAiPanel);
    panel->addWidget(downloadOllama);
    downloadModel = new QPushButton(text("Download model · about 2.5 GB", "下載預設模型 · 約 2.5 GB"), localAiPanel);
    downloadModel->setObjectName(QStringLiteral("downloadBoxCabinetModel"));
    panel->addWidget(downloadModel);
    progress = new QProgressBar(localAiPanel);
    panel->addWidget(progress);
    cancelDownload = new QPushButton(text("Cancel download", "取消下載"), localAiPanel);
    panel->addWidget(cancelDownload);
    // QDialog lets Enter press an auto-default button, so Enter in the name field could otherwise
    // start a check or a download.
    for (QPushButton* button : {checkAgain, downloadOllama, downloadModel, cancelDownload})
        button->setAutoDefault(false);
    layout->addWidget(localAiPanel);
    layout->addStretch();
    return page;
}

// Each handler stops the requests its change makes outdated before it calls clearPreview, so that
// the buttons are computed from empty slots.
void BoxCabinetDialog::wireTextPage()
{
    network = new QNetworkAccessManager(this);
    // Requests go directly to the server even when the system has a proxy configured.
    network->setProxy(QNetworkProxy::NoProxy);

    connect(modes, &QTabWidget::currentChanged, this, [this](int index) {
        cancelChatRequest();
        // Leaving the tab also stops a running download. Coming back with the AI box ticked asks
        // for the list again, which replaces the Downloading state.
        abortModelReply();
        clearPreview();
        if (index == textTab)
            checkLocalModels(QString());
    });
    connect(instructions, &QPlainTextEdit::textChanged, this, [this] {
        cancelChatRequest();
        clearPreview();
    });
    connect(useModel, &QCheckBox::toggled, this, [this](bool on) {
        cancelChatRequest();
        if (on) {
            clearPreview();
            checkLocalModels(QString());
        } else {
            abortModelReply();
            clearPreview();
            updateLocalAiStatus(QString());
        }
    });
    // The list is not fetched again for a new name; the status and buttons are worked out from the
    // names already held.
    connect(modelName, &QLineEdit::textChanged, this, [this] {
        cancelChatRequest();
        clearPreview();
        updateLocalAiStatus(QString());
    });
    connect(checkAgain, &QPushButton::clicked, this, [this] { checkLocalModels(QString()); });
    connect(downloadOllama, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://ollama.com/download"))); });
    connect(downloadModel, &QPushButton::clicked, this, [this] { downloadDefaultModel(); });
    connect(cancelDownload, &QPushButton::clicked, this, [this] {
        // The slot must be empty first, or checkLocalModels would return at its guard and the
        // state would stay at Downloading.
        abortModelReply();
        checkLocalModels(QString());
    });
}

void BoxCabinetDialog::abortModelReply()
{
    dropReply(modelReply, this);
}

void BoxCabinetDialog::cancelChatRequest()
{
    dropReply(chatReply, this);
}

// False while a check or a download runs, even if the name is in the set, which keeps Generate
// disabled in AI mode during both. The comparison is case-sensitive.
bool BoxCabinetDialog::isModelInstalled() const
{
    return modelState == Listed && installedModels.contains(modelName->text().trimmed());
}

// Requests the model list unless the AI panel is out of use or the slot is taken. missingText
// travels with the request and is shown if the named model is still absent when the answer is in.
void BoxCabinetDialog::checkLocalModels(const QString& missingText)
{
    if (modes->currentIndex() != textTab || !useModel->isChecked() || modelReply)
        return;
    installedModels.clear();
    modelState = Checking;
    QNetworkReply* reply = network->get(ollamaRequest(QStringLiteral("/api/tags"), 3000));
    // Stored before the status update, so that updateButtons sees the slot taken and disables
    // Check again.
    modelReply = reply;
    updateLocalAiStatus(QString());
    reply->setReadBufferSize(modelListLimit);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Nothing is read here; the data waits in the reply until it finishes. A full buffer means
        // the list is too long and the transfer could not go on.
        if (reply->bytesAvailable() < modelListLimit)
            return;
        // This disconnects the finished handler, so the state and the status have to be set here.
        abortModelReply();
        modelState = Unavailable;
        updateLocalAiStatus(QString());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, missingText] { finishModelList(reply, missingText); });
}

void BoxCabinetDialog::finishModelList(QNetworkReply* reply, const QString& missingText)
{
    // Emptied first, so that the update at the end enables Check again.
    modelReply = nullptr;
    reply->deleteLater();
    // Malformed JSON yields an empty object, so models is not an array and the server counts as
    // unavailable.
    const QJsonValue models = QJsonDocument::fromJson(readRest(reply)).object().value(QStringLiteral("models"));
    if (reply->error() != QNetworkReply::NoError || httpStatus(reply) != 200 || !models.isArray()) {
        modelState = Unavailable;
    } else {
        modelState = Listed;
        for (const QJsonValue& value : models.toArray()) {
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(QStringLiteral("name")).toString();
            if (!isLocalModelEntry(entry, name))
                continue;
            installedModels.insert(name);
            // Ollama treats a name without a tag as ":latest", so both spellings are stored:
            // "example:latest" also adds "example". The 7 is the length of ":latest".
            if (name.endsWith(QStringLiteral(":latest")))
                installedModels.insert(name.chopped(7));
        }
    }
    // After a failed download the message appears only if the named model is really not there.
    updateLocalAiStatus(isModelInstalled() ? QString() : missingText);
}

// Sets the panel from modelState. A non-empty message wins over the standard text, and while
// downloading an empty one leaves the current text in place.
void BoxCabinetDialog::updateLocalAiStatus(const QString& message)
{
    localAiPanel->setVisible(useModel->isChecked());
    modelName->setEnabled(modelState != Downloading);
    downloadOllama->setVisible(modelState == Unavailable);
    // Offered only after a list has arrived, since before that it is unknown whether the default
    // model is installed.
    downloadModel->setVisible(modelState == Listed && !installedModels.contains(defaultModel));
    progress->setVisible(modelState == Downloading);
    cancelDownload->setVisible(modelState == Downloading);
    if (!message.isEmpty())
        modelStatus->setText(message);
    else if (modelState == Unavailable)
        modelStatus->setText(text("Install and start Ollama, then check again.", "請安裝並啟動 Ollama，再撳重新檢查。"));
    else if (modelState == Checking)
        modelStatus->setText(text("Checking local AI…", "正在檢查本機 AI…"));
    else if (isModelInstalled())
        modelStatus->setText(text("Local AI is ready.", "本機 AI 已就緒。"));
    else if (modelState != Downloading)
        modelStatus->setText(text("This model is unavailable. Download the default or enter an installed local model name.",
                                  "未找到呢個本機模型。可下載預設模型，或輸入已安裝嘅模型名稱。"));
    updateButtons();
}

void BoxCabinetDialog::downloadDefaultModel()
{
    if (modelReply || modelState != Listed)
        return;
    // If the name differs, its textChanged handler runs here, cancelling a chat request and
    // clearing the preview. The state changes only afterwards.
    modelName->setText(defaultModel);
    modelState = Downloading;
    // Clears what an earlier download left, so an old success or error cannot decide this one.
    pullBuffer.clear();
    pullError = QString();
    pullSucceeded = false;
    // A range of 0 to 0 makes the bar a busy indicator until a usable size is reported.
    progress->setRange(0, 0);
    const QJsonObject body{{QStringLiteral("model"), defaultModel}, {QStringLiteral("stream"), true}};
    QNetworkReply* reply = network->post(ollamaRequest(QStringLiteral("/api/pull"), 120000),
                                         QJsonDocument(body).toJson(QJsonDocument::Compact));
    modelReply = reply;
    reply->setReadBufferSize(answerLimit);
    updateLocalAiStatus(text("Downloading Qwen3 4B (about 2.5 GB)…", "正在下載 Qwen3 4B 約 2.5 GB…"));
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Unlike dropReply, this abort keeps the handlers connected, so finished still fires and
        // finishPull does the clean-up.
        if (readPullProgress(reply))
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishPull(reply); });
}

// The server sends one JSON object per line, but a chunk can end in the middle of one. Only
// complete lines are taken out; the tail waits in pullBuffer for the next chunk.
bool BoxCabinetDialog::readPullProgress(QNetworkReply* reply)
{
    pullBuffer += readRest(reply);
    for (qsizetype end = pullBuffer.indexOf('\n'); end >= 0; end = pullBuffer.indexOf('\n')) {
        // A line that is not a JSON object becomes an empty one and changes nothing.
        const QJsonObject line = QJsonDocument::fromJson(pullBuffer.left(end)).object();
        pullBuffer.remove(0, end + 1);
        if (line.value(QStringLiteral("status")).toString() == QStringLiteral("success"))
            pullSucceeded = true;
        if (line.contains(QStringLiteral("error")))
            pullError = line.value(QStringLiteral("error")).toString().left(200);
        // A missing size counts as 0 and leaves the bar alone. With total 2500000000 and completed
        // 500000000 the bar shows 20.
        const double total = line.value(QStringLiteral("total")).toDouble(0);
        const double completed = line.value(QStringLiteral("completed")).toDouble(0);
        // Small layers (manifests, licences) would make the bar jump.
        if (total >= completed && total > 100000000.0 && completed >= 0) {
            progress->setRange(0, 100);
            progress->setValue(int(completed * 100.0 / total));
        }
    }
    // Complete lines are already gone, so the size measured is that of one unfinished line.
    return pullBuffer.size() > answerLimit || !pullError.isEmpty();
}

void BoxCabinetDialog::finishPull(QNetworkReply* reply)
{
    // The remaining bytes are read by hand next, so no handler of this reply may run again.
    disconnect(reply, nullptr, this, nullptr);
    readPullProgress(reply);
    // Must be empty before checkLocalModels, which does nothing while the slot is taken.
    modelReply = nullptr;
    reply->deleteLater();
    // Status 200 alone is not enough, because a streamed download can report an error after the
    // headers; the success line must have been seen too.
    const bool done = reply->error() == QNetworkReply::NoError && httpStatus(reply) == 200 && pullSucceeded;
    checkLocalModels(done ? QString()
                          : text("The download did not finish. Check the connection and disk space, then retry.",
                                 "下載未完成。請確認網絡及可用磁碟空間，再試一次。"));
}

void BoxCabinetDialog::sendChatRequest(const QString& request)
{
    const QString model = modelName->text().trimmed();
    // generatePreview can be called without the button, so the model is checked again. If it is
    // not known as installed, the list is refreshed and nothing is sent.
    if (!isModelInstalled()) {
        checkLocalModels(QString());
        return;
    }
    // Asks for one complete answer instead of a stream, held to the layout schema. Temperature 0
    // keeps the answers steady and num_predict caps their length.
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("stream"), false},
        {QStringLiteral("think"), false},
        {QStringLiteral("format"), layoutAnswerSchema()},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                {QStringLiteral("content"), layoutSystemPrompt()}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), request}}}},
        {QStringLiteral("keep_alive"), QStringLiteral("30s")},
        {QStringLiteral("options"),
         QJsonObject{{QStringLiteral("temperature"), 0}, {QStringLiteral("num_predict"), 512}, {QStringLiteral("num_ctx"), 4096}}},
    };
    chatBuffer.clear();
    QNetworkReply* reply = postOnce(*network, ollamaRequest(QStringLiteral("/api/chat"), 120000),
                                    QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Set before updateButtons, since busy() reads it to block Generate and Convert.
    chatReply = reply;
    reply->setReadBufferSize(answerLimit);
    status->setText(text("Local model is arranging the boards…", "本機模型正在排板…"));
    updateButtons();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        chatBuffer += reply->readAll();
        if (chatBuffer.size() <= answerLimit)
            return;
        // Cancelling is silent and prevents finishChat from running, so the message and the button
        // update follow here.
        cancelChatRequest();
        status->setText(text("The local model response was too long.", "本機模型回覆過長。"));
        updateButtons();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishChat(reply); });
}

void BoxCabinetDialog::finishChat(QNetworkReply* reply)
{
    chatBuffer += readRest(reply);
    // Emptied before showLayout, whose button update would otherwise still see a busy dialog and
    // keep Convert disabled.
    chatReply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || httpStatus(reply) != 200) {
        status->setText(text("Local AI could not finish. Check Ollama and the model, then retry.",
                             "本機 AI 未能完成。請確認 Ollama 同模型狀態，再試一次。"));
        updateButtons();
        // The server or the model may be gone, so the list is fetched again. Its result goes to
        // modelStatus and leaves the message above in place.
        checkLocalModels(QString());
        return;
    }
    // The bytes read at the top of this method did not pass the check in the readyRead handler, so
    // the limit is tested again.
    if (chatBuffer.size() > answerLimit) {
        showLayoutError(QStringLiteral("Local model response too large"));
        return;
    }
    try {
        // This runs from the event loop, outside the try block in generatePreview, so an unusable
        // answer or a failed build must be caught here.
        showLayout(parseModelAnswer(chatBuffer));
    } catch (const std::exception& e) {
        showLayoutError(QString::fromUtf8(e.what()));
    } catch (const Standard_Failure& e) {
        showLayoutError(QString::fromUtf8(e.GetMessageString()));
    }
}

} // namespace ruvo
