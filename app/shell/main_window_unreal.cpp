// The photoreal commands of the render menu: a walkthrough, a preview that
// follows the editor, and 4K stills, each run by the separate renderer in a
// session dialog of its own that keeps following the open project.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"
#include "app/dialogs/writable_saves.h"

#include "model/records/render_light.h"
#include "model/records/render_settings.h"
#include "render/workspace/render_parameter_track.h"
#include "unreal_bridge/dialog/unreal_render_dialog.h"
#include "unreal_bridge/session/renderer_launch.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>

#include <memory>

namespace ruvo {

namespace {

// The settings the viewport draws with, the sun dome's previewed direction in
// place of the stored one.
varno::render::Settings settingsInForce(const Viewport& viewport)
{
    // Works on a copy, so the previewed sun reaches the renderer without being stored in the
    // viewport's settings.
    varno::render::Settings settings = viewport.renderSettings();
    const SunPreview& preview = viewport.presentationState->sunPreview;
    if (preview.active) {
        settings.sunAzimuth = preview.azimuth;
        settings.sunElevation = preview.elevation;
    }
    return settings;
}

} // namespace

// Without a renderer beside the application the menu gets neither entries nor separator. The path
// is looked up once, while the menu is built, and travels with the handlers.
void MainWindow::addUnrealRenderEntries(QMenu* menu)
{
    const QString renderer = unrealRendererPath(QCoreApplication::applicationDirPath());
    if (renderer.isEmpty())
        return;
    menu->addSeparator();
    struct Entry {
        const char* chinese;
        const char* english;
        const char* name;
        const char* tipChinese;
        const char* tipEnglish;
        // Passed on to openUnrealRender in this order. A still asks for an output file first; an
        // entry that is neither a still nor following the editor starts from the stored walk
        // start.
        bool still, cinematic, followEditor;
    };
    // The two tip columns go together: the Chinese one alone is tested below, so a row fills both
    // or leaves both null.
    static const Entry entries[] = {
        {"寫實預覽…", "Photorealistic preview…", "unrealModelPreview", nullptr, nullptr, false, false, true},
        {"寫實漫遊…", "Photorealistic walkthrough…", "unrealWalkthrough", nullptr, nullptr, false, false, false},
        {"寫實出圖 · 4K…", "Photorealistic render · 4K…", "unrealStill", "沿用寫實漫遊的光影，輸出 4K 圖片。",
         "Export a 4K image with the walkthrough lighting.", true, false, false},
        {"電影級出圖 · 4K…", "Cinematic render · 4K…", "unrealPathTracedStill", "使用路徑追蹤輸出 4K 圖片，需兼容的顯示卡。",
         "Export a path-traced 4K image. Requires a compatible GPU.", true, true, false},
    };
    for (const Entry& e : entries) {
        QAction* entry = action(menu, bilingual(e.chinese, e.english), {},
                                [this, renderer, e] { openUnrealRender(e.still, e.cinematic, e.followEditor, renderer); });
        entry->setObjectName(QString::fromLatin1(e.name));
        if (e.tipChinese)
            entry->setToolTip(bilingual(e.tipChinese, e.tipEnglish));
    }
}

// Collects what the renderer needs to start (a project copy, a camera and perhaps an output file)
// and then the callbacks through which the session dialog keeps asking this window for changes.
// Leaving early, on a cancelled file name or a blocked start, opens no dialog.
void MainWindow::openUnrealRender(bool still, bool cinematic, bool followEditor, const QString& rendererPath)
{
    // Stays empty for the preview and the walkthrough, which write no image file here.
    QString outputPath;
    if (still) {
        const QString caption = cinematic ? bilingual("電影級出圖 · 3840 × 2160", "Cinematic render · 3840 × 2160")
                                          : bilingual("寫實出圖 · 3840 × 2160", "Photorealistic render · 3840 × 2160");
        // A name that cannot take the file is found out before the render, not after it.
        outputPath = askWritableSaveFilePath(this, caption, QStringLiteral("PNG (*.png)"), QStringLiteral("png"));
        if (outputPath.isEmpty())
            return;
    }
    workspaces->setCurrentWidget(viewport);
    // Pending drawing jobs are finished before the scene is analysed, and both come before the
    // camera, settings and project are read, so the session starts from a settled scene.
    viewport->waitForDrawingJobs();
    viewport->analyzeRenderScene();
    CameraPose pose = viewport->cameraPose();
    // The walkthrough alone replaces the editor camera. With no stored start it keeps that camera
    // but forces perspective; a stored start supplies the whole pose. A start that can no longer
    // be stood on ends the command with a message instead of falling back to the camera.
    if (!still && !followEditor) {
        pose.perspective = true;
        if (const std::optional<Viewport::WalkStart> start = viewport->loadWalkStart()) {
            if (!viewport->canStandAt(Vec3{start->x, start->y, start->z})) {
                showMessage(this, QMessageBox::Information, bilingual("漫遊起點", "Walk start"),
                            bilingual("起點已無法站立，請在相機選單重新揀起點或清除起點。",
                                      "Start blocked. Pick a new start or clear it in the Camera menu."));
                return;
            }
            pose = viewport->walkStartPose(*start);
        }
    }
    // The settings in force are written into a copy, so opening a session commits nothing to the
    // document.
    ProjectData project = document.data();
    project.renderConfiguration =
        renderSettingsToJson(settingsInForce(*viewport), viewport->presentationState->automaticRenderSettings);

    const QString projectId = document.data().projectId;
    // The callbacks below may run after the window is gone, so they hold it weakly and test it
    // before use.
    QPointer<MainWindow> window(this);
    // True while the window exists and still shows the project the session was opened on. The id
    // is compared, not the revision, so ordinary edits keep the session connected.
    const auto rendered = [window, projectId] { return window && window->document.data().projectId == projectId; };

    UnrealStillSaved onStillSaved = [window](const QString& path) {
        // The caption is the file name up to its last dot: "kitchen.v2.png" is shown as
        // "kitchen.v2".
        if (window)
            window->showRenderImagePreview({{QFileInfo(path).completeBaseName(), path}});
    };
    // Both values are shared pointers because the callback is stored as a copyable function, and
    // its copies must see the same progress. The revision starts at the current one, since the
    // project copy handed over already carries these lights.
    auto lastRevision = std::make_shared<std::uint64_t>(document.revision());
    auto lastLive = std::make_shared<bool>(false);
    // Sends the current settings on each call, and the lights only when they may differ from those
    // last sent. A false result means that nothing was published.
    UnrealPublishLighting publishLighting = [window, rendered, lastRevision,
                                             lastLive](UnrealLightingPublisher& publisher, const QString& folder) {
        if (!rendered())
            return false;
        const std::uint64_t revision = window->document.revision();
        // A slider held down in this window shows its value before the release commits it.
        RenderParameterTrack* const track = RenderParameterTrack::activeTrack;
        // The active track is shared by the whole application, so a slider counts only when it
        // sits inside this window.
        const bool dragging = track && track->isSliderDown() && window->isAncestorOf(track);
        const bool lightsFromTrack = dragging && track->lightsEditHook;
        const bool live = lightsFromTrack || window->viewport->selectionState->lightDrag.has_value();
        // A new revision is analysed before the settings and lights are read from the viewport
        // below.
        if (revision != *lastRevision)
            window->viewport->analyzeRenderScene();
        varno::render::Settings settings = settingsInForce(*window->viewport);
        // The hook changes this local copy, so the held value is sent on while the document stays
        // as it was.
        if (dragging && track->settingsEditHook)
            track->settingsEditHook(settings);
        // Lights go out for a new revision, during a drag, and once after a drag ends. If a drag
        // is dropped at revision 7 without a commit, the revision does not move, but lastLive is
        // still true; that one extra round replaces the dragged lights with the stored ones, and
        // the next call sends settings alone.
        if (revision != *lastRevision || live || *lastLive) {
            std::vector<RenderLight> emitters;
            if (lightsFromTrack) {
                // The slider's lights are the document's with the hook applied to a copy. They
                // bypass the viewport, so strip lights have to be expanded here.
                std::vector<RenderLight> lights = window->document.data().renderLights;
                track->lightsEditHook(lights);
                emitters = expandStripLights(lights);
            } else {
                emitters = window->viewport->renderLightEmitters();
            }
            // The markers move only when publishing worked. After a failure the old revision stays
            // recorded, so the next call sends the lights again.
            const bool published = publisher.publish(folder, settings, &emitters);
            if (published) {
                *lastRevision = revision;
                *lastLive = live;
            }
            return published;
        }
        // A null list stands for unchanged lights, unlike an empty list, which would be a list
        // with no lights in it.
        return publisher.publish(folder, settings, nullptr);
    };
    // The revision is filled in whenever the window exists, even if another project is open and
    // the result is null. The pointer leads into the window's own document, so the caller borrows
    // it and must not keep it past a change of project.
    UnrealCurrentProject currentProject = [window, rendered](std::uint64_t& revision) -> const ProjectData* {
        if (!window)
            return nullptr;
        revision = window->document.revision();
        return rendered() ? &window->document.data() : nullptr;
    };
    // The flag picks one of two sets of keys: the editor camera's target, distance and angles, or
    // the walking settings. An empty object means that the rendered project is no longer open
    // here.
    UnrealNavigationSource navigationSource = [window, rendered](bool editorCamera) {
        if (!rendered())
            return QJsonObject();
        if (editorCamera) {
            const CameraPose p = window->viewport->cameraPose();
            return QJsonObject{{"x", p.target.x},   {"y", p.target.y},     {"z", p.target.z},
                               {"distance", p.distance}, {"yaw", p.yaw}, {"pitch", p.pitch},
                               {"fov", p.fieldOfView},   {"perspective", p.perspective}};
        }
        const ViewportWalkState& walk = *window->viewport->walkState;
        return QJsonObject{{"eye", walk.walkHeight},
                           {"step", walk.walkStepHeight},
                           {"speed", walk.walkSpeed},
                           {"floor", walk.walkFloorZ},
                           {"fov", walk.walkFieldOfView}};
    };
    // Picking happens later in the main window, so the answer comes through `done`. It receives no
    // pose when the project has changed, the pick was refused or cancelled, or the window has
    // gone.
    UnrealPickStart pickStart = [window, rendered](std::function<void(std::optional<CameraPose>)> done) {
        if (!rendered()) {
            done(std::nullopt);
            return;
        }
        window->pickWalkStart([window, done](bool picked) {
            std::optional<CameraPose> pose;
            // pickWalkStart reports only whether a start was stored, so the start itself is read
            // back from the viewport and turned into a pose.
            if (window && picked)
                if (const std::optional<Viewport::WalkStart> start = window->viewport->loadWalkStart())
                    pose = window->viewport->walkStartPose(*start);
            done(pose);
        });
    };
    // The project is moved in, so the dialog has its own starting copy, and later changes reach it
    // through the callbacks.
    openUnrealRenderDialog(this, rendererPath, std::move(project), pose, outputPath, cinematic, english,
                           std::move(onStillSaved), std::move(publishLighting), std::move(currentProject), followEditor,
                           std::move(navigationSource), std::move(pickStart));
}

} // namespace ruvo
