#pragma once

#include <vector>

namespace ruvo {

struct PolygonMesh;

// Moves the editable vertices of an edited closed shell, as little as their
// weights allow, until its signed volume is that of `unedited` within one
// millionth (at most 8 first-order steps, each through the fold guard).
// Refuses a mesh that is not one closed outward shell, and throws when the
// editable vertices cannot restore the volume.
void preserveMeshVolume(PolygonMesh& mesh, const PolygonMesh& unedited, const std::vector<double>& weights,
                        std::vector<bool>& limited);

// Signed volume of the triangles about a centre: positive for an outward shell.
double signedVolumeAbout(const PolygonMesh& mesh, const struct Vec3& centre);

} // namespace ruvo
