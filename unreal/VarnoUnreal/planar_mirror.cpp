/*
 * Builds the record of a flat mirror from its JSON, reflects a camera in its plane and prepares
 * the scene capture for the reflection. MakePlanarMirror supplies the kind of point and unit
 * normal that MirrorCameraTransform needs. VerifyMirrorLightingConfiguration runs
 * ConfigureMirrorCapture on a temporary capture and checks the result.
 */
#include "unreal/VarnoUnreal/planar_mirror.h"

#include "unreal/engine/engine_services.h"

#include <QJsonArray>

#include <cmath>

namespace {
double number(const QJsonValue& v) {
    const double d = v.toDouble(0.0);
    return v.isDouble() && std::isfinite(d) ? d : 0.0;
}
// Swaps Y and Z to reach engine axes, so [1, 2, 3] gives (1, 3, 2). Scaling to centimetres is left
// to the caller because an axis has no unit.
std::optional<FVector> swapped(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    if (a.size() != 3 || !a[0].isDouble() || !a[1].isDouble() || !a[2].isDouble()) return std::nullopt;
    return FVector{a[0].toDouble(), a[2].toDouble(), a[1].toDouble()};
}
}  // namespace

std::optional<FPlanarMirror> MakePlanarMirror(const QJsonObject& j, const std::shared_ptr<UStaticMeshComponent>& component,
                                              int32_t slot) {
    FVector n = swapped(j["axis"]).value_or(FVector{});
    const double s = n.SizeSquared();
    // An axis too short to normalize becomes zero and is refused by the test below.
    if (s != 1.0) n = s >= 1e-8 ? n * (1.0 / std::sqrt(s)) : FVector{};
    const FVector c = swapped(j["center"]).value_or(FVector{}) * 100.0;
    const double r = number(j["radius"]) * 100.0;
    const bool axis = std::abs(n.X) > 0.0001 || std::abs(n.Y) > 0.0001 || std::abs(n.Z) > 0.0001;
    if (!axis || !c.IsFinite() || !(r > 0.0 && r < 1'000'000.0) || !component) return std::nullopt;
    FPlanarMirror m;
    const FVector b = component->Bounds().GetCenter();
    // Moves the bounds centre along the normal onto the plane. With normal (0, 0, 1), c.Z 50 and b
    // (10, 20, 53), the point is (10, 20, 50).
    m.PlanePoint = b - n * ((b - c) | n);
    m.Normal = n;
    m.HalfThickness = std::max(0.0, std::min(number(j["halfThickness"]) * 100.0, r));
    m.Radius = r;
    m.SlotIndex = slot;
    m.Component = component;
    return m;
}

FTransform MirrorCameraTransform(const FTransform& camera, const FVector& q, const FVector& n) {
    const FVector f = camera.Rotation.RotateVector({1, 0, 0});
    const FVector u = camera.Rotation.RotateVector({0, 0, 1});
    const FVector fm = f - n * (2.0 * (f | n));
    const FVector um = u - n * (2.0 * (u | n));
    const FVector t = camera.Translation;
    // The side axis is rebuilt from the reflected forward and up, because a true reflection
    // changes handedness and no rotation can express that. A camera 30 cm in front of the plane
    // lands 30 cm behind it.
    return FTransform(FQuat::MakeFromXZ(fm, um), t - n * (2.0 * ((t - q) | n)), {1, 1, 1});
}

void ConfigureMirrorCapture(USceneCaptureComponent2D& c, bool still) {
    // With both automatic triggers off, a capture has to be requested explicitly.
    c.bCaptureEveryFrame = false;
    c.bCaptureOnMovement = false;
    c.bExcludeFromSceneTextureExtents = true;
    c.bAlwaysPersistRenderingState = true;
    // The mirrored camera sits behind the mirror, so whatever lies between them must be clipped
    // away. This depends on r.AllowGlobalClipPlane, which the verification checks.
    c.bEnableClipPlane = true;
    c.bUseRayTracingIfEnabled = true;
    c.CaptureSource = "SceneColorHDRNoAlpha";
    c.ShowFlags["EyeAdaptation"] = false;
    c.ShowFlags["MotionBlur"] = false;
    c.ShowFlags["DynamicShadows"] = true;
    c.ShowFlags["Lighting"] = true;
    c.ShowFlags["SkyLighting"] = true;
    c.PostProcessBlendWeight = 1.0;
    c.PostProcessSettings.Set("ReflectionMethodLumen", 1.0);
    c.PostProcessSettings.Set("DynamicGlobalIlluminationMethodLumen", 1.0);
    c.PostProcessSettings.Set("LumenFinalGatherQuality", still ? 1.0 : 0.7);
}

std::shared_ptr<UMaterial> LoadPlanarMirrorMaterial() {
    return FContent::Load<UMaterial>("/Game/VarnoMaterials/PlanarMirror.PlanarMirror");
}

bool VerifyMirrorLightingConfiguration() {
    IConsoleVariable* clip = IConsoleManager::Get().FindConsoleVariable("r.AllowGlobalClipPlane");
    USceneCaptureComponent2D c;
    ConfigureMirrorCapture(c, false);
    auto flag = [&](const char* name) { return c.ShowFlags.count(name) && c.ShowFlags.at(name); };
    return clip && clip->GetInt() == 1 && LoadPlanarMirrorMaterial() && c.bAlwaysPersistRenderingState &&
           c.bEnableClipPlane && c.CaptureSource == "SceneColorHDRNoAlpha" && !flag("EyeAdaptation") &&
           c.PostProcessSettings.IsOverridden("DynamicGlobalIlluminationMethodLumen") && flag("Lighting") &&
           flag("DynamicShadows") && flag("SkyLighting");
}
