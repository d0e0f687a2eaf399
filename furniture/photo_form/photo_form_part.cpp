/*
 * Builds the mesh at full density, lays it on the support if there is one, and returns it as a
 * plain entity or, with a photo, as a coloured texture and its entity.
 */
#include "furniture/photo_form/photo_form_part.h"

#include "furniture/photo_form/photo_colour.h"
#include "furniture/photo_form/photo_form_mesh.h"

namespace ruvo {

PhotoFormPart buildPhotoFormPart(const PhotoFormRequest& request)
{
    PolygonMesh mesh = buildPhotoFormMesh(request.frame, request.sections, request.options, false);
    if (request.support)
        placeOnSupport(*request.support, mesh);
    if (request.photo.isNull()) {
        Entity entity = request.entity;
        setPartMesh(entity, mesh);
        return {std::move(entity), std::nullopt};
    }
    PolygonTexture texture = transferPhotoColour(request.entity, std::move(mesh), request.frame, request.photo);
    // Copied first, because texture is moved below.
    Entity entity = texture.entity;
    return {std::move(entity), std::move(texture)};
}

} // namespace ruvo
