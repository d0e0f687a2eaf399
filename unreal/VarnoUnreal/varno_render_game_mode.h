/*
 * Holds one render session as a game mode object that FEngineLoop::Run drives: BeginPlay comes
 * first, then Tick once a frame for as long as ticking is enabled and no exit is requested. Many
 * of the steps return nothing, so what they produce passes through the fields, and their order
 * matters. Objects the session has to keep alive sit in shared pointers, while lights, sky
 * components and scene actors are observed through weak ones. The ground takes a path of its own:
 * it is built on a worker, waits in PendingGround as a future, and reaches Ground when it is
 * joined.
 */
#pragma once

#include "unreal/VarnoUnreal/daylight_model.h"
#include "unreal/VarnoUnreal/planar_mirror.h"
#include "unreal/VarnoUnreal/varno_ground.h"
#include "unreal/engine/game_framework.h"
#include "unreal/engine/movie_pipeline.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <set>
#include <vector>

// Declarations suffice here, since one is used by reference and the other as a return type. Code
// that defines or calls MapGltfMaterial needs the full types.
struct FGltfSceneView;
struct FMaterialMapping;

template <class T>
using TSharedPtr = std::shared_ptr<T>;
using FJsonRoot = std::shared_ptr<QJsonObject>;

// Weak references to actors, compared by the actor they name.
struct FWeakActorLess {
    // Ordering by owner does not depend on the actor being alive, so an expired reference keeps
    // its place in the set and can still be found and erased. Comparing the locked pointers would
    // change the order whenever an actor died and corrupt the set.
    bool operator()(const std::weak_ptr<AActor>& a, const std::weak_ptr<AActor>& b) const {
        return a.owner_before(b);
    }
};
using FWeakActorSet = std::set<std::weak_ptr<AActor>, FWeakActorLess>;

// Status counters of the material pass.
struct FMaterialStatistics {
    int32_t MaterialSlots = 0;
    int32_t DefaultMaterialSlots = 0;
    int32_t MaterialSlotsRebound = 0;
    int32_t TextureBindingsVerified = 0;
    int32_t TextureBindingsMissing = 0;
    int32_t TextureImagesDecoded = 0;
    int32_t DetailMaterialSlots = 0;
    int32_t GlassMaterialSlots = 0;
    int32_t TransmissionVerifiedSlots = 0;
    int32_t MirrorMaterialSlots = 0;
    int32_t VerifiedMirrorSlots = 0;
    int32_t ClosedPaneSlots = 0;
    int32_t CurvedGlassSlots = 0;
    int32_t OpticalShadowExemptMeshes = 0;
    float MaxDetailStrength = 0.0f;
    float MaxDetailOcclusion = 0.0f;
    float MaxDetailParallax = 0.0f;
};

// The renderer's one session: imports the session's scene, dresses it, and
// renders a still or runs the walkthrough, reporting in "status.json".
class AVarnoRenderGameMode : public AGameModeBase {
public:
    AVarnoRenderGameMode();
    ~AVarnoRenderGameMode() override;
    // Runs to its end before the first frame, so tasks posted from here wait for the first
    // TickFrame. Its duration is not part of the first DeltaSeconds.
    void BeginPlay() override;
    // Posted tasks and the movie queue have already had their turn in the same frame. DeltaSeconds
    // is the measured time since the previous frame without an upper limit, so one slow frame
    // gives a large step.
    void Tick(float DeltaSeconds) override;
    void StillFinished(FMoviePipelineOutputData Result);

    void WriteStatus(const QString& Status, const QString& Message, uint64_t Handle);
    void OnSceneImported();
    void StartStillRender();
    void ReadNavigation();
    // False when the input step ended the session.
    bool HandleInput(float DeltaSeconds);
    void OrbitCamera(std::array<int32_t, 2> Delta, bool bPan, double Zoom);
    void MoveCamera(float FrameSeconds, int Forward, int Right, int Up, bool bRun, std::array<int32_t, 2> Delta);
    void WalkOnGround(const FVector& Offset);
    bool PlaceOnGround();
    bool RunStairTest();
    void RunSelfTests();
    // Being const, it cannot set bPlanarProjectionVerified itself; the result has to be stored by
    // its caller.
    bool VerifyPlanarProjection() const;
    void ApplyRenderConfiguration(const FJsonRoot& Root);
    void PollSessionFiles();
    bool ApplyLightingUpdate(const QJsonObject& Document);
    void PollSceneUpdate();
    void ApplySceneUpdate(const FJsonRoot& Root, const QString& GlbPath, bool bGeometry, bool bEnvironment,
                          const QString& ImportError = {});
    void FinishSceneUpdate(bool bSuccess, const QString& Message);
    // The actor comes as a raw pointer, while the actor sets hold weak references. These have to
    // be taken from the actor's existing owner, because a second shared_ptr made from the raw
    // pointer would delete the actor twice.
    void OnSceneUpdateActorSpawned(AActor* Actor);
    void SetupSkyLightAndEnvironment(const QJsonObject& RenderConfiguration, bool bVisibleSun);
    std::shared_ptr<UTextureCube> LoadHdrCubemap(const FJsonRoot& Root, const QString& GlbPath);
    std::shared_ptr<FVarnoGround> BuildGround(const FJsonRoot& Root, const QString& GlbPath);
    // BuildGround on a worker; CollisionGround joins it into Ground.
    void BeginGround(const FJsonRoot& Root, const QString& GlbPath);
    // Returns a reference to a shared pointer, not a share in the ground. Copy it before any step
    // that may replace the ground.
    const std::shared_ptr<FVarnoGround>& CollisionGround();
    void ApplySceneMaterials(const FJsonRoot& Root, const QString& GlbPath, bool bOnlyPending);
    FMaterialMapping MapGltfMaterial(FGltfSceneView& View, const QJsonObject& Material);
    void UpdatePlanarMirror();
    void ApplyDaylightPostProcess(double SunIlluminance, const FFixedExposure& Exposure, double WhiteBalance, bool bSetup);

    // Reflected object pointers.
    std::shared_ptr<UTextureCube> HdrCubemap;
    std::shared_ptr<ASceneCapture2D> MirrorCapture;
    std::shared_ptr<UMaterialInstanceDynamic> LitMirrorMaterial;
    std::shared_ptr<UMaterialInterface> ActiveMirrorSourceMaterial;
    std::shared_ptr<ACameraActor> Camera;
    std::shared_ptr<ULevelSequence> Sequence;

    QString SessionFolder;
    // Why the scene import read nothing of the file, when the importer says.
    QString SceneImportError;
    bool bStill = false;
    bool bPathTraced = false;
    bool bWalkReady = false;
    int32_t NavigationMode = 0;
    std::shared_ptr<FVarnoGround> Ground;
    FVector OrbitTarget;
    double OrbitDistance = 100.0;
    double EyeHeight = 1600.0;
    double StepHeight = 220.0;
    double FloorLevel = 0.0;
    double WalkSpeed = 1200.0;
    int32_t NavigationRevision = 0;
    bool bGroundPlaced = false;
    bool bNavigationVerified = false;
    FMaterialStatistics Statistics;
    bool bSelfTest = false;
    bool bCameraMovementVerified = false;
    bool bPlanarProjectionVerified = false;
    bool bMirrorLightingConfigurationVerified = false;
    bool bVisualProfileVerified = false;
    int32_t MatchedLightCount = 0;
    bool bHardwareMirrorLighting = false;
    float SkyMieScatteringScale = 0.0f;
    float SunIlluminanceLux = 0.0f;
    float SunShadowDiameterDegrees = 0.0f;
    float SunCascadeDistanceCm = 0.0f;
    int32_t SunShadowMinViewportWidth = 0;
    FVector SunRayDirection;
    float ExposureMinEV100 = 0.0f;
    float ExposureMaxEV100 = 0.0f;
    bool bHdrBackground = false;
    uint64_t WindowHandle = 0;
    std::array<int32_t, 2> LastCursor{0, 0};
    bool bDragging = false;
    int32_t LightingRevision = 0;
    double NextSessionPoll = 0.0;
    // Observed, not owned: lock() gives null once the last owner lets go, so test the result at
    // each use.
    std::weak_ptr<ULightComponent> SunLight;
    std::weak_ptr<USkyAtmosphereComponent> SkyAtmosphere;
    std::weak_ptr<USkyLightComponent> SkyLight;
    std::weak_ptr<UMaterialInstanceDynamic> EnvironmentMaterial;
    std::weak_ptr<AStaticMeshActor> EnvironmentSphere;
    std::vector<std::weak_ptr<ULightComponent>> LiveLocalLights;
    int32_t SceneRevision = 0;
    int32_t SceneAttempt = 0;
    int32_t PendingSceneRevision = 0;
    QString SceneError;
    bool bSceneTest = false;
    FTransform SceneTestCameraTransform;
    std::vector<FPlanarMirror> PlanarMirrors;
    // The -1 names no element of PlanarMirrors, so check the index before using it, and again
    // after the list is rebuilt.
    int32_t ActiveMirrorIndex = -1;
    FTransform MirrorCaptureTransform;
    int32_t MirrorRefreshFrames = 0;
    // An entry does not leave the set when its actor dies; walking the set has to allow for lock()
    // giving null.
    FWeakActorSet SceneMeshActors;
    FWeakActorSet PendingSceneMeshActors;
    FDelegateHandle SceneSpawnHandle = 0;
    // A future hands over its value once and is invalid afterwards, so valid() has to be tested
    // before joining. If it comes from std::async, overwriting or destroying it blocks until the
    // worker ends.
    std::future<std::shared_ptr<FVarnoGround>> PendingGround;

private:
    void Fail(const QString& Message);
    // For callbacks that may outlive the session: they lock the reference and stop if it is empty,
    // where a captured this would dangle. It depends on a shared_ptr owning the game mode, as in
    // FEngineLoop::Run, so it is of no use in the constructor.
    std::weak_ptr<AVarnoRenderGameMode> WeakThis();
};

class UVarnoBuildMaterialsCommandlet : public UObject {
public:
    ~UVarnoBuildMaterialsCommandlet() override = default;
};
