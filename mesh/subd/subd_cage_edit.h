#pragma once

#include "mesh/subd/subd_layout.h"

#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// What a cage edit starts from: the saved SubD level (0 without SubD) and
// the cage's logical control faces and quads.
struct SubdCageEdit {
    int level = 0;
    std::vector<SubdFace> faces;
    std::vector<LogicalQuad> quads;
};

// Takes a mesh entity back to its control cage in place (through SubD level
// 0) and fixes the cage's pairing as its "quad_layout". With `edit` set it
// refuses what a cage edit would lose: a mask or face sets on the evaluated
// surface, saved sculpt levels, or a surface painted apart from its cage.
// Throws std::runtime_error; callers pass working copies.
SubdCageEdit controlCageForEditing(PolygonMesh& mesh, Entity& entity, bool edit);

} // namespace ruvo
