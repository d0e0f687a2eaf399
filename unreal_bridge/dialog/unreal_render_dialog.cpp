/*
 * Runs one render session in a dialog, either a still saved to a file or a live walkthrough
 * embedded in the window. The scene is exported on a worker thread, then the renderer process is
 * started, and from there both sides talk through JSON files in the session folder that a timer
 * polls. Before the renderer is ready the poll looks for its state; afterwards it sends camera,
 * lighting and scene changes, each held back until the previous one of its kind is acknowledged.
 * The Job record is shared with the export threads, so they can outlive the dialog. Once failed is
 * set the session is over, after success as well as after an error.
 */
#include "unreal_bridge/dialog/unreal_render_dialog.h"

#include "app/dialogs/writable_saves.h"
#include "platform/window_owner.h"
#include "unreal_bridge/dialog/session_timings.h"
#include "unreal_bridge/dialog/unreal_text.h"
#include "unreal_bridge/dialog/walk_page_keys.h"
#include "unreal_bridge/session/renderer_launch.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <memory>

namespace ruvo {

UnrealSessionTimings& unrealSessionTimings()
{
    // Callers get a reference to the one record. The poll interval is read while the widgets are
    // built, so a changed value has to be set before the dialog is made.
    static UnrealSessionTimings timings;
    return timings;
}

namespace {

// One session's shared record: its folder lives as long as the dialog or
// any export thread still holds the record.
struct Job {
    // The directory and its files are removed when the record is destroyed.
    QTemporaryDir folder;
    // Written by the export thread and read in launch, which runs after that thread has finished,
    // so it needs no lock.
    QString preparationError;
    UnrealLightingPublisher lighting;
    UnrealSceneSync sceneSync;
    // Runs from the moment a lighting revision is sent until it is acknowledged.
    QElapsedTimer lightingSent;
    int lightingAcknowledged = 0;
    // Number of the last camera message written; the first one is 1.
    int navigationRevision = 0;
    // The last message without its revision number, so that it can be compared with a freshly
    // built one.
    QJsonObject lastNavigation;
    // A picked starting pose that still has to be sent; it takes precedence over the regular
    // camera message once.
    std::optional<CameraPose> pendingStart;
    // Becomes null by itself when the view is destroyed, which focusRenderer relies on.
    QPointer<QWidget> renderView;
    QElapsedTimer navigationSent;
    // The status text of a healthy session, put back when a late lighting acknowledgement ends a
    // warning.
    QString readyText;
};

void setHintText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The dialog is not modal and deletes itself on close. A non-empty output path makes it a still
// session, an empty one a live session, and that choice steers nearly each later step.
class UnrealRenderDialog : public QDialog {
public:
    UnrealRenderDialog(QWidget* parent, const QString& rendererPath, const QString& outputPath, bool cinematic,
                       bool english, UnrealStillSaved onStillSaved, UnrealPublishLighting publishLighting,
                       UnrealCurrentProject currentProject, bool followEditor, UnrealNavigationSource navigationSource,
                       UnrealPickStart pickStart)
        : QDialog(parent), job(std::make_shared<Job>()), rendererPath(rendererPath), outputPath(outputPath),
          still(!outputPath.isEmpty()), cinematic(cinematic), english(english), onStillSaved(std::move(onStillSaved)),
          publishLighting(std::move(publishLighting)), currentProject(std::move(currentProject)),
          navigationSource(std::move(navigationSource)), pickStart(std::move(pickStart))
    {
        setObjectName(QStringLiteral("unrealSession"));
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(false);
        buildWidgets(followEditor);
    }

    void start(ProjectData project, const CameraPose& camera)
    {
        // Records what the renderer is about to receive as the starting point for later
        // comparisons. It has to happen here, because the project is moved into the export thread
        // below.
        if (!still && publishLighting) {
            try {
                job->lighting.lastSettings = renderSettingsFromJson(project.renderConfiguration);
            } catch (const std::exception&) {
                // Settings that cannot be read must not stop the session, so it goes on with the
                // defaults.
                job->lighting.lastSettings = varno::render::Settings();
            }
            job->lighting.lastEmitters = expandStripLights(project.renderLights);
            if (currentProject) {
                copySceneContent(job->sceneSync.sentProject, project);
                job->sceneSync.sentProject.renderConfiguration = project.renderConfiguration;
                job->sceneSync.sentProject.hdrImage = project.hdrImage;
            }
        }
        // Shown before the folder is checked, so that the user can see the error text.
        show();
        if (!job->folder.isValid()) {
            statusLabel->setText(text("未能建立渲染暫存資料夾。", "Could not create a rendering work directory."));
            endTimers();
            return;
        }
        // The thread captures the record and not the dialog, so closing the window during the
        // export leaves it valid data to work on.
        std::shared_ptr<Job> shared = job;
        // Only a live scene is written again, from what the first one was written from.
        const bool updates = !still && currentProject;
        QThread* thread = QThread::create([shared, project = std::move(project), camera, updates] {
            auto written = std::make_shared<GlbTessellations>();
            const GlbExportAids aids{{}, updates ? written.get() : nullptr};
            shared->preparationError = exportSessionScene(shared->folder.path(), project, camera, aids);
            // Kept only after a successful export. The assignment is made on the worker, but the
            // sync reads it only once the renderer runs, and launch starts that after this thread
            // has ended.
            if (updates && shared->preparationError.isEmpty())
                shared->sceneSync.tessellations = std::move(written);
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // With the dialog as receiver, launch runs on its thread, and not at all if the dialog is
        // gone by then.
        connect(thread, &QThread::finished, this, [this] { launch(); });
        thread->start(QThread::InheritPriority);
    }

private:
    QString text(const char* chinese, const char* englishText) const { return unrealText(english, chinese, englishText); }

    // Creates the widgets for both kinds of session and hides those that do not apply, so the
    // other methods can use them without null checks.
    void buildWidgets(bool followEditor)
    {
        auto* layout = new QVBoxLayout(this);
        vertical = layout;
        statusLabel = new QLabel(text("正在傳送 varno 場景…", "Preparing the varno scene…"), this);
        statusLabel->setWordWrap(true);
        statusLabel->setTextFormat(Qt::PlainText);
        layout->addWidget(statusLabel);

        modeBox = new QComboBox(this);
        modeBox->setObjectName(QStringLiteral("unrealNavigationMode"));
        // The positions matter as well as the data strings: pickWalkStart selects index 0 for
        // walking, and the reset button index 1 for following the editor.
        modeBox->addItem(text("步行 · 自動上落樓梯", "Walk · stairs and collision"), QStringLiteral("ground"));
        modeBox->addItem(text("寫實預覽 · 跟隨建模視角", "Photorealistic preview · follow editor"), QStringLiteral("model"));
        modeBox->addItem(text("自由飛行", "Free flight"), QStringLiteral("flight"));
        modeBox->setCurrentIndex(followEditor ? 1 : 0);
        resetButton = new QPushButton(text("返回建模視角", "Reset to editor view"), this);
        resetButton->setObjectName(QStringLiteral("unrealResetView"));
        pickButton = new QPushButton(text("揀起點…", "Pick start…"), this);
        pickButton->setObjectName(QStringLiteral("unrealPickWalkStart"));
        // Stays disabled until embedRenderer has a view to start in.
        pickButton->setEnabled(false);
        helpLabel = new QLabel(this);
        helpLabel->setWordWrap(true);
        hintLabel = new QLabel(this);
        hintLabel->setWordWrap(true);
        hintLabel->hide();
        sceneLabel = new QLabel(this);
        sceneLabel->setWordWrap(true);
        sceneLabel->setTextFormat(Qt::PlainText);
        retryButton = new QPushButton(text("重新同步場景", "Retry scene sync"), this);
        retryButton->hide();
        auto* closeButton = new QPushButton(text("關閉", "Close"), this);

        auto* modeRow = new QHBoxLayout;
        modeRow->addWidget(modeBox, 1);
        modeRow->addWidget(resetButton);
        modeRow->addWidget(pickButton);
        layout->addLayout(modeRow);
        layout->addWidget(helpLabel);
        layout->addWidget(hintLabel);
        if (still)
            sceneLabel->hide();
        else
            layout->addWidget(sceneLabel);
        layout->addWidget(retryButton, 0, Qt::AlignRight);
        layout->addWidget(closeButton, 0, Qt::AlignRight);

        // The mode controls steer a live renderer through the navigation source.
        const bool steered = !still && navigationSource;
        for (QWidget* w : {static_cast<QWidget*>(modeBox), static_cast<QWidget*>(resetButton),
                           static_cast<QWidget*>(helpLabel)})
            w->setVisible(steered);
        pickButton->setVisible(steered && pickStart);

        if (still) {
            setWindowTitle(cinematic ? text("電影級出圖 · 4K", "Cinematic render · 4K")
                                     : text("寫實出圖 · 4K", "Photorealistic render · 4K"));
            resize(460, 170);
        } else {
            QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
            if (screen) {
                const QRect available = screen->availableGeometry();
                // An available area of 1920 by 1040 gives 1600 by 968: the width meets its upper
                // limit and the height loses 72. The lower limits win on very small screens.
                resize(std::max(460, std::min(1600, available.width() - 64)),
                       std::max(300, std::min(1000, available.height() - 72)));
            } else {
                // This is what the formula above gives for an area of 1366 by 768.
                resize(1302, 696);
            }
            // Qt hides a visible window when its flags change, so this is done before start shows
            // the dialog.
            setWindowFlag(Qt::WindowMaximizeButtonHint, true);
            applyModeTexts();
        }

        // A key press handled for the mode box also returns the focus to the render view, so that
        // movement keys work there again.
        auto* keys = new WalkPageKeys(modeBox, [] { return true; }, [this](QKeyEvent* event) {
            if (event->type() == QEvent::KeyPress)
                focusRenderer();
        });
        modeBox->installEventFilter(keys);
        // activated reports a choice by the user, even of the entry already selected, while
        // currentIndexChanged also fires when the code changes the index. Focus therefore follows
        // the first, and the texts follow the second.
        connect(modeBox, &QComboBox::activated, this, [this] { focusRenderer(); });
        connect(modeBox, &QComboBox::currentIndexChanged, this, [this] {
            // A picked start belongs to the mode it was picked for, so changing the mode drops one
            // that is still unsent.
            job->pendingStart.reset();
            if (!still)
                applyModeTexts();
        });
        connect(resetButton, &QPushButton::clicked, this, [this] {
            modeBox->setCurrentIndex(1);
            // With the last message forgotten, the editor camera is sent again even if it has not
            // moved, which brings back a view that was turned in the renderer.
            job->lastNavigation = QJsonObject();
            focusRenderer();
        });
        connect(pickButton, &QPushButton::clicked, this, [this] { pickWalkStart(); });
        // Only raises the flag; the next scene poll starts the settle wait and compares again.
        connect(retryButton, &QPushButton::clicked, this, [this] { job->sceneSync.resync = true; });
        connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

        pollTimer = new QTimer(this);
        pollTimer->setInterval(unrealSessionTimings().poll);
        timeoutTimer = new QTimer(this);
        timeoutTimer->setSingleShot(true);
        connect(pollTimer, &QTimer::timeout, this, [this] { pollSession(); });
        // Covers the time until a still is finished or a live view is embedded; embedRenderer
        // stops it.
        connect(timeoutTimer, &QTimer::timeout, this, [this] {
            failSession(text("渲染程式未有回應，請檢查顯示卡及驅動程式。", "The renderer timed out. Check the GPU and its driver."),
                        true);
        });
        process = new QProcess(this);
        connect(process, &QProcess::errorOccurred, this, [this] {
            // Killing the process is itself reported as an error. The flag is set before the kill,
            // so the message already on show is not overwritten.
            if (failed)
                return;
            failSession(text("未能啟動或連接渲染程式。", "Could not start or communicate with the renderer.") + QStringLiteral("\n")
                            + process->errorString(),
                        true);
        });
        connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            onRendererFinished(code, status);
        });
        connect(this, &QDialog::finished, this, [this] {
            // Disconnected first, so that the kill does not call back into a closing dialog. The
            // wait is bounded, so a process that hangs delays closing by 1.5 seconds with the
            // default timings.
            process->disconnect(this);
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(unrealSessionTimings().killWait);
            }
        });
    }

    void applyModeTexts()
    {
        const QString mode = modeBox->currentData().toString();
        if (mode == QLatin1String("model")) {
            setWindowTitle(text("寫實預覽", "Photorealistic preview"));
            helpLabel->setText(text("拖曳旋轉 · Shift ＋ 拖曳平移 · 滾輪或 ＋／－ 縮放。亦可直接操作 varno 建模視角。",
                                    "Drag to orbit · Shift-drag to pan · Wheel or +/− to zoom. Moving the editor camera "
                                    "also updates this view."));
            return;
        }
        setWindowTitle(text("寫實漫遊", "Photorealistic walkthrough"));
        const QString walk = text("W/A/S/D 或方向鍵移動 · 右鍵拖曳轉向 · Shift 加速",
                                  "W/A/S/D or arrows to move · Right-drag to look · Shift to accelerate");
        helpLabel->setText(walk + (mode == QLatin1String("ground")
                                       ? text(" · 按漫遊設定自動上落樓梯", " · Uses the walkthrough step height")
                                       : text(" · PgUp/PgDn 升降", " · PgUp/PgDn to change height")));
    }

    void focusRenderer()
    {
        // There is no view before the renderer is embedded, and the call then does nothing.
        if (job->renderView)
            job->renderView->setFocus(Qt::ShortcutFocusReason);
    }

    void pickWalkStart()
    {
        if (!pickStart)
            return;
        // The dialog makes room for picking a point and returns when the callback runs, with a
        // pose or without one.
        hide();
        // The dialog can be closed and deleted before the pick ends, so the callback checks this
        // pointer before touching it.
        QPointer<UnrealRenderDialog> guard(this);
        pickStart([guard](std::optional<CameraPose> pose) {
            if (!guard)
                return;
            if (pose) {
                // The index comes before the pose, because the change handler of the mode box
                // clears pendingStart.
                guard->modeBox->setCurrentIndex(0);
                guard->job->pendingStart = pose;
            }
            guard->show();
            guard->raise();
            guard->activateWindow();
            guard->focusRenderer();
        });
    }

    // Marks the session as over and stops both timers; later polls and process errors then return
    // at once. A still that finished well ends here too.
    void endTimers()
    {
        failed = true;
        pollTimer->stop();
        timeoutTimer->stop();
    }

    void failSession(const QString& message, bool kill)
    {
        statusLabel->setText(message);
        endSession(kill);
    }

    void endSession(bool kill)
    {
        // Has to come before the kill, so that the error the kill raises finds failed already set.
        endTimers();
        if (kill && process->state() != QProcess::NotRunning)
            process->kill();
    }

    // Runs once the export thread has finished, and goes no further if that thread left an error
    // text.
    void launch()
    {
        if (!job->preparationError.isEmpty()) {
            statusLabel->setText(text("未能準備 varno 場景。", "Could not prepare the varno scene.") + QStringLiteral("\n")
                                 + job->preparationError);
            endTimers();
            return;
        }
        statusLabel->setText(text("正在載入場景…", "Loading the scene…"));
        // The first camera message is written before the process starts, so the renderer can find
        // it on loading.
        syncNavigation();
        // Without a screen the size stays at -1 by -1.
        QSize size(-1, -1);
        if (QScreen* s = screen()) {
            const QRect available = s->availableGeometry();
            const double ratio = s->devicePixelRatio();
            // Qt reports logical pixels, and the renderer is given physical ones: 1536 by 824 at a
            // ratio of 1.25 becomes 1920 by 1030.
            size = QSize(int(std::lround(available.width() * ratio)), int(std::lround(available.height() * ratio)));
        }
        process->setWorkingDirectory(QFileInfo(rendererPath).absolutePath());
        process->start(rendererPath, unrealLaunchArguments(job->folder.path(), still, cinematic, size), QIODevice::ReadWrite);
        // A failed start can be reported from within the start call. The session has then already
        // ended, and starting the timers would revive it.
        if (failed)
            return;
        pollTimer->start();
        // With the default timings a still has 40 minutes for the whole render, and a live session
        // has 10 minutes to get ready.
        timeoutTimer->start(still ? unrealSessionTimings().stillTimeout : unrealSessionTimings().liveTimeout);
    }

    // Sends the camera and mode when they have changed, one message at a time. Each early return
    // leaves the state as it is, so the next poll simply tries again.
    void syncNavigation()
    {
        if (still || !navigationSource)
            return;
        const QString mode = modeBox->currentData().toString();
        // The argument is true only in the mode that follows the editor. An empty answer means
        // that another project is open.
        QJsonObject object = navigationSource(mode == QLatin1String("model"));
        if (object.isEmpty()) {
            setHintText(hintLabel, text("已切換工程，視角同步暫停。", "View sync paused for a different project."));
            return;
        }
        object.insert("mode", mode);
        const QString folder = job->folder.path();
        // A valid timer means that a message is still unconfirmed. Nothing newer is written until
        // the renderer reports its number; after the time limit the hint says so, but the wait
        // continues.
        if (job->navigationSent.isValid()) {
            const QJsonObject status = readRenderStatus(folder);
            if (renderStatusInteger(status, QStringLiteral("navigationRevision")) != job->navigationRevision) {
                if (job->navigationSent.elapsed() > unrealSessionTimings().navigationAcknowledge)
                    setHintText(hintLabel, text("等候確認視角…", "Waiting for the camera…"));
                return;
            }
            job->navigationSent.invalidate();
            // The renderer took the walking mode but found no place to stand, so the user is told
            // how to get out of it.
            const bool stranded = status.value("navigationMode").toString() == QLatin1String("ground")
                                  && !status.value("groundPlaced").toBool(false);
            setHintText(hintLabel, stranded ? text("附近無法站立，請用自由飛行移到空位再選步行。",
                                                   "No standing room. Fly to an open spot and select Walk again.")
                                            : QString());
        }
        // The picked pose goes out in model mode, which puts the view at that spot. It is then
        // stored as the last message, so the regular walking message differs from it and follows
        // after the acknowledgement.
        if (job->pendingStart) {
            const CameraPose& pose = *job->pendingStart;
            object = QJsonObject{{"mode", "model"},          {"x", pose.target.x},     {"y", pose.target.y},
                                 {"z", pose.target.z},       {"distance", pose.distance}, {"yaw", pose.yaw},
                                 {"pitch", pose.pitch},      {"fov", pose.fieldOfView}, {"perspective", true}};
        } else if (object == job->lastNavigation) {
            // Neither view nor mode has changed since the last message.
            return;
        }
        const QString path = QDir(folder).filePath(QStringLiteral("navigation.json"));
        // A file that is still there has not been taken yet, and writing now would replace it.
        if (QFileInfo::exists(path))
            return;
        // The number goes into a copy only, because inside the stored object it would make each
        // comparison fail.
        QJsonObject written = object;
        written.insert("revision", job->navigationRevision + 1);
        if (!writeSessionJson(path, written)) {
            setHintText(hintLabel, text("未能傳送視角。", "Could not send camera settings."));
            return;
        }
        // Reached only after a successful write, so after a failed one the pose and the revision
        // number are used again.
        job->pendingStart.reset();
        job->lastNavigation = object;
        ++job->navigationRevision;
        job->navigationSent.start();
    }

    // Before the view is embedded this reads the renderer's state; afterwards it is one step of
    // the live loop. In the live loop camera comes first, so a slow lighting or scene answer does
    // not hold up navigation.
    void pollSession()
    {
        if (failed)
            return;
        const QString folder = job->folder.path();
        if (ready) {
            syncNavigation();
            if (!publishLighting)
                return;
            const int r = job->lighting.lastRevision;
            // An unconfirmed lighting revision blocks both further lighting and the scene sync.
            // After the time limit a warning appears, and a late answer still clears it.
            if (r > job->lightingAcknowledged) {
                const QJsonObject status = readRenderStatus(folder);
                if (renderStatusInteger(status, QStringLiteral("lightingRevision")) != r) {
                    if (job->lightingSent.isValid() && job->lightingSent.elapsed() > unrealSessionTimings().lightingAcknowledge)
                        statusLabel->setText(text("未收到燈光同步確認，請重新開啟漫遊。",
                                                  "No lighting acknowledgement. Reopen the walkthrough."));
                    return;
                }
                job->lightingAcknowledged = r;
                job->lightingSent.invalidate();
                statusLabel->setText(job->readyText);
            }
            // A refusal also skips the scene sync for this round.
            if (!publishLighting(job->lighting, folder)) {
                statusLabel->setText(text("燈光同步暫停，請核對目前工程或重新開啟漫遊。",
                                          "Lighting sync paused. Check the project or reopen the walkthrough."));
                return;
            }
            // r was read before the call, so a different number now means that something was sent
            // and the wait for its answer begins.
            if (job->lighting.lastRevision != r)
                job->lightingSent.start();
            // Called after the lighting was published, because the sync compares with the settings
            // the publisher holds. The record itself is passed as owner, which keeps the folder
            // and the sync state alive during an export.
            job->sceneSync.poll(currentProject, job->lighting, folder, job, sceneLabel, retryButton, english);
            return;
        }
        // A state not named below, or no status yet, changes nothing, and the time-out decides how
        // long that may last.
        const QJsonObject status = readRenderStatus(folder);
        const QString state = status.value("status").toString();
        if (state == QLatin1String("failed")) {
            failSession(text("渲染失敗。", "Rendering failed.") + QStringLiteral("\n") + status.value("message").toString(), true);
        } else if (state == QLatin1String("rendering") && still) {
            statusLabel->setText(cinematic ? text("正在使用路徑追蹤渲染 3840 × 2160…", "Path tracing at 3840 × 2160…")
                                           : text("正在以寫實漫遊光影渲染 3840 × 2160…",
                                                  "Rendering with walkthrough lighting at 3840 × 2160…"));
        } else if (state == QLatin1String("done") && still) {
            saveStill();
        } else if (state == QLatin1String("ready") && !still) {
            embedRenderer(status);
        }
    }

    // A good still whose file cannot be written waits in the session folder
    // while the user is told why and picks another name, or discards it.
    void saveStill()
    {
        const QString folder = job->folder.path();
        const QString refused = text("未能驗證或儲存渲染圖片。", "Could not validate or save the rendered image.");
        // Checked before anything is copied, so a damaged image never reaches the user's file.
        if (!renderedStillValid(folder)) {
            failSession(refused, true);
            return;
        }
        // The renderer is no longer needed, and the timers must stop before the user is asked for
        // a name. A poll during that question would find the finished state again and save a
        // second time.
        endSession(true);
        QString path = outputPath;
        // path starts as the requested name and may come back changed, so the message and the
        // callback below use it and not outputPath.
        const bool saved = saveOfferingOtherNames(this, windowTitle(), QStringLiteral("PNG (*.png)"), QStringLiteral("png"),
                                                  path, [&](const QString& target, QString& error) {
                                                      if (copyRenderedStill(folder, target, &error))
                                                          return true;
                                                      // A copy that failed without giving a reason still
                                                      // needs a text to show.
                                                      if (error.isEmpty())
                                                          error = refused;
                                                      statusLabel->setText(refused + QStringLiteral("\n")
                                                                           + QDir::toNativeSeparators(target)
                                                                           + QStringLiteral(" \u2014 ") + error);
                                                      return false;
                                                  });
        // The user gave up on saving. The dialog stays open with the last message, and the image
        // goes away with the session folder.
        if (!saved)
            return;
        statusLabel->setText(text("4K 圖片已儲存。", "The 4K still has been saved.") + QStringLiteral("\n") + path);
        if (onStillSaved)
            onStillSaved(path);
        close();
    }

    void embedRenderer(const QJsonObject& status)
    {
        std::uint64_t window = 0;
        // The handle is a plain number from the status file, so it is embedded only if that window
        // belongs to the process started here.
        if (!renderStatusWindow(status, window) || !isWindowOfProcess(window, std::uint64_t(process->processId()))) {
            failSession(text("未能驗證 漫遊視窗。", "Could not verify the render viewport window."), true);
            return;
        }
        QWindow* foreign = QWindow::fromWinId(WId(window));
        if (!foreign) {
            failSession(text("未能嵌入 漫遊視窗。", "Could not embed the render viewport."), true);
            return;
        }
        QWidget* view = QWidget::createWindowContainer(foreign, this);
        view->setObjectName(QStringLiteral("unrealRenderView"));
        view->setFocusPolicy(Qt::StrongFocus);
        job->renderView = view;
        // Position 1 is directly below the status text, and the stretch factor gives the view the
        // spare height.
        vertical->insertWidget(1, view, 1);
        // A layout shows a new child only on the next event loop turn, and a
        // hidden widget takes no focus.
        view->show();
        view->setFocus();
        // From here on pollSession runs its live branch.
        ready = true;
        pickButton->setEnabled(true);

        QString readyText = text("寫實渲染", "Photorealistic rendering");
        if (const int defaults = renderStatusInteger(status, QStringLiteral("defaultMaterialSlots")); defaults > 0)
            readyText += QStringLiteral("\n") + text("未能載入 %1 個材質位置。", "Could not load %1 material slots.").arg(defaults);
        if (const int missing = renderStatusInteger(status, QStringLiteral("textureBindingsMissing")); missing > 0)
            readyText += QStringLiteral("\n") + text("未能載入 %1 項貼圖。", "Could not load %1 texture bindings.").arg(missing);
        if (publishLighting && renderStatusInteger(status, QStringLiteral("liveLighting")) == 1) {
            // Scene updates need a renderer that announces support and a source for the open
            // project; with only lighting support the text tells the user when to reopen.
            job->sceneSync.liveScene = renderStatusInteger(status, QStringLiteral("liveScene")) == 1 && bool(currentProject);
            readyText += job->sceneSync.liveScene
                             ? text("\n模型、物料、HDR 同燈光會自動同步。", "\nLive updates for geometry, materials, HDR and lighting.")
                             : text("\n燈光即時同步 · 模型、材質或更換 HDR 圖要重開漫遊。",
                                    "\nLive lighting · Reopen for geometry, material or HDR map changes.");
            // The default timings go from 250 ms to 40 ms, about 25 steps a second, so that the
            // view follows the editor smoothly.
            pollTimer->setInterval(unrealSessionTimings().livePoll);
        } else {
            readyText += text("\n此渲染器未支援即時燈光。", "\nThis runtime does not support live lighting.");
            pollTimer->stop();
        }
        job->readyText = readyText;
        statusLabel->setText(readyText);
        // The limit was for loading only; an embedded session may run as long as the user likes.
        timeoutTimer->stop();
    }

    // A normal exit of a live session closes the dialog. In other cases one last poll reads what
    // the renderer wrote just before it ended, so a finished still is saved and a failure shows
    // its own message. The general text appears only if that poll settled nothing.
    void onRendererFinished(int code, QProcess::ExitStatus status)
    {
        if (code == 0 && status == QProcess::NormalExit && ready) {
            close();
            return;
        }
        pollSession();
        if (!failed) {
            statusLabel->setText(text("渲染程式已結束。", "The renderer exited."));
            endTimers();
        }
    }

    // Shared with the export threads and their handlers; the dialog is just one of its holders.
    std::shared_ptr<Job> job;
    QString rendererPath;
    QString outputPath;
    bool still;
    bool cinematic;
    bool english;
    // The session is over, for whatever reason.
    bool failed = false;
    // The live view is embedded; a still session never sets this.
    bool ready = false;
    UnrealStillSaved onStillSaved;
    UnrealPublishLighting publishLighting;
    UnrealCurrentProject currentProject;
    UnrealNavigationSource navigationSource;
    UnrealPickStart pickStart;
    // Kept because the render view is inserted into this layout only after the renderer is ready.
    QVBoxLayout* vertical = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* helpLabel = nullptr;
    QLabel* hintLabel = nullptr;
    QLabel* sceneLabel = nullptr;
    QComboBox* modeBox = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* pickButton = nullptr;
    QPushButton* retryButton = nullptr;
    QProcess* process = nullptr;
    QTimer* pollTimer = nullptr;
    QTimer* timeoutTimer = nullptr;
};

} // namespace

// Returns while the export is still running. The dialog is not handed back, since it deletes
// itself when it is closed.
void openUnrealRenderDialog(QWidget* parent, const QString& rendererPath, ProjectData project, CameraPose camera,
                            const QString& outputPath, bool cinematic, bool englishTexts, UnrealStillSaved onStillSaved,
                            UnrealPublishLighting publishLighting, UnrealCurrentProject currentProject, bool followEditor,
                            UnrealNavigationSource navigationSource, UnrealPickStart pickStart)
{
    auto* dialog = new UnrealRenderDialog(parent, rendererPath, outputPath, cinematic, englishTexts, std::move(onStillSaved),
                                          std::move(publishLighting), std::move(currentProject), followEditor,
                                          std::move(navigationSource), std::move(pickStart));
    dialog->start(std::move(project), camera);
}

} // namespace ruvo
