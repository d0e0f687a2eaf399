#pragma once

#include "model/records/entity.h"

#include <QString>

#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <optional>
#include <vector>

namespace ruvo {

// The outer face of a door leaf in the leaf's own frame: three signed unit
// axes, right = up × normal (the viewer's right looking at the face).
struct DoorFrontFrame {
    Vec3 normal;
    Vec3 up;
    Vec3 right;
};

// Box of the leaf and everything below it with faces, in the leaf's frame.
// Throws when the id is missing or nothing has a face.
Bounds doorLeafBounds(const std::vector<Entity>& objects, const QString& id);

// Front index 0..5 is +X, −X, +Y, −Y, +Z, −Z; up follows world Z (world Y
// when the face looks up or down). Throws "Invalid door front" above 5.
DoorFrontFrame doorFrontFrame(const gp_Trsf& world, int front);

// The hinge on one edge of the outer face: side 0 left, 1 right, 2 top,
// 3 bottom; opening outwards, inwards with `reverse`. Angle 1..170 degrees.
DoorHingeMetadata doorHingeFromSettings(const Bounds& box, const gp_Trsf& world, int front, int side, double angle,
                                        bool reverse);

// The thin face of the leaf turned towards the eye (world point).
int defaultDoorFront(const Bounds& box, const gp_Trsf& world, const gp_Pnt& eye);

// The front, side and direction whose hinge lies nearest a stored one.
struct DoorHingeChoice {
    int front = 0;
    int side = 0;
    bool reverse = false;
};
std::optional<DoorHingeChoice> recogniseDoorHinge(const Bounds& box, const gp_Trsf& world,
                                                  const DoorHingeMetadata& stored, double angle);

} // namespace ruvo
