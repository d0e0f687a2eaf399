/*
 * Keeps a running renderer's scene in step with the open document by exporting changes to numbered
 * GLB files. Each poll first settles the answer to the previous update, then watches for a new
 * revision, waits for quiet, compares the document with sentProject and starts an export on a
 * worker thread. When that thread finishes, a handler on the label's thread announces the file
 * through scene-update.json. sentProject changes only after the renderer confirms an update, so
 * content it refused still counts as different at the next comparison.
 */
#include "unreal_bridge/dialog/scene_sync.h"

#include "unreal_bridge/dialog/session_timings.h"
#include "unreal_bridge/dialog/unreal_text.h"
#include "unreal_bridge/scene/render_scene_export.h"
#include "unreal_bridge/session/renderer_launch.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include <Standard_Failure.hxx>

#include <cmath>
#include <exception>

namespace ruvo {

namespace {

void showSceneSyncFailure(QLabel* label, QPushButton* retry, bool english, const QString& text)
{
    label->setText(unrealText(english, "未能同步，已保留上次場景。", "Previous scene retained. ") + text);
    retry->show();
}

// A NaN on either side, or on both, counts as a difference.
bool numberDiffers(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

QString sceneUpdatePath(const QString& folder, int number)
{
    return QDir(folder).filePath(QStringLiteral("update-%1.glb").arg(number));
}

void copySceneContent(ProjectData& target, const ProjectData& source)
{
    if (&target != &source)
        target.objects = source.objects;
    target.visibility = source.visibility;
    target.renderMaterials = source.renderMaterials;
    target.renderTextures = source.renderTextures;
}

// A key missing on both sides compares equal, and a key missing on one side differs.
bool renderSettingDiffers(const QJsonObject& configuration, const QString& key, const ProjectData& sent)
{
    return configuration.value(key) != sent.renderConfiguration.value(key);
}

bool sceneContentDiffers(const ProjectData& a, const ProjectData& b)
{
    // The objects come last, so they are compared only when the other parts are equal.
    return a.visibility != b.visibility || a.renderMaterials != b.renderMaterials || a.renderTextures != b.renderTextures
           || a.objects != b.objects;
}

void UnrealSceneSync::poll(const UnrealCurrentProject& currentProject, UnrealLightingPublisher& publisher,
                           const QString& folder, const std::shared_ptr<void>& owner, QLabel* sceneLabel,
                           QPushButton* retryButton, bool english)
{
    if (!liveScene || !currentProject)
        return;
    // A valid timer means that an update has been announced and not yet answered. Until the answer
    // comes nothing below runs, so no second update can overtake the first.
    if (acknowledgeTimer.isValid()) {
        const QJsonObject status = readRenderStatus(folder);
        // sceneAttempt names the update the renderer last dealt with and sceneRevision the one it
        // accepted. After update 4, attempt 4 with revision 4 is success, while attempt 4 with
        // revision 3 is a refusal. Passing the time limit changes only the label; the wait goes
        // on.
        if (renderStatusInteger(status, QStringLiteral("sceneAttempt")) != updateCount) {
            if (acknowledgeTimer.elapsed() > unrealSessionTimings().sceneAcknowledge)
                sceneLabel->setText(unrealText(english, "等候場景載入…", "Waiting for the scene to load…"));
            return;
        }
        // The answer is in, so the file has served its purpose whether it was accepted or refused.
        QFile::remove(sceneUpdatePath(folder, updateCount));
        acknowledgeTimer.invalidate();
        if (renderStatusInteger(status, QStringLiteral("sceneRevision")) == updateCount) {
            const QJsonObject& configuration = pendingProject->renderConfiguration;
            // The update carried the intensity and ambient values of the moment it was exported.
            // If the user has moved them since, lighting has to go out once more, or the scene
            // would keep the older values.
            if (numberDiffers(configuration.value("hdrIntensity").toDouble(0.0), publisher.lastSettings.hdrIntensity)
                || numberDiffers(configuration.value("ambient").toDouble(0.0), publisher.lastSettings.ambient))
                publisher.forceNext = true;
            // An update without geometry never had objects or materials copied into it. Moving it
            // over whole would empty the record and make the next comparison see everything as
            // changed.
            if (pendingGeometry) {
                sentProject = std::move(*pendingProject);
            } else {
                sentProject.hdrImage = pendingProject->hdrImage;
                sentProject.renderConfiguration = pendingProject->renderConfiguration;
            }
            sceneLabel->clear();
        } else {
            showSceneSyncFailure(sceneLabel, retryButton, english, status.value("sceneError").toString());
        }
        pendingProject.reset();
    }
    // The finished handler clears this flag, so a poll during an export ends here.
    if (exporting)
        return;
    std::uint64_t revision = 0;
    const ProjectData* open = currentProject(revision);
    if (!open) {
        sceneLabel->setText(unrealText(english, "已切換工程，場景同步暫停。", "Scene sync paused for another project."));
        retryButton->hide();
        // The revision may be the same when the project comes back, so the flag forces a fresh
        // comparison then.
        resync = true;
        return;
    }
    // Each new revision restarts the wait. With a settle time of 140 ms, edits noticed at 0, 100
    // and 200 ms lead to one export, at the first poll from 340 ms on.
    if (resync || revision != seenRevision) {
        resync = false;
        seenRevision = revision;
        settleTimer.start();
    }
    if (!settleTimer.isValid() || settleTimer.elapsed() < unrealSessionTimings().sceneSettle)
        return;
    // The comparison runs once for each settled change; a further one needs a new revision or
    // resync.
    settleTimer.invalidate();
    retryButton->hide();

    const QJsonObject configuration = renderSettingsToJson(publisher.lastSettings, false);
    // Roughness and metallic come from the render settings, but a change in them sends the full
    // scene content, just as a changed object does.
    const bool geometry = renderSettingDiffers(configuration, QStringLiteral("roughness"), sentProject)
                          || renderSettingDiffers(configuration, QStringLiteral("metallic"), sentProject)
                          || sceneContentDiffers(sentProject, *open);
    const int hdr = publisher.lastSettings.hdrEnvironment;
    // With hdrEnvironment at 0, a new rotation or background alone sends nothing, and the image is
    // compared only when the setting is 2.
    const bool environment = renderSettingDiffers(configuration, QStringLiteral("hdrEnvironment"), sentProject)
                             || (hdr != 0
                                 && (renderSettingDiffers(configuration, QStringLiteral("hdrRotation"), sentProject)
                                     || renderSettingDiffers(configuration, QStringLiteral("hdrBackground"), sentProject)))
                             || (hdr == 2 && open->hdrImage != sentProject.hdrImage);
    if (!geometry && !environment) {
        sceneLabel->clear();
        return;
    }
    // The worker reads this copy, so the user can go on editing the document during the export.
    auto update = std::make_shared<ProjectData>();
    update->renderConfiguration = configuration;
    update->hdrImage = open->hdrImage;
    if (geometry)
        copySceneContent(*update, *open);

    // A number is used up even when its export fails, so a status left from an earlier update
    // cannot match a later one.
    const int number = ++updateCount;
    const QString path = sceneUpdatePath(folder, number);
    auto failure = std::make_shared<QString>();
    exporting = true;
    sceneLabel->setText(unrealText(english, "正在同步場景…", "Updating the scene…"));
    const GlbSceneOptions options{std::uint32_t(number), geometry, environment};
    auto written = std::make_shared<GlbTessellations>();
    // The worker captures shared pointers and values but not this object. It reuses the meshes of
    // the last geometry export and fills a new record beside them.
    QThread* thread = QThread::create([update, failure, owner, options, path, reuse = tessellations, written] {
        // An exception must not leave the thread function, since that would end the process; its
        // text is handed to the finished handler instead.
        try {
            exportRenderSceneGlb(*update, path, QStringLiteral("varno"), std::nullopt, options,
                                 GlbExportAids{reuse, written.get()});
        } catch (const Standard_Failure& f) {
            *failure = QString::fromUtf8(f.GetMessageString());
            // An empty text means success to the handler, so a failure without a message is given
            // one.
            if (failure->isEmpty())
                *failure = QStringLiteral("GLB export failed");
        } catch (const std::exception& f) {
            *failure = QString::fromUtf8(f.what());
        } catch (...) {
            *failure = QStringLiteral("GLB export failed");
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QPointer<QPushButton> retry(retryButton);
    // The label is the receiver, so the handler runs on its thread and is dropped when the label
    // is destroyed. The captured owner keeps the session record alive, and the retry button is
    // watched separately.
    QObject::connect(thread, &QThread::finished, sceneLabel,
                     [this, owner, currentProject, update, failure, path, revision, geometry, folder, sceneLabel, retry, english,
                      number, written] {
                         exporting = false;
                         // An update of the environment alone meshes nothing, so the earlier
                         // tessellations stay for the next one.
                         if (geometry && failure->isEmpty())
                             tessellations = written;
                         std::uint64_t now = 0;
                         const ProjectData* open = currentProject(now);
                         // The document changed or was switched during the export, say from
                         // revision 7 to 8. The file is deleted unannounced and the next poll
                         // starts over with the newer state.
                         if (!open || now != revision) {
                             QFile::remove(path);
                             resync = true;
                             return;
                         }
                         if (!failure->isEmpty()) {
                             if (retry)
                                 showSceneSyncFailure(sceneLabel, retry, english, *failure);
                             return;
                         }
                         QString error;
                         // The announcement is written only after the GLB file is complete, so the
                         // renderer is never pointed at a half-written scene.
                         if (writeSessionJson(QDir(folder).filePath(QStringLiteral("scene-update.json")),
                                              QJsonObject{{"revision", number}}, &error)) {
                             pendingGeometry = geometry;
                             pendingProject = update;
                             acknowledgeTimer.start();
                         } else {
                             QFile::remove(path);
                             if (retry)
                                 showSceneSyncFailure(sceneLabel, retry, english, error);
                         }
                     });
    thread->start(QThread::InheritPriority);
}

} // namespace ruvo
