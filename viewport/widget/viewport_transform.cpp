// Move, Rotate and Scale: the presses that take the selection and anchor the
// operation, and the preview that moves, copies, turns or scales the operands.
#include "viewport/widget/viewport.h"

#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr double kTiny = 1e-7;

Vec3 axisVector(int lock)
{
    return lock == 1 ? Vec3{1, 0, 0} : lock == 2 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
}

// The signed angle from a to b about the normal, in degrees.
double angleAbout(const Vec3& a, const Vec3& b, const Vec3& normal)
{
    const Vec3 pa = a - dot(a, normal) * normal;
    const Vec3 pb = b - dot(b, normal) * normal;
    return std::atan2(dot(cross(pa, pb), normal), dot(pa, pb)) * kDegreesPerRadian;
}

} // namespace

void Viewport::transformPress(const QPointF& at)
{
    const bool rotateOrScale = tool != int(ruvo::Tool::Move);
    if (!firstPoint) {
        if (selection.items.empty())
            return;
        const std::optional<Vec3> point = inferPoint(at, true);
        if (!point)
            return;
        takeSelectedObjects();
        if (operandIds.isEmpty()) {
            resetToolState();
            return;
        }
        pickFrame = workPlaneFrame();
        firstPoint = point;
        currentPoint = point;
        transformPivot = *point;
        interactionMarker = interactionPointPicked;
        update();
        return;
    }
    if (rotateOrScale && !secondPoint) {
        const std::optional<Vec3> point = inferPoint(at, true);
        if (!point || length(*point - *firstPoint) <= kTiny)
            return;
        secondPoint = point;
        update();
        return;
    }
    updatePreview(at, std::nullopt);
    commitPreview();
}

void Viewport::buildTransformPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed)
{
    if (!firstPoint)
        return;
    const bool hasTyped = typed && !typed->empty();
    const Vec3 pivot = *firstPoint;
    const FaceFrame frame = pickFrame ? *pickFrame : workPlaneFrame();
    std::optional<Vec3> point = inferPoint(cursor, true);
    if (point)
        currentPoint = point;
    const QList<QString> ids = operandIds;

    if (tool == int(ruvo::Tool::Move)) {
        Vec3 t = point ? *point - pivot : translation;
        if (axisLock != 0) {
            const Vec3 axis = axisVector(axisLock);
            t = dot(t, axis) * axis;
        }
        if (hasTyped) {
            const std::vector<double>& q = *typed;
            if (q.size() == 1) {
                const Vec3 direction = length(t) > kTiny ? t / length(t) : lastMoveDirection;
                t = direction * q[0];
            } else if (q.size() == 3) {
                t = Vec3{q[0], q[1], q[2]};
            } else {
                throw std::runtime_error("Move needs one distance or dx,dy,dz");
            }
        }
        gp_Trsf move;
        move.SetTranslation(gp_Vec(t.x, t.y, t.z));
        QList<QString> results = ids;
        const bool copy = copyMode;
        transaction.preview([&](std::vector<Entity>& entities) {
            if (copy)
                results = duplicateEntities(entities, ids);
            transformSelection(entities, results, move);
        });
        previewResultIds = results;
        if (length(t) > kTiny)
            lastMoveDirection = t / length(t);
        dragDistance = length(t);
        previewLabel = copy ? QStringLiteral("Copy and move") : QStringLiteral("Move");
        translation = t;
        return;
    }

    if (!secondPoint && !hasTyped)
        return; // the reference direction or size comes with the second click
    const Vec3 reference = secondPoint ? *secondPoint - pivot : frame.xAxis * 100.0;
    const Vec3 current = point ? *point - pivot : reference;

    if (tool == int(ruvo::Tool::Rotate)) {
        const double angle = hasTyped ? typed->front() : angleAbout(reference, current, frame.normal);
        if (hasTyped && typed->size() != 1)
            throw std::runtime_error("Rotate needs one angle");
        gp_Trsf turn;
        turn.SetRotation(gp_Ax1(gp_Pnt(pivot.x, pivot.y, pivot.z), gp_Dir(frame.normal.x, frame.normal.y, frame.normal.z)),
                         angle * kRadiansPerDegree);
        transaction.preview([&](std::vector<Entity>& entities) { transformSelection(entities, ids, turn); });
        previewResultIds = ids;
        dragDistance = angle;
        previewLabel = QStringLiteral("Rotate");
        return;
    }

    Vec3 factors;
    if (hasTyped) {
        const std::vector<double>& q = *typed;
        if (q.size() == 2)
            throw std::runtime_error("Scale needs one factor or three factors");
        factors = q.size() == 1 ? Vec3{q[0], q[0], q[0]} : Vec3{q[0], q[1], q[2]};
    } else {
        const double r = length(reference);
        const double f = r > kTiny ? dot(current, reference) / (r * r) : 1.0;
        factors = Vec3{f, f, f};
    }
    for (double f : {factors.x, factors.y, factors.z}) {
        if (!std::isfinite(f) || f <= 0.0)
            throw std::runtime_error("Scale factor must be positive");
        if (f < 0.001 || f > 1000.0)
            throw std::runtime_error("Scale must be 0.001–1000");
    }
    transaction.preview([&](std::vector<Entity>& entities) { scaleSelection(entities, ids, pivot, factors, false); });
    previewResultIds = ids;
    dragDistance = factors.x;
    previewLabel = QStringLiteral("Scale");
}

} // namespace ruvo
