#pragma once

#include "furniture/photo_form/form_frame.h"
#include "mesh/editing/mesh_task_result.h"
#include "model/records/polygon_mesh.h"

#include <QImage>

namespace ruvo {

// The part textured with the region of the photo it covers: faces towards
// the photo's eye map into that region, faces turned away into a strip of
// the part's flat colour. Returns the entity (mesh with its UVs, material id,
// sizes), the new material and the one PNG it uses.
PolygonTexture transferPhotoColour(Entity entity, PolygonMesh mesh, const FormFrame& frame, const QImage& photo);

} // namespace ruvo
