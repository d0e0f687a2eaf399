// Orbit camera, standard views, walk mode switch, framing and plane functions.
#include "viewport/widget/viewport.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/screen_projection.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <QCryptographicHash>
#include <QTransform>
#include <QSettings>
#include <QVector3D>
#include <QVector4D>

#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {

namespace {

// Turns a target point, distance, yaw and pitch into the eye position, the view-projection matrix
// and pick rays, and moves that camera for standard views, walking, fitting and orbiting. The
// shared state is cameraState: a change to its pose reaches projection and orthographic picking
// only once updateViewProjection has rebuilt the stored matrix, which cameraChanged does before
// asking for a repaint. Angles are held in degrees, and Z is up. Framing gathers points first and
// then solves for target and distance. An orbit drag gets its pivot from beginNavigation, and
// later pose changes drop that pivot through orbitPivotValid.
constexpr double degrees = std::numbers::pi / 180.0;

// Narrows to float, so large world coordinates lose their low digits here; frameOnPoints subtracts
// its centre from each point only after this step.
QVector3D toQ(const Vec3& v)
{
    return QVector3D(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

Vec3 fromQ(const QVector3D& v)
{
    return {v.x(), v.y(), v.z()};
}

// Camera rotation: camera x right, y up, z towards the eye.
QMatrix4x4 cameraRotation(float yaw, float pitch)
{
    // Qt appends each rotation on the right, so the tilt about X acts first and the yaw about Z
    // second. At yaw 0 and pitch 0 the camera's z axis becomes (0, -1, 0), the same direction
    // orbitEyeOf puts the eye in; the two must stay in step.
    QMatrix4x4 r;
    r.rotate(yaw, 0.0f, 0.0f, 1.0f);
    r.rotate(90.0f - pitch, 1.0f, 0.0f, 0.0f);
    return r;
}

// Applies a preview transform to a copy of the point, because Transforms overwrites its argument.
Vec3 movedByPreview(const Vec3& p, const gp_GTrsf& t)
{
    gp_XYZ xyz(p.x, p.y, p.z);
    t.Transforms(xyz);
    return {xyz.X(), xyz.Y(), xyz.Z()};
}

} // namespace

// The world point of an underlay image spot (u across, v up the page).
Vec3 underlayPoint(const PdfUnderlay& underlay, double u, double v)
{
    // The angle is stored in degrees and turns the image about its own origin, within its plane.
    // With width 200, angle 90, u = 1 and v = 0, s is 200, p is 0 and q is 200, so plane 1 gives
    // the origin plus 200 in Z.
    const double a = underlay.angle * degrees;
    const double s = u * underlay.width;
    const double t = v * underlay.height;
    const double p = s * std::cos(a) - t * std::sin(a);
    const double q = s * std::sin(a) + t * std::cos(a);
    // Plane 1 lies in XZ, plane 2 in YZ, and any other value falls back to XY.
    switch (underlay.plane) {
    case 1: return underlay.origin + Vec3{p, 0.0, q};
    case 2: return underlay.origin + Vec3{0.0, p, q};
    default: return underlay.origin + Vec3{p, q, 0.0};
    }
}

// Yaw 0 and pitch 0 put the eye on the -Y side of the target, yaw 90 on the +X side, and a pitch
// near 90 above it. The field of view and the projection kind play no part.
Vec3 orbitEyeOf(const CameraPose& pose)
{
    const float y = static_cast<float>(pose.yaw * degrees);
    const float p = static_cast<float>(pose.pitch * degrees);
    const float d = static_cast<float>(pose.distance);
    const QVector3D target = toQ(pose.target);
    const QVector3D eye = target + d * QVector3D(std::sin(y) * std::cos(p), -std::cos(y) * std::cos(p), std::sin(p));
    return fromQ(eye);
}

// Near plane for a given eye distance: a hundredth of it, held between 0.01 and 10, but not less
// than a ten-thousandth so that the depth range stays bounded for far cameras. Distance 500 gives
// 5, 5000 gives 10 and 200000 gives 20. pickRay uses the same function, so its rays start on the
// plane that the projection clips at.
float nearPlaneDistance(float distance)
{
    const float n = std::clamp(distance / 100.0f, 0.01f, 10.0f);
    return std::max(n, distance / 10000.0f);
}

QMatrix4x4 viewProjection(const CameraPose& pose, int width, int height)
{
    const QVector3D eye = toQ(orbitEyeOf(pose));
    QMatrix4x4 view;
    // The up vector is world Z, so a view straight along Z has no defined right axis. That is why
    // the pitches set elsewhere stop at 89.99 or 89.9 and not at 90.
    view.lookAt(eye, toQ(pose.target), QVector3D(0.0f, 0.0f, 1.0f));
    // A height of zero, as before the first layout, would otherwise divide by zero in the aspect
    // ratio.
    const float h = height < 1 ? 1.0f : static_cast<float>(height);
    const float aspect = static_cast<float>(width) / h;
    const float distance = static_cast<float>(pose.distance);
    const float farPlane = 100.0f * distance + 10000.0f;
    QMatrix4x4 projection;
    if (pose.perspective) {
        projection.perspective(static_cast<float>(pose.fieldOfView), aspect, nearPlaneDistance(distance), farPlane);
    } else {
        // In parallel projection the distance is the visible height in world units: distance 500
        // shows 250 above and 250 below the target. The near value is negative so that geometry
        // behind the eye is still drawn.
        projection.ortho(-0.5f * aspect * distance, 0.5f * aspect * distance, -0.5f * distance, 0.5f * distance,
                         -farPlane, farPlane);
    }
    return projection * view;
}

// Returns true only if the matrix and its inverse hold finite numbers throughout. The finite test
// is separate because a NaN determinant does not compare equal to zero. The inverse argument is
// overwritten even when the result is false.
bool invertView(const QMatrix4x4& viewProjection, QMatrix4x4& inverse)
{
    const auto finite = [](const QMatrix4x4& m) {
        const float* v = m.constData();
        return std::all_of(v, v + 16, [](float x) { return std::isfinite(x); });
    };
    bool invertible = false;
    inverse = viewProjection.inverted(&invertible);
    return invertible && finite(viewProjection) && finite(inverse);
}

QSize Viewport::logicalSize() const
{
    return QSize(width(), height());
}

// Walking and orbiting keep separate fields of view, so switching modes does not carry one into
// the other.
double Viewport::activeFieldOfView() const
{
    return walkState->walkMode ? walkState->walkFieldOfView : cameraState->orbitFieldOfView;
}

Vec3 Viewport::orbitEye() const
{
    return orbitEyeOf(cameraPose());
}

CameraPose Viewport::cameraPose() const
{
    CameraPose pose;
    pose.target = {cameraState->cameraTarget[0], cameraState->cameraTarget[1], cameraState->cameraTarget[2]};
    pose.distance = cameraState->cameraDistance;
    pose.yaw = cameraState->cameraYaw;
    pose.pitch = cameraState->cameraPitch;
    pose.fieldOfView = activeFieldOfView();
    pose.perspective = cameraState->perspective;
    return pose;
}

// Rebuilds the stored matrix without a repaint, which lets fitAll project points through a
// provisional camera before settling on the final one.
void Viewport::updateViewProjection()
{
    cameraState->viewProjectionMatrix = viewProjection(cameraPose(), width(), height());
}

// Drops the snap currently shown, its guides and its candidate list. A held snap is not touched
// here, so callers that move the camera also call forgetHeldSnap.
void clearSnapState(ViewportSnapState& snap)
{
    snap.snapped = false;
    snap.snapLabel.clear();
    snap.snapReferencePoint.reset();
    snap.inferenceGuides.clear();
    snap.snapCandidateCount = 0;
    snap.snapCandidateIndex = 0;
}

void Viewport::cameraChanged()
{
    updateViewProjection();
    update();
}

// Applies a whole pose and drops what belonged to the old view: held walk keys, a drag in
// progress, the orbit pivot, the hover pick and the snap. A pose equal to the current one returns
// early and leaves all of that alone.
void Viewport::setCameraPose(const CameraPose& pose)
{
    const CameraPose current = cameraPose();
    if (pose.target == current.target && pose.distance == current.distance && pose.yaw == current.yaw
        && pose.pitch == current.pitch && pose.fieldOfView == current.fieldOfView
        && pose.perspective == cameraState->perspective)
        return;
    cameraState->cameraTarget
        = {static_cast<float>(pose.target.x), static_cast<float>(pose.target.y), static_cast<float>(pose.target.z)};
    cameraState->cameraDistance = static_cast<float>(pose.distance);
    cameraState->cameraYaw = static_cast<float>(pose.yaw);
    cameraState->cameraPitch = static_cast<float>(pose.pitch);
    cameraState->perspective = pose.perspective;
    // The field of view goes to the mode that is active now, matching activeFieldOfView, so a pose
    // read back afterwards shows the value just set.
    if (walkState->walkMode)
        walkState->walkFieldOfView = pose.fieldOfView;
    else
        cameraState->orbitFieldOfView = pose.fieldOfView;
    // A pose set from outside may put the walker anywhere, so settling is requested, but only when
    // walking with collision on.
    walkState->walkNeedsSettle = walkState->walkMode && walkState->walkCollision;
    clearWalkKeys();
    cameraState->navigationButtons = Qt::NoButton;
    cameraState->orbitPivotValid = false;
    inputState->hoverPick = ViewportPick{};
    clearSnapState(*snapState);
    snapState->forgetHeldSnap();
    cameraChanged();
}

void Viewport::setStandardView(int view)
{
    // Walk mode must end first, because leaving it restores the saved orbit camera and would
    // overwrite the angles set below.
    if (walkState->walkMode)
        setWalkMode(false);
    float yaw = 0.0f;
    float pitch = 0.0f;
    // View 0 looks down and 6 looks up, both just short of vertical. Views 2, 3 and 4 put the eye
    // on the +Y, -X and +X sides, 5 is the same angled view as setDefaultViewAngle, and any other
    // number looks from -Y. Target and distance stay as they were.
    switch (view) {
    case 0: pitch = 89.99f; break;
    case 2: yaw = 180.0f; break;
    case 3: yaw = -90.0f; break;
    case 4: yaw = 90.0f; break;
    case 5: yaw = 40.0f; pitch = 35.0f; break;
    case 6: pitch = -89.99f; break;
    default: break;
    }
    cameraState->cameraYaw = yaw;
    cameraState->cameraPitch = pitch;
    cameraState->orbitFieldOfView = 42.0;
    cameraState->perspective = false;
    cameraState->navigationButtons = Qt::NoButton;
    cameraState->orbitPivotValid = false;
    inputState->hoverPick = ViewportPick{};
    clearSnapState(*snapState);
    snapState->forgetHeldSnap();
    cameraChanged();
}

// Afterwards no key counts as held and the step timer is stopped, so walking does not go on across
// a mode or pose change.
void Viewport::clearWalkKeys()
{
    walkState->walkKeys.clear();
    walkState->walkRun = false;
    walkState->walkStepTimer.stop();
}

// Entering saves the orbit camera, places the eye at walking height and checks that the walker can
// stand there; if not, it calls itself with false to undo the change. Leaving restores the saved
// camera, so target, distance, angles and projection return to their values before the walk.
void Viewport::setWalkMode(bool on)
{
    // Besides saving work, this keeps a second call with true from replacing the saved orbit
    // camera with the walking one.
    if (on == walkState->walkMode)
        return;
    if (!on) {
        clearWalkKeys();
        walkState->walkDoors.clear();
        walkState->walkNeedsSettle = false;
        QSettings().setValue(QStringLiteral("camera/walkFieldOfView"), walkState->walkFieldOfView);
        // Must be cleared before cameraChanged, since the matrix takes its field of view from the
        // mode flag.
        walkState->walkMode = false;
        walkState->walkScene.reset();
        cameraState->cameraTarget = walkState->savedOrbitCamera.target;
        cameraState->cameraDistance = walkState->savedOrbitCamera.distance;
        cameraState->cameraYaw = walkState->savedOrbitCamera.yaw;
        cameraState->cameraPitch = walkState->savedOrbitCamera.pitch;
        cameraState->perspective = walkState->savedOrbitCamera.perspective;
        cameraChanged();
        if (walkStateCallback)
            walkStateCallback();
        return;
    }

    clearWalkKeys();
    walkState->walkDoors.clear();
    walkState->walkNeedsSettle = false;
    resetToolState();
    // Taken before any camera value changes; both leaving and a failed start depend on it. The
    // orbit field of view is not included because walking has its own.
    walkState->savedOrbitCamera = {cameraState->cameraTarget, cameraState->cameraDistance, cameraState->cameraYaw,
                                   cameraState->cameraPitch, cameraState->perspective};

    const std::optional<WalkStart> start = loadWalkStart();
    double x = cameraState->cameraTarget[0];
    double y = cameraState->cameraTarget[1];
    // Without a stored start, the walk begins below or above the current orbit target, at the last
    // floor height, and keeps the current yaw.
    double floor = walkState->walkFloorZ;
    if (start) {
        x = start->x;
        y = start->y;
        floor = start->z;
        cameraState->cameraYaw = static_cast<float>(start->heading);
    }
    cameraState->cameraDistance = 1000.0f;
    cameraState->cameraPitch = 0.0f;
    cameraState->perspective = true;
    // Set before the standing check so that the setWalkMode(false) on failure passes the early
    // return and really restores the camera.
    walkState->walkMode = true;
    const double yaw = cameraState->cameraYaw * degrees;
    // The target lies 1000 units ahead of the walker, equal to the distance set above, so
    // orbitEyeOf lands exactly on x, y at walkHeight above the floor. With yaw 90 at x = 0, y = 0
    // the target is (-1000, 0) and the eye comes back to (0, 0).
    cameraState->cameraTarget
        = {static_cast<float>(x - 1000.0 * std::sin(yaw)), static_cast<float>(y + 1000.0 * std::cos(yaw)),
           static_cast<float>(floor + walkState->walkHeight)};
    inputState->hoverPick = ViewportPick{};
    prepareWalkDoors();

    // A stored start is tested as it is, even with collision off. Otherwise a standing place is
    // searched for only with collision on; with it off and no start, the walk always begins.
    bool standing = true;
    if (start)
        standing = canStandAt({x, y, floor});
    else if (walkState->walkCollision)
        standing = findWalkStandingPlace({x, y, floor});

    if (standing) {
        setFocus();
        cameraChanged();
        if (walkStateCallback)
            walkStateCallback();
        return;
    }
    // Undo first, then report, so the message appears with the orbit view back in place. The text
    // depends on whether a stored start or the view centre was rejected.
    setWalkMode(false);
    if (messageCallback) {
        messageCallback(start ? QStringLiteral("原有起點已無法站立。請重新揀漫遊起點或清除起點。")
                              : QStringLiteral("附近沒有可站立位置。請將畫面中心移到空地，或使用自由漫遊。"));
    }
}

// Uses the stored matrix, so after changing camera values directly, updateViewProjection has to
// run before this.
QPointF Viewport::projectToScreen(const Vec3& world) const
{
    return projectWorldToScreen(cameraState->viewProjectionMatrix, width(), height(), world);
}

// Converts a widget position to a world ray with a unit direction. Perspective rays are built from
// the current pose and fan out from the eye; parallel rays come from the stored matrix and all
// share one direction.
PickRay Viewport::pickRay(const QPointF& point) const
{
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    // Maps pixels to the range -1 to 1 and flips Y, because widget Y grows downwards. In an 800 by
    // 600 widget, (400, 300) gives (0, 0) and (0, 0) gives (-1, 1).
    const double nx = 2.0 * point.x() / w - 1.0;
    const double ny = 1.0 - 2.0 * point.y() / h;
    if (cameraState->perspective) {
        const CameraPose pose = cameraPose();
        const QVector3D eye = toQ(orbitEyeOf(pose));
        const QVector3D forward = (toQ(pose.target) - eye).normalized();
        QVector3D right = QVector3D::crossProduct(forward, QVector3D(0.0f, 0.0f, 1.0f));
        // Looking almost straight along Z leaves no usable cross product, so world X stands in as
        // the right axis.
        if (right.lengthSquared() < 1e-12f)
            right = QVector3D(1.0f, 0.0f, 0.0f);
        right.normalize();
        const QVector3D up = QVector3D::crossProduct(right, forward);
        const float t = std::tan(static_cast<float>(activeFieldOfView() * degrees * 0.5));
        const float aspect = static_cast<float>(w / h);
        const QVector3D direction = (forward + right * static_cast<float>(nx) * t * aspect
                                     + up * static_cast<float>(ny) * t)
                                        .normalized();
        const float nearPlane = nearPlaneDistance(cameraState->cameraDistance);
        // Dividing by the cosine between the ray and the view axis puts the origin on the flat
        // near plane, not on a sphere around the eye. Off-centre rays therefore start a little
        // farther from the eye.
        const QVector3D origin = eye + direction * (nearPlane / QVector3D::dotProduct(direction, forward));
        return {fromQ(origin), fromQ(direction)};
    }
    bool invertible = false;
    const QMatrix4x4 inverse = cameraState->viewProjectionMatrix.inverted(&invertible);
    // Unprojects the same pixel at the near and far ends of the depth range. The near end lies
    // behind the eye in parallel views, so the ray also meets geometry there.
    const QVector4D a = inverse * QVector4D(static_cast<float>(nx), static_cast<float>(ny), -1.0f, 1.0f);
    const QVector4D b = inverse * QVector4D(static_cast<float>(nx), static_cast<float>(ny), 1.0f, 1.0f);
    const QVector3D pa = a.toVector3DAffine();
    const QVector3D pb = b.toVector3DAffine();
    return {fromQ(pa), fromQ((pb - pa).normalized())};
}

// ---- framing ----

Bounds Viewport::visibleBounds(const QList<QString>& ids) const
{
    const std::vector<Entity>& objects = document->data().objects;
    QSet<QString> wanted;
    for (const QString& root : selectionRoots(objects, ids))
        for (const QString& id : descendantIds(objects, root, true))
            wanted.insert(id);
    Bounds result;
    bool any = false;
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (!wanted.contains(object.id) || object.hidden || !object.topology)
            continue;
        // The first box replaces the default one, so the default's own values cannot stretch the
        // result.
        if (!any)
            result = object.topology->bounds;
        else
            result.unite(object.topology->bounds);
        any = true;
    }
    if (!any)
        throw std::runtime_error("Select visible geometry");
    return result;
}

// Adds the eight corners, moved by the live preview if the object takes part in it. All eight are
// needed because a rotation can make any of them the new extreme.
void Viewport::appendBoxCorners(std::vector<Vec3>& points, const Bounds& box, const QString& id) const
{
    const bool moved = transformState->transformPreview.active && transformState->transformPreview.ids.contains(id);
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 1, 2 and 4 choose the maximum in X, Y and Z, so corner 5 is maximum X, minimum Y,
        // maximum Z.
        Vec3 p{(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
               (corner & 4) ? box.max.z : box.min.z};
        points.push_back(moved ? movedByPreview(p, transformState->transformPreview.transform) : p);
    }
}

// Fits the visible objects and underlays in two steps: a rough camera from the box diagonal, then
// a correction from where the points land on screen. With nothing to fit it throws before touching
// the camera.
void Viewport::fitAll()
{
    std::vector<Vec3> points;
    for (const DisplayObject& object : sceneRenderer.objects) {
        // Guides flagged as infinite are left out so that their extent does not set the zoom.
        if (object.infiniteGuide || object.hidden || !object.topology)
            continue;
        const Bounds& b = object.topology->bounds;
        for (int corner = 0; corner < 8; ++corner)
            points.push_back({(corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                              (corner & 4) ? b.max.z : b.min.z});
    }
    for (const PdfUnderlay& underlay : document->data().underlays) {
        if (!underlay.visible)
            continue;
        for (double u : {0.0, 1.0})
            for (double v : {0.0, 1.0})
                points.push_back(underlayPoint(underlay, u, v));
    }
    if (points.empty())
        throw std::runtime_error("Empty scene");

    Vec3 lo = points.front();
    Vec3 hi = points.front();
    for (const Vec3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vec3 centre = (lo + hi) * 0.5;
    cameraState->cameraTarget
        = {static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z)};
    // The provisional distance is 1.55 times the diagonal, at least 100 so that a single point
    // still gets a usable camera. The matrix must be rebuilt next, since projectToScreen below
    // reads it.
    cameraState->cameraDistance = static_cast<float>(std::max(1.55 * length(hi - lo), 100.0));
    updateViewProjection();

    QRectF rect;
    bool first = true;
    for (const Vec3& p : points) {
        // The tiny size matters: Qt ignores a null rectangle when uniting, so a point of zero size
        // would be lost.
        const QRectF at(projectToScreen(p), QSizeF(0.001, 0.001));
        rect = first ? at : (rect | at);
        first = false;
    }
    const PickRay ray0 = pickRay(QPointF(width() / 2.0, height() / 2.0));
    const PickRay ray1 = pickRay(rect.center());
    const double k = dot(ray1.direction, ray0.direction);
    if (std::abs(k) >= 1e-7) {
        const Vec3 target{cameraState->cameraTarget[0], cameraState->cameraTarget[1], cameraState->cameraTarget[2]};
        // Finds where the ray through the middle of the projected points meets the plane through
        // the target facing the viewer. Moving the target there centres the picture without
        // changing its depth.
        const double t = dot(target - ray1.origin, ray0.direction) / k;
        const Vec3 moved = ray1.origin + t * ray1.direction;
        cameraState->cameraTarget
            = {static_cast<float>(moved.x), static_cast<float>(moved.y), static_cast<float>(moved.z)};
    }
    // Scales the distance so the points fill at most 80% of the width or 78% of the height,
    // whichever is tighter. If they cover 320 of 800 pixels across and height is not the limit, f
    // is 320 / 640 = 0.5 and the distance halves.
    const double f = std::max(rect.width() / (0.8 * width()), rect.height() / (0.78 * height()));
    cameraState->cameraDistance = static_cast<float>(std::max(cameraState->cameraDistance * f, 10.0));
    // A fit during a drag ends the drag.
    cameraState->navigationButtons = Qt::NoButton;
    cameraState->orbitPivotValid = false;
    cameraChanged();
}

// Box corners of the visible selection, used for both framing and the orbit pivot. Kind 0 selects
// an object with its descendants; kinds 1, 2 and 3 select a face, edge or vertex. An object
// selected whole skips its separately selected parts.
std::vector<Vec3> Viewport::selectionPivotPoints() const
{
    const std::vector<Entity>& objects = sceneObjects();
    QSet<QString> whole;
    for (const SelectionItem& item : selection.items)
        if (item.kind == 0)
            for (const QString& id : descendantIds(objects, item.objectId, true))
                whole.insert(id);
    std::vector<Vec3> points;
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (object.hidden || object.infiniteGuide)
            continue;
        if (whole.contains(object.id)) {
            if (object.topology)
                appendBoxCorners(points, object.topology->bounds, object.id);
            continue;
        }
        for (const SelectionItem& item : selection.items) {
            if (item.objectId != object.id || item.kind < 1 || item.kind > 3)
                continue;
            const TopAbs_ShapeEnum type = item.kind == 1 ? TopAbs_FACE : item.kind == 2 ? TopAbs_EDGE : TopAbs_VERTEX;
            const TopoDS_Shape sub = subShape(object.shape, type, item.index);
            if (!sub.IsNull())
                appendBoxCorners(points, shapeBounds(sub), object.id);
        }
    }
    return points;
}

// Keeps yaw and pitch and solves for the target and distance that show all points. It works in
// camera axes relative to the box centre, where x and y are screen directions and z points to the
// eye. An empty list leaves the camera unchanged.
void Viewport::frameOnPoints(const std::vector<Vec3>& points)
{
    if (points.empty())
        return;
    Vec3 lo = points.front();
    Vec3 hi = points.front();
    for (const Vec3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const QVector3D c(static_cast<float>((lo.x + hi.x) / 2.0), static_cast<float>((lo.y + hi.y) / 2.0),
                      static_cast<float>((lo.z + hi.z) / 2.0));
    const QMatrix4x4 r = cameraRotation(cameraState->cameraYaw, cameraState->cameraPitch);
    const QMatrix4x4 ri = r.inverted();

    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const Vec3& p : points) {
        const QVector3D q = ri.mapVector(toQ(p) - c);
        minX = std::min(minX, q.x());
        maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y());
        maxY = std::max(maxY, q.y());
    }
    QVector3D target = r.mapVector(QVector3D((minX + maxX) / 2.0f, (minY + maxY) / 2.0f, 0.0f)) + c;

    const double a = (width() < 2 ? 1.0 : width()) / (height() < 2 ? 1.0 : height());
    // The factor 0.9 narrows the half angle's tangent, which leaves a margin of a tenth around the
    // points in perspective.
    const double tau = std::tan(activeFieldOfView() * degrees * 0.5) * 0.9;
    if (cameraState->perspective) {
        double lx = 1e30, ly = 1e30, hx = -1e30, hy = -1e30;
        for (const Vec3& p : points) {
            const QVector3D q = ri.mapVector(toQ(p) - c);
            // In perspective a nearer point needs more room, so each point is widened by its
            // depth. With a = 1 and tau = 0.5, a point at x = 10, z = 20 spans 0 to 20; the middle
            // of all spans becomes the target.
            const double xs[2] = {q.x() - a * tau * q.z(), q.x() + a * tau * q.z()};
            const double ys[2] = {q.y() - tau * q.z(), q.y() + tau * q.z()};
            for (int i = 0; i < 2; ++i) {
                lx = std::min(lx, xs[i]);
                hx = std::max(hx, xs[i]);
                ly = std::min(ly, ys[i]);
                hy = std::max(hy, ys[i]);
            }
        }
        target = r.mapVector(QVector3D(static_cast<float>((lx + hx) / 2.0), static_cast<float>((ly + hy) / 2.0), 0.0f))
            + c;
    }
    cameraState->cameraTarget = {target.x(), target.y(), target.z()};

    double distance = 1.0;
    for (const Vec3& p : points) {
        const QVector3D q = ri.mapVector(toQ(p) - target);
        if (cameraState->perspective) {
            // Each point asks for an eye far enough back to see it. With a = 1 and tau = 0.5, x =
            // 10 and z = 20 need 20 + 10 / 0.5 = 40. The last term keeps the eye at least one unit
            // in front of the nearest point.
            distance = std::max({distance, q.z() + std::abs(q.x()) / (a * tau), q.z() + std::abs(q.y()) / tau,
                                 static_cast<double>(q.z()) + 1.0});
        } else {
            // The visible height equals the distance here, so y = 45 needs 90 / 0.9 = 100, placing
            // the point at 90% of the half height.
            distance = std::max({distance, 2.0 * std::abs(q.x()) / (0.9 * a), 2.0 * std::abs(q.y()) / 0.9});
        }
    }
    cameraState->cameraDistance = static_cast<float>(distance);
    cameraState->navigationButtons = Qt::NoButton;
    cameraState->orbitPivotValid = false;
    cameraChanged();
}

void Viewport::fitSelected()
{
    runToolStep([this] {
        const std::vector<Vec3> points = selectionPivotPoints();
        if (!points.empty()) {
            frameOnPoints(points);
        } else if (messageCallback) {
            messageCallback(QStringLiteral("請先選取可見的物件、線或面 / Select visible geometry first"));
        }
    });
}

void Viewport::zoomToObjects(const QList<QString>& ids)
{
    // Throws when none of the ids has visible geometry, before the camera changes.
    const Bounds b = visibleBounds(ids);
    std::vector<Vec3> corners;
    for (int corner = 0; corner < 8; ++corner)
        corners.push_back({(corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                           (corner & 4) ? b.max.z : b.min.z});
    frameOnPoints(corners);
}

// Adds the buttons to those already down and fixes the orbit pivot at the centre of the
// selection's box. With no selection, or if shape lookup throws, navigation still starts but the
// pivot stays invalid and orbiting turns about the target.
void Viewport::beginNavigation(Qt::MouseButtons buttons)
{
    cameraState->navigationButtons |= buttons;
    cameraState->orbitPivotValid = false;
    std::vector<Vec3> points;
    try {
        points = selectionPivotPoints();
    } catch (const Standard_Failure&) {
        return;
    } catch (const std::exception&) {
        return;
    }
    if (points.empty())
        return;
    Vec3 lo = points.front();
    Vec3 hi = points.front();
    for (const Vec3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    cameraState->orbitPivot = (lo + hi) * 0.5;
    cameraState->orbitPivotValid = true;
}

// Turns the camera by 0.4 degrees per pixel times orbitSpeed, so 100 pixels at speed 1 give 40
// degrees. It changes only the pose values; the matrix and repaint still need cameraChanged
// afterwards.
void Viewport::orbitByPixels(const QPoint& delta)
{
    // Must be taken before the angles change, as the pivot step needs the rotation from old to
    // new.
    const QMatrix4x4 r0 = cameraRotation(cameraState->cameraYaw, cameraState->cameraPitch);
    const float sx = cameraState->invertHorizontal ? 1.0f : -1.0f;
    const float sy = cameraState->invertVertical ? -1.0f : 1.0f;
    cameraState->cameraYaw += static_cast<float>(delta.x() * 0.4 * cameraState->orbitSpeed) * sx;
    // The limit of 89.9 is tighter than the 89.99 of the top view, so the first drag from there
    // may pull the pitch back slightly.
    cameraState->cameraPitch = std::clamp(
        cameraState->cameraPitch + static_cast<float>(delta.y() * 0.4 * cameraState->orbitSpeed) * sy, -89.9f, 89.9f);
    if (cameraState->orbitPivotValid) {
        const QMatrix4x4 r1 = cameraRotation(cameraState->cameraYaw, cameraState->cameraPitch);
        const QVector3D pivot = toQ(cameraState->orbitPivot);
        const QVector3D target(cameraState->cameraTarget[0], cameraState->cameraTarget[1],
                               cameraState->cameraTarget[2]);
        // Rotates the target about the pivot by the same turn as the camera. The pivot keeps its
        // position in camera axes and so stays at the same spot on screen.
        const QVector3D moved = pivot + (r1 * r0.inverted()).mapVector(target - pivot);
        cameraState->cameraTarget = {moved.x(), moved.y(), moved.z()};
    }
}

// Changes the angles only: unlike setStandardView(0) it keeps the projection, field of view and
// walk mode.
void Viewport::setTopViewAngle()
{
    cameraState->cameraYaw = 0.0f;
    cameraState->cameraPitch = 89.99f;
    cameraChanged();
}

void Viewport::setDefaultViewAngle()
{
    cameraState->cameraYaw = 40.0f;
    cameraState->cameraPitch = 35.0f;
    cameraChanged();
}

// ---- theme, speeds, projection, planes ----

void Viewport::applyTheme(bool dark)
{
    // Stored colours win over the built-in ones, separately for dark and light, while the line
    // width is shared by both. The camera is unaffected, so a plain repaint is enough.
    QSettings settings;
    displayState->darkTheme = dark;
    displayState->backgroundColor = QColor(
        dark ? settings.value(QStringLiteral("viewport/darkBackground"), QStringLiteral("#25282D")).toString()
             : settings.value(QStringLiteral("viewport/lightBackground"), QStringLiteral("#F1F3F6")).toString());
    displayState->edgeColor
        = QColor(dark ? settings.value(QStringLiteral("viewport/darkEdges"), QStringLiteral("#E5E7EB")).toString()
                      : settings.value(QStringLiteral("viewport/lightEdges"), QStringLiteral("#303743")).toString());
    displayState->lineWidth = settings.value(QStringLiteral("viewport/lineWidth"), 1.5).toDouble();
    update();
}

void Viewport::saveNavigationSpeeds() const
{
    QSettings settings;
    settings.setValue(QStringLiteral("camera/orbitSpeed"), cameraState->orbitSpeed);
    settings.setValue(QStringLiteral("camera/zoomSpeed"), cameraState->zoomSpeed);
    settings.setValue(QStringLiteral("camera/panSpeed"), cameraState->panSpeed);
}

// The distance is kept, so the apparent size changes. At distance 1000 the parallel view is 1000
// high, while a 42 degree perspective shows about 768 at the target.
void Viewport::togglePerspective()
{
    cameraState->perspective = !cameraState->perspective;
    cameraChanged();
}

// Plane 2 is YZ at x = d, plane 1 is XZ at y = d, and any other value is XY at z = d using the
// frame's default axes.
FaceFrame Viewport::workPlaneFrame() const
{
    const double d = drawState->workPlaneOffset;
    FaceFrame frame;
    if (drawState->workPlane == 2) {
        frame.origin = {d, 0.0, 0.0};
        frame.xAxis = {0.0, 1.0, 0.0};
        frame.yAxis = {0.0, 0.0, 1.0};
        frame.normal = {1.0, 0.0, 0.0};
    } else if (drawState->workPlane == 1) {
        frame.origin = {0.0, d, 0.0};
        frame.xAxis = {1.0, 0.0, 0.0};
        frame.yAxis = {0.0, 0.0, 1.0};
        // Points to -Y because X cross Z is -Y, which keeps the frame right-handed. A positive
        // offset therefore moves this plane against its normal.
        frame.normal = {0.0, -1.0, 0.0};
    } else {
        frame.origin = {0.0, 0.0, d};
    }
    return frame;
}

std::optional<Vec3> Viewport::pointOnPlane(const QPointF& point, const FaceFrame& frame) const
{
    const PickRay ray = pickRay(point);
    const Vec3 o = fromQ(toQ(ray.origin));
    const Vec3 d = fromQ(toQ(ray.direction));
    const double k = dot(d, frame.normal);
    // A ray nearly parallel to the plane has no usable intersection, so the caller gets an empty
    // result.
    if (std::abs(k) < 1e-7)
        return std::nullopt;
    const double t = dot(frame.origin - o, frame.normal) / k;
    return o + t * d;
}

} // namespace ruvo
