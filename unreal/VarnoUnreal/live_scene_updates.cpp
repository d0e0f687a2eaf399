/*
 * Replaces the geometry or environment of a running scene with an update found in the session
 * folder. Polling checks the request and its glb, imports any meshes and collects the spawned
 * actors hidden; the finished import returns to the game thread, where the update is checked again
 * and swapped in. While PendingSceneRevision is set, no second update is taken. The checks that
 * can refuse an update run before the old actors are destroyed, and success and refusal both end
 * in FinishSceneUpdate.
 */
#include "unreal/VarnoUnreal/glb_json_reader.h"
#include "unreal/VarnoUnreal/gltf_scene_view.h"
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/engine_services.h"
#include "unreal/engine/interchange.h"
#include "unreal/engine/scene_renderer.h"

#include <QDir>
#include <QJsonArray>

#include <cmath>

std::shared_ptr<UTextureCube> AVarnoRenderGameMode::LoadHdrCubemap(const FJsonRoot& root, const QString& path) {
    if (!root) return nullptr;
    const QJsonObject c = (*root)["extras"].toObject()["varnoHdrCubemap"].toObject();
    const double side = JsonNumberOr(c, "side", 0);
    // The floor test stands before the bit test because the cast to int drops a fraction: 64.5
    // would pass as 64. A missing side reads as 0 and is refused here.
    if (side < 16 || side > 512 || side != std::floor(side) || (int(side) & (int(side) - 1)) != 0) return nullptr;
    // A cube has six faces, so 48 leaves eight bytes per texel: a side of 16 needs 16 * 16 * 48 =
    // 12288 bytes.
    const qint64 expected = qint64(side) * qint64(side) * 48;
    FGltfSceneView view(*root, path);
    const QByteArray bytes = view.ReadBufferView(int(JsonNumberOr(c, "bufferView", -1)), expected);
    if (bytes.size() != expected) return nullptr;
    auto cube = std::make_shared<UTextureCube>();
    cube->Name = "VarnoHdrCubemap";
    cube->Side = int(side);
    cube->HalfTexels.assign(bytes.begin(), bytes.end());
    cube->SRGB = false;
    cube->NeverStream = true;
    cube->UpdateResource();
    return cube;
}

void AVarnoRenderGameMode::PollSceneUpdate() {
    if (PendingSceneRevision != 0) return;
    const QString path = QDir(SessionFolder).filePath("scene-update.json");
    QString text;
    if (!IPlatformFile::FileExists(path) || !IPlatformFile::LoadFileToString(text, path)) return;
    const auto doc = ParseJsonObject(text);
    if (!doc) return;
    const QJsonValue rv = (*doc)["revision"];
    const double r = rv.toDouble(0);
    // The range is tested before the cast below, since converting a double outside int32 is
    // undefined. A revision at or below SceneAttempt counts as already tried and is ignored.
    if (!rv.isDouble() || r != std::floor(r) || r < -2147483648.0 || r > 2147483647.0 || r <= SceneAttempt) return;
    PendingSceneRevision = int32_t(r);
    const QString glb = QDir(SessionFolder).filePath(QString("update-%1.glb").arg(PendingSceneRevision));
    const FJsonRoot root = ReadGlbJson(glb);
    const QJsonObject extras = root ? (*root)["extras"].toObject() : QJsonObject();
    // The glb must repeat the revision from its file name, so one written for another update is
    // refused. At least one flag must be true, and an update of the environment alone must bring
    // an empty mesh list. Testing root first protects the later terms, which dereference it.
    const bool valid = root && (*root)["extras"].isObject() && JsonNumberOr(extras, "varnoUpdate", 0) == PendingSceneRevision &&
                       extras["geometry"].isBool() && extras["environment"].isBool() &&
                       (extras["geometry"].toBool() || extras["environment"].toBool()) && (*root)["meshes"].isArray() &&
                       (extras["geometry"].toBool() || (*root)["meshes"].toArray().isEmpty()) && !root->contains("cameras") &&
                       !root->contains("extensions") && extras["renderConfiguration"].isObject();
    if (!valid) {
        FinishSceneUpdate(false, "Invalid scene update");
        return;
    }
    const bool environment = extras["environment"].toBool();
    // Without meshes there is nothing to import. With the geometry flag set this empties the
    // scene: zero meshes match zero pending actors, and the old actors go once the other checks
    // pass.
    if ((*root)["meshes"].toArray().isEmpty()) {
        ApplySceneUpdate(root, glb, extras["geometry"].toBool(), environment);
        return;
    }
    UInterchangeManager& manager = UInterchangeManager::GetInterchangeManager();
    auto source = manager.CreateSourceData(glb);
    if (!source) {
        FinishSceneUpdate(false, "Missing scene file");
        return;
    }
    std::weak_ptr<AVarnoRenderGameMode> weak = std::static_pointer_cast<AVarnoRenderGameMode>(shared_from_this());
    // The handler is in place before the import starts, so that no spawned actor is missed. It
    // holds the game mode weakly, so a running import does not keep it alive.
    SceneSpawnHandle = GetWorld()->AddOnActorSpawnedHandler([weak](AActor* actor) {
        if (auto self = weak.lock()) self->OnSceneUpdateActorSpawned(actor);
    });
    FImportAssetParameters parameters;
    parameters.bIsAutomated = true;
    parameters.bReplaceExisting = true;
    parameters.ImportLevel = GetWorld();
    auto result = manager.ImportSceneAsync(QString("/Game/VarnoLiveUpdate_%1").arg(PendingSceneRevision), source, parameters);
    std::weak_ptr<FImportResult> imported = result;
    result->OnDone([weak, root, glb, environment, imported] {
        const auto done = imported.lock();
        const QString importError = done ? done->Error : QString();
        // The swap changes actors and materials, which is game thread work, so the error text is
        // copied out and the rest is posted there. The spawn handler is removed before the swap,
        // so that actors spawned by it are not taken for imported meshes.
        FGameThreadTasks::Post([weak, root, glb, environment, importError] {
            auto self = weak.lock();
            if (!self) return;
            self->GetWorld()->RemoveOnActorSpawnedHandler(self->SceneSpawnHandle);
            self->ApplySceneUpdate(root, glb, true, environment, importError);
        });
    });
}

void AVarnoRenderGameMode::OnSceneUpdateActorSpawned(AActor* actor) {
    if (!actor || !actor->FindComponentByClass<UStaticMeshComponent>()) return;
    actor->SetActorHiddenInGame(true);
    PendingSceneMeshActors.insert(actor->weak_from_this());
}

void AVarnoRenderGameMode::ApplySceneUpdate(const FJsonRoot& root, const QString& path, bool geometry, bool environment,
                                            const QString& importError) {
    const QJsonObject config = (*root)["extras"].toObject()["renderConfiguration"].toObject();
    std::shared_ptr<UTextureCube> cube;
    // The cubemap is read first, so that bad HDR data refuses the whole update before any geometry
    // changes. A hdrEnvironment of 0 leaves cube null, which is accepted as an environment without
    // HDR.
    if (environment) {
        const double hdr = JsonNumberOr(config, "hdrEnvironment", 0);
        if (hdr != 0) {
            cube = LoadHdrCubemap(root, path);
            if (!cube) {
                FinishSceneUpdate(false, "Invalid HDR data");
                return;
            }
        }
    }
    if (geometry) {
        const QJsonArray meshes = (*root)["meshes"].toArray();
        int primitives = 0;
        for (const QJsonValue& m : meshes) {
            const QJsonArray p = m.toObject()["primitives"].toArray();
            if (!m.isObject() || p.isEmpty()) {
                FinishSceneUpdate(false, "Invalid scene mesh");
                return;
            }
            primitives += int(p.size());
        }
        // One actor is expected per mesh: three meshes with two collected actors are refused.
        if (PendingSceneMeshActors.size() != std::size_t(meshes.size())) {
            // A file the importer refused says why under the update's own text.
            const QString incomplete = "Incomplete mesh import";
            FinishSceneUpdate(false, importError.isEmpty() ? incomplete : incomplete + "\n" + importError);
            return;
        }
        // The scene as the swap would leave it, which the window must still draw.
        const QString overBudget = SceneTriangleBudgetError(*GetWorld(), [this](const AActor& actor) {
            const std::weak_ptr<AActor> weak = std::const_pointer_cast<AActor>(actor.shared_from_this());
            // New actors count although they are still hidden, and the ones they replace are left
            // out although they are still visible.
            if (PendingSceneMeshActors.count(weak)) return true;
            return !actor.bHiddenInGame && !SceneMeshActors.count(weak);
        });
        if (!overBudget.isEmpty()) {
            FinishSceneUpdate(false, overBudget);
            return;
        }
        auto ground = BuildGround(root, path);
        if (!ground) {
            FinishSceneUpdate(false, "Invalid navigation geometry");
            return;
        }
        // ApplySceneMaterials adds to both members, so they start empty for the new actors and are
        // put back if the check below fails. The old mirror list must return unchanged because
        // ActiveMirrorIndex still points into it.
        const FMaterialStatistics saved = Statistics;
        const std::vector<FPlanarMirror> savedMirrors = PlanarMirrors;
        Statistics = {};
        PlanarMirrors.clear();
        for (const auto& weak : PendingSceneMeshActors)
            if (auto a = weak.lock())
                if (auto c = a->FindComponentByClass<UStaticMeshComponent>(); c && c->StaticMesh) Statistics.MaterialSlots += c->GetNumMaterials();
        ApplySceneMaterials(root, path, true);
        // Three counts must agree: meshes with two and one primitives need three material slots,
        // and all three must have received a new instance.
        if (primitives != Statistics.MaterialSlots || primitives != Statistics.MaterialSlotsRebound || Statistics.TextureBindingsMissing != 0) {
            Statistics = saved;
            PlanarMirrors = savedMirrors;
            FinishSceneUpdate(false, "Incomplete material or texture import");
            return;
        }
        // The index refers to the list just replaced, so it is dropped before UpdatePlanarMirror
        // runs. The source material need not be put back, as its mesh is destroyed below.
        ActiveMirrorIndex = -1;
        ActiveMirrorSourceMaterial.reset();
        if (MirrorCapture) MirrorCapture->Destroy();
        MirrorCapture.reset();
        LitMirrorMaterial.reset();
        for (const auto& weak : SceneMeshActors)
            if (auto a = weak.lock()) a->Destroy();
        SceneMeshActors = std::move(PendingSceneMeshActors);
        // FinishSceneUpdate destroys whatever is left in this set, and a moved-from container has
        // no promised content, so it is emptied explicitly.
        PendingSceneMeshActors.clear();
        // A first build still running is waited for and dropped: it would replace this ground.
        PendingGround = {};
        Ground = ground;
        if (NavigationMode == 1) bGroundPlaced = PlaceOnGround();
        for (const auto& weak : SceneMeshActors)
            if (auto a = weak.lock()) a->SetActorHiddenInGame(false);
        const bool hardware = (Statistics.GlassMaterialSlots > 0 || Statistics.MirrorMaterialSlots > 0) && IsRayTracingEnabled() &&
                              GEngine().bDeviceSupportsRayTracing && IConsoleManager::Get().FindConsoleVariable("r.Lumen.HardwareRayTracing") &&
                              IConsoleManager::Get().FindConsoleVariable("r.Lumen.HardwareRayTracing")->GetInt() != 0;
        bHardwareMirrorLighting = hardware && Statistics.MirrorMaterialSlots >= 1;
        if (hardware) IConsoleManager::Get().Register("r.Lumen.HardwareRayTracing.LightingMode", "0").Set("2", ECVarSetBy::ProjectSetting);
        FPostProcessSettings& pp = Camera->GetCameraComponent()->PostProcessSettings;
        // The third argument turns the override on or off. These keys are written whatever the
        // scene holds, so an update without glass or mirrors also clears the overrides of the
        // scene before it.
        pp.Set("LumenFrontLayerTranslucencyReflections", 0, Statistics.GlassMaterialSlots > 0);
        pp.Set("LumenReflectionsScreenTraces", 0, bHardwareMirrorLighting);
        pp.Set("LumenMaxReflectionBounces", JsonNumberOr(config, "previewQuality", 0) >= 2 ? 2 : 1, hardware);
        pp.Set("LumenMaxRefractionBounces", 2, hardware && Statistics.GlassMaterialSlots > 0);
    }
    if (environment) {
        if (auto sphere = EnvironmentSphere.lock()) sphere->Destroy();
        if (auto sky = SkyLight.lock())
            if (auto owner = sky->GetOwner()) owner->Destroy();
        SkyLight.reset();
        EnvironmentSphere.reset();
        EnvironmentMaterial.reset();
        bHdrBackground = false;
        HdrCubemap = cube;
        auto sun = SunLight.lock();
        const bool visibleSun = sun && sun->IsVisible();
        // A visible sun drives the atmosphere when there is no HDR cubemap, so HdrCubemap has to
        // be assigned before this line.
        if (sun) sun->SetAtmosphereSunLight(visibleSun && !HdrCubemap);
        SetupSkyLightAndEnvironment(config, visibleSun);
        FPostProcessSettings& pp = Camera->GetCameraComponent()->PostProcessSettings;
        pp.Set("LumenSkylightLeaking", 0.1, bool(HdrCubemap));
        pp.Set("LumenFullSkylightLeakingDistance", 120, bool(HdrCubemap));
    }
    // With a still camera and this counter at 0, UpdatePlanarMirror would return early and leave
    // the old scene in the reflection.
    MirrorRefreshFrames = 32;
    UpdatePlanarMirror();
    FinishSceneUpdate(true, {});
}

void AVarnoRenderGameMode::FinishSceneUpdate(bool success, const QString& message) {
    // After a successful swap the set is empty; after a refusal it holds the hidden imports, which
    // are discarded here.
    for (const auto& weak : PendingSceneMeshActors)
        if (auto a = weak.lock()) a->Destroy();
    PendingSceneMeshActors.clear();
    // A refused revision counts as tried too: if 7 fails, a later request needs at least 8, while
    // SceneRevision stays at the last one applied. Both copies must precede the reset to 0.
    SceneAttempt = PendingSceneRevision;
    if (success) SceneRevision = PendingSceneRevision;
    PendingSceneRevision = 0;
    SceneError = message;
    if (!success) LogMessage("LogVarno", ELogVerbosity::Warning, QString("Scene update %1 not applied: %2").arg(SceneAttempt).arg(message));
    IPlatformFile::DeleteFile(QDir(SessionFolder).filePath("scene-update.json"));
    if (!bSceneTest) {
        WriteStatus("ready", message, WindowHandle);
        return;
    }
    // The test passes when the update was applied, the camera did not move, and meshes, an HDR
    // cubemap, rebound slots and verified textures are all present.
    const bool kept = success && !SceneMeshActors.empty() && Camera && Camera->GetActorTransform().Equals(SceneTestCameraTransform, 0.0001) &&
                      HdrCubemap && Statistics.MaterialSlotsRebound > 0 && Statistics.TextureBindingsVerified > 0;
    if (kept) {
        WriteStatus("verified", {}, 0);
        FPlatformMisc::RequestExit(false, 0);
    } else {
        WriteStatus("failed", "Live scene test failed: " + message, 0);
        FPlatformMisc::RequestExitWithStatus(false, 1);
    }
}
