// Texture import: an image file becomes one map of the target mesh's material.
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/editing/mesh_texture.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QComboBox>
#include <QFileInfo>

#include <stdexcept>

namespace ruvo {

// Gathers the inputs, builds the texture in a task that works on copies, then commits only if the
// project is still the one the copies came from.
void PolygonWorkbench::importTexture()
{
    if (viewport_)
        viewport_->waitForDrawingJobs();
    // Refuses an uneditable mesh before asking for a file. The check is repeated after the dialog
    // because the target is fetched afresh there.
    checkEditable(targetMesh().id);
    const QString path = host_.openFileName(
        this, bilingual("匯入網格貼圖", "Import mesh texture"),
        bilingual("圖片 (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff)",
                  "Images (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff)"));
    if (path.isEmpty())
        return;

    // Taken after the dialog: a change made while it was open is what the
    // import builds on, never overwritten by a copy from before.
    const Entity entity = targetMesh();
    checkEditable(entity.id);
    const std::size_t revision = document().revision();
    const QString projectId = document().data().projectId;
    const int slot = textureSlotBox_->currentIndex();
    const int projection = uvProjectionBox_->currentIndex();
    // The name comes from the file name without its last suffix, cut to 128 characters.
    const QString name = QFileInfo(path).completeBaseName().left(128);
    // Stays a default material when the entity names none or names one the project does not hold.
    RenderMaterial material;
    const auto& materials = document().data().renderMaterials;
    if (const auto stored = materials.constFind(entity.renderMaterial);
        !entity.renderMaterial.isEmpty() && stored != materials.constEnd())
        material = stored.value();

    // Everything is captured by copy, so the task reads neither the document nor the widgets.
    const PolygonTexture result = cadTask(this, bilingual("讀取貼圖", "Load texture"), [=] {
        return applyMeshTexture(entity, material, path, name, slot, projection);
    });

    Document& doc = document();
    doc.commit(bilingual("匯入網格貼圖", "Import mesh texture"), [&](ProjectData& project) {
        // Tested inside the commit, before anything is stored, so a result built from stale data
        // throws instead of overwriting newer work.
        if (project.projectId != projectId || doc.revision() != revision
            || isEffectivelyLocked(project.objects, result.entity.id))
            throw std::runtime_error("The document changed before applying the texture.");
        storePolygonTexture(project, result);
    });
    if (host_.refresh)
        host_.refresh();
    syncTarget();
    showStatus(bilingual("貼圖已儲存到工程", "Texture embedded in the project"));
}

} // namespace ruvo
