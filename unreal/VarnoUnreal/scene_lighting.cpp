/*
 * Sets up sun, sky, local lights and exposure, first from the scene's own JSON and later from
 * session updates. ApplyRenderConfiguration pairs the world's lights with the named glTF lights,
 * then creates the sky and derives the exposure from the resulting sun. PollSessionFiles later
 * passes lighting.json to ApplyLightingUpdate, which reworks the same lights in place. Both paths
 * share ComputeDaylightTerms, ApplyDaylightPostProcess and weak references to the lights, which
 * may have expired and must be locked before use. The camera and the glass and mirror counts must
 * be ready before the first pass.
 */
#include "unreal/VarnoUnreal/gltf_scene_view.h"
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/engine_services.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {
constexpr double kPi = 3.14159265358979323846;
QJsonObject objectField(const QJsonObject& o, const QString& key) { return o.value(key).toObject(); }
// A value of another type, such as 1 or "true", counts as missing and gives the fallback.
bool flag(const QJsonObject& o, const QString& key, bool fallback) {
    return o.value(key).isBool() ? o.value(key).toBool() : fallback;
}
void setCVar(const QString& name, const QString& value) {
    IConsoleManager::Get().Register(name, "0").Set(value, ECVarSetBy::ProjectSetting);
}
double cvar(const QString& name) {
    IConsoleVariable* v = IConsoleManager::Get().FindConsoleVariable(name);
    // An unknown variable reads as 0, so the callers' comparisons treat it like one that is
    // switched off.
    return v ? v->GetFloat() : 0.0;
}
// A finite vector of three numbers, each at most 1e8 in magnitude.
std::optional<FVector> vector3(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 3) return std::nullopt;
    double c[3];
    for (int i = 0; i < 3; ++i) {
        if (!a[i].isDouble() || !std::isfinite(a[i].toDouble()) || std::abs(a[i].toDouble()) > 1e8) return std::nullopt;
        c[i] = a[i].toDouble();
    }
    return FVector{c[0], c[1], c[2]};
}
}  // namespace

// Writes the values on each call but turns on most override switches only with setup. Later
// updates pass false and rely on the switches set by the first pass.
void AVarnoRenderGameMode::ApplyDaylightPostProcess(double sun, const FFixedExposure& exposure, double white, bool setup) {
    if (!Camera) return;
    FPostProcessSettings& pp = Camera->GetCameraComponent()->PostProcessSettings;
    const bool bright = sun >= 5000.0;
    pp.Values["WhiteTemp"] = white;
    // Equal minimum and maximum pin the exposure, so brightness doesn't drift as the camera turns.
    pp.Values["AutoExposureMinBrightness"] = pp.Values["AutoExposureMaxBrightness"] = float(exposure.EV100);
    pp.Values["AutoExposureBias"] = float(exposure.BiasEV);
    pp.Values["LocalExposureHighlightContrastScale"] = bright ? 0.76 : 0.9;
    pp.Values["BloomIntensity"] = bright ? 0.12 : 0.22;
    pp.Values["BloomThreshold"] = 2.0;
    pp.Values["FilmWhiteClip"] = 0.0;
    // These two overrides follow the sun on each call, so an update that dims it below 5000 lux
    // switches them off again.
    pp.Overrides["BloomThreshold"] = pp.Overrides["FilmWhiteClip"] = bright;
    if (setup) {
        for (const char* key : {"WhiteTemp", "AutoExposureMethod", "AutoExposureMinBrightness", "AutoExposureMaxBrightness",
                                "AutoExposureBias", "LocalExposureHighlightContrastScale", "LocalExposureShadowContrastScale",
                                "BloomIntensity", "MotionBlurAmount"})
            pp.Overrides[key] = true;
        pp.Values["AutoExposureMethod"] = 1;  // histogram
        pp.Values["LocalExposureShadowContrastScale"] = 0.87;
        pp.Values["MotionBlurAmount"] = 0;
        Camera->GetCameraComponent()->PostProcessBlendWeight = 1.0;
    }
    ExposureMinEV100 = ExposureMaxEV100 = float(exposure.EV100);
}

// The order matters: the light loop sets the sun strength and Mie scale that the atmosphere, the
// sky light and the exposure use afterwards. The root must not be null.
void AVarnoRenderGameMode::ApplyRenderConfiguration(const FJsonRoot& root) {
    const QJsonObject config = objectField(objectField(*root, "extras"), "renderConfiguration");
    const bool high = JsonNumberOr(config, "previewQuality", 0) >= 2;
    const bool highRT = high && IsRayTracingEnabled();
    FQualityLevels levels = Scalability::GetQualityLevels();
    // Path tracing takes level 4, high quality with ray tracing takes 3, and the rest take 2.
    // ResolutionQuality is set afterwards so that the preset doesn't replace it.
    levels.SetFromSingleQualityLevel(bPathTraced ? 4 : highRT ? 3 : 2);
    levels.ResolutionQuality = bStill || high ? 100.0f : 90.0f;
    Scalability::SetQualityLevels(levels);
    const bool qualifies = IsRayTracingEnabled() && GEngine().bDeviceSupportsRayTracing;
    // Hardware tracing is only asked for when the scene has glass or mirrors to show for it, and
    // not when path tracing already does the work.
    const bool lumenHardware = (Statistics.GlassMaterialSlots > 0 || Statistics.MirrorMaterialSlots > 0) && !bPathTraced &&
                               qualifies && cvar("r.Lumen.HardwareRayTracing") != 0;
    bHardwareMirrorLighting = lumenHardware && Statistics.MirrorMaterialSlots > 0;
    if ((highRT && qualifies) || lumenHardware) setCVar("r.Lumen.HardwareRayTracing.LightingMode", "2");

    const QJsonArray lights = objectField(objectField(*root, "extensions"), "KHR_lights_punctual")["lights"].toArray();
    // A vector keeps the file's order, which the search for directional lights relies on to take
    // the first free name.
    std::vector<std::pair<QString, QJsonObject>> names;  // array order
    for (const QJsonValue& l : lights)
        if (l.toObject()["name"].isString()) names.emplace_back(l.toObject()["name"].toString(), l.toObject()["extras"].toObject());
    auto nameIndex = [&](const QString& n) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].first.compare(n, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    };
    std::vector<std::pair<QString, FVector>> positions;
    for (const QJsonValue& nv : (*root)["nodes"].toArray()) {
        const QJsonObject node = nv.toObject();
        const QJsonValue li = objectField(objectField(node, "extensions"), "KHR_lights_punctual")["light"];
        const QJsonArray t = node["translation"].toArray();
        // Nodes without a name, a valid light index or a full translation are left out, so their
        // lights can't be matched by position.
        if (!li.isDouble() || li.toInt(-1) < 0 || li.toInt(-1) >= lights.size() || !node["name"].isString() || t.size() != 3) continue;
        if (lights[li.toInt()].toObject()["type"].toString().compare("directional", Qt::CaseInsensitive) == 0) continue;
        // Converts metres with Y up to centimetres with Z up: [1, 2, 3] becomes (100, 300, 200).
        positions.emplace_back(node["name"].toString(), FVector{100 * t[0].toDouble(), 100 * t[2].toDouble(), 100 * t[1].toDouble()});
    }
    std::set<QString> matched;
    // Names are compared in lower case, so a glTF light is used once even if the spelling differs
    // in case.
    auto isMatched = [&](const QString& n) { return matched.count(n.toLower()) > 0; };
    const bool shadows = flag(config, "shadows", true);
    const double cloud = std::clamp(JsonNumberOr(config, "cloudCover", 0.15), 0.0, 1.0);
    const double turbidity = std::clamp(JsonNumberOr(config, "skyTurbidity", 2.5), 1.0, 10.0);
    const double elevation = FoldSunElevation(JsonNumberOr(config, "sunElevation", 50));
    const double softness = JsonNumberOr(config, "shadowSoftness", 1.5);
    const bool localShadows = flag(config, "localShadows", true);
    bool sunFound = false;
    LiveLocalLights.clear();
    for (const auto& light : GetWorld()->ActorsOf<ALight>()) {
        auto component = light->GetLightComponent();
        if (!component) continue;
        QString chosen;
        // The actor's own name comes first if it is still free. Failing that, point and spot
        // lights are matched by position and directional lights by file order.
        if (nameIndex(light->GetName()) >= 0 && !isMatched(light->GetName())) chosen = light->GetName();
        else if (component->IsPointOrSpot()) {
            // The distances are squared, so 0.25 means within half a centimetre. The nearest
            // unused light inside that range wins.
            double best = 0.25;
            for (const auto& [n, p] : positions) {
                const double d = (p - light->GetActorLocation()).SizeSquared();
                if (d < best && !isMatched(n)) best = d, chosen = n;
            }
        } else if (component->Kind == ELightKind::Directional) {
            // A directional light can't be told apart by its position, so it takes the first
            // unused name that doesn't belong to a placed light.
            for (const auto& entry : names) {
                const QString& n = entry.first;
                const bool positional = std::any_of(positions.begin(), positions.end(),
                                                    [&](const auto& p) { return p.first.compare(n, Qt::CaseInsensitive) == 0; });
                if (!positional && !isMatched(n)) {
                    chosen = n;
                    break;
                }
            }
        }
        QJsonObject extras;
        bool isNamed = false;
        // A name found by position comes from a node, so it brings extras only if a light entry
        // has the same name. Otherwise the light keeps the defaults.
        if (const int i = nameIndex(chosen); !chosen.isEmpty() && i >= 0) {
            matched.insert(chosen.toLower());
            extras = names[std::size_t(i)].second;
            isNamed = true;
        }
        component->SetMobility(EComponentMobility::Movable);
        component->SetCastShadows(shadows);
        if (component->Kind == ELightKind::Directional) {
            // With several directional lights, the last one visited becomes SunLight and sets the
            // sun values used later.
            SunLight = component;
            sunFound = true;
            // The atmosphere's sun is switched off when a panorama is loaded, since the panorama
            // then supplies the sky.
            component->SetAtmosphereSunLight(!HdrCubemap);
            const double radius = isNamed ? JsonNumberOr(extras, "angularRadius", 0.27) : 0.27;
            // The terms are computed from the light's original intensity, which SetIntensity then
            // replaces. Running this again on the same light would start from the already adjusted
            // value.
            const FDaylightTerms terms = ComputeDaylightTerms(component->Intensity, radius, cloud, turbidity, elevation, softness);
            component->SetLightSourceAngle(terms.SunSourceAngle);
            component->SetLightSourceSoftAngle(terms.SunSoftSourceAngle);
            component->SetIntensity(float(terms.SunIlluminanceLux));
            SunShadowDiameterDegrees = float(terms.SunSourceAngle);
            SunIlluminanceLux = float(component->Intensity);
            SunRayDirection = component->GetForwardVector();
            SkyMieScatteringScale = float(terms.SkyMieScatteringScale);
            // This distance only matters for ordinary dynamic shadows, so it is skipped for
            // virtual shadow maps, path tracing and a null RHI.
            if (shadows && SunIlluminanceLux > 0 && !bPathTraced && !VirtualShadowMapsInUse() && !GEngine().bNullRHI) {
                FBox bounds;
                for (const auto& a : GetWorld()->AllActors())
                    if (auto m = a->FindComponentByClass<UStaticMeshComponent>(); m && m->StaticMesh) bounds.Include(m->Bounds());
                if (bounds.IsValid) {
                    // Covers the scene's extent plus the way from the camera to its centre, with
                    // 35 percent to spare. An extent of 500 and an offset of 1000 give 2025 cm.
                    // The minimum on the next line keeps a shorter distance already set on the
                    // light.
                    const double d = std::max(1.35 * (bounds.GetExtent().Size() + (bounds.GetCenter() - Camera->GetActorLocation()).Size()), 1600.0);
                    component->SetDynamicShadowDistanceMovableLight(std::min(d, component->DynamicShadowDistanceMovableLight));
                    SunCascadeDistanceCm = float(component->DynamicShadowDistanceMovableLight);
                }
            }
        } else if (component->IsPointOrSpot()) {
            // Unnamed lights are listed too, so ApplyLightingUpdate can reuse or remove them.
            LiveLocalLights.push_back(component);
            component->SetCastShadows(shadows && localShadows);
            if (isNamed) {
                // Converts millimetres to centimetres, with a cap of 100. A value of 50 gives a
                // source radius of 5 and a soft radius of 0.75.
                const double r = std::clamp(JsonNumberOr(extras, "sourceRadiusMm", 0) / 10.0, 0.0, 100.0);
                component->SetSourceRadius(r);
                component->SetSoftSourceRadius(0.15 * r);
            }
        }
    }
    MatchedLightCount = int32_t(matched.size());
    // The minimum keeps a bias that is already lower, and the maxima below keep counts that are
    // already higher, so these lines can raise shadow quality but don't reduce it.
    if (shadows && SunIlluminanceLux > 0 && !bPathTraced && VirtualShadowMapsInUse()) {
        setCVar("r.Shadow.Virtual.ResolutionLodBiasDirectional",
                QString::asprintf("%g", std::min(cvar("r.Shadow.Virtual.ResolutionLodBiasDirectional"), bStill ? -1.0 : -0.5)));
        const int width = int(std::max(cvar("r.Shadow.Virtual.Clipmap.MinCameraViewportWidth"), high ? 3840.0 : 3200.0));
        setCVar("r.Shadow.Virtual.Clipmap.MinCameraViewportWidth", QString::number(width));
        SunShadowMinViewportWidth = int32_t(cvar("r.Shadow.Virtual.Clipmap.MinCameraViewportWidth"));
        if (bStill) {
            setCVar("r.Shadow.Virtual.SMRT.RayCountDirectional", QString::number(std::max(cvar("r.Shadow.Virtual.SMRT.RayCountDirectional"), 12.0)));
            setCVar("r.Shadow.Virtual.SMRT.SamplesPerRayDirectional",
                    QString::number(std::max(cvar("r.Shadow.Virtual.SMRT.SamplesPerRayDirectional"), 6.0)));
        }
    }
    // Without a sun no atmosphere is made here; ApplyLightingUpdate creates one if the sun is
    // switched on later.
    if (sunFound)
        if (auto sky = GetWorld()->SpawnActor<ASkyAtmosphere>()) {
            auto c = sky->FindComponentByClass<USkyAtmosphereComponent>();
            SkyAtmosphere = c;
            c->SetMieScatteringScale(SkyMieScatteringScale);
        }
    SetupSkyLightAndEnvironment(config, sunFound);
    auto component = Camera->GetCameraComponent();
    component->bConstrainAspectRatio = true;
    component->AspectRatio = 1.7777778;
    // FieldOfView is treated as vertical and replaced by the horizontal angle for 16:9, so 60
    // becomes about 91.5. Since it reads its own result, this may run only once per camera setup.
    if (component->ProjectionMode == ECameraProjectionMode::Orthographic) component->OrthoWidth *= 2.0;
    else component->SetFieldOfView(2.0 * std::atan(std::tan(component->FieldOfView * kPi / 360.0) * 16.0 / 9.0) * 180.0 / kPi);
    FPostProcessSettings& pp = component->PostProcessSettings;
    if (HdrCubemap && !bPathTraced) {
        pp.Set("LumenSkylightLeaking", 0.1);
        pp.Set("LumenFullSkylightLeakingDistance", 120);
    }
    if (!bPathTraced && Statistics.GlassMaterialSlots > 0) pp.Set("LumenFrontLayerTranslucencyReflections", 0);
    if (lumenHardware) {
        // Screen traces can reflect only what is already in the picture, so they are turned off
        // when mirrors are lit by hardware tracing.
        if (bHardwareMirrorLighting) pp.Set("LumenReflectionsScreenTraces", 0);
        pp.Set("LumenMaxReflectionBounces", bStill || highRT ? 2 : 1);
        if (Statistics.GlassMaterialSlots > 0) pp.Set("LumenMaxRefractionBounces", bStill ? 4 : 2);
    }
    // Exposure comes last because it needs the final sun strength. Zero is passed when no sun was
    // found, whatever SunIlluminanceLux holds.
    const FFixedExposure exposure = ComputeFixedExposure(JsonNumberOr(config, "environment", -1) == 2,
                                                         sunFound ? SunIlluminanceLux : 0.0, JsonNumberOr(config, "exposure", 1));
    ApplyDaylightPostProcess(sunFound ? SunIlluminanceLux : 0.0, exposure,
                             WhiteBalanceKelvin(flag(config, "autoWhiteBalance", true), JsonNumberOr(config, "whiteBalance", 6500)), true);
}

// With neither a sun nor a panorama, no sky light is made. A sun alone gives a sky light that
// captures the live sky, while a panorama is used directly and can also be shown on a large
// sphere.
void AVarnoRenderGameMode::SetupSkyLightAndEnvironment(const QJsonObject& config, bool visibleSun) {
    if (!visibleSun && !HdrCubemap) return;
    auto actor = GetWorld()->SpawnActor<ASkyLight>();
    if (!actor) return;
    auto sky = actor->FindComponentByClass<USkyLightComponent>();
    SkyLight = sky;
    sky->SetMobility(EComponentMobility::Movable);
    if (!HdrCubemap) {
        sky->SetIntensity(std::clamp(JsonNumberOr(config, "ambient", 0.65), 0.0, 2.0));
        sky->SetRealTimeCapture(true);
        return;
    }
    sky->SourceType = ESkyLightSourceType::SpecifiedCubemap;
    sky->bLowerHemisphereIsBlack = false;
    sky->SetCubemap(HdrCubemap);
    const double i = std::clamp(JsonNumberOr(config, "hdrIntensity", 0.65), 0.0, 5.0);
    // The sphere's PanoramaIntensity and ApplyLightingUpdate use the same factor of 400, so the
    // light and the visible picture stay in step. The default of 0.65 gives 260.
    sky->SetIntensity(400.0 * i);
    // From here on only the visible background is built. The sky light is already complete, so the
    // early returns leave the scene lit.
    if (!flag(config, "hdrBackground", true) || GEngine().bNullRHI) return;
    auto mesh = FContent::Load<UStaticMesh>("/Engine/BasicShapes/Sphere.Sphere");
    auto material = FContent::Load<UMaterialInterface>("/Game/VarnoMaterials/Environment.Environment");
    if (!mesh || !material) return;
    const FVector at = Camera && Camera->RootComponent ? Camera->GetActorLocation() : FVector{};
    const FTransform t(FQuat(), at, {20000, 20000, 20000});
    // Spawning is left open here so that the mesh, the flags and the material are in place before
    // FinishSpawning completes it with the same transform.
    auto sphere = GetWorld()->SpawnActor<AStaticMeshActor>(t, "VarnoEnvironmentSphere", true);
    if (!sphere) return;
    auto c = sphere->GetStaticMeshComponent();
    c->SetMobility(EComponentMobility::Movable);
    c->SetStaticMesh(mesh);
    c->SetCollisionEnabled(false);
    // The sphere is only a picture. The sky light already supplies its light, so it must not cast
    // shadows, add bounce light or appear in ray tracing.
    c->SetCastShadow(false);
    c->SetAffectDistanceFieldLighting(false);
    c->SetAffectDynamicIndirectLighting(false);
    c->SetVisibleInRayTracing(false);
    auto instance = UMaterialInstanceDynamic::Create(material, sphere);
    EnvironmentMaterial = instance;
    instance->SetTextureParameterValue("Panorama", HdrCubemap);
    instance->SetScalarParameterValue("PanoramaIntensity", float(400.0 * i));
    c->OverrideMaterials.assign(1, instance);
    GetWorld()->FinishSpawning(sphere, t);
    EnvironmentSphere = sphere;
    // Set only after the sphere exists, so the flag stays untouched when any step above gave up.
    bHdrBackground = true;
}

// Looks at the session folder at most once every 0.025 s, or 40 times a second, and not at all for
// stills.
void AVarnoRenderGameMode::PollSessionFiles() {
    const double now = FPlatformTime::Seconds();
    if (now < NextSessionPoll || bStill) return;
    NextSessionPoll = now + 0.025;
    if (bWalkReady) ReadNavigation();
    // A new scene update isn't picked up while an earlier one is still pending.
    if (bWalkReady && PendingSceneRevision == 0) PollSceneUpdate();
    const QString path = QDir(SessionFolder).filePath("lighting.json");
    QString text;
    if (!IPlatformFile::FileExists(path) || !IPlatformFile::LoadFileToString(text, path)) return;
    const auto doc = ParseJsonObject(text);
    // A file that was read is deleted even when it is rejected, so a bad update is reported once
    // and not on each poll. One that couldn't be loaded stays for the next try.
    const bool applied = doc && ApplyLightingUpdate(*doc);
    WriteStatus("ready", applied ? QString() : QString("Lighting update rejected"), WindowHandle);
    IPlatformFile::DeleteFile(path);
}

// Checks the required fields of the whole message before it touches the world, so a malformed one
// changes nothing. A failed spawn also returns false, before LightingRevision moves on.
bool AVarnoRenderGameMode::ApplyLightingUpdate(const QJsonObject& d) {
    struct FEmitter {
        FVector Cm, Axis, Rgb;
        bool Spot = false;
        // Keeps the raw JSON for the optional values, such as cd and rangeCm, which are read with
        // defaults once the light exists.
        QJsonObject Object;
    };
    const double revision = JsonNumberOr(d, "revision", 0);
    // The revision must be greater than the last one applied, so a repeated or late message is
    // refused.
    if (!d["profile"].isObject() || JsonNumberOr(d, "protocol", 0) != 1 || !(revision > LightingRevision) || revision > 2147483647.0)
        return false;
    const auto sunRay = vector3(d["sunRay"]), sunTint = vector3(d["sunTint"]);
    // A ray of almost no length has no direction to aim the sun along.
    if (!sunRay || !sunTint || !(sunRay->SizeSquared() > 1e-8)) return false;
    std::vector<FEmitter> emitters;
    // A message without this key leaves the local lights in place, while an empty array removes
    // them all.
    const bool hasEmitters = d.contains("emitters");
    if (hasEmitters) {
        if (!d["emitters"].isArray()) return false;
        for (const QJsonValue& ev : d["emitters"].toArray()) {
            if (!ev.isObject()) return false;
            const QJsonObject e = ev.toObject();
            const auto cm = vector3(e["cm"]), axis = vector3(e["axis"]), rgb = vector3(e["rgb"]);
            if (!cm || !axis || !rgb || !(axis->SizeSquared() > 1e-8) || !e["spot"].isBool()) return false;
            emitters.push_back({*cm, axis->GetSafeNormal(), *rgb, e["spot"].toBool(), e});
        }
    }
    const QJsonObject p = d["profile"].toObject();
    const bool sunEnabled = flag(p, "sunEnabled", true), shadows = flag(p, "shadows", true);
    // One unit stands for 15000 lux, so the default of 3 gives 45000. A disabled sun counts as 0,
    // which also feeds the exposure further down.
    const double sunlight = sunEnabled ? 15000.0 * JsonNumberOr(p, "sunlight", 3) : 0.0;
    const FDaylightTerms terms = ComputeDaylightTerms(sunlight, JsonNumberOr(p, "sunAngularRadius", 0.27),
                                                      std::clamp(JsonNumberOr(p, "cloudCover", 0.15), 0.0, 1.0),
                                                      JsonNumberOr(p, "skyTurbidity", 2.5),
                                                      FoldSunElevation(JsonNumberOr(p, "sunElevation", 50)),
                                                      JsonNumberOr(p, "shadowSoftness", 1.5));
    UWorld* world = GetWorld();
    // A sun is spawned only when one is wanted and none is alive. Switching it off merely hides
    // the light, so it can return without a new actor.
    if (sunEnabled && SunLight.expired()) {
        auto actor = world->SpawnActor<ADirectionalLight>();
        if (!actor) return false;
        SunLight = actor->GetLightComponent();
        actor->GetLightComponent()->SetMobility(EComponentMobility::Movable);
    }
    if (auto sun = SunLight.lock()) {
        sun->SetWorldRotation(sunRay->GetSafeNormal().Rotation());
        sun->SetLightColor({sunTint->X, sunTint->Y, sunTint->Z, 1});
        sun->SetAtmosphereSunLight(sunEnabled && !HdrCubemap);
        sun->SetIntensity(float(terms.SunIlluminanceLux));
        sun->SetLightSourceAngle(terms.SunSourceAngle);
        sun->SetLightSourceSoftAngle(terms.SunSoftSourceAngle);
        sun->SetCastShadows(shadows);
        sun->SetVisibility(sunEnabled);
        // Read back after the rotation has been set, so it matches the light's actual direction.
        SunRayDirection = sun->GetForwardVector();
    }
    // Updated even when no sun light exists, because the exposure below reads SunIlluminanceLux.
    SunShadowDiameterDegrees = float(terms.SunSourceAngle);
    SunIlluminanceLux = float(terms.SunIlluminanceLux);
    SkyMieScatteringScale = float(terms.SkyMieScatteringScale);
    if (sunEnabled && SkyAtmosphere.expired())
        if (auto actor = world->SpawnActor<ASkyAtmosphere>()) SkyAtmosphere = actor->FindComponentByClass<USkyAtmosphereComponent>();
    if (auto sky = SkyAtmosphere.lock()) {
        sky->SetMieScatteringScale(SkyMieScatteringScale);
        sky->SetVisibility(sunEnabled);
    }
    // A new sky light is made only for the live sky. With a panorama, SetupSkyLightAndEnvironment
    // is the place that creates it.
    if (sunEnabled && SkyLight.expired() && !HdrCubemap)
        if (auto actor = world->SpawnActor<ASkyLight>()) {
            auto c = actor->FindComponentByClass<USkyLightComponent>();
            SkyLight = c;
            c->SetMobility(EComponentMobility::Movable);
            c->SetRealTimeCapture(true);
        }
    // Uses the same ranges and factor as the setup, so a default profile gives 260 with a panorama
    // and 0.65 without.
    const double w = HdrCubemap ? 400.0 * std::clamp(JsonNumberOr(p, "hdrIntensity", 0.65), 0.0, 5.0)
                                : std::clamp(JsonNumberOr(p, "ambient", 0.65), 0.0, 2.0);
    if (auto sky = SkyLight.lock()) {
        sky->SetIntensity(w);
        sky->SetVisibility(sunEnabled || HdrCubemap);
    }
    if (auto m = EnvironmentMaterial.lock()) m->SetScalarParameterValue("PanoramaIntensity", float(w));
    if (hasEmitters) {
        // Surplus lights are removed from the end, so the remaining ones keep their index. An
        // entry that has already expired is simply dropped.
        while (LiveLocalLights.size() > emitters.size()) {
            if (auto l = LiveLocalLights.back().lock())
                if (auto owner = l->GetOwner()) owner->Destroy();
            LiveLocalLights.pop_back();
        }
        // Growing the list adds empty references; locking them gives null, which makes the loop
        // below spawn a light.
        LiveLocalLights.resize(emitters.size());
        for (std::size_t k = 0; k < emitters.size(); ++k) {
            const FEmitter& e = emitters[k];
            auto light = LiveLocalLights[k].lock();
            // Lights are paired with emitters by index and reused where possible. Spot and point
            // lights are different actors, so a change of kind needs a new one, and the old one is
            // destroyed only once its replacement exists.
            if (!light || light->IsSpot() != e.Spot) {
                std::shared_ptr<ALight> actor;
                if (e.Spot) actor = world->SpawnActor<ASpotLight>();
                else actor = world->SpawnActor<APointLight>();
                if (!actor) return false;
                if (light)
                    if (auto owner = light->GetOwner()) owner->Destroy();
                light = actor->GetLightComponent();
                LiveLocalLights[k] = light;
                light->SetMobility(EComponentMobility::Movable);
            }
            light->SetWorldLocationAndRotation(e.Cm, e.Axis.Rotation());
            light->SetIntensityUnits(ELightUnits::Candelas);
            light->SetIntensity(std::clamp(JsonNumberOr(e.Object, "cd", 0), 0.0, 6500.0));
            light->SetLightColor({e.Rgb.X, e.Rgb.Y, e.Rgb.Z, 1});
            light->SetAttenuationRadius(std::clamp(JsonNumberOr(e.Object, "rangeCm", 500), 1.0, 1000000.0));
            const double r = std::clamp(JsonNumberOr(e.Object, "radiusCm", 0), 0.0, 100.0);
            light->SetSourceRadius(r);
            light->SetSoftSourceRadius(0.15 * r);
            if (light->IsSpot()) {
                // The outer angle is set first because it limits the inner one: outer 30 with
                // inner 45 ends as 30 and 30.
                light->SetOuterConeAngle(std::clamp(JsonNumberOr(e.Object, "outer", 30), 0.1, 89.0));
                light->SetInnerConeAngle(std::clamp(JsonNumberOr(e.Object, "inner", 15), 0.0, light->OuterConeAngle));
            }
        }
    }
    // Runs even when the message has no emitters, so a changed shadow setting reaches the lights
    // that were kept.
    for (const auto& weak : LiveLocalLights)
        if (auto l = weak.lock()) l->SetCastShadows(shadows && flag(p, "localShadows", true));
    // Here the count is the enabled sun plus the local light entries, not the number of matched
    // names as in the first pass.
    MatchedLightCount = (sunEnabled ? 1 : 0) + int32_t(LiveLocalLights.size());
    const FFixedExposure exposure = ComputeFixedExposure(JsonNumberOr(p, "environment", -1) == 2, SunIlluminanceLux,
                                                         JsonNumberOr(p, "exposure", 1));
    ApplyDaylightPostProcess(SunIlluminanceLux, exposure,
                             WhiteBalanceKelvin(flag(p, "autoWhiteBalance", true), JsonNumberOr(p, "whiteBalance", 6500)), false);
    // Mirrors still show the old light, so the refresh count is set before UpdatePlanarMirror is
    // called.
    MirrorRefreshFrames = 12;
    UpdatePlanarMirror();
    // Stored only once everything has succeeded, so a message that failed to spawn a light can be
    // sent again with the same revision.
    LightingRevision = int32_t(revision);
    return true;
}
