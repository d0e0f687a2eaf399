#pragma once

#include <gp_Trsf.hxx>

#include <vector>

namespace ruvo {

struct Entity;

// One upright side of a box usable as a cabinet front. The cabinet frame has
// its origin at the left, front, bottom corner seen from that side, X to the
// viewer's right, Y into the box, Z up.
struct BoxFront {
    // Number of the side in the shape's indexed face map, from 1.
    int faceIndex = 0;
    double width = 0.0;
    double depth = 0.0;
    double height = 0.0;
    // Cabinet frame to the box entity's local coordinates.
    gp_Trsf placement;
};

// The four upright sides of a complete rectangular solid, in face order, or
// throws std::runtime_error with the user message. Reads the local shape only.
std::vector<BoxFront> findBoxFronts(const Entity& box);

} // namespace ruvo
