/*
 * Turns the JSON construction plan in an AI reply into the entities of a photo draft.
 * buildPhotoDraft checks the plan, builds its parts in plan coordinates below a root group,
 * measures them, and only then centres and scales them to the requested size. readPlanCamera maps
 * the camera with the same offset and factor, so both must be known first. Failures travel as
 * exceptions up to runPlanBuild, which turns them into an error text; an unusable camera pose is
 * merely dropped.
 */
#include "ai/photo_draft/plan_build.h"

#include "ai/photo_draft/plan_parts.h"
#include "ai/photo_draft/plan_schema.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/subd/profile_loft.h"
#include "mesh/subd/subd_cage.h"
#include "model/document/selection_transforms.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double planReach = 100'000.0;

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

QString kernelMessage(const Standard_Failure& failure)
{
    return QString::fromUtf8(failure.GetMessageString());
}

// A missing or non-numeric level gives 0, which scaleMeshEntity treats as a plain mesh. Fractions
// are rounded down: 2.7 counts as 2.
int subdLevelOf(const Entity& entity)
{
    const QJsonValue level = entity.meshEditing.value(QLatin1String("subd")).toObject().value(QLatin1String("level"));
    const double value = level.toDouble();
    return level.isDouble() && std::isfinite(value) ? static_cast<int>(std::floor(value)) : 0;
}

// Scales the vertices about the origin of the mesh's own coordinates; the caller scales the
// entity's position separately.
void scaleMeshEntity(Entity& entity, double factor)
{
    PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
    const int level = subdLevelOf(entity);
    QJsonObject reply;
    if (level >= 1) {
        // Scale the control cage, then evaluate the surface again from it.
        makeSubdCage(reply, mesh, entity, 0);
        for (Vec3& v : mesh.vertices)
            v *= factor;
        storeMeshInEntity(entity, mesh);
        makeSubdCage(reply, mesh, entity, level);
    } else {
        for (Vec3& v : mesh.vertices)
            v *= factor;
    }
    storeMeshInEntity(entity, mesh);
}

// False for NaN and infinity, and also for a value equal to the floor.
bool finiteAbove(double value, double floor)
{
    return std::isfinite(value) && value > floor;
}

} // namespace

std::optional<CameraPose> readPlanCamera(const QJsonObject& camera, const Vec3& offset, double factor)
{
    if (camera.isEmpty())
        return std::nullopt;
    try {
        const Vec3 eye = readPlanVector(camera.value(QLatin1String("eye")), -planReach, planReach);
        const Vec3 target = readPlanVector(camera.value(QLatin1String("target")), -planReach, planReach);
        const Vec3 d = eye - target;
        const double distance = length(d) * factor;
        // The limits apply to the distance after scaling. The negated form also rejects NaN.
        if (!(distance >= 10.0 && distance <= 1'000'000.0))
            return std::nullopt;
        const QJsonValue fovValue = camera.value(QLatin1String("verticalFov"));
        const double fov = fovValue.toDouble();
        if (!fovValue.isDouble() || !std::isfinite(fov) || fov < 20.0 || fov > 110.0)
            return std::nullopt;
        constexpr double degrees = 180.0 / std::numbers::pi;
        CameraPose pose;
        pose.target = (target - offset) * factor;
        pose.distance = distance;
        // Inverts the axes of viewFrame: an eye at (0, -3000, 0) from the target gives yaw 0, one
        // at (3000, 0, 0) gives yaw 90. Uniform scaling leaves angles alone, so the unscaled d
        // serves. The clamp keeps a camera straight above at 89.9 degrees.
        pose.yaw = std::atan2(d.x, -d.y) * degrees;
        pose.pitch = std::clamp(std::atan2(d.z, std::hypot(d.x, d.y)) * degrees, -89.9, 89.9);
        pose.fieldOfView = fov;
        pose.perspective = true;
        return pose;
    } catch (const std::exception&) {
        // A vector that cannot be read costs the draft its camera, not its geometry.
        return std::nullopt;
    }
}

PhotoDraftResult buildPhotoDraft(const QByteArray& reply, double targetWidth, double targetDepth,
                                 double targetHeight, const std::atomic<bool>* cancel, const QString& requestedScope)
{
    if (reply.isEmpty() || reply.size() > constructionPlanLimit)
        refuse("The generated plan is missing or too large.");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        refuse("The AI service did not return a valid construction plan.");
    const QJsonObject plan = document.object();
    const QJsonValue partsValue = plan.value(QLatin1String("parts"));
    const QJsonArray parts = partsValue.toArray();
    const QJsonValue cameraValue = plan.value(QLatin1String("camera"));
    // An unknown field anywhere fails the whole plan.
    if (parts.size() > 72 || !partsValue.isArray() || !plan.value(QLatin1String("assumptions")).isString()
        || !planFieldsKnown(plan, QStringLiteral("#plan"))
        || !planFieldsKnown(cameraValue.toObject(), QStringLiteral("#camera")))
        refuse("Invalid generated plan structure.");

    PhotoDraftResult result;
    result.assumptions = plan.value(QLatin1String("assumptions")).toString().simplified().left(700);
    // An empty plan is a valid answer: groupId stays empty and the assumptions can say why. This
    // comes before the scope and name checks so that they cannot refuse it.
    if (parts.isEmpty())
        return result;
    const QString scope = plan.value(QLatin1String("scope")).toString();
    if (!requestedScope.isEmpty() && scope != requestedScope)
        throw std::runtime_error(("Rebuild the requested scope: " + requestedScope + ".").toStdString());
    const QString modelName = planName(plan.value(QLatin1String("name")));
    if (modelName.isEmpty())
        refuse("The generated plan is missing a model name.");
    result.groupId = addDraftGroup(result, modelName, {});

    // Maps a cleaned group name to its entity id. Parts named Chair, Table, Chair make two groups,
    // each created at its first use.
    QHash<QString, QString> groups;
    bool hasWall = false;
    bool hasFloor = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Thrown outside the try block, so this message gets no part number in front.
        if (cancel && cancel->load())
            refuse("Photo draft cancelled.");
        QString failure;
        try {
            const QJsonObject part = parts[i].toObject();
            const QString groupText = planName(part.value(QLatin1String("group")));
            QString parent = result.groupId;
            if (!groupText.isEmpty()) {
                auto found = groups.find(groupText);
                if (found == groups.end())
                    found = groups.insert(groupText, addDraftGroup(result, groupText, result.groupId));
                parent = *found;
            }
            const QString type = part.value(QLatin1String("type")).toString();
            if (!planFieldsKnown(part, type))
                refuse("Invalid generated plan structure.");
            if (type == QLatin1String("wall")) {
                result.addWall(part, parent);
                hasWall = true;
            } else {
                Entity entity = buildPlanPart(part, cancel);
                entity.parentId = parent;
                result.entities.push_back(std::move(entity));
                hasFloor = hasFloor || type == QLatin1String("floor");
            }
            // Tested after each part because a wall can add several entities, so the limit of 72
            // parts does not bound their number.
            checkDraftSize(result);
        } catch (const Standard_Failure& kernel) {
            failure = kernelMessage(kernel);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // isNull rather than isEmpty, so an error with an empty text still counts. The failure
        // text is filled in last, which keeps any percent marker inside it from being replaced.
        if (!failure.isNull())
            throw std::runtime_error(QStringLiteral("Part %1: %2").arg(i + 1).arg(failure).toStdString());
    }
    if (scope == QLatin1String("interior") && !(hasFloor && hasWall))
        refuse("An interior plan must include a floor and at least one wall, as well as the visible furnishings.");

    const QList<QString> root{result.groupId};
    const Bounds box = selectionBounds(result.entities, root);
    const Vec3 extent = box.max - box.min;
    const double largest = std::max({extent.x, extent.y, extent.z});
    // Each extent is tested by itself because std::max can hide a NaN: 5, NaN and 3 give 5.
    if (!finiteAbove(largest, 0.1) || !std::isfinite(extent.x) || !std::isfinite(extent.y) || !std::isfinite(extent.z))
        refuse("The generated model has no measurable volume.");
    const double target = std::max({targetWidth, targetDepth, targetHeight});
    double factor = 1.0;
    if (target > 0.0) {
        // The largest requested size alone sets one factor for all axes, which keeps the
        // proportions. Width 2000 and height 900 against extents of 1000, 500 and 600 give factor
        // 2 and a height of 1200. Equal sizes prefer width, then depth.
        const double reference = target == targetWidth ? extent.x : target == targetDepth ? extent.y : extent.z;
        if (!finiteAbove(reference, 0.1))
            refuse("The generated model has no measurable extent along the supplied dimension.");
        factor = target / reference;
    }
    if (!std::isfinite(factor) || factor < 0.001 || factor > 100.0)
        refuse("The supplied size is too far from the generated proportions.");

    // Centres the model in XY and puts its lowest point at Z zero: a box from (100, 0, -50) to
    // (300, 400, 250) gives the offset (200, 200, -50).
    const Vec3 offset{(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0, box.min.z};
    for (Entity& entity : result.entities) {
        // Groups keep their placement and are not counted, so partCount is the number of entities
        // that carry geometry.
        if (entity.kind == EntityKind::Group)
            continue;
        // The offset is in unscaled plan units, so it must be subtracted before multiplying.
        entity.position = (entity.position - offset) * factor;
        entity.width *= factor;
        entity.depth *= factor;
        entity.height *= factor;
        entity.radius *= factor;
        if (factor != 1.0 && entity.kind == EntityKind::Mesh)
            scaleMeshEntity(entity, factor);
        ++result.partCount;
    }
    // Measured again: a SubD surface is evaluated anew from its scaled cage,
    // so the draft's box is what was built, not the first box mapped.
    result.bounds = selectionBounds(result.entities, root);
    result.camera = readPlanCamera(cameraValue.toObject(), offset, factor);
    return result;
}

// Lets no exception out. A failure leaves an empty result beside the error text, so a partly built
// draft is never handed on.
void runPlanBuild(PlanBuild& build)
{
    try {
        build.result = buildPhotoDraft(build.reply, build.targetWidth, build.targetDepth, build.targetHeight,
                                       build.cancel.get(), build.requestedScope);
    } catch (const Standard_Failure& kernel) {
        build.result = {};
        build.error = kernelMessage(kernel);
    } catch (const std::exception& error) {
        build.result = {};
        build.error = QString::fromUtf8(error.what());
    } catch (...) {
        build.result = {};
        build.error = QStringLiteral("The AI service did not return a valid construction plan.");
    }
}

} // namespace ruvo
