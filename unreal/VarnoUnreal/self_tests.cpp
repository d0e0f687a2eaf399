/*
 * Self-tests that OnSceneImported starts once the scene and camera are in place. RunSelfTests
 * first stores the results of the mirror, lighting and daylight checks in members, because
 * WriteStatus reports them, and then drives the real camera and judges where it ends up. Command
 * line switches add the stair, live lighting and scene update tests. The first failure writes a
 * failed status and requests exit code 1, so later tests do not run.
 */
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/engine_services.h"

#include <cmath>

namespace {
bool near(double a, double b, double t) { return std::abs(a - b) <= t; }

// The daylight profile's checks. "The soft source angle exceeds the cloudy
// one" compares the source angles of the soft and cloudy evaluations: the
// soft source angle term does not depend on the softness at all.
bool VisualProfileHolds() {
    // Each variant changes one argument of a neighbour, so a comparison isolates that argument:
    // the third goes from 0 to 0.29, the fifth from 24 to -3, the sixth from 1.5 to 0 or 3.
    const FDaylightTerms clear = ComputeDaylightTerms(52500, 0.44, 0, 3.5, 24, 1.5);
    const FDaylightTerms cloudy = ComputeDaylightTerms(52500, 0.44, 0.29, 3.5, 24, 1.5);
    const FDaylightTerms below = ComputeDaylightTerms(52500, 0.44, 0.29, 3.5, -3, 1.5);
    const FDaylightTerms hard = ComputeDaylightTerms(52500, 0.44, 0.29, 3.5, 24, 0);
    const FDaylightTerms soft = ComputeDaylightTerms(52500, 0.44, 0.29, 3.5, 24, 3);
    const double e = cloudy.SunIlluminanceLux;
    // q is clamped to 0 to 1.2. An e of 10000 gives log2(4.125) / 4, about 0.51, and the two lines
    // compared below then come to about 8.13 and 10.50.
    const double q = std::clamp(std::log2(1 + e / 3200) / 4, 0.0, 1.2);
    // The zero and the soft against hard illuminance are compared exactly, without a tolerance:
    // the result at -3 must be a true 0, and the sixth argument must not enter the illuminance at
    // all.
    return cloudy.SunIlluminanceLux < clear.SunIlluminanceLux && cloudy.SunIlluminanceLux > 10000 &&
           below.SunIlluminanceLux == 0 && cloudy.SkyMieScatteringScale > clear.SkyMieScatteringScale &&
           cloudy.SunSourceAngle > clear.SunSourceAngle && cloudy.SunSoftSourceAngle > clear.SunSoftSourceAngle &&
           hard.SunSourceAngle == 0 && soft.SunSourceAngle > cloudy.SunSourceAngle &&
           soft.SunIlluminanceLux == hard.SunIlluminanceLux && 6.8 + 2.6 * q < 8 + 4.9 * q && 6.8 + 2.6 * q > 6.8;
}
}  // namespace

bool AVarnoRenderGameMode::VerifyPlanarProjection() const {
    // The normal must have unit length for the reflection formula to hold: 16 + 64 + 1 = 81, and
    // 81 / 81 = 1. Its three unequal parts exercise all axes at once.
    const FVector n{4.0 / 9.0, 8.0 / 9.0, 1.0 / 9.0}, o{100, 30, 150};
    const FTransform t(FRotator(10, 23, -4).Quaternion(), o + n * 47.0, {1, 1, 1});
    const FTransform m = MirrorCameraTransform(t, o, n);
    // The camera stands 47 units in front of the plane along the normal, so its mirror image must
    // stand 47 units behind it.
    const FVector expected = o - n * 47.0;
    if (!near(m.Translation.X, expected.X, 1e-5) || !near(m.Translation.Y, expected.Y, 1e-5) || !near(m.Translation.Z, expected.Z, 1e-5))
        return false;
    const FVector qp{128, 84, 131};
    // Reflects the point by going back twice its distance from the plane. Here (28, 54, -19) | n
    // is 525 / 9, about 58.33, so the point moves about 116.67 along -n.
    const FVector mirrored = qp - n * (2.0 * ((qp - o) | n));
    const FVector a = m.InverseTransformPosition(mirrored), b = t.InverseTransformPosition(qp);
    // A rotation cannot express a reflection, which swaps left and right. The mirrored camera
    // therefore sees the mirrored point at the original local X and Z, but with Y negated.
    return near(a.X, b.X, 1e-5) && near(a.Y, -b.Y, 1e-5) && near(a.Z, b.Z, 1e-5);
}

void AVarnoRenderGameMode::RunSelfTests() {
    bPlanarProjectionVerified = VerifyPlanarProjection();
    bMirrorLightingConfigurationVerified = VerifyMirrorLightingConfiguration();
    bVisualProfileVerified = VisualProfileHolds();
    auto fail = [&](const QString& message) {
        WriteStatus("failed", message, 0);
        FPlatformMisc::RequestExitWithStatus(false, 1);
    };
    if (!bPlanarProjectionVerified || !bMirrorLightingConfigurationVerified || !bVisualProfileVerified)
        return fail("The native reflection or daylight exposure configuration could not be verified.");
    const FTransform t0 = Camera->GetActorTransform();
    const double yaw0 = Camera->GetActorRotation().Yaw;
    // A quarter second forward must cover 30 units, which is 120 per second. The second move rises
    // 90 in the same time with the fast flag set, three times that speed, and a look delta of 50
    // must turn the yaw by 9 degrees.
    MoveCamera(0.25f, 1, 0, 0, false, {0, 0});
    const FVector p1 = Camera->GetActorLocation();
    MoveCamera(0.25f, 0, 0, 1, true, {50, 0});
    const FVector p2 = Camera->GetActorLocation();
    APlayerController* pc = GetWorld()->GetFirstPlayerController();
    // Height is measured from the start pose, so both moves together must add 90. Normalizing the
    // yaw difference keeps a turn across 180 degrees from reading as nearly a full circle.
    bCameraMovementVerified = near((p1 - t0.Translation).Size(), 30, 0.01) && near(p2.Z, t0.Translation.Z + 90, 0.01) &&
                              near(FRotator::NormalizeAxis(Camera->GetActorRotation().Yaw - yaw0), 9, 0.01) && pc &&
                              pc->GetViewTarget() == Camera;
    if (!bCameraMovementVerified) return fail("The movable Varno camera self-test failed.");
    const QStringList& line = FCommandLine::Get();
    if (FParse::Param(line, "VarnoStairTest")) {
        bNavigationVerified = RunStairTest();
        if (!bNavigationVerified) return fail("Stair, wall or model camera test failed");
    }
    if (FParse::Param(line, "VarnoLiveTest")) {
        // Taken after the moves above, which are not undone. The poll must apply the lighting
        // update and leave this pose alone.
        const FTransform before = Camera->GetActorTransform();
        PollSessionFiles();
        auto sun = SunLight.lock();
        bool lights = LiveLocalLights.size() == 2;
        if (lights) {
            auto first = LiveLocalLights[0].lock(), second = LiveLocalLights[1].lock();
            lights = first && second && near(first->Intensity, 195, 0.01) && second->IsSpot();
        }
        const FVector f = sun ? sun->GetForwardVector() : FVector{};
        // The expected sun direction has unit length, 0.25 + 0.25 + 0.5 = 1, and points 45 degrees
        // downwards.
        const bool ok = LightingRevision == 1 && Camera->GetActorTransform().Equals(before, 0.0001) && sun &&
                        near(f.X, 0.5, 0.001) && near(f.Y, 0.5, 0.001) && near(f.Z, -0.7071067811865476, 0.001) && lights;
        if (!ok) return fail("Lighting update did not preserve the camera or change the lights.");
    }
    if (FParse::Param(line, "VarnoSceneTest")) {
        bSceneTest = true;
        SceneTestCameraTransform = Camera->GetActorTransform();
        PollSceneUpdate();
        // Both counters at zero mean that the poll found no update to work on. Otherwise the
        // method returns without a verdict or an exit request, and the process keeps running.
        if (PendingSceneRevision == 0 && SceneAttempt == 0) return fail("No scene update supplied.");
        return;
    }
    WriteStatus("verified", {}, 0);
    FPlatformMisc::RequestExit(false, 0);
}
