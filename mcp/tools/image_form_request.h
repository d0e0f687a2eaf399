#pragma once

#include "mesh/editing/mesh_task_result.h"
#include "model/records/camera_pose.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QByteArray>
#include <QJsonObject>
#include <gp_Trsf.hxx>

#include <optional>

namespace ruvo {

// The mesh tool's "image_form": reads and checks the request, lays the photo
// in the model (by default in the view plane through the camera's target),
// builds the part with the photo-form generator, fits it onto the supporting
// mesh when one is given and, with "photo_colour", fills `texture` with the
// part coloured from the photo. Throws the agent's message.
PolygonMesh imageFormFromArguments(const QJsonObject& parameters, const CameraPose& camera, const Entity& entity,
                                   std::optional<PolygonTexture>& texture, const QByteArray& supportMesh,
                                   const gp_Trsf& supportWorld);

} // namespace ruvo
