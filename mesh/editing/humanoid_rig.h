#pragma once

#include "model/records/mesh_rig.h"

#include <array>

namespace ruvo {

struct PolygonMesh;

// Arm centres of one horizontal cut, negative-X side first.
struct ArmSection {
    Vec3 negative;
    Vec3 positive;
    bool found = false;
};

// Gives a figure standing along local +Z (facing -Y) a 19-bone humanoid
// skeleton placed from its box, its arm cuts and torso width, binds it and
// keeps the arm weights on the arms. Refuses an existing rig unless
// replacing is allowed.
void bindHumanoidRig(PolygonMesh& mesh, bool replaceExisting);

// Clusters of the cut's edge crossings far out on each side, taken as arms.
ArmSection findArmsAtHeight(const PolygonMesh& mesh, const Vec3& base, double height, double fraction);

// Distance from the centre line to the nearest surface on each side at chest
// height (negative X first); 0 where nothing plausible was hit.
std::array<double, 2> measureTorsoHalfWidths(const PolygonMesh& mesh, const Vec3& base, double height);

// Moves the weight of each arm chain away from the trunk onto the chest.
void confineArmWeights(MeshRig& rig, const PolygonMesh& mesh, const Vec3& base, double height, int chest,
                       const std::array<int, 2>& clavicles, bool armsFound);

} // namespace ruvo
