// The Turn Profile tool: an axis placed in the view, then stations (position
// along the axis and diameter) by clicks, typed numbers or the side panel;
// the outline previews live and the turned result is built in the background.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/numeric_input.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/operations/turn_profile.h"
#include "viewport/tools/tool_kind.h"

#include <QThreadPool>
#include <QVariant>

#include <BRepAdaptor_Curve.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Collects a turning outline in an axis frame, with local x as the position along the axis and
// local y as the radius, and has a worker build the result. Clicks pass through turnProfilePoint,
// turnStationAt and flipTurnStation, typed values through turnProfileNumbers; both end in
// addTurnStation, which refuses unusable stations. Axis and stations live in
// surfaceState->turnProfile, the job and its result in directSurface, and while either of those
// exists the outline takes no new stations. Empty input starts the job, then applies its result.
// Stepping back or changing an option drops both.
MeshVertex lineVertex(const Vec3& p)
{
    return MeshVertex{{float(p.x), float(p.y), float(p.z)}, {0.0f, 0.0f, 1.0f}};
}

// The edge of one curved segment of the outline, or a null edge where the
// segment is straight or its arc cannot be made, and so drawn as its chord.
TopoDS_Edge curvedSegment(const std::vector<TurnStation>& stations, std::size_t i)
{
    // The segment kind is stored on the station where the segment ends, so station i describes the
    // stretch from i - 1 to i.
    if (static_cast<TurnSegment>(stations[i].segment) == TurnSegment::Straight)
        return {};
    try {
        return turnSegmentEdge(stations, i);
    } catch (const Standard_Failure&) {
    } catch (const std::exception&) {
    }
    return {};
}

// The outline of the stations as line pairs in world coordinates, each
// segment drawn by its own shape: curves at 24 steps, straight ones as chords.
std::vector<MeshVertex> outlineLines(const std::vector<TurnStation>& stations, const FaceFrame& frame)
{
    std::vector<MeshVertex> lines;
    // Starts at 1 because a segment needs two stations; with none or one the outline is empty.
    for (std::size_t i = 1; i < stations.size(); ++i) {
        // Diameters are halved here: a station at position 20 with diameter 10 is drawn at local
        // (20, 5).
        const Vec3 a{stations[i - 1].position, stations[i - 1].diameter / 2.0, 0.0};
        const Vec3 b{stations[i].position, stations[i].diameter / 2.0, 0.0};
        const TopoDS_Edge edge = curvedSegment(stations, i);
        std::vector<Vec3> samples{a};
        if (!edge.IsNull()) {
            const BRepAdaptor_Curve curve(edge);
            // The 23 inner points plus the two stations make 24 pieces, or 48 vertices; a straight
            // segment gives one piece with 2. Using the stations themselves as end points keeps
            // neighbouring segments joined exactly. The edge must run from station i - 1 to i, or
            // the pieces would cross over.
            for (int k = 1; k < 24; ++k) {
                const gp_Pnt s = curve.Value(curve.FirstParameter()
                                             + (curve.LastParameter() - curve.FirstParameter()) * k / 24.0);
                samples.push_back({s.X(), s.Y(), s.Z()});
            }
        }
        samples.push_back(b);
        for (std::size_t k = 1; k < samples.size(); ++k) {
            lines.push_back(lineVertex(frame.toWorld(samples[k - 1])));
            lines.push_back(lineVertex(frame.toWorld(samples[k])));
        }
    }
    return lines;
}

// The length must not be zero; callers test it against 1e-7 first or use a vector that cannot
// vanish there.
Vec3 unit(const Vec3& v)
{
    return v / length(v);
}

} // namespace

// ---- points, axis and stations ----

std::optional<Vec3> Viewport::turnProfilePoint(const QPointF& cursor)
{
    // The first axis point, once set, becomes the plane's origin, so later points are taken in a
    // plane through the axis rather than in the work plane's original position.
    FaceFrame plane = surfaceState->turnProfile.axis ? *surfaceState->turnProfile.axis : workPlaneFrame();
    if (previewState->firstPoint)
        plane.origin = *previewState->firstPoint;
    if (snapState->snapSettings.active) {
        if (const std::optional<SnapResult> snap
            = exactSnap(cursor, plane, surfaceState->turnProfile.axis.has_value())) {
            setCurrentSnap(snap);
            return snap->point;
        }
    }
    // Without a snap the earlier one is cleared before the free point is stored, since
    // axisInferenceHit reads both the snap flag and currentPoint.
    setCurrentSnap(std::nullopt);
    previewState->currentPoint = pointOnPlane(cursor, plane);
    return previewState->currentPoint;
}

void Viewport::placeTurnAxisPoint(const Vec3& point)
{
    TurnProfileState& t = surfaceState->turnProfile;
    const FaceFrame plane = workPlaneFrame();
    if (!previewState->firstPoint) {
        previewState->firstPoint = point;
        const int axisKind = property("turnProfileAxis").toInt();
        // Kinds other than 2 take their direction from the work plane, so a single click fixes the
        // axis. Kind 2 waits for a second point.
        if (axisKind != 2) {
            FaceFrame frame = plane;
            frame.origin = point;
            if (axisKind == 1) {
                // Swapping x and y alone would turn the frame left-handed; reversing the normal
                // keeps x cross y equal to the normal.
                std::swap(frame.xAxis, frame.yAxis);
                frame.normal = -frame.normal;
            }
            t.axis = frame;
            // The outline begins with a stand-by station at position 0 and diameter 0. While
            // startPlaceholder is set, a station at position 0 replaces it instead of following
            // it.
            t.stations = {TurnStation{0.0, 0.0, int(TurnSegment::Straight), 0.0}};
            t.axisFromWorkPlane = true;
            t.startPlaceholder = true;
        }
    } else {
        const Vec3 along = point - *previewState->firstPoint;
        // Written as a negated comparison so that a length that is not a number is refused too.
        if (!(length(along) > 1e-7))
            throw std::runtime_error("軸線需要兩個不同位置 / The axis needs two distinct points");
        const Vec3 d = unit(along);
        // The radius direction is square to the axis and lies in the work plane if the axis does:
        // normal (0,0,1) and axis (1,0,0) give y = (0,1,0). If the axis runs along the normal this
        // product vanishes, and the plane's x axis is used instead, which is then square to the
        // axis.
        Vec3 y = cross(plane.normal, d);
        if (!(length(y) > 1e-7))
            y = cross(plane.xAxis, d);
        y = unit(y);
        FaceFrame frame;
        frame.origin = *previewState->firstPoint;
        frame.xAxis = d;
        frame.yAxis = y;
        frame.normal = cross(d, y);
        t.axis = frame;
        t.guideLine = std::array<Vec3, 2>{*previewState->firstPoint, point};
    }
    updateTurnProfileStatus();
}

// Segment kind and radius come from the tool's current options, so changing an option affects
// later stations and leaves the placed ones alone.
TurnStation Viewport::makeTurnStation(double position, double diameter) const
{
    TurnStation station;
    station.position = position;
    station.diameter = diameter;
    station.segment = property("turnProfileSegment").toInt();
    station.radius = property("turnProfileRadius").toDouble();
    return station;
}

bool Viewport::axisInferenceHit(const FaceFrame& frame, const Vec3& local)
{
    if (!snapState->snapSettings.enabled(QStringLiteral("Axis Inference")) || snapState->snapped
        || !previewState->currentPoint)
        return false;
    // The distance is measured on screen, so the reach of the inference looks the same at any
    // zoom. A real snap takes precedence and switches the inference off.
    const QPointF a = projectToScreen(frame.toWorld(local));
    const QPointF b = projectToScreen(*previewState->currentPoint);
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= snapState->snapSettings.axisSensitivity;
}

TurnStation Viewport::turnStationAt(const FaceFrame& frame, const Vec3& point)
{
    const Vec3 local = frame.toLocal(point);
    double x = local.x;
    const double y = local.y;
    if (!surfaceState->turnProfile.stations.empty()) {
        const double last = surfaceState->turnProfile.stations.back().position;
        // Makes the position exactly equal to the last one for a step in diameter. Without this, a
        // cursor 5e-8 behind the last station would give a negative length and be refused.
        if (std::abs(x - last) <= 1e-7 || axisInferenceHit(frame, {last, y, 0.0}))
            x = last;
    }
    // The sign of y is kept: y = -5 gives diameter -10, which flipTurnStation can turn round or
    // acceptsTurnStation refuses. The axis test uses the position already aligned above.
    const double diameter = std::abs(y) > 1e-7 && !axisInferenceHit(frame, {x, 0.0, 0.0}) ? 2.0 * y : 0.0;
    return makeTurnStation(x, diameter);
}

// Lets the first real station choose the side on which the outline grows, by mirroring the frame
// instead of storing negative values. It changes the caller's frame, so the caller decides whether
// the flip is kept.
void Viewport::flipTurnStation(TurnStation& station, FaceFrame& frame) const
{
    const std::vector<TurnStation>& stations = surfaceState->turnProfile.stations;
    // Turning the axis round is possible only while the last station is at 0: positions start at 0
    // and do not decrease, so the placed stations all lie at 0 and stay where they are. A station
    // at -30 then becomes 30 along the reversed axis.
    if (surfaceState->turnProfile.axisFromWorkPlane && station.position < 0.0 && !stations.empty()
        && stations.back().position == 0.0) {
        station.position = -station.position;
        frame.xAxis = -frame.xAxis;
    }
    // Stations of diameter 0 lie on the axis and do not move when y is reversed. Once one has a
    // diameter, the side is fixed. An empty list counts as all on the axis.
    const bool allOnAxis =
        std::all_of(stations.begin(), stations.end(), [](const TurnStation& s) { return s.diameter == 0.0; });
    if (station.diameter < 0.0 && allOnAxis) {
        station.diameter = -station.diameter;
        frame.yAxis = -frame.yAxis;
    }
    // One reversed axis would make the frame left-handed, so the normal is derived again.
    frame.normal = cross(frame.xAxis, frame.yAxis);
}

bool Viewport::acceptsTurnStation(const TurnStation& station) const
{
    if (!std::isfinite(station.position) || !std::isfinite(station.diameter) || station.diameter < 0.0)
        return false;
    const std::vector<TurnStation>& stations = surfaceState->turnProfile.stations;
    if (stations.empty())
        return true;
    // This station would replace the placeholder, so the distance from the last station does not
    // matter, but it needs a diameter of its own.
    if (surfaceState->turnProfile.startPlaceholder && station.position == 0.0)
        return station.diameter > 1e-7;
    // The step is measured in the half section, so the diameter difference is halved. Going back
    // along the axis or repeating a point is refused.
    const double dx = station.position - stations.back().position;
    const double dr = (station.diameter - stations.back().diameter) / 2.0;
    if (dx < 0.0 || std::hypot(dx, dr) <= 1e-7)
        return false;
    // A straight segment may stand square to the axis, with dx = 0, which forms a shoulder; the
    // curved kinds below need some length.
    if (station.segment == int(TurnSegment::Straight))
        return true;
    if (dx <= 1e-7)
        return false;
    if (station.segment == int(TurnSegment::Smooth))
        return true;
    // An arc can reach both points only if its radius is at least half the chord. From position 0,
    // diameter 10 to position 8, diameter 22, dx = 8 and dr = 6 give a chord of 10, so the radius
    // must be 5 or more.
    return std::isfinite(station.radius) && station.radius >= std::hypot(dx, dr) / 2.0;
}

void Viewport::addTurnStation(const TurnStation& station)
{
    // The check comes before any change, so a refused station leaves the outline as it was.
    if (!acceptsTurnStation(station))
        throw std::runtime_error("請沿軸向前畫及輸入非負直徑；圓弧 R 最少係兩點距離嘅一半 / Draw forward with a "
                                 "non-negative diameter; arc R must reach both points");
    TurnProfileState& t = surfaceState->turnProfile;
    if (t.startPlaceholder && station.position == 0.0 && !t.stations.empty())
        t.stations.front() = station;
    else
        t.stations.push_back(station);
    // Any accepted station settles the start: after one at position 20, the station at 0 with
    // diameter 0 is a real point of the outline.
    t.startPlaceholder = false;
    updateTurnProfileStatus();
}

void Viewport::notifyTurnDimension(double position, double diameter)
{
    if (turnDimensionCallback)
        turnDimensionCallback(position, diameter);
}

// ---- steps ----

void Viewport::previewTurnProfile(const QPointF& cursor, bool reportDimension)
{
    if (surfaceState->directSurface.pendingJob || surfaceState->directSurface.readyResult)
        return; // the preview shows the computed result
    TurnProfileState& t = surfaceState->turnProfile;
    const std::optional<Vec3> point = turnProfilePoint(cursor);
    if (t.axis) {
        // The preview works on copies of the axis and stations, so moving the cursor never flips
        // the stored axis or adds a station.
        FaceFrame frame = *t.axis;
        std::vector<TurnStation> stations = t.stations;
        if (t.axisFromWorkPlane) {
            const double last = stations.empty() ? 0.0 : stations.back().position;
            // The guide reaches at least the camera distance to either side and 20 percent past
            // the last station: with the last at 100 and the camera at 50 it runs from -120 to
            // 120.
            const double c = std::max(1.2 * last, double(cameraState->cameraDistance));
            t.guideLine = std::array<Vec3, 2>{frame.toWorld({-c, 0.0, 0.0}), frame.toWorld({c, 0.0, 0.0})};
        }
        if (point) {
            TurnStation station = turnStationAt(frame, *point);
            flipTurnStation(station, frame);
            // A station that would be refused is left out of the drawn outline, though its values
            // are still reported below.
            if (acceptsTurnStation(station)) {
                if (t.startPlaceholder && station.position == 0.0 && !stations.empty())
                    stations.front() = station;
                else
                    stations.push_back(station);
            }
            if (reportDimension) {
                notifyTurnDimension(station.position, station.diameter);
                snapState->snapLabel
                    += QStringLiteral("%1%2 mm · Ø%3 mm")
                           .arg(snapState->snapped ? QStringLiteral(" · ") : QString(),
                                QString::number(station.position, 'f', 3), QString::number(station.diameter, 'f', 3));
            }
        }
        // The mesh is replaced as a whole so that nothing from an earlier preview stays beside the
        // new lines.
        surfaceState->directSurface.previewMesh = DirectSurfaceMesh{};
        surfaceState->directSurface.previewMesh.lines = outlineLines(stations, frame);
    } else if (previewState->firstPoint && point) {
        t.guideLine = std::array<Vec3, 2>{*previewState->firstPoint, *point};
    }
    update();
}

void Viewport::turnProfileClick(const QPointF& cursor)
{
    if (surfaceState->directSurface.pendingJob)
        return;
    // With a result waiting, a click confirms it, the same as empty typed input.
    if (surfaceState->directSurface.readyResult) {
        turnProfileNumbers(QString());
        return;
    }
    const std::optional<Vec3> point = turnProfilePoint(cursor);
    if (!point)
        return;
    if (surfaceState->turnProfile.axis) {
        FaceFrame frame = *surfaceState->turnProfile.axis;
        TurnStation station = turnStationAt(frame, *point);
        flipTurnStation(station, frame);
        // addTurnStation throws for an unusable station, so the flipped frame is stored after it;
        // axis and stations therefore change together or not at all.
        addTurnStation(station);
        surfaceState->turnProfile.axis = frame;
    } else {
        placeTurnAxisPoint(*point);
    }
    previewTurnProfile(cursor, false);
}

// Text adds an axis point or a station; empty text confirms. Confirming applies a waiting result,
// starts the job if there is none, and does nothing while one is running.
void Viewport::turnProfileNumbers(const QString& text)
{
    const bool idle = !surfaceState->directSurface.pendingJob && !surfaceState->directSurface.readyResult;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        if (!idle) {
            directSurfaceMessage(QStringLiteral("Backspace 返回改截面 / Backspace to return to the profile"));
            return;
        }
        const std::vector<double> values = parseLengthInput(trimmed, false);
        if (surfaceState->turnProfile.axis) {
            if (values.size() != 2 && values.size() != 3)
                throw std::runtime_error("請輸入 軸向位置,直徑 或 軸向位置,直徑,R / Enter position,diameter or "
                                         "position,diameter,R");
            TurnStation station = makeTurnStation(values[0], values[1]);
            // The sign of the third value picks the side of the arc and its size is the radius:
            // 20,30,-15 is an inward arc of radius 15. Typed stations are not flipped, so a
            // negative diameter is refused.
            if (values.size() == 3) {
                station.radius = std::abs(values[2]);
                station.segment = int(values[2] < 0.0 ? TurnSegment::InwardArc : TurnSegment::OutwardArc);
            }
            addTurnStation(station);
        } else {
            if (values.size() != 3)
                throw std::runtime_error("呢一步請點軸點，或輸入 X,Y,Z / Pick an axis point or type X,Y,Z");
            placeTurnAxisPoint(Vec3{values[0], values[1], values[2]});
        }
        previewTurnProfile(QPointF(inputState->cursorPosition), false);
        return;
    }
    if (surfaceState->directSurface.readyResult) {
        // Moving the value out leaves the optional still set, so it is reset as well, and before
        // applying, so that the state no longer shows a waiting result during that call.
        DirectSurfaceResult ready = std::move(*surfaceState->directSurface.readyResult);
        surfaceState->directSurface.readyResult.reset();
        applyDirectSurface(std::move(ready));
        return;
    }
    if (!surfaceState->directSurface.pendingJob)
        requestTurnProfile();
}

void Viewport::requestTurnProfile()
{
    if (!turnProfileCanPreview()) {
        directSurfaceMessage(QStringLiteral("沿軸畫出有長度同直徑嘅輪廓，就可以預覽 / Give the outline a length and "
                                            "diameter to preview it"));
        return;
    }
    TurnProfileRequest request;
    // The request takes its own copy of the objects, axis and stations, so the worker does not
    // read live state.
    request.entities = document->data().objects;
    request.editContext = selection.editContext;
    if (!request.editContext.isEmpty() && isEffectivelyLocked(request.entities, request.editContext))
        throw std::runtime_error("請先解鎖編輯中嘅群組 / Unlock the editing group first");
    request.axisFrame = *surfaceState->turnProfile.axis;
    request.result = property("turnProfileResult").toInt();
    request.stations = property("turnProfileMirror").toBool() ? mirrorTurnProfile(surfaceState->turnProfile.stations)
                                                              : surfaceState->turnProfile.stations;
    // The flag is shared between the view and the request, which lets the view ask a running job
    // to stop.
    surfaceState->directSurface.cancelFlag = std::make_shared<std::atomic<bool>>(false);
    request.cancelFlag = surfaceState->directSurface.cancelFlag;
    // A packaged_task cannot be copied, while the pool takes a copyable function, so it is held by
    // a shared pointer. An exception in the computation is kept in the future and does not escape
    // on the worker thread.
    auto task = std::make_shared<std::packaged_task<DirectSurfaceResult()>>(
        [request = std::move(request)] { return computeTurnProfile(request); });
    surfaceState->directSurface.pendingJob = std::make_shared<std::future<DirectSurfaceResult>>(task->get_future());
    cadWorkerPool()->start([task] { (*task)(); });
    updateTurnProfileStatus();
    // A new number for this job lets polling tell it from one started or dropped earlier.
    ++surfaceState->directSurfaceGeneration;
    pollDirectSurface(surfaceState->directSurfaceGeneration);
}

void Viewport::stepBackTurnProfile()
{
    ensureDirectSurfaceState();
    TurnProfileState& t = surfaceState->turnProfile;
    // While a job or result exists, stepping back removes no station; the call at the end drops
    // that job or result and returns to the outline.
    if (!surfaceState->directSurface.pendingJob && !surfaceState->directSurface.readyResult) {
        if (t.axisFromWorkPlane) {
            // Here one click set the first point, the axis and the start station, so they are also
            // undone together.
            if (t.stations.size() <= 1) {
                t = TurnProfileState{};
                previewState->firstPoint.reset();
            } else {
                t.stations.pop_back();
                // If the bare start is all that remains it becomes replaceable again: (0,0),
                // (20,10) goes back to a placeholder, while (0,10), (20,10) leaves a real station.
                t.startPlaceholder = t.stations.size() == 1 && t.stations.front().diameter == 0.0;
            }
        } else if (!t.stations.empty()) {
            t.stations.pop_back();
            t.startPlaceholder = false;
        } else if (t.axis) {
            t.axis.reset();
        } else {
            previewState->firstPoint.reset();
        }
    }
    if (!previewState->firstPoint)
        t.guideLine.reset();
    if (toolState->tool == int(ruvo::Tool::TurnProfile))
        turnProfileOptionsChanged();
}

void Viewport::turnProfileOptionsChanged()
{
    if (toolState->tool != int(ruvo::Tool::TurnProfile))
        return;
    runToolStep([this] {
        ensureDirectSurfaceState();
        // Job and result were made with the earlier options or stations, so both are dropped. This
        // must come before the preview, which returns early while either exists.
        dropDirectSurfaceJob();
        ++surfaceState->directSurfaceGeneration;
        surfaceState->directSurface.readyResult.reset();
        updateTurnProfileStatus();
        previewTurnProfile(QPointF(inputState->cursorPosition), false);
    });
}

void Viewport::addTurnProfileDimension(double position, double diameter)
{
    runToolStep([&] {
        ensureDirectSurfaceState();
        if (surfaceState->directSurface.pendingJob || surfaceState->directSurface.readyResult)
            return;
        const TurnStation station = makeTurnStation(position, diameter);
        if (!surfaceState->turnProfile.axis)
            throw std::runtime_error("請先在畫布點起點 / Pick the starting point on the canvas first");
        addTurnStation(station);
        previewTurnProfile(QPointF(inputState->cursorPosition), false);
    });
}

// Does what empty typed input does, so a button and the keyboard follow the same path.
void Viewport::advanceTurnProfile()
{
    runToolStep([this] {
        ensureDirectSurfaceState();
        turnProfileNumbers(QString());
    });
}

void Viewport::previousTurnProfile()
{
    runToolStep([this] { stepBackTurnProfile(); });
}

void Viewport::faceTurnProfile()
{
    ensureDirectSurfaceState();
    const FaceFrame frame = surfaceState->turnProfile.axis ? *surfaceState->turnProfile.axis : workPlaneFrame();
    Vec3 n = frame.normal;
    CameraPose pose = cameraPose();
    if (previewState->firstPoint) {
        // Looks from the side of the profile plane where the eye already is, so the view does not
        // jump to the back.
        if (dot(orbitEye() - *previewState->firstPoint, n) < 0.0)
            n = -n;
        const double half = surfaceState->turnProfile.stations.empty()
            ? 0.0
            : surfaceState->turnProfile.stations.back().position / 2.0;
        // Aims at half the last position, so an outline ending at 80 is centred at 40 along the
        // axis.
        pose.target = *previewState->firstPoint + frame.xAxis * half;
    }
    const double horizontal = std::hypot(n.x, n.y);
    // A normal of (0,-1,0) gives yaw 0 and (1,0,0) gives 90. For a vertical normal the angle has
    // no meaning, so 0 is used.
    pose.yaw = horizontal > 1e-7 ? std::atan2(n.x, -n.y) * 180.0 / M_PI : 0.0;
    // The inner clamp keeps rounding such as 1.0000001 from making asin return no number; the
    // outer one stops just short of straight up or down, so a normal of (0,0,1) gives 89.99.
    pose.pitch = std::clamp(std::asin(std::clamp(n.z, -1.0, 1.0)) * 180.0 / M_PI, -89.99, 89.99);
    pose.perspective = false;
    setCameraPose(pose);
    // The cursor now points at another place in the profile plane, so the preview is worked out
    // again with the new camera.
    runToolStep([this] { previewTurnProfile(QPointF(inputState->cursorPosition), false); });
}

} // namespace ruvo
