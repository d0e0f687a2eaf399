// The mesh edit commit: every workbench edit of the target mesh runs here.
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/core/mesh_entity_store.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "viewport/widget/viewport.h"

#include <QLabel>

#include <stdexcept>

namespace ruvo {

// Wraps the edit in a callback that ignores the byte array, so the array is still empty when
// modifyEncoded passes it to storeMeshInEntity.
void PolygonWorkbench::modify(const QString& label, const std::function<void(PolygonMesh&, Entity&)>& edit,
                              std::shared_ptr<CadTaskProgress> progress)
{
    modifyEncoded(label, [edit](PolygonMesh& mesh, Entity& entity, QByteArray&) { edit(mesh, entity); },
                  std::move(progress));
}

void PolygonWorkbench::modifyEncoded(const QString& label,
                                     const std::function<void(PolygonMesh&, Entity&, QByteArray&)>& edit,
                                     std::shared_ptr<CadTaskProgress> progress)
{
    // The running stroke is dropped and pending drawing jobs are awaited before the entity is
    // copied, so the copy is taken from a settled state.
    discardStroke();
    if (viewport_)
        viewport_->waitForDrawingJobs();
    Entity entity = targetMesh();
    checkEditable(entity.id);
    // Taken before the task starts; commitEditedEntity compares both with the live document once
    // the result is back.
    const std::size_t revision = document().revision();
    const QString projectId = document().data().projectId;

    Entity result = cadTask(
        this, label,
        [entity = std::move(entity), edit, progress]() mutable {
            PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
            // Starts empty; an edit that has encoded bytes to hand over fills it, and they are
            // stored together with the mesh.
            QByteArray encoded;
            edit(mesh, entity, encoded);
            storeMeshInEntity(entity, mesh, encoded);
            return entity;
        },
        progress);

    // The job ran in a nested event loop: a commit that reached the document
    // meanwhile must not be overwritten by a result computed from older data.
    commitEditedEntity(std::move(result), projectId, revision, label);
}

// Last step of modifyEncoded and refineSurface. If the check inside the callback throws, the
// stored entity has not been assigned yet, and the refresh, target sync and status text below are
// skipped.
void PolygonWorkbench::commitEditedEntity(Entity result, const QString& projectId, std::size_t revision,
                                          const QString& label)
{
    Document& doc = document();
    // Copied first because the callback moves result away.
    const QString id = result.id;
    doc.edit(
        id,
        [&](Entity& stored) {
            if (doc.data().projectId != projectId || doc.revision() != revision)
                throw std::runtime_error("The document changed.");
            stored = std::move(result);
        },
        label);
    if (host_.refresh)
        host_.refresh();
    syncTarget();
    showStatus(label);
}

} // namespace ruvo
