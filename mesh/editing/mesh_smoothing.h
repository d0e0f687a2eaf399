#pragma once

namespace ruvo {

struct PolygonMesh;

// Options of a surface refinement; smoothing reads passes and protectCreases.
struct RefineSurfaceOptions {
    int passes = 4;              // 1 to 8
    bool protectCreases = true;  // folds sharper than 48 degrees stay fixed
    bool densify = false;        // subdivide linearly and smooth again

    friend bool operator==(const RefineSurfaceOptions&, const RefineSurfaceOptions&) = default;
};

// Taubin smoothing in 1 to 8 passes that does not shrink the mesh: open
// borders and non-manifold edges (and, on request, creases) stay fixed, and
// every vertex stays inside the mesh's box, pinned to the box faces it lay
// on. Triangles, UVs and the rig stay; authored normals follow.
void smoothMeshVertices(PolygonMesh& mesh, const RefineSurfaceOptions& options);

} // namespace ruvo
