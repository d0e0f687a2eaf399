/*
 * Runs the local Codex command line over labelled pictures of the model, one section at a time,
 * and gathers either fixture lights or material assignments. The chain starts in analyze() with a
 * sign-in check; after that, sections are captured on a worker thread, analysed by a Codex run and
 * read back in processFinished(), which moves on to the next one. One QProcess serves both kinds
 * of run, so checkingSignIn decides how its end is understood. The busy flag marks a live run, and
 * callbacks that arrive after it is cleared are ignored. Results add up across sections, and a
 * failure discards them all.
 */
#include "ai/scene_analysis/plan_dialog.h"
#include "platform/atomic_write.h"

#include "ai/observation/observation_scene.h"
#include "ai/scene_analysis/white_model_capture.h"
#include "ai/scene_answers/answer_validation.h"
#include "ai/scene_answers/fixture_lights.h"
#include "ai/scene_answers/scene_prompts.h"
#include "ai/services/agent_discovery.h"
#include "ai/services/codex_runs.h"
#include "model/document/material_ids.h"
#include "model/records/builtin_materials.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QThread>
#include <QVBoxLayout>

#include <Standard_Failure.hxx>

#include <stdexcept>

namespace ruvo::ai_scene {

namespace {

// Raised on the thread that starts a capture and lowered on the capture thread itself, hence
// atomic.
std::atomic<int> runningCaptures{0};

// Both limits are in bytes. An answer file above 512 KiB is rejected outright, whereas process
// output is cut down to its most recent part.
constexpr qint64 answerLimit = 524288;
constexpr qsizetype outputLimit = 16000;

} // namespace

// Counts captures across all dialogs, including those whose dialog is already destroyed, because
// the destructor does not wait for its thread.
int liveCaptureThreads()
{
    return runningCaptures.load();
}

// What a capture thread hands back; read only after the thread has finished.
struct PlanDialog::Capture {
    std::vector<CapturePart> parts;
    QJsonArray partData;
    QImage image;
    QString error;
    // Kept apart from error because it is recoverable: captureFinished() splits the section and
    // tries again instead of ending the run.
    bool budgetExceeded = false;
};

QString PlanDialog::text(const char* englishText, const char* chinese) const
{
    return english ? QString::fromUtf8(englishText) : QString::fromUtf8(chinese);
}

PlanDialog::PlanDialog(QWidget* parent, bool englishText, int dialogMode, ProjectData projectData,
                       std::vector<SelectionItem> scope, const QString& context, const CameraPose& pose,
                       QHash<QString, Bounds> bounds)
    : QDialog(parent)
    , english(englishText)
    , mode(dialogMode)
    , project(std::move(projectData))
    , items(std::move(scope))
    , visibleBounds(std::move(bounds))
    , editContext(context)
    , camera(pose)
    , cancelFlag(std::make_shared<std::atomic<bool>>(false))
    , library(builtinMaterialLibrary())
{
    setObjectName(QStringLiteral("aiScenePlanDialog"));
    // Mode 1 looks for light fixtures; any other value takes the material path.
    const bool fixtures = mode == 1;
    setWindowTitle(fixtures ? text("AI Identify Fixtures", "AI 辨認燈具") : text("AI White Model Materials", "AI 白模配材質"));
    resize(690, fixtures ? 320 : 565);
    auto* layout = new QVBoxLayout(this);

    auto* info = new QLabel(text("Uses local signed-in Codex. Sends labelled model views and the needed part data, "
                                 "plus any reference image and prompt.",
                                 "使用本機已登入嘅 Codex。會傳送白模快照同必要嘅部件資料。已揀嘅參考圖及提示詞亦會一併送出。"),
                            this);
    info->setWordWrap(true);
    layout->addWidget(info);

    referenceLabel = new QLabel(text("Reference image (optional)", "參考圖（可選）"), this);
    referenceLabel->setAlignment(Qt::AlignCenter);
    referenceLabel->setMinimumHeight(115);
    layout->addWidget(referenceLabel);
    chooseButton = new QPushButton(text("Choose reference…", "揀參考圖…"), this);
    chooseButton->setObjectName(QStringLiteral("aiScenePlanChooseReference"));
    layout->addWidget(chooseButton);
    auto* promptLabel = new QLabel(text("Prompt", "提示詞"), this);
    layout->addWidget(promptLabel);
    stylePrompt = new QPlainTextEdit(this);
    stylePrompt->setObjectName(QStringLiteral("aiSceneStylePrompt"));
    stylePrompt->setPlaceholderText(text("For example, pale wood cabinets, white stone worktop and black metal handles.",
                                         "例如淺木櫃身、白色石面、拉手用黑色金屬。留空會按參考圖配色。"));
    stylePrompt->setMaximumHeight(105);
    layout->addWidget(stylePrompt);

    numberedButton = new QPushButton(text("View numbered model…", "睇編號白模…"), this);
    numberedButton->setObjectName(QStringLiteral("aiSceneNumberedModel"));
    numberedButton->hide();
    layout->addWidget(numberedButton);
    resultPane = new QPlainTextEdit(this);
    resultPane->setObjectName(QStringLiteral("aiScenePlanResult"));
    resultPane->setReadOnly(true);
    resultPane->hide();
    layout->addWidget(resultPane, 1);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("aiScenePlanStatus"));
    statusLabel->setWordWrap(true);
    statusLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(statusLabel);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    generateButton = box->addButton(text("Analyze white model", "分析白模"), QDialogButtonBox::ActionRole);
    generateButton->setObjectName(QStringLiteral("aiScenePlanGenerate"));
    applyButton = box->addButton(text("Apply finishes", "套用配搭"), QDialogButtonBox::AcceptRole);
    applyButton->setObjectName(QStringLiteral("aiScenePlanApply"));
    layout->addWidget(box);
    // Fixture mode takes no input and has no review step, so only the info text, the status line
    // and Close stay visible.
    if (fixtures)
        for (QWidget* modeZero : std::initializer_list<QWidget*>{referenceLabel, chooseButton, promptLabel, stylePrompt,
                                                                 generateButton, applyButton})
            modeZero->hide();

    // "Apply finishes" accepts only with a result, so the box's accepted signal stays unconnected.
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, [this] {
        if (!busy && !assignments.empty())
            accept();
    });
    connect(generateButton, &QPushButton::clicked, this, [this] { analyze(); });
    connect(numberedButton, &QPushButton::clicked, this, [this] { showNumberedModel(); });
    connect(stylePrompt, &QPlainTextEdit::textChanged, this, [this] { clearResults(); });
    connect(chooseButton, &QPushButton::clicked, this, [this] { chooseReference(); });

    // One timer guards both the sign-in check and the section runs; each start sets its own limit.
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { timeOut(); });
    connect(&process, &QProcess::started, this, [this] {
        // The sign-in check needs no input, while an analysis run reads its prompt from standard
        // input. Closing the channel gives the child its end of file in both cases; otherwise it
        // could wait for more input until the timer fires.
        if (!checkingSignIn)
            process.write(prompt);
        process.closeWriteChannel();
    });
    connect(&process, &QProcess::readyReadStandardOutput, this, [this] { readProcessOutput(); });
    connect(&process, &QProcess::readyReadStandardError, this, [this] { readProcessOutput(); });
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // When a program cannot be started, QProcess emits no finished signal, so this is where
        // the run has to end. Other errors, such as a crash, do reach processFinished() and are
        // handled there.
        if (error == QProcess::FailedToStart)
            fail(text("Could not launch local Codex.", "未能開啟本機 Codex。"));
    });
    connect(&process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) { processFinished(exitCode, status); });
    // Fixture mode starts by itself, but only once the event loop runs, so the constructor has
    // returned before any process is launched.
    if (fixtures)
        QTimer::singleShot(0, this, [this] { analyze(); });
    updateButtons();
}

PlanDialog::~PlanDialog()
{
    // Tells a running capture to stop without waiting for it. The thread owns copies of its data
    // and shares ownership of this flag, so it can outlive the dialog.
    cancelFlag->store(true);
    // Must come before the kill: waitForFinished() can deliver the process signals, and their
    // handlers would then work on a dialog that is being destroyed.
    disconnect(&process, nullptr, this, nullptr);
    timer.stop();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(700);
    }
    // Removed only after the process was killed and given up to 700 ms to end, since it works
    // inside this folder.
    tempDir.reset();
}

void PlanDialog::updateButtons()
{
    generateButton->setEnabled(!busy);
    chooseButton->setEnabled(!busy);
    stylePrompt->setEnabled(!busy);
    applyButton->setEnabled(!busy && !assignments.empty());
}

// Drops all results and their display. It runs when the prompt or the reference changes, because
// matches made from older input no longer apply, and does nothing during a run, so the sections
// gathered so far are kept.
void PlanDialog::clearResults()
{
    if (busy)
        return;
    assignments.clear();
    materialIndex.clear();
    lights.clear();
    lightRoles.clear();
    sectionImages.clear();
    summaryLines.clear();
    resultPane->hide();
    numberedButton->hide();
    statusLabel->clear();
    updateButtons();
}

// Ends the run from any stage. The order matters: clearResults() returns early while busy is set,
// and it empties the status label, so busy goes first and the message last.
void PlanDialog::fail(const QString& message)
{
    busy = false;
    timer.stop();
    clearResults();
    statusLabel->setText(message);
}

void PlanDialog::timeOut()
{
    if (!busy)
        return;
    // kill() returns before the process has ended. Its finished signal arrives later, finds busy
    // cleared by fail() and is ignored.
    process.kill();
    fail(text("Analysis timed out.", "分析逾時。"));
}

void PlanDialog::analyze()
{
    // After a timeout busy is already false while the killed process may still be ending, and a
    // QProcess cannot be started again until it has stopped.
    if (busy || process.state() != QProcess::NotRunning)
        return;
    // Has to precede busy = true, or the call would do nothing and old matches would mix with the
    // new ones.
    clearResults();
    const CodexCliCandidate candidate = codexCliProgram();
    program = candidate.program;
    programArguments = candidate.arguments;
    if (program.isEmpty()) {
        fail(text("Local Codex was not found.", "搵唔到本機 Codex。"));
        return;
    }
    busy = true;
    updateButtons();
    sections = sectionsForItems(items, visibleBounds, 24);
    sectionIndex = 0;
    checkingSignIn = true;
    statusLabel->setText(text("Checking Codex sign-in…", "正在確認 Codex 登入…"));
    output.clear();
    process.setProcessEnvironment(codexEnvironment());
    // The sign-in check gets 30 seconds; each section run later gets 480 seconds, or 8 minutes.
    timer.start(30000);
    process.start(program, programArguments + QStringList{QStringLiteral("login"), QStringLiteral("status")},
                  QIODevice::ReadWrite);
}

// Merges both output streams into one buffer for the sign-in and usage-limit checks. Trimming
// happens before the append, so the newest chunk is kept whole and the buffer can briefly exceed
// the limit by that chunk.
void PlanDialog::readProcessOutput()
{
    output = output.right(outputLimit);
    output += process.readAllStandardOutput();
    output += process.readAllStandardError();
}

void PlanDialog::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!busy)
        return;
    timer.stop();
    // Picks up output that came in after the last ready-read signal, so the checks below see the
    // end of the text.
    readProcessOutput();
    const bool clean = exitCode == 0 && exitStatus == QProcess::NormalExit;
    if (checkingSignIn) {
        if (parseCodexLoginStatus(clean, output) != SignedInWithChatGpt) {
            fail(text("Sign in to local Codex with your ChatGPT account first.", "請先用 ChatGPT 帳戶登入本機 Codex。"));
            return;
        }
        checkingSignIn = false;
        captureBatch();
        return;
    }

    QFile answerFile(tempDir ? QDir(tempDir->path()).filePath(QStringLiteral("answer.json")) : QString());
    // A run counts only if Codex exited normally with code 0 and left a readable answer file
    // within the size limit. Otherwise the output is searched, ignoring case, for signs of a usage
    // limit to choose the message.
    if (!clean || !tempDir || !answerFile.open(QIODevice::ReadOnly) || answerFile.size() > answerLimit) {
        const QByteArray lower = output.toLower();
        if (lower.contains("rate limit") || lower.contains("usage limit") || lower.contains("quota"))
            fail(text("Codex reached its current usage limit.", "Codex 已達使用量上限。"));
        else
            fail(text("The AI analysis did not complete. Check the connection or try a smaller area.",
                      "未能完成 AI 分析。請核對網絡或試細一個範圍。"));
        return;
    }
    try {
        const QByteArray answer = answerFile.read(answerLimit);
        answerFile.close();
        // The process object is reused, so its working directory is reset before the temporary
        // folder is deleted; the next start must not point at a folder that is gone.
        process.setWorkingDirectory(QString());
        tempDir.reset();
        const QJsonArray list = answerAssignments(answer);
        if (mode == 1) {
            // Lights from earlier sections are passed in beside the project's own, and the new
            // ones are appended only after the call has returned.
            const std::vector<RenderLight> found
                = fixtureLights(list, current.parts, project.renderLights, lights, lightRoles);
            lights.insert(lights.end(), found.begin(), found.end());
        } else {
            collectMaterialMatches(list);
        }
        ++sectionIndex;
        // With three sections the index goes from 0 to 1 and then 2, each time starting another
        // capture; at 3 the run is complete and falls through to the final step.
        if (sectionIndex < sections.size()) {
            current = WhiteModelCapture{};
            captureBatch();
            return;
        }
        if (mode == 1) {
            // Fixture mode closes the dialog as accepted without a review, even if no light was
            // found.
            busy = false;
            timer.stop();
            accept();
            return;
        }
        if (assignments.empty()) {
            fail(text("No surfaces could be matched. Try changing the view or adding a style prompt.",
                      "暫時搵唔到可配對嘅物件。試轉一轉視角或補充提示詞。"));
            return;
        }
        resultPane->setPlainText(summaryLines.join(QLatin1Char('\n')));
        resultPane->show();
        numberedButton->show();
        statusLabel->setText(text("Review the part-to-material matches before applying.", "核對部件配對後，可以一次套用。"));
        busy = false;
        updateButtons();
    } catch (const std::exception& error) {
        // An answer that cannot be used ends the whole run, so matches from earlier sections are
        // dropped as well.
        fail(QString::fromUtf8(error.what()));
    }
}

// Starts the capture of the section at sectionIndex on its own thread. It is called for the first
// section, for each following one, and again at the same index after a split.
void PlanDialog::captureBatch()
{
    statusLabel->setText(text("Capturing section %1 of %2…", "擷取白模區段 %1 / %2…")
                             .arg(sectionIndex + 1)
                             .arg(sections.size()));
    // Every capture gets a fresh flag, so cancelling one cannot affect another.
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    auto capture = std::make_shared<Capture>();
    const std::uint64_t serial = ++captureSerial;
    const std::shared_ptr<std::atomic<bool>> cancel = cancelFlag;
    // Counted before the thread starts, so liveCaptureThreads() never misses one that is about to
    // run.
    ++runningCaptures;
    QThread* thread = QThread::create(
        [capture, cancel, data = project, section = sections[sectionIndex], context = editContext, pose = camera,
         captureMode = mode, several = sections.size() > 1] {
            // No exception may leave the thread function, as that would terminate the program.
            // Failures are turned into fields that captureFinished() reads.
            try {
                WhiteModelCapture made = captureWhiteModel(data, section, context, pose, captureMode, *cancel, several);
                capture->parts = std::move(made.parts);
                capture->partData = std::move(made.partData);
                capture->image = std::move(made.image);
            } catch (const model_observation::TriangleBudgetExceeded&) {
                capture->budgetExceeded = true;
            } catch (const Standard_Failure& failure) {
                capture->error = QString::fromUtf8(failure.GetMessageString());
            } catch (const std::exception& error) {
                capture->error = QString::fromUtf8(error.what());
            }
            --runningCaptures;
        });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With the dialog as context, the handler runs on the dialog's thread, and Qt drops the
    // connection if the dialog is destroyed first. The thread has no parent and deletes itself
    // through the connection above.
    connect(thread, &QThread::finished, this,
            [this, capture, cancel, serial] { captureFinished(capture, cancel, serial); });
    thread->start(QThread::InheritPriority);
}

void PlanDialog::captureFinished(const std::shared_ptr<Capture>& capture,
                                 const std::shared_ptr<std::atomic<bool>>& cancel, std::uint64_t serial)
{
    // A capture is used only if it was not cancelled, is the latest one started and its run is
    // still active. Late results are dropped without a message.
    if (cancel->load() || serial != captureSerial || !busy)
        return;
    if (capture->budgetExceeded) {
        // The index stays where it is, so the next capture takes whatever the split left at this
        // position. The section total in the status text is read afresh each time.
        splitSection(sections, sectionIndex, visibleBounds);
        captureBatch();
        return;
    }
    if (!capture->error.isEmpty()) {
        fail(capture->error);
        return;
    }
    // These parts stay in current until the answer is read, because the P numbers in the summary
    // are positions in this list.
    current.parts = std::move(capture->parts);
    current.partData = std::move(capture->partData);
    current.image = std::move(capture->image);
    startSectionAnalysis();
}

// Writes the picture and the answer schema to a new temporary folder, then starts Codex there. The
// answer comes back as answer.json in the same folder, which processFinished() reads and then
// removes.
void PlanDialog::startSectionAnalysis()
{
    tempDir = std::make_unique<QTemporaryDir>();
    const QImage image = composeStyleReference(current.image, reference);
    const QByteArray schema = QJsonDocument(answerSchema(mode == 1)).toJson(QJsonDocument::Compact);
    bool prepared = tempDir->isValid();
    const QDir folder(prepared ? tempDir->path() : QString());
    QString error;
    if (prepared) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        prepared = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPEG", 94)
                   && writeFileAtomically(folder.filePath(QStringLiteral("model.jpg")), jpeg, error);
    }
    if (prepared)
        prepared = writeFileAtomically(folder.filePath(QStringLiteral("schema.json")), schema, error);
    if (!prepared) {
        fail(text("Could not prepare the model analysis.", "未能準備白模分析資料。"));
        return;
    }
    // Built before the process starts, because the started handler writes it to standard input.
    prompt = analysisPrompt(current, mode == 1, library, stylePrompt->toPlainText(), !reference.isNull());
    // Clears text left from the sign-in check or an earlier section, so the usage-limit search
    // sees this run only.
    output.clear();
    process.setWorkingDirectory(tempDir->path());
    const QString progress = mode == 1 ? text("Identifying fixtures · Section %1 of %2…", "辨認燈具 · 區段 %1 / %2…")
                                       : text("Matching materials · Section %1 of %2…", "配對材質 · 區段 %1 / %2…");
    statusLabel->setText(progress.arg(sectionIndex + 1).arg(sections.size()));
    const QStringList arguments = programArguments + codexExecArguments(SceneAnalysis)
        + QStringList{QStringLiteral("--output-schema"), folder.filePath(QStringLiteral("schema.json")),
                      QStringLiteral("--output-last-message"), folder.filePath(QStringLiteral("answer.json")),
                      QStringLiteral("--image"), folder.filePath(QStringLiteral("model.jpg")), QStringLiteral("--"),
                      QStringLiteral("-")};
    timer.start(480000);
    process.start(program, arguments, QIODevice::ReadWrite);
}

void PlanDialog::collectMaterialMatches(const QJsonArray& answer)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Stores the numbered picture without the style reference. One is added per answered section,
    // even without matches, so entry 0 is always section 1 in the viewer.
    current.image.save(&buffer, "JPEG", 90);
    sectionImages.push_back(jpeg);
    if (sections.size() > 1)
        summaryLines.append(text("Section %1", "區段 %1").arg(sectionIndex + 1));
    const std::vector<MaterialMatch> matches = parseMaterialAssignments(answer, current, library);
    for (const MaterialMatch& match : matches) {
        Viewport::MaterialAssignment assignment{match.material, match.textures, {}};
        for (const MaterialTarget& target : match.targets) {
            assignment.targets.push_back(SelectionItem{target.objectId, target.kind, target.index});
            QString line;
            for (std::size_t p = 0; p < current.parts.size(); ++p)
                if (current.parts[p].id == target.objectId) {
                    line = QStringLiteral("P%1 %2").arg(p + 1).arg(current.parts[p].name);
                    break;
                }
            // An index below 1 names no face, so the line shows the part alone. For example, the
            // third part, named Door, with index 4 reads "P3 Door / Face 4", followed by the
            // material name.
            if (target.index >= 1)
                line += QStringLiteral(" / %1 %2").arg(text("Face", "面")).arg(target.index);
            summaryLines.append(line + QStringLiteral(" → ") + match.material.name);
        }
        // Matches with the same material hash are merged into one assignment, also across
        // sections. If section 1 stored a finish at position 0 and section 2 returns it again, the
        // new targets join assignments[0].
        const QString key = renderMaterialHash(assignment.material);
        const auto known = materialIndex.constFind(key);
        if (known != materialIndex.constEnd()) {
            auto& targets = assignments[std::size_t(*known)].targets;
            targets.insert(targets.end(), assignment.targets.begin(), assignment.targets.end());
        } else {
            // The size before push_back is the position the new entry will get: with two entries
            // stored, the third is recorded as 2. Positions stay valid when the vector grows,
            // unlike pointers.
            materialIndex.insert(key, qsizetype(assignments.size()));
            assignments.push_back(std::move(assignment));
        }
    }
}

void PlanDialog::chooseReference()
{
    const QString path = QFileDialog::getOpenFileName(this, text("Choose reference image", "揀參考圖"), QString(),
                                                      text("Images (*.png *.jpg *.jpeg *.webp *.bmp)",
                                                           "圖片 (*.png *.jpg *.jpeg *.webp *.bmp)"));
    if (!path.isEmpty())
        loadReference(path);
}

// Returns false during a run or for an unreadable file, and the earlier reference stays in use in
// both cases.
bool PlanDialog::loadReference(const QString& path)
{
    if (busy)
        return false;
    const QImage image = readReferenceImage(path, 1200);
    if (image.isNull()) {
        statusLabel->setText(text("Could not read the reference image.", "未能讀取參考圖。"));
        return false;
    }
    reference = image;
    // Only the label gets the small copy. A 1200 by 600 image is limited by the height and shows
    // as 230 by 115, while reference keeps the size it was loaded with.
    referenceLabel->setPixmap(
        QPixmap::fromImage(reference.scaled(540, 115, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    clearResults();
    return true;
}

void PlanDialog::showNumberedModel()
{
    QDialog viewer(this);
    viewer.setWindowTitle(text("Numbered white model", "編號白模"));
    auto* layout = new QVBoxLayout(&viewer);
    auto* scroll = new QScrollArea(&viewer);
    auto* label = new QLabel(scroll);
    const auto show = [this, label](int index) {
        // A combo box reports index -1 when nothing is selected, so that must be caught before the
        // conversion to an unsigned type.
        if (index < 0 || std::size_t(index) >= sectionImages.size())
            return;
        label->setPixmap(QPixmap::fromImage(QImage::fromData(sectionImages[std::size_t(index)], "JPEG")));
        // The scroll area does not resize its widget by default, so the label has to take the size
        // of each picture for scrolling to cover all of it.
        label->resize(label->pixmap().size());
    };
    if (sectionImages.size() >= 2) {
        auto* chooser = new QComboBox(&viewer);
        chooser->setObjectName(QStringLiteral("aiSceneNumberedSection"));
        for (std::size_t i = 0; i < sectionImages.size(); ++i)
            chooser->addItem(text("Section %1", "區段 %1").arg(i + 1));
        // Connected after the items are added, because adding the first one already changes the
        // current index. The first picture is therefore shown by the explicit show(0) below, which
        // also covers the case without a chooser.
        connect(chooser, &QComboBox::currentIndexChanged, &viewer, show);
        layout->addWidget(chooser);
    }
    scroll->setWidget(label);
    layout->addWidget(scroll);
    show(0);
    viewer.resize(1050, 660);
    // A hook receives the finished viewer in place of the blocking exec(). The viewer lives on the
    // stack, so the reference is valid only during the call.
    if (numberedModelHook)
        numberedModelHook(viewer);
    else
        viewer.exec();
}

} // namespace ruvo::ai_scene
