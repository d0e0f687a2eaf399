#pragma once

#include "furniture/photo_form/form_frame.h"
#include "furniture/photo_form/form_support.h"
#include "mesh/editing/mesh_task_result.h"
#include "model/records/entity.h"

#include <QImage>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// Everything the creation task needs, copied so that the worker reads
// neither the dialog nor the document.
struct PhotoFormRequest {
    FormFrame frame;
    std::vector<FormSection> sections;
    FormOptions options;
    std::shared_ptr<const FormSupport> support; // null: against the reference plane
    QImage photo;                               // null: flat colour
    Entity entity;                              // named, coloured and placed
};

using PhotoFormPart = std::pair<Entity, std::optional<PolygonTexture>>;

// Builds the full mesh, lays it on the support and takes the photo's colour
// when asked; the texture is present only with a photo.
PhotoFormPart buildPhotoFormPart(const PhotoFormRequest& request);

} // namespace ruvo
