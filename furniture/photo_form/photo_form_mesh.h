#pragma once

#include "furniture/photo_form/form_frame.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <vector>

namespace ruvo {

// The closed part mesh swept through the traced widths: rings of 2c vertices
// per row, a flat cap at each end (a fan to the tip when there is one), one
// UV per triangle corner, and vertex normals for every profile but Faceted.
// `preview` samples more coarsely and lets reliefs miss the part.
PolygonMesh buildPhotoFormMesh(const FormFrame& frame, const std::vector<FormSection>& sections,
                               const FormOptions& options, bool preview);

// Unit normal per vertex from the area-weighted face normals of the rest
// positions; (0, 0, 0) where they cancel out.
std::vector<Vec3> areaWeightedVertexNormals(const PolygonMesh& mesh);

// Stores the mesh as the entity's geometry, its sizes the extents of its box.
void setPartMesh(Entity& entity, const PolygonMesh& mesh);

} // namespace ruvo
