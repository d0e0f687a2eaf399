/*
 * Turns session requests and polled keys and mouse into camera movement in three modes: 0 flies
 * freely, 1 walks on collision triangles and 2 orbits a target. ReadNavigation picks the mode and
 * its limits from a JSON file; HandleInput then sends each frame's input to OrbitCamera or
 * MoveCamera, and MoveCamera hands ground steps to WalkOnGround. The ground is built on a worker
 * by BeginGround and collected through CollisionGround when walking first needs it. Camera
 * positions are in centimetres, while the session values and collision triangles are in
 * millimetres, hence the factors of 10 and 0.1.
 */
#include "unreal/VarnoUnreal/gltf_scene_view.h"
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/engine_services.h"
#include "unreal/engine/game_viewport.h"
#include "mesh/core/mesh_parts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Keys matched without regard to case.
QJsonValue field(const QJsonObject& o, const QString& key) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value();
    // A missing key gives a null value, which the type checks in the callers turn into a fallback
    // or an early return.
    return {};
}
// A number outside the limits is pulled to the nearest one, while a missing or non-numeric value
// gives the fallback. With limits 5 and 150 and fallback 60, 200 gives 150 and a string gives 60.
double clampedNumber(const QJsonObject& o, const QString& key, double low, double high, double fallback) {
    const QJsonValue v = field(o, key);
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return fallback;
    return std::clamp(v.toDouble(), low, high);
}
// Dividing by 360 halves the angle and converts it to radians in one go. The half-angle tangent is
// then widened for a 16:9 picture, so 60 degrees vertical gives about 91.5 horizontal.
double horizontalFov(double verticalDegrees) {
    return 2.0 * std::atan(std::tan(verticalDegrees * kPi / 360.0) * 16.0 / 9.0) * 180.0 / kPi;
}
}  // namespace

// Applies one request and deletes its file. A file that can't be parsed, or whose revision is
// malformed or not newer, changes nothing and stays in place, to be read again at the next poll.
void AVarnoRenderGameMode::ReadNavigation() {
    const QString path = QDir(SessionFolder).filePath("navigation.json");
    QString text;
    if (!Camera || !IPlatformFile::FileExists(path) || !IPlatformFile::LoadFileToString(text, path)) return;
    const auto doc = ParseJsonObject(text);
    if (!doc) return;
    const QJsonValue revision = field(*doc, "revision"), mode = field(*doc, "mode");
    if (!revision.isDouble() || !mode.isString()) return;
    const double r = revision.toDouble();
    // The revision must be a whole number that fits int32 and exceeds the last one applied. That
    // keeps the cast further down exact and stops the same request from being applied twice.
    if (r != std::floor(r) || r > 2147483647.0 || r <= NavigationRevision) return;
    auto component = Camera->GetCameraComponent();
    component->SetFieldOfView(horizontalFov(clampedNumber(*doc, "fov", 5, 150, 60)));
    const QString m = mode.toString();
    // Only "model" selects the orbit. Any other string gives free flight unless it is "ground".
    if (m.compare("model", Qt::CaseInsensitive) != 0) {
        NavigationMode = m.compare("ground", Qt::CaseInsensitive) == 0 ? 1 : 0;
        component->ProjectionMode = ECameraProjectionMode::Perspective;
        // Lengths are in millimetres and WalkSpeed is in millimetres per second. They are set
        // before PlaceOnGround because its solver is built from them.
        EyeHeight = clampedNumber(*doc, "eye", 100, 10000, 1600);
        StepHeight = clampedNumber(*doc, "step", 50, 450, 220);
        FloorLevel = clampedNumber(*doc, "floor", -10'000'000, 10'000'000, 0);
        WalkSpeed = clampedNumber(*doc, "speed", 50, 10000, 1200);
        if (NavigationMode == 1) {
            // This can wait for the background ground build to finish. If no standing place is
            // found, bGroundPlaced is false and WalkOnGround refuses to move.
            bGroundPlaced = PlaceOnGround();
            FRotator rotation = Camera->GetActorRotation();
            rotation.Pitch = std::clamp(rotation.Pitch, -25.0, 25.0);
            Camera->SetActorRotation(rotation);
        }
    } else {
        NavigationMode = 2;
        // The factor 0.1 turns millimetres into centimetres, and Y changes sign because the
        // request uses the opposite handedness. An x of 1000 and y of 2000 become X 100 and Y
        // -200.
        OrbitTarget = {0.1 * clampedNumber(*doc, "x", -1e9, 1e9, 0), -0.1 * clampedNumber(*doc, "y", -1e9, 1e9, 0),
                       0.1 * clampedNumber(*doc, "z", -1e9, 1e9, 0)};
        OrbitDistance = 0.1 * clampedNumber(*doc, "distance", 10, 1e9, 1000);
        // Yaw runs the other way because Y is flipped, and the -90 makes yaw 0 look along negative
        // Y. A positive pitch looks down, so pitch 30 and yaw 45 become -30 and -135.
        const FRotator rotation(-clampedNumber(*doc, "pitch", -90, 90, 0), -90.0 - clampedNumber(*doc, "yaw", -1e8, 1e8, 0), 0);
        const QJsonValue perspective = field(*doc, "perspective");
        // Only an explicit false selects the orthographic view; a missing or non-boolean value
        // keeps perspective.
        const bool ortho = perspective.isBool() && !perspective.toBool();
        component->ProjectionMode = ortho ? ECameraProjectionMode::Orthographic : ECameraProjectionMode::Perspective;
        // The visible height is taken to equal the orbit distance, so a distance of 900 gives a
        // width of 1600.
        component->OrthoWidth = OrbitDistance * 16.0 / 9.0;
        // Backing away from the target along the view direction keeps it centred, which is the
        // relation OrbitCamera maintains afterwards.
        Camera->SetActorLocationAndRotation(OrbitTarget - rotation.Vector() * OrbitDistance, rotation);
    }
    NavigationRevision = int32_t(r);
    // A drag in progress starts over: the next HandleInput only records the cursor, so earlier
    // mouse movement doesn't turn the new view.
    bDragging = false;
    IPlatformFile::DeleteFile(path);
    if (bWalkReady) WriteStatus("ready", {}, WindowHandle);
}

// Returns false only when Escape has requested an exit. Without a viewport, a cursor or input
// focus it returns true and moves nothing.
bool AVarnoRenderGameMode::HandleInput(float DeltaSeconds) {
    UGameViewportClient* viewport = GEngine().GameViewport;
    if (!viewport) return true;
    IPlatformWindowInput& input = viewport->Input();
    const std::optional<FCursorPoint> cursor = input.CursorPosition();
    if (!cursor || !input.WindowTakesInput()) {
        // Ending the drag here prevents a jump when the cursor returns at a distant point.
        bDragging = false;
        return true;
    }
    if (input.KeyDown(EPolledKey::Escape)) {
        FPlatformMisc::RequestExit(false, 0);
        return false;
    }
    const bool dragging = input.KeyDown(EPolledKey::RightMouse) ||
                          (NavigationMode == 2 && (input.KeyDown(EPolledKey::MiddleMouse) || input.KeyDown(EPolledKey::LeftMouse)));
    std::array<int32_t, 2> delta{0, 0};
    // The first frame of a drag gives no movement, since the button was not down on the frame
    // before. Later frames give the difference: from (100, 50) to (110, 45) is {10, -5}.
    if (dragging && bDragging) delta = {cursor->X - LastCursor[0], cursor->Y - LastCursor[1]};
    bDragging = dragging;
    LastCursor = {cursor->X, cursor->Y};
    auto held = [&](EPolledKey k) { return input.KeyDown(k) ? 1 : 0; };
    const bool shift = input.KeyDown(EPolledKey::Shift);
    if (NavigationMode == 2) {
        // The bitwise or merges both keys into a single 0 or 1, so holding the two together
        // doesn't double the rate.
        const int plus = held(EPolledKey::Plus) | held(EPolledKey::KeypadPlus);
        const int minus = held(EPolledKey::Minus) | held(EPolledKey::KeypadMinus);
        APlayerController* pc = GetWorld()->GetFirstPlayerController();
        const double wheel = pc ? pc->GetInputAxisKeyValue("MouseWheelAxis") : 0.0;
        // Held keys zoom at 6 steps a second, so they are scaled by frame time, while the wheel
        // value is added as it comes.
        OrbitCamera(delta, shift, (plus - minus) * 6.0 * DeltaSeconds + wheel);
    } else {
        const int forward = (held(EPolledKey::W) | held(EPolledKey::Up)) - (held(EPolledKey::S) | held(EPolledKey::Down));
        const int right = (held(EPolledKey::D) | held(EPolledKey::Right)) - (held(EPolledKey::A) | held(EPolledKey::Left));
        const int up = held(EPolledKey::PageUp) - held(EPolledKey::PageDown);
        MoveCamera(DeltaSeconds, forward, right, up, shift, delta);
    }
    return true;
}

// Moves the target or turns around it, applies the zoom, then puts the camera back at
// OrbitDistance from the target. The orbit angles are kept nowhere but in the camera's own
// rotation.
void AVarnoRenderGameMode::OrbitCamera(std::array<int32_t, 2> delta, bool pan, double zoom) {
    if (!Camera || (delta[0] == 0 && delta[1] == 0 && zoom == 0)) return;
    FRotator r = Camera->GetActorRotation();
    if (pan) {
        const FQuat q = r.Quaternion();
        const FVector right = q.GetAxisY().GetSafeNormal(), up = q.GetAxisZ().GetSafeNormal();
        // The target moves against the drag, so the picture follows the pointer. Scaling by
        // distance keeps the feel similar near and far: at 1000 cm, a 10 pixel drag shifts the
        // target by 15 cm.
        OrbitTarget = OrbitTarget + (up * double(delta[1]) - right * double(delta[0])) * (OrbitDistance * 0.0015);
    } else {
        // Movement beyond 160 pixels is cut off, so one frame turns by 35.2 degrees at the most.
        r.Yaw += std::clamp(delta[0], -160, 160) * 0.22;
        // The limit stays just short of 90 degrees, where yaw and roll would become the same turn.
        r.Pitch = std::clamp(r.Pitch - std::clamp(delta[1], -160, 160) * 0.22, -89.99, 89.99);
        r.Roll = 0;
    }
    // Each step multiplies the distance by 0.86, so 200 becomes 172. The limits keep the result
    // finite and above zero, which matters because the next call divides by it.
    const double next = std::clamp(OrbitDistance * std::pow(0.86, std::clamp(zoom, -10.0, 10.0)), 1.0, 100'000'000.0);
    auto component = Camera->GetCameraComponent();
    // Distance doesn't change the size of things in an orthographic view, so the width is scaled
    // by the same ratio. This has to happen before OrbitDistance is overwritten.
    if (component->ProjectionMode == ECameraProjectionMode::Orthographic) component->OrthoWidth *= next / OrbitDistance;
    OrbitDistance = next;
    Camera->SetActorLocationAndRotation(OrbitTarget - r.Vector() * OrbitDistance, r);
}

// Turns first and moves afterwards, so a frame with both goes along the new heading.
void AVarnoRenderGameMode::MoveCamera(float frameSeconds, int forward, int right, int up, bool run, std::array<int32_t, 2> delta) {
    if (!Camera) return;
    if (delta[0] != 0 || delta[1] != 0) {
        FRotator r = Camera->GetActorRotation();
        r.Yaw += std::clamp(delta[0], -160, 160) * 0.18;
        r.Pitch = std::clamp(r.Pitch - std::clamp(delta[1], -160, 160) * 0.18, -89.0, 89.0);
        Camera->SetActorRotation(r);
    }
    // Height comes from the floor in ground mode, so the vertical keys are dropped before the test
    // for no movement.
    if (NavigationMode == 1) up = 0;
    if (!forward && !right && !up) return;
    // Only yaw is kept, so looking up or down neither slows a forward step nor tilts it.
    const FRotator h(0, Camera->GetActorRotation().Yaw, 0);
    const FQuat q = h.Quaternion();
    // Normalizing keeps diagonals at normal speed: forward and right together would otherwise have
    // length 1.41.
    const FVector direction = (q.GetAxisX() * forward + q.GetAxisY().GetSafeNormal() * right + FVector{0, 0, 1} * up).GetSafeNormal();
    // The 0.1 converts millimetres to centimetres, and 0.3 is the same at triple speed. A frame
    // counts for at most 0.25 s, so after a long stall a walk at 1200 mm/s still moves only 30 cm.
    const double distance = (run ? 0.3 : 0.1) * WalkSpeed * std::min(double(frameSeconds), 0.25);
    if (NavigationMode == 1) WalkOnGround(direction * distance);
    else Camera->AddActorWorldOffset(direction * distance);
}

void AVarnoRenderGameMode::WalkOnGround(const FVector& offset) {
    // CollisionGround has to run before Ground is used, because it stores the finished build
    // there.
    if (!CollisionGround() || !bGroundPlaced || !Camera) return;
    const ruvo::WalkNavigation walk = Ground->Solver(EyeHeight, StepHeight, FloorLevel);
    const FVector c = Camera->GetActorLocation();
    // The solver works from the feet, so the eye height is taken off here and added back after the
    // move.
    const ruvo::Vec3 feet{c.X * 10.0, c.Y * 10.0, c.Z * 10.0 - EyeHeight};
    if (!walk.groundBelow(feet, StepHeight)) {
        Camera->SetActorLocation(c);
        return;
    }
    // The vertical offset is zero because the solver decides the height, including steps up and
    // down.
    const ruvo::Vec3 end = walk.move(feet, {10.0 * offset.X, 10.0 * offset.Y, 0.0});
    Camera->SetActorLocation({end.x / 10.0, end.y / 10.0, (end.z + EyeHeight) / 10.0});
}

// Tries the spot under the camera first, then rings of eight directions around it, each at the
// current foot height and at FloorLevel. The camera moves only when a place is found.
bool AVarnoRenderGameMode::PlaceOnGround() {
    if (!CollisionGround() || !Camera) return false;
    const ruvo::WalkNavigation walk = Ground->Solver(EyeHeight, StepHeight, FloorLevel);
    const FVector c = Camera->GetActorLocation();
    const double cx = c.X * 10.0, cy = c.Y * 10.0, fz = c.Z * 10.0 - EyeHeight;
    auto tryAt = [&](double x, double y, double h) {
        // The probe starts one step height above h and reaches down twice that far, so it can find
        // a floor slightly above or below. With a step of 220 and h at 0 it starts at 220 with a
        // reach of 440.
        const auto g = walk.groundBelow({x, y, h + StepHeight}, 2.0 * StepHeight);
        if (!g || walk.blocked(*g)) return false;
        Camera->SetActorLocation({g->x / 10.0, g->y / 10.0, (g->z + EyeHeight) / 10.0});
        return true;
    };
    if (tryAt(cx, cy, fz) || tryAt(cx, cy, FloorLevel)) return true;
    // Rings double in size, so nearer places are preferred. A walk radius of 200 would give rings
    // at 400, 800, 1600 and 3200 mm.
    for (double r = 2.0 * walk.radius; r <= 3500.0; r *= 2.0)
        for (int i = 0; i < 8; ++i) {
            const double a = i * 45.0 * kPi / 180.0;
            const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
            if (tryAt(x, y, fz) || tryAt(x, y, FloorLevel)) return true;
        }
    return false;
}

// Drives the real movement methods through a fixed stair scene and compares the camera with known
// positions. It leaves the camera, the mode and the orbit state changed.
bool AVarnoRenderGameMode::RunStairTest() {
    if (!CollisionGround() || !Camera) return false;
    auto near = [](double a, double b, double t) { return std::abs(a - b) <= t; };
    Camera->SetActorLocationAndRotation({-72, 0, 160}, {0, 0, 0});
    NavigationMode = 1;
    bGroundPlaced = PlaceOnGround();
    if (!bGroundPlaced) return false;
    for (int i = 0; i < 8; ++i) {
        MoveCamera(0.25f, 1, 0, 0, false, {0, 0});
        // The first step stays level, the next five climb 18 cm each, and the rest stay on top:
        // 160, 178, and so on up to 250.
        if (!near(Camera->GetActorLocation().Z, 160 + 18 * std::min(i, 5), 0.1)) return false;
    }
    MoveCamera(0.25f, 1, 0, 0, true, {0, 0});
    FVector p = Camera->GetActorLocation();
    // At 1200 mm/s, unhindered steps would end at X 258 (-72 + 8 * 30 + 90), so this window
    // expects the walk to be stopped earlier.
    if (p.X < 230 || p.X > 234 || !near(p.Z, 250, 0.1)) return false;
    for (int i = 0; i < 3; ++i) MoveCamera(0.25f, -1, 0, 0, true, {0, 0});
    p = Camera->GetActorLocation();
    if (!near(p.Z, 160, 0.1) || p.X > -30) return false;
    MoveCamera(0.25f, 0, 1, 0, true, {0, 0});
    p = Camera->GetActorLocation();
    if (p.Y < 41 || p.Y > 44) return false;
    OrbitDistance = 200;
    OrbitTarget = p + Camera->GetActorRotation().Vector() * 200.0;
    const double yaw0 = Camera->GetActorRotation().Yaw;
    OrbitCamera({60, 20}, false, 1);
    // One zoom step takes 200 to 172, and 60 pixels at 0.22 degrees each make 13.2 degrees of yaw.
    if (!near((Camera->GetActorLocation() - OrbitTarget).Size(), 172, 0.01) ||
        !near(FRotator::NormalizeAxis(Camera->GetActorRotation().Yaw - yaw0), 13.2, 0.01))
        return false;
    const FVector before = OrbitTarget;
    OrbitCamera({45, 12}, true, 0);
    const FVector moved = OrbitTarget - before;
    if (std::max({std::abs(moved.X), std::abs(moved.Y), std::abs(moved.Z)}) <= 0.0001) return false;
    // Panning shifts camera and target together, so their distance must still be 172.
    return near((Camera->GetActorLocation() - OrbitTarget).Size(), 172, 0.01);
}

// The scene is shown before its collision triangles are in: only walking on
// the ground needs them.
void AVarnoRenderGameMode::BeginGround(const FJsonRoot& root, const QString& path) {
    // The worker has its own copies of root and path but also uses this object, which must
    // therefore outlive the build.
    PendingGround = std::async(ruvo::meshWorkerLaunch(), [this, root, path] { return BuildGround(root, path); });
}

const std::shared_ptr<FVarnoGround>& AVarnoRenderGameMode::CollisionGround() {
    // Waits if the worker is still running. The stored result is null when the build was refused,
    // so callers must test it.
    if (PendingGround.valid()) Ground = PendingGround.get();
    return Ground;
}

// Returns the triangles of the whole file or null: one unsupported primitive rejects everything,
// so nobody walks on a partial floor. Node transforms are not applied, so the positions must
// already be in scene space.
std::shared_ptr<FVarnoGround> AVarnoRenderGameMode::BuildGround(const FJsonRoot& root, const QString& path) {
    // Literal keys keep the per-primitive lookups free of allocation.
    if (!root || !(*root)[QStringLiteral("meshes")].isArray() || !(*root)[QStringLiteral("accessors")].isArray()) return nullptr;
    const QJsonArray meshes = (*root)[QStringLiteral("meshes")].toArray(), accessors = (*root)[QStringLiteral("accessors")].toArray();
    auto ground = std::make_shared<FVarnoGround>();
    const FGltfSceneView view(*root, path);
    // The positions are read straight from the file, on several threads.
    QFile file(path);
    // The mapping lasts only as long as the QFile object, which stays alive until the triangles
    // have been copied. A failed mapping is noticed at the first primitive.
    const uchar* mapped = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
    // Each part fills its own vector, so the workers need no lock, and joining them in part order
    // gives a stable triangle order. The 64 must match the one passed to forEachMeshPart.
    std::vector<std::vector<std::array<ruvo::Vec3, 3>>> parts(ruvo::meshPartCount(std::size_t(meshes.size()), 64));
    std::atomic<bool> whole{true};
    ruvo::forEachMeshPart(std::size_t(meshes.size()), 64, [&](std::size_t part, std::size_t first, std::size_t last) {
        auto& triangles = parts[part];
        auto fail = [&] { whole = false; };
        // Testing the shared flag here lets the other parts stop at their next mesh once one has
        // failed.
        for (std::size_t m = first; m < last && whole; ++m) {
            const QJsonValue mv = meshes[qsizetype(m)];
            if (!mv.isObject() || !mv.toObject()[QStringLiteral("primitives")].isArray()) return fail();
            for (const QJsonValue& pv : mv.toObject()[QStringLiteral("primitives")].toArray()) {
                if (!pv.isObject()) return fail();
                const QJsonObject p = pv.toObject();
                const QJsonValue attributes = p[QStringLiteral("attributes")];
                const QJsonValue position = attributes.toObject()[QStringLiteral("POSITION")];
                const double a = JsonNumberOr(attributes.toObject(), QStringLiteral("POSITION"), -1);
                if (!attributes.isObject() || !position.isDouble() || a != std::floor(a) || a < 0 || a >= accessors.size() ||
                    !accessors[int(a)].isObject())
                    return fail();
                // Without indices, each run of three positions is one triangle. Mode 4 is the glTF
                // triangle list and also the default when the key is absent.
                if (p.contains(QStringLiteral("indices"))) return fail();
                if (p.contains(QStringLiteral("mode")) && JsonNumberOr(p, QStringLiteral("mode"), -1) != 4) return fail();
                const QJsonObject accessor = accessors[int(a)].toObject();
                if (JsonNumberOr(accessor, QStringLiteral("componentType"), 0) != 5126 ||
                    accessor[QStringLiteral("type")].toString().compare(QLatin1StringView("VEC3"), Qt::CaseInsensitive) != 0)
                    return fail();
                const double count = JsonNumberOr(accessor, QStringLiteral("count"), 0);
                // The upper limit keeps count * 12 within a signed 32-bit size: 178956970 * 12 is
                // 2147483640.
                if (count < 1 || count != std::floor(count) || std::fmod(count, 3.0) != 0 || count > 178956970) return fail();
                const qint64 bytes = qint64(count) * 12;
                const auto range = view.BufferViewRange(int(JsonNumberOr(accessor, QStringLiteral("bufferView"), -1)), bytes);
                if (!mapped || !range || range->second != bytes) return fail();
                const uchar* raw = mapped + range->first;
                for (qint64 i = 0; i < qint64(count); i += 3, raw += 36) {
                    float xyz[9];
                    // Copying avoids reading floats through a pointer that may not be aligned for
                    // them.
                    std::memcpy(xyz, raw, sizeof xyz);
                    for (float f : xyz)
                        if (!std::isfinite(f)) return fail();
                    std::array<ruvo::Vec3, 3>& t = triangles.emplace_back();
                    // Swapping Y and Z turns glTF's Y-up into Z-up, and 1000 turns metres into
                    // millimetres: (1, 2, 3) becomes (1000, 3000, 2000).
                    for (int k = 0; k < 3; ++k)
                        t[std::size_t(k)] = {double(xyz[3 * k]) * 1000.0, double(xyz[3 * k + 2]) * 1000.0, double(xyz[3 * k + 1]) * 1000.0};
                }
            }
        }
    });
    if (!whole) return nullptr;
    std::size_t total = 0;
    for (const auto& p : parts) total += p.size();
    ground->Triangles.reserve(total);
    for (const auto& p : parts) ground->Triangles.insert(ground->Triangles.end(), p.begin(), p.end());
    ground->BuildTree();
    return ground;
}
