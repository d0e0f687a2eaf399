/*
 * Builds triangle lists that serve as scene geometry; both helpers append to the caller's list, so
 * a scene is the sum of its calls.
 */
#pragma once

// Triangle soups for the walker: quads and closed boxes.
#include "render/walk/walk_navigation.h"

#include <vector>

namespace walk_test {

using Triangles = std::vector<ruvo::WalkNavigation::Triangle>;

inline void addQuad(Triangles& out, ruvo::Vec3 a, ruvo::Vec3 b, ruvo::Vec3 c, ruvo::Vec3 d)
{
    out.push_back({a, b, c});
    out.push_back({a, c, d});
}

// A closed box of twelve triangles.
inline void addBox(Triangles& out, ruvo::Vec3 lo, ruvo::Vec3 hi)
{
    const ruvo::Vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Corners 0 to 3 go round the bottom and 4 to 7 sit above them. With lo below hi, each face is
    // wound so that its normal points out of the box.
    addQuad(out, p[0], p[3], p[2], p[1]);
    addQuad(out, p[4], p[5], p[6], p[7]);
    addQuad(out, p[0], p[1], p[5], p[4]);
    addQuad(out, p[1], p[2], p[6], p[5]);
    addQuad(out, p[2], p[3], p[7], p[6]);
    addQuad(out, p[3], p[0], p[4], p[7]);
}

} // namespace walk_test
