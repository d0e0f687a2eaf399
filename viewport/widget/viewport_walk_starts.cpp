// A project's walk start: kept in the user's settings under a hash of the
// project id, not in the project file.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QVariantList>

#include <cmath>
#include <numbers>

namespace ruvo {

// Hashing gives a key of 64 hex digits whatever the id contains. A slash in the raw id would be
// read by QSettings as a group separator.
QString Viewport::walkStartKey(const QString& projectId)
{
    const QByteArray hash = QCryptographicHash::hash(projectId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("camera/walkStarts/") + QString::fromLatin1(hash);
}

// Returns a start only if the entry holds exactly four finite numbers within the limits below, in
// the order storeWalkStart writes them. Anything else is treated as no saved start.
std::optional<Viewport::WalkStart> Viewport::loadWalkStart() const
{
    const QVariantList values = QSettings().value(walkStartKey(document->data().projectId)).toList();
    if (values.size() != 4)
        return std::nullopt;
    WalkStart start;
    double* fields[4] = {&start.x, &start.y, &start.z, &start.heading};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        *fields[i] = values[i].toDouble(&ok);
        if (!ok || !std::isfinite(*fields[i]))
            return std::nullopt;
    }
    if (std::abs(start.x) > 1e9 || std::abs(start.y) > 1e9 || std::abs(start.z) > 1e9
        || std::abs(start.heading) > 360)
        return std::nullopt;
    return start;
}

// An empty start deletes the entry. The heading is brought into -180 to 180, so 270 is stored as
// -90 and passes the range check on loading.
void Viewport::storeWalkStart(const std::optional<WalkStart>& start)
{
    const QString key = walkStartKey(document->data().projectId);
    QSettings settings;
    if (!start)
        settings.remove(key);
    else
        settings.setValue(key, QVariantList{start->x, start->y, start->z, std::remainder(start->heading, 360.0)});
}

CameraPose Viewport::walkStartPose(const WalkStart& start) const
{
    const double heading = start.heading * std::numbers::pi / 180.0;
    CameraPose pose;
    // The eye belongs above the feet, so the orbit target goes 1000 ahead of it at eye height,
    // matching `distance`. Heading 0 looks along +y and heading 90 along -x.
    pose.target
        = {start.x - 1000.0 * std::sin(heading), start.y + 1000.0 * std::cos(heading), start.z + walkState->walkHeight};
    pose.distance = 1000.0;
    pose.yaw = start.heading;
    pose.pitch = 0.0;
    pose.fieldOfView = walkState->walkFieldOfView;
    pose.perspective = true;
    return pose;
}

// Without a fixed plane, the model under the cursor wins and the walk floor is the fallback. With
// one, the plane is tried first and the model second.
std::optional<Vec3> Viewport::walkFloorPoint(const QPointF& point, WalkFloorPlane plane)
{
    const auto modelPoint = [&]() -> std::optional<Vec3> {
        const ViewportPick pick = pickExactObjects(point, true);
        if (pick.id.isEmpty())
            return std::nullopt;
        return pick.point;
    };
    if (!plane.use)
        if (const auto hit = modelPoint())
            return hit;
    const PickRay ray = pickRay(point);
    // A nearly level ray would divide by almost zero. From z 1600 with direction z -0.8, floor 0
    // is met at t = -1600 / -0.8 = 2000; a negative t lies behind the viewer.
    if (std::abs(ray.direction.z) > 1e-7) {
        const double t = ((plane.use ? plane.height : walkState->walkFloorZ) - ray.origin.z) / ray.direction.z;
        if (t > 0 && t < 1e10)
            return ray.origin + t * ray.direction;
    }
    if (plane.use)
        return modelPoint();
    return std::nullopt;
}

} // namespace ruvo
