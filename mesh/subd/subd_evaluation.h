#pragma once

#include "mesh/subd/subd_creases.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/vec3.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ruvo {

// Most points or faces one refinement step may produce (the mesh limits).
inline constexpr std::size_t maxSubdStepSize = 524'288;

// One Catmull-Clark step with semi-sharp creases: positions, faces and
// creases (may be null) become the next level. Points come as the V vertex
// points, then one per edge in order of first appearance, then one per face;
// face f corner j gives child face 4f + j (for quads). Throws and changes
// nothing on failure.
void catmullClarkStep(std::vector<Vec3>& positions, std::vector<SubdFace>& faces, SubdCreases* creases);

// The quads of an evaluated level in face order, with the UVs of each
// quad's corners when they are carried.
struct SubdQuads {
    std::vector<std::array<std::uint32_t, 4>> corner;
    std::vector<std::array<MeshUv, 4>> uv;
};

// `levels` (at least 1) such steps from the cage's faces, the same points
// and corners as stepping them one by one, without face sources and with
// UVs only when asked for. A level over the size limits is refused before
// the first step computes any point, after that step's own checks.
SubdQuads catmullClarkLevels(std::vector<Vec3>& positions, const std::vector<SubdFace>& faces, SubdCreases* creases,
                             int levels, bool uvs);

// Steps of points computed on this thread so far: shows how much work an
// operation did, or that it refused before any.
std::size_t catmullClarkStepsEvaluated();

// The same step over bit masks: a child point's mask joins the masks of the
// points that weigh in it.
void catmullClarkSupportStep(std::vector<std::uint64_t>& masks, std::vector<SubdFace>& faces, SubdCreases* creases);

} // namespace ruvo
