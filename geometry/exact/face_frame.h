#pragma once

#include "model/records/vec3.h"

class TopoDS_Face;

namespace ruvo {

// Orthonormal right-handed frame laid on a face: x and y in the tangent plane,
// normal following the face's orientation (outward on a solid), yAxis = normal × xAxis.
struct FaceFrame {
    Vec3 origin{0.0, 0.0, 0.0};
    Vec3 xAxis{1.0, 0.0, 0.0};
    Vec3 yAxis{0.0, 1.0, 0.0};
    Vec3 normal{0.0, 0.0, 1.0};

    Vec3 toLocal(const Vec3& world) const;
    Vec3 toWorld(const Vec3& local) const;
};

// Frame of a planar face; origin is the reference point projected onto the plane.
FaceFrame planarFaceFrame(const TopoDS_Face& face, const Vec3& reference);

// Frame at a point on (or near) any face; origin is the given point itself.
FaceFrame surfacePointFrame(const TopoDS_Face& face, const Vec3& point);

// Frame for a whole face: planar faces use the world origin as reference,
// curved faces the projection of their area centroid.
FaceFrame faceFrame(const TopoDS_Face& face);

} // namespace ruvo
