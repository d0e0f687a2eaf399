/*
 * Gives each new project an id and decides when two projects are equal: objects and render assets
 * are compared directly, the rest through the JSON text.
 */
#include "model/project_data.h"

#include "model/entity_compare.h"
#include "model/project_document.h"

namespace ruvo {

ProjectData::ProjectData()
    : projectId(newId())
{
}

// Taken by value because the comparison empties both copies.
bool operator==(ProjectData a, ProjectData b)
{
    if (a.objects.size() != b.objects.size())
        return false;
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        if (!entityUnchanged(a.objects[i], b.objects[i], false))
            return false;
    }
    if (a.renderMaterials != b.renderMaterials)
        return false;
    if (a.renderTextures != b.renderTextures)
        return false;
    if (a.hdrImage != b.hdrImage)
        return false;

    // Everything else counts as far as the project document writes it.
    for (ProjectData* p : {&a, &b}) {
        // Already compared above, so they are left out of the JSON.
        p->renderMaterials.clear();
        p->renderTextures.clear();
        p->hdrImage.clear();
        p->objects.clear();
    }
    return writeProjectJson(a) == writeProjectJson(b);
}

} // namespace ruvo
