#pragma once

#include "model/records/vec3.h"

#include <array>
#include <functional>
#include <optional>

namespace ruvo {

// A walking person's collision against a scene of triangles, in millimetres
// with +Z up. The body is an axis-aligned box standing on its feet; callers
// build one navigator per operation and drop it afterwards.
class WalkNavigation {
public:
    using Triangle = std::array<Vec3, 3>;
    using TriangleVisitor = std::function<void(const Triangle&)>;
    // Must visit at least every triangle whose bounding box overlaps the box;
    // extra or repeated triangles are fine, they are tested again.
    using SceneQuery = std::function<void(const Bounds&, const TriangleVisitor&)>;

    struct Contact {
        double time = 1.0;
        Vec3 normal;
        bool walkable = false;
    };

    WalkNavigation(double eyeHeight, double stepHeight, double floorHeight, SceneQuery query);

    // The body at the feet strictly overlaps a scene triangle (touching is not blocking).
    bool blocked(const Vec3& feet) const;
    // The feet put on walkable ground or the floor plane at most depth + 0.5 below them.
    std::optional<Vec3> groundBelow(const Vec3& feet, double depth) const;
    // The end of a horizontal walk move, sliding along walls and taking steps.
    Vec3 move(Vec3 feet, Vec3 delta) const;

    double radius = 0.0;
    double height = 0.0;
    double stepHeight = 0.0;
    double floorZ = 0.0;
    SceneQuery query;

private:
    Contact sweep(const Vec3& feet, const Vec3& delta) const;
    Vec3 slide(Vec3 start, Vec3 delta) const;
    Vec3 step(const Vec3& start, const Vec3& delta) const;
};

} // namespace ruvo
