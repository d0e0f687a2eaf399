#pragma once

#include "render/walk/walk_navigation.h"

#include <functional>

namespace ruvo {

// The part of a triangle on the kept side of a section cut (section distance
// s >= 0), as zero, one or two fan triangles passed to the visitor.
void clipTriangleToKeptSide(const WalkNavigation::Triangle& triangle,
    const std::function<double(const Vec3&)>& sectionDistance, const WalkNavigation::TriangleVisitor& visitor);

} // namespace ruvo
