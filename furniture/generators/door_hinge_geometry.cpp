/*
 * Turns a door leaf's box and placement into a hinge line with a signed angle, and finds which
 * edge a stored hinge sits on. The work is done in the leaf's own frame, so world directions and
 * the eye point first pass through the inverse world transform. A front index gives the frame of a
 * face, and that frame places the hinge on one of its edges. Recognition runs the same forward
 * calculation over the front and side pairs and keeps the nearest result.
 */
#include "furniture/generators/door_hinge_geometry.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

Vec3 axis(int index, double sign)
{
    Vec3 v;
    (index == 0 ? v.x : index == 1 ? v.y : v.z) = sign;
    return v;
}

double component(const Vec3& v, int index)
{
    return index == 0 ? v.x : index == 1 ? v.y : v.z;
}

// A gp_Vec takes just the linear part of the transform, so the leaf's position does not shift the
// direction.
Vec3 inLeafFrame(const gp_Trsf& world, const gp_Vec& direction)
{
    gp_Vec v = direction;
    v.Transform(world.Inverted());
    return {v.X(), v.Y(), v.Z()};
}

// The axis other than `normalAxis` along which `direction` is largest; later
// axes win only when strictly larger.
int largestOtherAxis(const Vec3& direction, int normalAxis, double& magnitude)
{
    int best = -1;
    magnitude = -1.0;
    for (int a = 0; a < 3; ++a) {
        if (a == normalAxis)
            continue;
        const double m = std::fabs(component(direction, a));
        if (best < 0 || m > magnitude) {
            best = a;
            magnitude = m;
        }
    }
    return best;
}

// The direction must be a signed unit axis; the sum then picks out the one half extent along it.
double halfAlong(const Vec3& half, const Vec3& direction)
{
    return half.x * std::fabs(direction.x) + half.y * std::fabs(direction.y) + half.z * std::fabs(direction.z);
}

} // namespace

Bounds doorLeafBounds(const std::vector<Entity>& objects, const QString& id)
{
    if (!findEntity(objects, id))
        throw std::runtime_error("請先選一塊門板或只包含門板的群組。");
    const gp_Trsf toLeaf = worldTransform(objects, id).Inverted();
    std::optional<Bounds> box;
    for (const QString& each : descendantIds(objects, id, true)) {
        const Entity* entity = findEntity(objects, each);
        if (!entity || entity->kind == EntityKind::Group || entity->guide)
            continue;
        const TopoDS_Shape shape = entityShape(*entity);
        if (shape.IsNull() || !TopExp_Explorer(shape, TopAbs_FACE).More())
            continue;
        // Maps the part's own frame to world and then into the leaf's frame, so the box stays
        // aligned with the leaf however it is turned.
        const gp_Trsf placement = toLeaf.Multiplied(worldTransform(objects, each));
        const Bounds b = shapeBounds(shape.Moved(TopLoc_Location(placement)));
        if (box)
            box->unite(b);
        else
            box = b;
    }
    if (!box)
        throw std::runtime_error("所選物件沒有面；請選門板本身，或只包含門板的群組。");
    return *box;
}

DoorFrontFrame doorFrontFrame(const gp_Trsf& world, int front)
{
    if (front < 0 || front > 5)
        throw std::runtime_error("Invalid door front");
    // Front 3 gives axis 1 with an odd remainder, so −Y; with an identity transform up is then +Z
    // and right is +X.
    const int normalAxis = front / 2;
    DoorFrontFrame frame;
    frame.normal = axis(normalAxis, front % 2 == 1 ? -1.0 : 1.0);
    Vec3 direction = inLeafFrame(world, gp_Vec(0, 0, 1));
    double magnitude = 0.0;
    int upAxis = largestOtherAxis(direction, normalAxis, magnitude);
    // World Z along the normal: the face lies flat, so up follows world Y.
    if (magnitude < 0.01) {
        direction = inLeafFrame(world, gp_Vec(0, 1, 0));
        upAxis = largestOtherAxis(direction, normalAxis, magnitude);
    }
    frame.up = axis(upAxis, component(direction, upAxis) < 0 ? -1.0 : 1.0);
    frame.right = cross(frame.up, frame.normal);
    return frame;
}

DoorHingeMetadata doorHingeFromSettings(const Bounds& box, const gp_Trsf& world, int front, int side, double angle,
                                        bool reverse)
{
    // NaN would pass both range comparisons, hence the separate finite test.
    if (side < 0 || side > 3 || !std::isfinite(angle) || angle > 170.0 || angle < 1.0)
        throw std::runtime_error("Invalid door hinge settings");
    const DoorFrontFrame frame = doorFrontFrame(world, front);
    const Vec3 half = (box.max - box.min) * 0.5;
    const Vec3 centre = (box.min + box.max) * 0.5;
    const double w = halfAlong(half, frame.right);
    const double h = halfAlong(half, frame.up);
    const double t = halfAlong(half, frame.normal);
    if (w <= 1e-7 || h <= 1e-7)
        throw std::runtime_error("請選門板的正面方向；目前方向沒有足夠闊度或高度。");
    const Vec3 f = centre + frame.normal * t;
    const Vec3& right = frame.right;
    const Vec3& up = frame.up;
    DoorHingeMetadata hinge;
    double sign = 1.0;
    // The signs make a positive angle open outwards. For a 600 × 18 × 2000 leaf starting at the
    // origin, front 3, side 0 and 90 degrees give pivot (0, 0, 0), axis end (0, 0, 2000) and angle
    // −90.
    switch (side) {
    case 0:
        hinge.pivot = f - right * w - up * h;
        hinge.axisEnd = hinge.pivot + up * (2 * h);
        sign = -1.0;
        break;
    case 1:
        hinge.pivot = f + right * w - up * h;
        hinge.axisEnd = hinge.pivot + up * (2 * h);
        break;
    case 2:
        hinge.pivot = f + up * h - right * w;
        hinge.axisEnd = hinge.pivot + right * (2 * w);
        sign = -1.0;
        break;
    default:
        hinge.pivot = f - up * h - right * w;
        hinge.axisEnd = hinge.pivot + right * (2 * w);
        break;
    }
    hinge.angle = (reverse ? -sign : sign) * angle;
    return hinge;
}

int defaultDoorFront(const Bounds& box, const gp_Trsf& world, const gp_Pnt& eye)
{
    const Vec3 extent = box.max - box.min;
    // Z needs to be strictly thinnest, and a tie between X and Y goes to X. Extents 600, 18, 2000
    // give axis 1; an eye at y = −1000 then gives front 3.
    const int thin = extent.z < std::min(extent.x, extent.y) ? 2 : extent.x > extent.y ? 1 : 0;
    gp_Pnt local = eye;
    local.Transform(world.Inverted());
    const Vec3 e{local.X(), local.Y(), local.Z()};
    const Vec3 centre = (box.min + box.max) * 0.5;
    // The camera on the minus side sees the minus face.
    return 2 * thin + (component(centre, thin) > component(e, thin) ? 1 : 0);
}

// Returns nothing when no candidate can be built, for example with an angle outside 1 to 170.
// There is no distance limit, so a stored hinge far from the leaf still gets its nearest edge.
std::optional<DoorHingeChoice> recogniseDoorHinge(const Bounds& box, const gp_Trsf& world,
                                                  const DoorHingeMetadata& stored, double angle)
{
    std::optional<DoorHingeChoice> choice;
    double bestScore = 1e100;
    double bestThickness = 1e100;
    const Vec3 extent = box.max - box.min;
    for (int front = 0; front < 6; ++front) {
        for (int side = 0; side < 4; ++side) {
            DoorHingeMetadata candidate;
            try {
                candidate = doorHingeFromSettings(box, world, front, side, angle, false);
            } catch (const std::exception&) {
                continue;
            }
            const double score = length(candidate.pivot - stored.pivot) + length(candidate.axisEnd - stored.axisEnd);
            const double thickness = component(extent, front / 2);
            // Two faces share each box edge and can give the same line: on a 600 × 18 × 2000 leaf,
            // the left edge of front 3 is also the right edge of front 1. The tie goes to the face
            // with the smaller extent along its normal, 18 against 600.
            const bool wins = score < bestScore - 1e-6
                || (std::fabs(score - bestScore) <= 1e-6 && thickness < bestThickness);
            if (wins) {
                // Candidates are built without reverse, so opposite signs mean the stored hinge
                // opens the other way.
                choice = DoorHingeChoice{front, side, candidate.angle * stored.angle < 0};
                bestScore = score;
                bestThickness = thickness;
            }
        }
    }
    return choice;
}

} // namespace ruvo
