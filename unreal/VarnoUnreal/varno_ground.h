#pragma once

#include "model/records/bounds_tree.h"
#include "render/walk/walk_navigation.h"

#include <array>
#include <vector>

// The scene's collision triangles in millimetres in the engine's axes, with a
// box tree over them.
struct FVarnoGround {
    std::vector<std::array<ruvo::Vec3, 3>> Triangles;
    ruvo::BoundsTree Tree;
    void BuildTree();
    ruvo::WalkNavigation Solver(double EyeHeight, double StepHeight, double FloorLevel) const;
};
