/*
 * Turns one photo into an editable 3D draft by asking an AI service twice: first for a written
 * modelling brief, then for a construction plan that is built into geometry on a worker thread.
 * Each stage starts in startStage, goes out through Codex, Antigravity or HTTP, and comes back
 * through receivePlan, which tells the stages apart by whether brief is set. checkBuiltDraft then
 * shows the result or spends the run's single correction, marked by a non-empty correction.
 * Errors, timeouts and Stop all end in fail, which raises runSerial so that queued steps of the
 * ended run drop out. Widgets and run state belong to the dialog's thread; the worker gets copies.
 */
#include "ai/photo_draft_dialog/photo_draft_dialog.h"
#include "platform/atomic_write.h"

#include "ai/photo_draft/codex_setup.h"
#include "ai/photo_draft/plan_build.h"
#include "ai/photo_draft/plan_schema.h"
#include "ai/photo_draft/provider_replies.h"
#include "ai/photo_draft_dialog/photo_draft_viewport.h"
#include "ai/service_settings/ai_service_settings_dialog.h"
#include "ai/services/codex_runs.h"
#include "ai/services/credentials.h"
#include "ai/services/image_requests.h"
#include "ai/services/provider_settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslConfiguration>
#include <QThread>
#include <QVBoxLayout>

#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// Eight minutes for one modelling answer, over HTTP or from a Codex run. The Antigravity branch
// starts without this timer.
constexpr int requestTimeoutMs = 480'000;
// Thirty seconds to find a Codex CLI that reports its sign-in. Candidates that fail to start share
// this span, because the timer is not restarted for them.
constexpr int firstCheckTimeoutMs = 30'000;
// A fresh ten seconds for the next candidate, after the one before it ran but gave no clear
// sign-in answer.
constexpr int nextCheckTimeoutMs = 10'000;
constexpr int setupTimeoutMs = 300'000;
// Limit passed for each of the two kept output streams. They serve for reading the login status
// and spotting quota messages; the plan itself comes from a file.
constexpr qsizetype outputTailLimit = 8192;
// A first plan longer than this, in bytes as received, is not quoted back in the correction
// request. The correction then goes out with its text alone.
constexpr qsizetype previousPlanLimit = 24'576;

// Takes the host by value, so the configured address stays unchanged while its path is replaced.
QUrl withPath(QUrl host, const QString& path)
{
    host.setPath(path);
    return host;
}

// Worst axis error, measured in tolerances rather than millimetres, so callers compare it with
// 1.0. The tolerance is 2% of the entered value but at least 2 mm: 1000 mm allows 20 mm, so an
// extent of 1030 gives 1.5; 50 mm allows 2 mm, so 53 also gives 1.5. Axes left at 0 are skipped,
// and with none entered the result is 0.
double dimensionDeviation(const PhotoDraftResult& result, const PhotoDraftDimensions& entered)
{
    const Vec3 extent = result.bounds.max - result.bounds.min;
    double worst = 0.0;
    for (const auto& [e, t] : {std::pair{extent.x, entered.x}, {extent.y, entered.y}, {extent.z, entered.z}})
        if (t > 0.0)
            worst = std::max(worst, std::abs(e - t) / std::max(0.02 * t, 2.0));
    return worst;
}

} // namespace

// Builds the widgets first and connects them last, so filling the provider list and the default
// prompt does not reach handlers such as updateControls or inputsChanged before the widgets they
// use exist. The final updateControls brings visibility and enabled states in line with an empty
// dialog.
PhotoDraftDialog::PhotoDraftDialog(QWidget* parent, bool englishText)
    : QDialog(parent)
    , english(englishText)
{
    // Both steps are held as replaceable callables: sendProviderRequest asks the first for the key
    // and model, and receivePlan copies the second into the worker thread.
    loadCredentials = [](int number) { return loadProviderCredentials(number, false, true); };
    planBuilder = runPlanBuild;
    setObjectName(QStringLiteral("photoDraftDialog"));
    setWindowTitle(bilingual("AI 按圖起模", "AI model from photo"));
    resize(1100, 740);

    auto* main = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    main->addLayout(row, 1);
    auto* sideWidget = new QWidget;
    sideWidget->setMaximumWidth(345);
    auto* side = new QVBoxLayout(sideWidget);
    side->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sideWidget);
    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);

    referenceLabel = new QLabel(bilingual("加入一張參考圖", "Add a reference image"));
    referenceLabel->setObjectName(QStringLiteral("photoDraftReference"));
    referenceLabel->setAlignment(Qt::AlignCenter);
    referenceLabel->setFixedSize(320, 194);
    side->addWidget(referenceLabel);
    chooseButton = new QPushButton(bilingual("選擇圖片…", "Choose image…"));
    chooseButton->setObjectName(QStringLiteral("photoDraftChoose"));
    side->addWidget(chooseButton);

    auto* form = new QFormLayout;
    auto dimensionBox = [this](const char* name) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0.0, 50'000.0);
        box->setDecimals(2);
        box->setSuffix(QStringLiteral(" mm"));
        // The spin box shows this text at its minimum, 0. The same 0 means "not entered" in
        // dimensionDeviation, so the minimum must stay 0 for the label and the check to agree.
        box->setSpecialValueText(bilingual("由 AI 估算", "Estimate from photo"));
        return box;
    };
    width = dimensionBox("photoDraftWidth");
    depth = dimensionBox("photoDraftDepth");
    height = dimensionBox("photoDraftHeight");
    form->addRow(bilingual("總闊度 X", "Width X"), width);
    form->addRow(bilingual("總深度 Y", "Depth Y"), depth);
    form->addRow(bilingual("總高度 Z", "Height Z"), height);
    provider = new QComboBox;
    provider->setObjectName(QStringLiteral("photoDraftProvider"));
    form->addRow(bilingual("AI 服務", "AI provider"), provider);
    side->addLayout(form);

    auto* promptRow = new QHBoxLayout;
    auto* promptLabel = new QLabel(bilingual("建模提示詞", "Modelling prompt"));
    promptRow->addWidget(promptLabel);
    promptRow->addStretch();
    resetPromptButton = new QPushButton(bilingual("恢復預設", "Reset prompt"));
    resetPromptButton->setObjectName(QStringLiteral("photoDraftResetPrompt"));
    promptRow->addWidget(resetPromptButton);
    side->addLayout(promptRow);
    prompt = new QPlainTextEdit(defaultPrompt(english));
    prompt->setObjectName(QStringLiteral("photoDraftPrompt"));
    prompt->setFixedHeight(112);
    prompt->setTabChangesFocus(true);
    promptLabel->setBuddy(prompt);
    side->addWidget(prompt);
    auto* serviceRow = new QHBoxLayout;
    settingsButton = new QPushButton(bilingual("AI 服務設定…", "AI Service Settings…"));
    serviceRow->addWidget(settingsButton);
    checkButton = new QPushButton(bilingual("檢查 Codex", "Check Codex"));
    checkButton->setObjectName(QStringLiteral("photoDraftCheckCodex"));
    serviceRow->addWidget(checkButton);
    side->addLayout(serviceRow);
    recoverButton = new QPushButton;
    recoverButton->setObjectName(QStringLiteral("photoDraftRecoverCodex"));
    side->addWidget(recoverButton);
    auto* notice = new QLabel(bilingual(
        "AI 先睇圖寫提示詞，再對住原圖起模。圖片同提示詞會送到所選服務兩次，修正時再送一次，計入帳戶或 API 用量。",
        "AI writes a prompt, then models from the original. Your service receives the image and prompt twice, plus "
        "one possible correction. Provider usage applies."));
    notice->setWordWrap(true);
    side->addWidget(notice);
    side->addStretch();

    auto* previewRow = new QHBoxLayout;
    briefToggle = new QPushButton(bilingual("查看 AI 提示詞", "View AI prompt"));
    briefToggle->setObjectName(QStringLiteral("photoDraftShowBrief"));
    briefToggle->setCheckable(true);
    briefToggle->hide();
    previewRow->addWidget(briefToggle);
    previewRow->addStretch();
    referenceViewButton = new QPushButton(bilingual("參考視角", "Reference view"));
    referenceViewButton->setObjectName(QStringLiteral("photoDraftReferenceView"));
    previewRow->addWidget(referenceViewButton);
    overviewButton = new QPushButton(bilingual("整體視角", "Overview"));
    overviewButton->setObjectName(QStringLiteral("photoDraftOverview"));
    previewRow->addWidget(overviewButton);
    column->addLayout(previewRow);
    briefView = new QPlainTextEdit;
    briefView->setObjectName(QStringLiteral("photoDraftBrief"));
    briefView->setReadOnly(true);
    briefView->setMaximumHeight(160);
    briefView->hide();
    column->addWidget(briefView);

    // The viewport draws from preview, a member of this dialog. The destructor deletes it by hand
    // for that reason: members go before the base class would delete the child widgets.
    viewport = new PhotoDraftViewport(preview);
    viewport->setObjectName(QStringLiteral("photoDraftViewport"));
    viewport->setDisplayMode(0);
    column->addWidget(viewport, 1);

    statusLabel = new QLabel(bilingual("加入參考圖後，可以直接生成物件或空間。", "Add an image to generate an object or a scene."));
    statusLabel->setObjectName(QStringLiteral("photoDraftStatus"));
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLabel->setWordWrap(true);
    main->addWidget(statusLabel);

    buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    generateButton = buttons->addButton(bilingual("生成 3D 草稿", "Generate 3D draft"), QDialogButtonBox::ActionRole);
    generateButton->setObjectName(QStringLiteral("photoDraftGenerate"));
    stopButton = buttons->addButton(bilingual("停止", "Stop"), QDialogButtonBox::ActionRole);
    stopButton->setObjectName(QStringLiteral("photoDraftStop"));
    insertButton = buttons->addButton(bilingual("放入工程", "Add to project"), QDialogButtonBox::AcceptRole);
    insertButton->setObjectName(QStringLiteral("photoDraftInsert"));
    main->addWidget(buttons);

    // The number kept with each entry, not its position, selects the route: 0 runs Codex, 4
    // Antigravity, and 5, 2 and 1 the HTTP services. Entries can be reordered freely, but a
    // changed number must be changed in startStage and sendProviderRequest too.
    for (const auto& [name, number] : {std::pair{"Codex", 0}, {"OpenAI API", 5}, {"Google Antigravity", 4},
                                       {"Gemini API", 1}, {"Claude API", 2}})
        provider->addItem(QString::fromLatin1(name), number);
    // findData gives -1 for a stored provider that is not in this list; the max turns that into
    // the first entry, Codex.
    provider->setCurrentIndex(std::max(0, provider->findData(static_cast<int>(aiProvider(false)))));

    timeout.setSingleShot(true);
    connect(briefToggle, &QPushButton::toggled, briefView, &QWidget::setVisible);
    // The button is hidden while the draft has no camera, yet the pose is tested again because it
    // is an optional that would be dereferenced empty.
    connect(referenceViewButton, &QPushButton::clicked, this, [this] {
        if (current.camera)
            viewport->setCameraPose(*current.camera);
    });
    connect(overviewButton, &QPushButton::clicked, this, [this] {
        viewport->setStandardView(5);
        viewport->fitAll();
    });
    connect(resetPromptButton, &QPushButton::clicked, this, [this] { prompt->setPlainText(defaultPrompt(english)); });
    connect(checkButton, &QPushButton::clicked, this, &PhotoDraftDialog::checkCodex);
    connect(recoverButton, &QPushButton::clicked, this, &PhotoDraftDialog::recoverCodex);
    connect(settingsButton, &QPushButton::clicked, this, [this] {
        if (showAiServiceSettings(this, english, provider->currentData().toInt()))
            provider->setCurrentIndex(std::max(0, provider->findData(static_cast<int>(aiProvider(false)))));
    });
    connect(provider, &QComboBox::currentIndexChanged, this, [this] {
        // A Codex finding holds for the check that made it. Clearing it hides the install or
        // sign-in button until a new check sets it again.
        codexState = 0;
        updateControls();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The accept role closes the dialog only through this handler.
    connect(insertButton, &QPushButton::clicked, this, [this] {
        if (!running && !current.groupId.isEmpty())
            QDialog::accept();
    });
    connect(chooseButton, &QPushButton::clicked, this, &PhotoDraftDialog::chooseReferenceImage);
    connect(generateButton, &QPushButton::clicked, this, &PhotoDraftDialog::generate);
    connect(stopButton, &QPushButton::clicked, this, &PhotoDraftDialog::stop);
    // These signals also fire for changes made in code, such as Reset prompt, so a draft is
    // dropped whichever way its inputs change.
    for (QDoubleSpinBox* box : {width, depth, height})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PhotoDraftDialog::inputsChanged);
    connect(prompt, &QPlainTextEdit::textChanged, this, &PhotoDraftDialog::inputsChanged);
    connect(&timeout, &QTimer::timeout, this, &PhotoDraftDialog::timedOut);
    // A process that cannot start reports through errorOccurred and sends no finished; one that
    // started ends in finished, even after a crash or kill. Between them the two handlers see each
    // launch end.
    connect(&process, &QProcess::readyReadStandardOutput, this, [this] { readProcessOutput(false); });
    connect(&process, &QProcess::readyReadStandardError, this, [this] { readProcessOutput(true); });
    connect(&process, &QProcess::started, this, &PhotoDraftDialog::processStarted);
    connect(&process, &QProcess::errorOccurred, this, &PhotoDraftDialog::processError);
    connect(&process, &QProcess::finished, this, &PhotoDraftDialog::onProcessFinished);
    antigravity.answerReady = [this](const QByteArray& text) { receivePlan(text); };
    antigravity.stateChanged = [this](ai_services::AntigravityImageSession::State state) { antigravityFinished(state); };
    updateControls();
}

// Order matters here: workers are told to stop and waited for, then callbacks are cut, and the
// viewport goes last. Builds abandoned earlier had their flags set by fail, so setting the current
// flag is enough for the whole list.
PhotoDraftDialog::~PhotoDraftDialog()
{
    if (buildCancel)
        buildCancel->store(true);
    // The build stops at its next check; waiting here leaves no worker behind.
    for (const QPointer<QThread>& thread : buildThreads)
        if (thread)
            thread->wait();
    // Disconnected before the kill, so that its finished signal does not run onProcessFinished on
    // a dialog that is being torn down. The wait that follows is limited to one second.
    process.disconnect(this);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (reply) {
        // abort emits finished at once, from inside the call, which would enter
        // finishProviderReply unless the connection is cut first.
        reply->disconnect(this);
        reply->abort();
    }
    antigravity.answerReady = {};
    antigravity.stateChanged = {};
    delete viewport;
}

QString PhotoDraftDialog::bilingual(const char* chinese, const char* englishText) const
{
    return english ? QString::fromUtf8(englishText) : QString::fromUtf8(chinese);
}

QString PhotoDraftDialog::defaultPrompt(bool englishText)
{
    return photoDraftDefaultPrompt(englishText);
}

// Counts abandoned builds as well: fail sets a build's flag without waiting, so its thread can
// still be running after the dialog is idle again.
bool PhotoDraftDialog::buildThreadAlive() const
{
    return std::any_of(buildThreads.begin(), buildThreads.end(),
                       [](const QPointer<QThread>& thread) { return thread && thread->isRunning(); });
}

int PhotoDraftDialog::providerNumber() const
{
    return provider->currentData().toInt();
}

// Derives every control from the run state, so it must be called after each change to running,
// codexState, current or the image. Inputs stay locked through a run because both stages and the
// final size check read the widgets afresh; an edit midway would mix two sets of targets.
void PhotoDraftDialog::updateControls()
{
    // kill returns before the process has ended. After Stop, running is already false while the
    // process lives on, so both are tested; onProcessFinished calls this again once it is gone.
    const bool idle = !running && process.state() == QProcess::NotRunning;
    const bool codex = providerNumber() == 0;
    checkButton->setVisible(codex);
    checkButton->setEnabled(idle);
    recoverButton->setText(codexState == 2 ? bilingual("登入 Codex CLI", "Sign in to Codex CLI")
                                           : bilingual("補裝 Codex CLI", "Install Codex CLI"));
    // State 1 means no CLI was found or could be launched, 2 that the CLI is signed out. Other
    // outcomes have nothing to offer here and leave the state at 0.
    recoverButton->setVisible(idle && codex && (codexState == 1 || codexState == 2));
    for (QWidget* w : std::initializer_list<QWidget*>{chooseButton, provider, settingsButton, width, depth, height,
                                                      prompt, resetPromptButton})
        w->setEnabled(idle);
    generateButton->setEnabled(idle && !referenceImage.isNull());
    stopButton->setVisible(running);
    insertButton->setEnabled(idle && !current.groupId.isEmpty());
    referenceViewButton->setVisible(current.camera.has_value());
    overviewButton->setVisible(!current.groupId.isEmpty());
}

void PhotoDraftDialog::setBriefView(const QString& text)
{
    briefView->setPlainText(text);
    if (text.isEmpty()) {
        // Unchecking emits toggled, which hides the text panel too. Hiding the button alone would
        // leave an open, empty panel.
        briefToggle->setChecked(false);
        briefToggle->hide();
    } else {
        briefToggle->show();
    }
}

void PhotoDraftDialog::chooseReferenceImage()
{
    const QString path = QFileDialog::getOpenFileName(this, bilingual("選擇參考圖片", "Choose a reference image"), {},
                                                      bilingual("圖片 (*.png *.jpg *.jpeg *.webp *.bmp)",
                                                                "Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
    if (!path.isEmpty())
        setReferenceImage(path);
}

// The old image and draft survive a failed read, since both are replaced only once the new image
// has been decoded. Returns false during a run, because a correction must see the same photo as
// the first plan.
bool PhotoDraftDialog::setReferenceImage(const QString& path)
{
    if (running)
        return false;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling while decoding avoids holding the full picture: 4096 × 3072 is read as 2048 × 1536.
    // A format that cannot tell its size reports -1 and is read unscaled. The bound is square, so
    // it holds whichever way the stored orientation turns the image.
    if (size.width() >= 0 && size.height() >= 0 && std::max(size.width(), size.height()) > 2048)
        reader.setScaledSize(size.scaled(2048, 2048, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        statusLabel->setText(bilingual("未能讀取圖片。", "Could not read the reference image."));
        return false;
    }
    clearDraft();
    referenceImage = image;
    referenceLabel->setPixmap(QPixmap::fromImage(image).scaled(referenceLabel->size(), Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation));
    statusLabel->setText(bilingual("可以生成物件或空間。留空嘅尺寸同睇唔到嘅位置由 AI 估算。",
                                   "Ready to generate an object or a scene. Unknown dimensions and concealed areas "
                                   "are estimated."));
    updateControls();
    return true;
}

// Forgets the brief along with the draft, as the brief was written for the old inputs. It must not
// run during a generation, where a cleared brief would send the run back to its first stage. An
// empty groupId means that no draft is on show, so the viewport needs no update.
void PhotoDraftDialog::clearDraft()
{
    briefText.clear();
    brief.reset();
    setBriefView({});
    if (!current.groupId.isEmpty()) {
        current = {};
        preview.reset(std::vector<Entity>{});
        viewport->syncDocument();
    }
}

// Shows a draft and makes it the one that can be inserted. current is assigned after the viewport
// calls, so an exception from them leaves the earlier draft in current and puts the error text in
// the status line.
void PhotoDraftDialog::presentDraft(PhotoDraftResult result)
{
    try {
        preview.reset(result.entities);
        viewport->syncDocument();
        viewport->setStandardView(5);
        viewport->fitAll();
        // Set after the overview and the fit, which would otherwise replace the view matched to
        // the photo.
        if (result.camera)
            viewport->setCameraPose(*result.camera);
        current = std::move(result);
        // briefText keeps the brief that belongs to the shown draft. A later run clears brief and
        // the panel, and fail restores the panel from this copy if that run comes to nothing.
        briefText = brief ? modellingBriefText(*brief) : QString();
        setBriefView(briefText);
        const Vec3 extent = current.bounds.max - current.bounds.min;
        QString line = bilingual("%1 件可編輯部件 · %2 · 中鍵轉視角，滾輪縮放",
                                 "%1 editable parts · %2 · Middle mouse orbits, wheel zooms")
                           .arg(current.partCount)
                           .arg(dimensionsText(extent.x, extent.y, extent.z));
        const PhotoDraftDimensions entered{width->value(), depth->value(), height->value()};
        // A draft outside the tolerance is still shown once the correction has been spent, so the
        // user is told and given the entered values to compare.
        if (dimensionDeviation(current, entered) > 1.0)
            line += QLatin1Char('\n') + bilingual("仍有尺寸偏差。輸入值為", "Some dimensions still differ. Entered values")
                + QLatin1Char(' ') + dimensionsText(entered.x, entered.y, entered.z)
                + bilingual("（0 代表估算）。", " (0 means estimated).");
        if (!current.assumptions.isEmpty())
            line += QLatin1Char('\n') + current.assumptions;
        statusLabel->setText(line);
    } catch (const Standard_Failure& failure) {
        // Geometry kernel failures have a handler of their own because their text is read through
        // GetMessageString, not what.
        statusLabel->setText(QString::fromUtf8(failure.GetMessageString()));
    } catch (const std::exception& error) {
        statusLabel->setText(QString::fromUtf8(error.what()));
    }
    updateControls();
}

double PhotoDraftDialog::deviation(const PhotoDraftResult& result) const
{
    return dimensionDeviation(result, {width->value(), depth->value(), height->value()});
}

// Clearing brief makes startStage begin with the first stage, and clearing correction gives the
// run its one retry. current is kept on purpose, along with briefText: if this run fails, fail can
// fall back to the draft from the last one.
void PhotoDraftDialog::generate()
{
    if (running || referenceImage.isNull() || process.state() != QProcess::NotRunning)
        return;
    correction.clear();
    previousPlan.clear();
    brief.reset();
    setBriefView({});
    previous = {};
    startStage();
}

// Drops the first attempt before failing. With previous empty, fail returns to the draft shown
// before the run; a timeout or error during a correction keeps previous and shows that first
// attempt instead.
void PhotoDraftDialog::stop()
{
    previous = {};
    fail(bilingual("已停止生成。", "Generation stopped."));
}

void PhotoDraftDialog::timedOut()
{
    fail(bilingual("AI 服務回應逾時。可以再試。", "The AI service timed out. You can retry."));
}

// A brief without a draft counts too: it is left behind when the second stage fails, and its text
// no longer fits the changed inputs. With neither present, the status line is left as it is.
void PhotoDraftDialog::inputsChanged()
{
    if (running || (current.groupId.isEmpty() && !brief))
        return;
    clearDraft();
    statusLabel->setText(bilingual("已更改尺寸或提示詞。請重新生成草稿。", "Dimensions or prompt changed. Generate a new draft."));
    updateControls();
}

// The common way out of a run, whatever ended it; the sign-in check also uses it to report
// success. It works from idle as well, so preparation steps can call it before running is set.
// codexState is left alone: callers set it first, and the closing updateControls then shows the
// matching recovery button.
void PhotoDraftDialog::fail(const QString& message)
{
    // Raised before anything else, so a stage or CLI launch already queued sees a different number
    // and does nothing, even if a new run has begun by then.
    ++runSerial;
    setupKind = 0;
    signInCheck = false;
    checkOnly = false;
    candidates.clear();
    if (buildCancel) {
        buildCancel->store(true);
        buildCancel.reset();
    }
    // Cleared before the session, reply and process are stopped, so an answer that still arrives
    // is turned away by receivePlan.
    running = false;
    if (antigravity.isRunning())
        antigravity.cancel();
    if (reply) {
        // Detached and disconnected before abort, which emits finished at once and would come back
        // into this code. deleteLater is needed because fail can be running inside this reply's
        // own readyRead signal.
        QNetworkReply* old = reply;
        reply = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    replyBuffer.clear();
    previousPlan.clear();
    timeout.stop();
    // A process that is still ending may have files in the temporary folder open, so the folder
    // then stays until onProcessFinished removes it.
    if (process.state() != QProcess::NotRunning)
        process.kill();
    else
        tempDir.reset();
    // Here the run failed while correcting a draft that was usable but off in size, so that draft
    // is shown rather than lost. presentDraft writes its own status line, which is why the message
    // is put in front afterwards.
    if (!previous.groupId.isEmpty()) {
        PhotoDraftResult first = std::move(previous);
        previous = {};
        presentDraft(std::move(first));
        statusLabel->setText(message + QLatin1Char('\n') + statusLabel->text());
    } else if (!current.groupId.isEmpty()) {
        setBriefView(briefText);
        statusLabel->setText(message + QLatin1Char('\n')
                             + bilingual("已保留上一次可用草稿。", "The previous usable draft is still available."));
    } else {
        statusLabel->setText(message);
    }
    updateControls();
}

// Runs on the dialog's thread after a build has ended. A build that gave no model is retried once;
// one that is off in size is set aside in previous and corrected once. After that the closer draft
// is shown, even when it is still outside the tolerance.
void PhotoDraftDialog::checkBuiltDraft(const std::shared_ptr<PlanBuild>& build,
                                       const std::shared_ptr<std::atomic<bool>>& cancel)
{
    // The flag's address identifies the build. A build stopped by fail no longer matches
    // buildCancel, so its late result cannot replace that of a newer run.
    if (cancel != buildCancel || !cancel || cancel->load())
        return;
    buildCancel.reset();
    // On the first failure the reason, cut to 500 characters, goes to the AI with the retry. On
    // the second, fail ends the run.
    if (!build->error.isEmpty() || build->result.groupId.isEmpty()) {
        const QString detail = build->error.isEmpty() ? build->result.assumptions : build->error;
        if (correction.isEmpty()) {
            requestRetry(bilingual("草稿未通過檢查，正在重新生成一次…", "Draft check failed. Regenerating once…"),
                         QStringLiteral("The first plan produced no valid model. ") + detail.left(500));
        } else {
            fail(bilingual("兩次生成都未能建立有效草稿。", "Neither attempt produced a valid draft.") + QLatin1Char(' ')
                 + detail);
        }
        return;
    }
    PhotoDraftResult draft = std::move(build->result);
    const double off = deviation(draft);
    if (off > 1.0 && correction.isEmpty()) {
        const Vec3 extent = draft.bounds.max - draft.bounds.min;
        previous = std::move(draft);
        requestRetry(bilingual("初稿尺寸有偏差，正在修正一次…", "Draft dimensions differ from the targets. Correcting once…"),
                     QStringLiteral("After calibration, the draft extent was ") + dimensionsText(extent.x, extent.y, extent.z)
                         + QStringLiteral(". Rebuild the proportions so all entered dimensions match. Keep scaling uniform."));
        return;
    }
    // Keeps whichever attempt is nearer: with 1.8 for the first and 2.4 for the corrected one, the
    // first returns; with 1.8 and 1.2 the corrected one stays. A tie goes to the corrected draft.
    if (!previous.groupId.isEmpty() && off > deviation(previous))
        draft = std::move(previous);
    previous = {};
    previousPlan.clear();
    running = false;
    presentDraft(std::move(draft));
}

// A filled correction is the mark that the retry is spent, so the text passed in must not be
// empty, or the run could retry without end. running stays true, which keeps the inputs locked
// until the second attempt is judged.
bool PhotoDraftDialog::requestRetry(const QString& status, const QString& correctionText)
{
    if (!correction.isEmpty())
        return false;
    correction = correctionText;
    statusLabel->setText(status);
    queueStage();
    return true;
}

// Waits for the event loop, so the handler that delivered the reply returns before the next
// request or process starts. Stop may come in between; testing running alone would not do, since a
// new run could have set it again, so the serial must match too.
void PhotoDraftDialog::queueStage()
{
    const quint64 serial = runSerial;
    QTimer::singleShot(0, this, [this, serial] {
        if (running && runSerial == serial)
            startStage();
    });
}

QString PhotoDraftDialog::stageStatusText() const
{
    if (!brief)
        return bilingual("1/2 · 正在分析參考圖嘅比例、結構同細節，撰寫建模提示詞…",
                         "1/2 · Analyzing proportions, structure and details to write a modelling prompt…");
    if (!correction.isEmpty())
        return bilingual("2/2 · 正在對照原圖同提示詞修正草稿…", "2/2 · Correcting the draft against the image and prompt…");
    return bilingual("2/2 · 正在用 AI 提示詞同原圖建立可編輯模型…", "2/2 · Modelling from the AI prompt and original image…");
}

// Reads the widgets at the moment of sending. A prompt of blanks counts as none and falls back to
// the default. previousPlan is filled by the first plan and emptied when the run ends, so it is
// added to a correction and not to the first plan request.
QString PhotoDraftDialog::stagePrompt() const
{
    QString user = prompt->toPlainText().trimmed();
    if (user.isEmpty())
        user = defaultPrompt(english);
    const PhotoDraftDimensions dimensions{width->value(), depth->value(), height->value()};
    if (!brief)
        return photoBriefPrompt(user, dimensions);
    QString text = photoPlanPrompt(user, dimensions, correction, brief);
    if (!previousPlan.isEmpty())
        text += previousPlanNote() + QString::fromUtf8(previousPlan);
    return text;
}

// Starts whichever stage brief points to, for a first attempt and a correction alike. Each Codex
// stage gets a new temporary folder and repeats the sign-in check before any image is sent.
void PhotoDraftDialog::startStage()
{
    if (providerNumber() != 0) {
        sendProviderRequest();
        return;
    }
    tempDir = std::make_unique<QTemporaryDir>();
    if (!tempDir->isValid()) {
        fail(bilingual("未能準備暫存資料夾。", "Could not prepare the temporary folder."));
        return;
    }
    const QByteArray jpeg = encodeAiImageJpeg(referenceImage, 2048);
    // The schema must match the reader in receivePlan: without a brief the reply is parsed as one,
    // with a brief it is built as a plan.
    const QJsonObject schema = brief ? constructionPlanSchema() : modellingBriefSchema();
    const QByteArray schemaText = QJsonDocument(schema).toJson(QJsonDocument::Compact);
    bool written = !jpeg.isEmpty();
    // Stops at the first file that fails. startCodexModellingRun passes the same two names on the
    // command line, so they must be changed together.
    for (const auto& [name, bytes] : {std::pair{"reference.jpg", &jpeg}, {"schema.json", &schemaText}}) {
        if (!written)
            break;
        QString error;
        written = writeFileAtomically(tempDir->filePath(QString::fromLatin1(name)), *bytes, error);
    }
    if (!written) {
        fail(bilingual("未能準備參考圖。", "Could not prepare the reference image."));
        return;
    }
    startCodexCheck(false);
}

// Checks the image, key and model before running is set and anything is sent. From there the
// answer returns by signal: through answerReady for Antigravity, through finishProviderReply for
// HTTP.
void PhotoDraftDialog::sendProviderRequest()
{
    const int p = providerNumber();
    const QByteArray jpeg = encodeAiImageJpeg(referenceImage, p == 2 ? 1450 : 2048);
    if (jpeg.isEmpty()) {
        fail(bilingual("未能準備參考圖。", "Could not prepare the reference image."));
        return;
    }
    const QJsonObject schema = brief ? constructionPlanSchema() : modellingBriefSchema();
    // These routes carry the schema inside the prompt text, whereas the Codex route hands it over
    // as a file.
    const QString finalPrompt = promptWithSchema(stagePrompt(), schema);
    if (p == 4) {
        // Set before the session starts, because receivePlan discards an answer that arrives while
        // running is false.
        running = true;
        statusLabel->setText(stageStatusText());
        updateControls();
        antigravity.start(jpeg, finalPrompt);
        return;
    }

    const render_photo::Client::Credentials credentials = loadCredentials(p);
    if (credentials.key.isEmpty()) {
        fail(bilingual("請喺 AI 服務設定加入 API Key。", "Add an API key in AI Service Settings."));
        return;
    }
    // A key with a line break would add header lines of its own: refuse it
    // before any header is built, and send nothing.
    if (keyBreaksHeader(credentials.key)) {
        fail(bilingual("API 拒絕存取，請核對 Key 同模型權限。", "The API denied access. Check the key and model permissions."));
        return;
    }
    // For Gemini the model name becomes part of the URL path. The allowed characters leave out
    // slashes, colons and question marks, so a mistyped name cannot turn into a different path.
    if (!isModellingModelId(credentials.model)) {
        fail(bilingual("請核對 AI 模型名稱。", "Check the AI model name."));
        return;
    }
    const QByteArray base64 = jpeg.toBase64();
    QNetworkRequest request;
    QJsonObject body;
    if (p == 5) {
        request.setUrl(withPath(serviceHosts.openAi, QStringLiteral("/v1/responses")));
        request.setRawHeader("Authorization", "Bearer " + credentials.key);
        body = openAiResponsesBody(credentials.model, finalPrompt, base64);
    } else if (p == 2) {
        request.setUrl(withPath(serviceHosts.anthropic, QStringLiteral("/v1/messages")));
        request.setRawHeader("x-api-key", credentials.key);
        request.setRawHeader("anthropic-version", "2023-06-01");
        body = anthropicMessagesBody(credentials.model, finalPrompt, base64);
    } else {
        request.setUrl(credentials.vertexExpress
                           ? withPath(serviceHosts.vertex,
                                      QStringLiteral("/v1/publishers/google/models/%1:generateContent").arg(credentials.model))
                           : withPath(serviceHosts.gemini,
                                      QStringLiteral("/v1beta/models/%1:generateContent").arg(credentials.model)));
        request.setRawHeader("x-goog-api-key", credentials.key);
        body = geminiGenerateBody(finalPrompt, base64);
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Redirects are not followed, so the key header goes to the configured host alone. A redirect
    // reply then has a status other than 200 and ends as a failed request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default authorities, not put in their place, and for this request's
        // configuration only.
        tls.addCaCertificates(extraAuthorities);
        request.setSslConfiguration(tls);
    }
    running = true;
    statusLabel->setText(stageStatusText());
    updateControls();
    timeout.start(requestTimeoutMs);
    QNetworkReply* sent = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Qt holds at most 256 KiB before it stops reading from the network. appendReplyData empties
    // that buffer on each signal, so an overlong body is noticed soon after passing the limit
    // instead of being gathered whole.
    sent->setReadBufferSize(262'144);
    replyBuffer.clear();
    reply = sent;
    connect(sent, &QNetworkReply::readyRead, this, [this] { appendReplyData(); });
    // The service is captured now, so the reply is read in the format of the request that was
    // sent.
    connect(sent, &QNetworkReply::finished, this, [this, p] { finishProviderReply(p == 5, p == 2); });
}

// Returns false when there is no reply left to work on. That includes the case where this call
// itself failed the run, so a caller must then leave reply alone. A body of exactly the limit
// passes; one byte more ends the run.
bool PhotoDraftDialog::appendReplyData()
{
    if (!reply)
        return false;
    replyBuffer += reply->readAll();
    if (replyBuffer.size() > modellingReplyLimit) {
        fail(bilingual("建模回覆超出大小上限。", "The modelling response exceeds the size limit."));
        return false;
    }
    return true;
}

// Collects the last bytes, then separates transport errors from usable text. The HTTP status is 0
// if no response came at all, which ends in the general connection message.
void PhotoDraftDialog::finishProviderReply(bool openAi, bool anthropic)
{
    if (!appendReplyData())
        return;
    timeout.stop();
    QNetworkReply* done = reply;
    const int status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = done->error();
    // Cleared before any call to fail, which would otherwise abort and release a reply that is
    // already finished.
    reply = nullptr;
    done->deleteLater();
    const QByteArray body = std::exchange(replyBuffer, {});
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // Both tests are needed: a connection cut halfway through the body can carry status 200
    // together with a network error.
    if (status != 200 || error != QNetworkReply::NoError) {
        if (status == 401 || status == 403)
            fail(bilingual("API 拒絕存取，請核對 Key 同模型權限。", "The API denied access. Check the key and model permissions."));
        else if (status == 429)
            fail(bilingual("服務已達到用量上限。", "The service reached its usage limit."));
        else
            fail(bilingual("未能取得建模方案。請核對模型同網絡。", "Could not get a modelling plan. Check the model and connection."));
        return;
    }
    QByteArray text;
    if (openAi) {
        text = openAiOutputText(object);
        // An empty OpenAI text ends the run here without using the retry. From the other services
        // it goes on to receivePlan and is judged there like any other text.
        if (text.isEmpty()) {
            fail(bilingual("OpenAI 未回傳完整方案，請核對模型或重試。", "OpenAI returned no complete plan. Check the model or retry."));
            return;
        }
    } else {
        text = anthropic ? anthropicOutputText(object) : geminiOutputText(object);
    }
    receivePlan(withoutCodeFence(text));
}

// All routes deliver their text here. Without a brief, the text becomes the brief and the second
// stage is queued; with one, it is a plan and goes to a worker thread. running stays true in both
// cases, until checkBuiltDraft or fail ends the run.
void PhotoDraftDialog::receivePlan(const QByteArray& text)
{
    if (!running)
        return;
    if (brief) {
        statusLabel->setText(bilingual("varno 正在建立同檢查可編輯幾何…", "Varno is building and checking editable geometry…"));
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        buildCancel = cancel;
        // Keeps the first plan for quoting in a correction, in compact form and only if it parses
        // as a JSON object. The plan that answers a correction is not kept, since no further
        // request follows it.
        if (correction.isEmpty() && text.size() <= previousPlanLimit) {
            const QJsonDocument plan = QJsonDocument::fromJson(text);
            if (plan.isObject())
                previousPlan = plan.toJson(QJsonDocument::Compact);
        }
        // Shared by the worker and the finished handler, so it outlives whichever lets go first.
        // The targets are copied in here because widgets must not be read from another thread.
        auto build = std::make_shared<PlanBuild>();
        build->reply = text;
        build->cancel = cancel;
        build->targetWidth = width->value();
        build->targetDepth = depth->value();
        build->targetHeight = height->value();
        build->requestedScope = brief->scope;
        QThread* thread = QThread::create([build, body = planBuilder] { body(*build); });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // The dialog is the receiver, so this runs in its thread once the worker has ended, and
        // the two do not touch build at the same time.
        connect(thread, &QThread::finished, this, [this, build, cancel] { checkBuiltDraft(build, cancel); });
        // Finished threads delete themselves, which empties their pointers; dropping those keeps
        // the list to threads the destructor may still have to wait for.
        buildThreads.removeAll(nullptr);
        buildThreads.append(thread);
        thread->start(QThread::InheritPriority);
        return;
    }
    brief = parseModellingBrief(text);
    // Without a brief there is nothing to model from, and this stage has no retry, so the run
    // stops here.
    if (!brief) {
        fail(bilingual("未取得完整 AI 建模提示詞，已停止起模。請重試。",
                       "The AI modelling prompt was incomplete. Modelling stopped. Please retry."));
        return;
    }
    setBriefView(modellingBriefText(*brief));
    statusLabel->setText(stageStatusText());
    queueStage();
}

void PhotoDraftDialog::readProcessOutput(bool standardError)
{
    if (standardError)
        appendBounded(stderrTail, process.readAllStandardError(), outputTailLimit);
    else
        appendBounded(stdoutTail, process.readAllStandardOutput(), outputTailLimit);
}

void PhotoDraftDialog::checkCodex()
{
    if (running || process.state() != QProcess::NotRunning)
        return;
    tempDir = std::make_unique<QTemporaryDir>();
    if (!tempDir->isValid()) {
        fail(bilingual("未能準備暫存資料夾。", "Could not prepare temporary folder."));
        return;
    }
    startCodexCheck(true);
}

// Tries the located CLIs one after another until one gives a clear sign-in answer. With onlyCheck
// the answer is just reported; otherwise a ChatGPT sign-in leads straight into the modelling run,
// which relies on the folder and files startStage has prepared.
void PhotoDraftDialog::startCodexCheck(bool onlyCheck)
{
    checkOnly = onlyCheck;
    codexState = 0;
    candidates = locateCodexCli();
    if (candidates.isEmpty()) {
        codexState = 1;
        fail(bilingual("搵唔到 Codex CLI。即使桌面版已登入，varno 仍需要可用嘅 CLI。",
                       "Codex CLI was not found. The desktop app alone may not provide an accessible CLI."));
        return;
    }
    running = true;
    signInCheck = true;
    process.setWorkingDirectory(tempDir ? tempDir->path() : QDir::tempPath());
    process.setProcessEnvironment(codexEnvironment());
    statusLabel->setText(bilingual("正在確認 Codex 登入…", "Checking Codex sign-in…"));
    updateControls();
    timeout.start(firstCheckTimeoutMs);
    launchNextCodexCandidate();
}

void PhotoDraftDialog::launchNextCodexCandidate()
{
    if (!running || !signInCheck)
        return;
    if (candidates.isEmpty()) {
        codexState = 1;
        fail(bilingual("系統開唔到 Codex CLI。可以補裝獨立 CLI，再撳「檢查 Codex」。",
                       "Could not launch Codex CLI. Install the standalone CLI, then check again.")
             + QLatin1Char('\n') + process.errorString().left(200));
        return;
    }
    const CliCommand next = candidates.takeFirst();
    // Kept beyond the check: the modelling run and a later sign-in use the program and leading
    // arguments of this candidate, so they address the same installation that was asked.
    codexProgram = next.program;
    codexArguments = next.arguments;
    // Emptied for each candidate, or the words of the one before would be read as this one's
    // sign-in status.
    stdoutTail.clear();
    stderrTail.clear();
    process.start(codexProgram, codexArguments + QStringList{QStringLiteral("login"), QStringLiteral("status")},
                  QIODevice::ReadWrite);
}

void PhotoDraftDialog::startCodexModellingRun()
{
    signInCheck = false;
    stdoutTail.clear();
    stderrTail.clear();
    statusLabel->setText(stageStatusText());
    // The lone -- ends the options, so the - after it is a plain argument; the prompt itself
    // follows through standard input in processStarted. The answer is read back from plan.json.
    QStringList arguments = codexArguments + codexExecArguments(ModellingPlan);
    arguments << QStringLiteral("--output-schema") << tempDir->filePath(QStringLiteral("schema.json"))
              << QStringLiteral("--output-last-message") << tempDir->filePath(QStringLiteral("plan.json"))
              << QStringLiteral("--image") << tempDir->filePath(QStringLiteral("reference.jpg")) << QStringLiteral("--")
              << QStringLiteral("-");
    timeout.start(requestTimeoutMs);
    process.start(codexProgram, arguments, QIODevice::ReadWrite);
}

void PhotoDraftDialog::processStarted()
{
    // Setup runs and sign-in checks both have signInCheck set, so the prompt goes to a modelling
    // run alone. Closing the channel lets pending bytes through and then signals the end of input,
    // without which a program reading to the end would wait on.
    if (!signInCheck)
        process.write(stagePrompt().toUtf8());
    process.closeWriteChannel();
}

// Acts on launches that failed; a crash also raises finished and is handled there.
// onProcessFinished calls this with FailedToStart for a setup command that ran but did not
// succeed, so both share one message.
void PhotoDraftDialog::processError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !running)
        return;
    if (setupKind == 2) {
        fail(bilingual("Codex CLI 登入未完成。請再試，或完成登入後再檢查。",
                       "CLI sign-in did not finish. Retry or check after signing in."));
    } else if (setupKind == 1) {
        fail(bilingual("WinGet 未能完成安裝。請檢查 Windows「應用程式安裝程式」或手動安裝 Codex CLI 後再檢查。",
                       "WinGet could not complete setup. Check Windows App Installer or install Codex CLI manually and "
                       "check again."));
    } else if (signInCheck) {
        // The next launch waits until QProcess has left its error signal. If the run was stopped
        // meanwhile, the serial differs and no further candidate is started.
        const quint64 serial = runSerial;
        QTimer::singleShot(0, this, [this, serial] {
            if (runSerial == serial)
                launchNextCodexCandidate();
        });
    } else {
        fail(bilingual("未能開啟本機 Codex。", "Could not launch local Codex."));
    }
}

// Sorts a finished process by the state it was started in: stopped, setup, modelling run or
// sign-in check. The remaining output is read first, because the decisions below depend on it.
void PhotoDraftDialog::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    timeout.stop();
    readProcessOutput(false);
    readProcessOutput(true);
    // The run ended before its process did. The folder kept back by fail can go now, and the
    // controls that waited for the process become usable.
    if (!running) {
        tempDir.reset();
        updateControls();
        return;
    }
    const bool succeeded = exitCode == 0 && status == QProcess::NormalExit;
    if (setupKind == 1 || setupKind == 2) {
        if (succeeded) {
            setupKind = 0;
            // checkCodex returns at once while running is true, so the flags are cleared before it
            // confirms that the install or sign-in worked.
            running = false;
            signInCheck = false;
            checkCodex();
        } else {
            processError(QProcess::FailedToStart);
        }
        return;
    }
    if (!signInCheck) {
        if (succeeded) {
            QByteArray text;
            QFile plan(tempDir->filePath(QStringLiteral("plan.json")));
            if (plan.open(QIODevice::ReadOnly))
                text = plan.read(constructionPlanLimit + 1);
            plan.close();
            // The text is in memory by now, and a following stage makes a folder of its own.
            tempDir.reset();
            receivePlan(text);
            return;
        }
        const QByteArray output = (stdoutTail + stderrTail).toLower();
        if (output.contains("rate limit") || output.contains("usage limit") || output.contains("quota"))
            fail(bilingual("Codex 已到用量上限。請稍後再試。", "Codex reached its usage limit. Try again later."));
        else
            fail(bilingual("未能取得建模資料。請核對 Codex 版本、網絡同登入狀態。",
                           "Could not get a model plan. Check Codex version, connection and sign-in."));
        return;
    }
    // A clear answer ends the search, even if it is "signed out"; only an unclear one moves on to
    // the next candidate.
    switch (parseCodexLoginStatus(succeeded, stdoutTail + '\n' + stderrTail)) {
    case SignedInWithChatGpt:
        if (checkOnly) {
            // fail serves here as the ordinary end of a check: it resets the flags, removes the
            // folder and shows the message.
            fail(bilingual("已確認 Codex CLI 登入 ChatGPT。檢查過程冇傳送任何圖片。",
                           "Codex CLI is signed in with ChatGPT. The check sent no image."));
        } else {
            startCodexModellingRun();
        }
        return;
    case SignedOut:
        // Set before fail, whose updateControls reads it to offer the sign-in button.
        codexState = 2;
        fail(bilingual("桌面版同 CLI 嘅登入狀態可能唔同。請撳「登入 Codex CLI」，喺瀏覽器完成登入。",
                       "The CLI is signed out. Select Sign in to Codex CLI and complete sign-in in your browser."));
        return;
    case SignedInOtherwise:
        fail(bilingual("Codex CLI 正使用其他登入方式。如要用 API Key，請喺 AI 服務設定揀 API。",
                       "Codex CLI uses another sign-in method. For API keys, select API in AI service settings."));
        return;
    default:
        if (!candidates.isEmpty()) {
            timeout.start(nextCheckTimeoutMs);
            launchNextCodexCandidate();
        } else {
            fail(bilingual("Codex CLI 已啟動，但無法確認登入狀態。請檢查 CLI 版本及設定。",
                           "Codex CLI started but sign-in status was inconclusive. Check CLI version and settings."));
        }
    }
}

// Repairs what the last check found: state 2 signs in with the CLI that was asked, state 1
// installs one through WinGet after the user agrees. Success leads back into checkCodex by way of
// onProcessFinished.
void PhotoDraftDialog::recoverCodex()
{
    if (running || codexState == 0 || process.state() != QProcess::NotRunning)
        return;
    QString program;
    QStringList arguments;
    if (codexState == 2) {
        program = codexProgram;
        arguments = codexArguments + QStringList{QStringLiteral("login")};
    } else {
        program = wingetPath();
        if (program.isEmpty()) {
            fail(bilingual("未能定位 WinGet。", "Cannot locate WinGet."));
            return;
        }
        QMessageBox question(QMessageBox::Question, bilingual("補裝 Codex CLI", "Install Codex CLI"),
                             bilingual("用 Windows WinGet 為目前使用者安裝 OpenAI.Codex？會下載獨立命令列工具，保留桌面版。",
                                       "Use WinGet to download and install OpenAI.Codex for this Windows user? This "
                                       "keeps the desktop app."),
                             QMessageBox::Yes | QMessageBox::No, this);
        question.setDefaultButton(QMessageBox::NoButton);
        if (question.exec() != QMessageBox::Yes)
            return;
        arguments = wingetInstallCodexArguments();
    }
    // The setup kind reuses the numbers of codexState, 1 for installing and 2 for signing in, so
    // the two must keep the same meaning.
    setupKind = codexState;
    running = true;
    // Not a status check, but the flag also keeps processStarted from sending the modelling prompt
    // to the setup command.
    signInCheck = true;
    stdoutTail.clear();
    stderrTail.clear();
    process.setWorkingDirectory(QDir::tempPath());
    process.setProcessEnvironment(codexEnvironment());
    statusLabel->setText(setupKind == 2 ? bilingual("請喺瀏覽器完成 ChatGPT 登入。", "Complete ChatGPT sign-in in your browser.")
                                        : bilingual("正在透過 WinGet 安裝 Codex CLI…", "Installing Codex CLI with WinGet…"));
    updateControls();
    timeout.start(setupTimeoutMs);
    process.start(program, arguments, QIODevice::ReadWrite);
}

// Handles the three states that end a session without an answer. Other states need nothing here,
// since the text itself arrives through answerReady.
void PhotoDraftDialog::antigravityFinished(int state)
{
    using Session = ai_services::AntigravityImageSession;
    if (state == Session::NotFound)
        fail(bilingual("未搵到 Antigravity CLI。", "Antigravity CLI was not found."));
    else if (state == Session::SignInRequired)
        fail(bilingual("請先喺 Antigravity CLI 登入 Google。", "Sign in to Google in Antigravity CLI first."));
    else if (state == Session::Failed)
        fail(bilingual("未能取得 Antigravity 建模方案。", "Could not get a modelling plan from Antigravity."));
}

} // namespace ruvo
