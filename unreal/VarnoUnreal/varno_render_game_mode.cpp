/*
 * Turns the scene.glb of a session folder into one rendered still or a live walkthrough, and
 * reports progress in status.json. BeginPlay reads the command line and starts an asynchronous
 * import, whose completion is posted to the game thread. There OnSceneImported applies the
 * materials, creates the camera and goes on to the self-tests, StartStillRender or the
 * walkthrough. Tick does the walkthrough's work only after bWalkReady is set, while a still ends
 * in StillFinished.
 */
#include "unreal/VarnoUnreal/varno_render_game_mode.h"

#include "unreal/VarnoUnreal/glb_json_reader.h"
#include "unreal/engine/engine_services.h"
#include "unreal/engine/game_viewport.h"
#include "unreal/engine/interchange.h"
#include "unreal/engine/scene_renderer.h"

#include <QDir>

AVarnoRenderGameMode::AVarnoRenderGameMode() {
    PrimaryActorTick.bCanEverTick = true;
    DefaultPawnClass = nullptr;
}

AVarnoRenderGameMode::~AVarnoRenderGameMode() = default;

// Callbacks hold this instead of a shared pointer, so a pending import or render does not keep the
// game mode alive. It needs an owning shared_ptr and so cannot be used in the constructor.
std::weak_ptr<AVarnoRenderGameMode> AVarnoRenderGameMode::WeakThis() {
    return std::static_pointer_cast<AVarnoRenderGameMode>(shared_from_this());
}

// Only requests the exit and then returns, so callers must return themselves or they would carry
// on with a half-prepared scene.
void AVarnoRenderGameMode::Fail(const QString& message) {
    LogMessage("LogVarno", ELogVerbosity::Error, message);
    WriteStatus("failed", message, 0);
    FPlatformMisc::RequestExitWithStatus(false, 1);
}

void AVarnoRenderGameMode::BeginPlay() {
    AGameModeBase::BeginPlay();
    const QStringList& line = FCommandLine::Get();
    // Without a session folder there is nowhere to put status.json, so the exit code is the only
    // report.
    if (!FParse::Value(line, "VarnoSession=", SessionFolder) || !IPlatformFile::DirectoryExists(SessionFolder)) {
        FPlatformMisc::RequestExitWithStatus(false, 1);
        return;
    }
    // The self-test switch counts only together with NullRHI, and path tracing below only together
    // with a still.
    bSelfTest = FParse::Param(line, "VarnoSelfTest") && FParse::Param(line, "NullRHI");
    bStill = FParse::Param(line, "VarnoStill");
    bPathTraced = bStill && FParse::Param(line, "VarnoPathTraced");
    if (bPathTraced && !IsRayTracingEnabled()) {
        Fail("The Unreal Path Tracer requires a compatible DXR graphics device.");
        return;
    }
    const QString scenePath = QDir(SessionFolder).filePath("scene.glb");
    if (!IPlatformFile::FileExists(scenePath)) {
        Fail("Varno did not supply a scene.glb file.");
        return;
    }
    UInterchangeManager& manager = UInterchangeManager::GetInterchangeManager();
    auto source = manager.CreateSourceData(scenePath);
    FImportAssetParameters parameters;
    parameters.bIsAutomated = true;
    parameters.bReplaceExisting = true;
    parameters.ReimportSourceIndex = -1;
    parameters.ImportLevel = GetWorld();
    auto result = manager.ImportSceneAsync("/Game/VarnoLiveScene", source, parameters);
    std::weak_ptr<AVarnoRenderGameMode> weak = WeakThis();
    // The callback is stored on the result itself. Capturing the shared pointer there would make
    // the result own itself and never be freed.
    std::weak_ptr<FImportResult> weakResult = result;
    result->OnDone([weak, weakResult] {
        const auto done = weakResult.lock();
        // The error text is copied before posting, as the result may be gone when the task runs.
        // An import error does not stop the flow here: OnSceneImported judges by what arrived in
        // the world and adds the text if something is missing.
        FGameThreadTasks::Post([weak, error = done ? done->Error : QString()] {
            if (auto self = weak.lock()) {
                self->SceneImportError = error;
                self->OnSceneImported();
            }
        });
    });
}

void AVarnoRenderGameMode::Tick(float DeltaSeconds) {
    AGameModeBase::Tick(DeltaSeconds);
    // A still never gets as far as setting bWalkReady in OnSceneImported, so its mirror is updated
    // here, ahead of the check.
    if (bStill && Camera) UpdatePlanarMirror();
    if (!bWalkReady || !Camera) return;
    PollSessionFiles();
    if (!HandleInput(DeltaSeconds)) return;
    // Comes after the input so that the mirror follows the camera position of this frame and does
    // not lag one behind.
    UpdatePlanarMirror();
}

// Writes the whole state each time, so a reader needs only the latest file. A handle of 0 and an
// empty message are left out.
void AVarnoRenderGameMode::WriteStatus(const QString& status, const QString& message, uint64_t handle) {
    const FMaterialStatistics& s = Statistics;
    FJsonWriter w;
    w.Number("protocol", 1).String("status", status).Number("liveScene", 1).Number("navigationRevision", NavigationRevision);
    w.Bool("navigationVerified", bNavigationVerified).Bool("groundPlaced", NavigationMode == 1 && bGroundPlaced);
    w.String("navigationMode", NavigationMode == 1 ? "ground" : NavigationMode == 2 ? "model" : "flight");
    if (Camera) {
        const FVector eye = Camera->GetActorLocation();
        // Converts engine centimetres to millimetres and flips Y: an eye at (100, 30, 150) is
        // written as 1000, -300, 1500.
        w.Number("eyeXmm", eye.X * 10.0).Number("eyeYmm", eye.Y * -10.0).Number("eyeZmm", eye.Z * 10.0);
        auto component = Camera->GetCameraComponent();
        w.Bool("orthographic", component && component->ProjectionMode == ECameraProjectionMode::Orthographic);
    }
    w.Number("sceneRevision", SceneRevision).Number("sceneAttempt", SceneAttempt);
    w.Number("sceneMeshCount", double(SceneMeshActors.size())).String("sceneError", SceneError);
    w.Number("liveLighting", 1).Number("lightingRevision", LightingRevision);
    w.Number("liveLocalCount", double(LiveLocalLights.size()));
    w.Number("materialSlots", s.MaterialSlots).Number("defaultMaterialSlots", s.DefaultMaterialSlots);
    w.Number("materialSlotsRebound", s.MaterialSlotsRebound).Number("textureBindingsVerified", s.TextureBindingsVerified);
    w.Number("textureBindingsMissing", s.TextureBindingsMissing).Number("textureImagesDecoded", s.TextureImagesDecoded);
    w.Number("detailMaterialSlots", s.DetailMaterialSlots).Number("glassMaterialSlots", s.GlassMaterialSlots);
    w.Number("transmissionVerifiedSlots", s.TransmissionVerifiedSlots).Number("mirrorMaterialSlots", s.MirrorMaterialSlots);
    w.Number("verifiedMirrorSlots", s.VerifiedMirrorSlots).Number("closedPaneSlots", s.ClosedPaneSlots);
    w.Number("curvedGlassSlots", s.CurvedGlassSlots).Number("opticalShadowExemptMeshes", s.OpticalShadowExemptMeshes);
    w.Number("matchedLightCount", MatchedLightCount);
    w.Number("maxDetailStrength", s.MaxDetailStrength).Number("maxDetailOcclusion", s.MaxDetailOcclusion);
    w.Number("maxDetailParallax", s.MaxDetailParallax);
    w.Number("skyMieScatteringScale", SkyMieScatteringScale).Number("sunIlluminanceLux", SunIlluminanceLux);
    w.Number("sunShadowDiameterDegrees", SunShadowDiameterDegrees).Bool("virtualShadowMaps", VirtualShadowMapsInUse());
    w.Number("sunCascadeDistanceCm", SunCascadeDistanceCm).Number("sunShadowMinViewportWidth", SunShadowMinViewportWidth);
    w.NumberArray("sunRayDirection", {SunRayDirection.X, SunRayDirection.Y, SunRayDirection.Z});
    w.Number("exposureMinEV100", ExposureMinEV100).Number("exposureMaxEV100", ExposureMaxEV100);
    w.Bool("hardwareMirrorLighting", bHardwareMirrorLighting).Number("planarMirrorSlots", double(PlanarMirrors.size()));
    w.Number("hdrCubeSide", HdrCubemap ? HdrCubemap->Side : 0).Bool("hdrBackground", bHdrBackground);
    if (bSelfTest) {
        w.Bool("cameraMovementVerified", bCameraMovementVerified).Bool("planarProjectionVerified", bPlanarProjectionVerified);
        w.Bool("mirrorLightingConfigurationVerified", bMirrorLightingConfigurationVerified);
        w.Bool("visualProfileVerified", bVisualProfileVerified);
    }
    if (!message.isEmpty()) w.String("message", message);
    // Written as text because many JSON readers hold numbers as doubles, which lose exactness
    // above 2^53.
    if (handle) w.String("hwnd", QString::number(qulonglong(handle)));
    const std::optional<QString> text = w.Serialize();
    const QDir folder(SessionFolder);
    // A write that fails (a full disk for a moment) is lost; the session goes
    // on and its next status replaces the file.
    if (text && IPlatformFile::SaveStringToFile(*text, folder.filePath("status.pending")))
        IPlatformFile::MoveFile(folder.filePath("status.json"), folder.filePath("status.pending"));
}

void AVarnoRenderGameMode::OnSceneImported() {
    const QString scenePath = QDir(SessionFolder).filePath("scene.glb");
    const FJsonRoot root = ReadGlbJson(scenePath);
    if (!root) {
        Fail("Unreal could not read the Varno scene metadata.");
        return;
    }
    // Walking needs collision triangles, a still does not.
    if (!bStill) BeginGround(root, scenePath);
    HdrCubemap = LoadHdrCubemap(root, scenePath);
    ApplySceneMaterials(root, scenePath, false);
    std::shared_ptr<ACameraActor> imported;
    UWorld* world = GetWorld();
    // Runs after ApplySceneMaterials, so the counts describe the materials as that call left them.
    // A slot without a material counts as a default slot too. The first camera actor found is
    // taken as the imported one.
    for (const auto& actor : world->AllActors()) {
        if (auto mesh = actor->FindComponentByClass<UStaticMeshComponent>(); mesh && mesh->StaticMesh) {
            SceneMeshActors.insert(actor);
            for (int slot = 0; slot < mesh->GetNumMaterials(); ++slot) {
                ++Statistics.MaterialSlots;
                const auto material = mesh->GetMaterial(slot);
                if (!material || material == GEngine().DefaultSurfaceMaterial) ++Statistics.DefaultMaterialSlots;
            }
        }
        if (!imported) imported = std::dynamic_pointer_cast<ACameraActor>(actor);
    }
    if (Statistics.MaterialSlots == 0 || !imported || !world->GetFirstPlayerController()) {
        const QString text = "Unreal did not import both visible scene geometry and the active Varno camera.";
        Fail(SceneImportError.isEmpty() ? text : text + "\n" + SceneImportError);
        return;
    }
    // The imported camera serves only as a template: pose, projection mode, field of view and
    // orthographic width are copied to a new movable camera, which the rest of the code uses.
    Camera = world->SpawnActor<ACameraActor>(imported->GetActorTransform(), "VarnoMovableCamera");
    if (!Camera) {
        Fail("Unreal could not create the movable Varno camera.");
        return;
    }
    auto component = Camera->GetCameraComponent();
    auto source = imported->GetCameraComponent();
    component->SetMobility(EComponentMobility::Movable);
    component->ProjectionMode = source->ProjectionMode;
    component->SetFieldOfView(source->FieldOfView);
    component->OrthoWidth = source->OrthoWidth;
    // Placed before the branches below so that self-tests, stills and walkthroughs all run with
    // the same configuration.
    ApplyRenderConfiguration(root);
    // A blend time of 0 switches at once. RunSelfTests checks the view target right afterwards.
    world->GetFirstPlayerController()->SetViewTargetWithBlend(Camera, 0.0f);
    if (bSelfTest) {
        RunSelfTests();
        return;
    }
    UpdatePlanarMirror();
    if (bStill) {
        StartStillRender();
        return;
    }
    // A walkthrough whose scene the window cannot draw would stay black.
    if (const QString reason = SceneTriangleBudgetError(*world); !reason.isEmpty()) {
        Fail(reason);
        return;
    }
    UGameViewportClient* viewport = GEngine().GameViewport;
    // Stays 0 without a viewport or with the null RHI, and a walkthrough then fails because it has
    // no window to hand over.
    const uint64_t handle = viewport && !GEngine().bNullRHI ? viewport->GetNativeWindowHandle() : 0;
    if (!handle) {
        Fail("Unreal could not create the Varno walkthrough window.");
        return;
    }
    APlayerController* pc = world->GetFirstPlayerController();
    pc->bGameAndUIInput = true;
    pc->bShowMouseCursor = true;
    viewport->MouseCaptureMode = EMouseCaptureMode::NoCapture;
    WindowHandle = handle;
    // Navigation is read before the ready status is written, since that status reports the
    // navigation mode. Setting bWalkReady last keeps Tick from polling or moving the camera during
    // setup.
    ReadNavigation();
    bWalkReady = true;
    WriteStatus("ready", {}, WindowHandle);
}

void AVarnoRenderGameMode::StartStillRender() {
    UMoviePipelineQueueEngineSubsystem* queue = GEngine().MovieQueue;
    if (!queue) {
        Fail("Unreal Movie Render Queue is unavailable in the packaged build.");
        return;
    }
    Sequence = std::make_shared<ULevelSequence>();
    Sequence->Name = "VarnoStill";
    Sequence->Outer = shared_from_this();
    Sequence->Initialize();
    UMovieScene* scene = Sequence->GetMovieScene();
    scene->SetDisplayRate({24, 1});
    // 24000 ticks per second at 24 frames per second make 1000 ticks per frame, so the range 0 to
    // 1000 is exactly one frame. StillFinished relies on this when it expects a single PNG.
    scene->SetTickResolutionDirectly({24000, 1});
    scene->SetPlaybackRange(0, 1000);
    const int binding = scene->AddPossessable("Varno camera", "CameraActor");
    // Binds the camera already in the world, so the still shows the pose and projection set up in
    // OnSceneImported.
    Sequence->BindPossessableObject(binding, Camera, GetWorld());
    auto track = std::dynamic_pointer_cast<UMovieSceneCameraCutTrack>(scene->AddCameraCutTrack());
    if (!track) {
        Fail("Could not add the Varno camera cut.");
        return;
    }
    // The cut spans the whole playback range, so the one frame is seen through the bound camera.
    track->AddNewCameraCut(binding, 0)->SetRange(0, 1000);
    auto job = queue->AllocateJob(Sequence);
    if (!job) {
        Fail("Could not allocate the Unreal still job.");
        return;
    }
    UMoviePipelinePrimaryConfig* config = job->GetConfiguration();
    UMoviePipelineOutputSetting* output = config->FindOrAddOutputSetting();
    // Must stay the same folder that StillFinished searches.
    output->OutputDirectory = QDir(SessionFolder).filePath("frames");
    output->ResolutionX = 3840;
    output->ResolutionY = 2160;
    output->FileNameFormat = "Varno.{frame_number}";
    UMoviePipelineAntiAliasingSetting* aa = config->FindOrAddAntiAliasingSetting();
    // Samples per pixel are the product of both counts: 64 x 1 for the path tracer, 1 x 1 for the
    // deferred pass.
    aa->SpatialSampleCount = bPathTraced ? 64 : 1;
    aa->TemporalSampleCount = 1;
    aa->RenderWarmUpCount = 32;
    aa->EngineWarmUpCount = 32;
    aa->bRenderWarmUpFrames = true;
    if (bPathTraced) config->FindOrAddDeferredPassPathTracer();
    else config->FindOrAddDeferredPassBase();
    config->FindOrAddImageSequenceOutputPng();
    queue->OnRenderFinished.RemoveStale();
    std::weak_ptr<AVarnoRenderGameMode> weak = WeakThis();
    // Registered before RenderJob, or a render that finishes quickly could go unnoticed. The
    // rendering status is also written first, so that it cannot replace a later done or failed.
    queue->OnRenderFinished.AddUnique(shared_from_this(), "StillFinished", [weak](FMoviePipelineOutputData result) {
        if (auto self = weak.lock()) self->StillFinished(result);
    });
    WriteStatus("rendering", {}, 0);
    queue->RenderJob(job);
}

void AVarnoRenderGameMode::StillFinished(FMoviePipelineOutputData Result) {
    const QString frames = QDir(SessionFolder).filePath("frames");
    const QStringList pngs = IPlatformFile::FindFiles(frames, "*.png");
    // Success needs exactly one PNG. None, or a second one left in the folder from an earlier run,
    // counts as a failure even if the render itself succeeded.
    if (Result.bSuccess && pngs.size() == 1) {
        // The copy comes before the done status, so whoever reads done finds still.png complete.
        if (!IPlatformFile::CopyFile(QDir(SessionFolder).filePath("still.png"), QDir(frames).filePath(pngs.front()))) {
            Fail("Could not prepare the rendered file for Varno.");
            return;
        }
        WriteStatus("done", {}, 0);
        FPlatformMisc::RequestExit(false, 0);
        return;
    }
    const QString text = "Unreal did not produce one complete 4K PNG.";
    Fail(Result.Error.isEmpty() ? text : text + "\n" + Result.Error);
}
