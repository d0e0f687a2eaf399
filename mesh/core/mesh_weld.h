#pragma once

namespace ruvo {

struct PolygonMesh;

// Merges vertices of exactly equal position (and authored normal) when the
// merged mesh stays a clean, consistently wound manifold: three distinct
// vertices per triangle, no triangle twice, no edge run twice one way and one
// corner fan per vertex. All or nothing: true when the mesh was replaced by
// its welded form; false leaves it exactly as it was (also for a rigged mesh).
bool weldMeshVertices(PolygonMesh& mesh);

} // namespace ruvo
