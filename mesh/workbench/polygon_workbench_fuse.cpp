// Fuse meshes: two closed meshes of one group become one rebuilt closed
// mesh in the first one's frame; the sources are hidden in the same step.
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/core/mesh_entity_store.h"
#include "mesh/operations/mesh_operation.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QInputDialog>
#include <QJsonObject>

#include <stdexcept>

namespace ruvo {

// Works on copies of both entities: it checks the selection, asks for the spacing, fuses in a task
// and adds the result in a single commit. Any failed check throws before the document is changed.
void PolygonWorkbench::fuseMeshes()
{
    const char* wrongSelection = "Select two closed meshes in the same group to fuse.";
    const QList<QString> ids = viewport_ ? viewport_->selection.selectedIds() : QList<QString>();
    if (ids.size() != 2)
        throw std::runtime_error(wrongSelection);
    // The order of selection matters: ids[0] becomes the mesh whose frame, parent, layer and
    // colour the result takes over.
    Document& doc = document();
    const Entity* first = doc.find(ids[0]);
    const Entity* second = doc.find(ids[1]);
    if (!first || !second || first->kind != EntityKind::Mesh || second->kind != EntityKind::Mesh
        || first->parentId != second->parentId)
        throw std::runtime_error(wrongSelection);
    checkEditable(first->id);
    checkEditable(second->id);
    // The dialog and the task both run event loops in which the document can change, so entities
    // are copied instead of keeping the pointers from find.
    const Entity a = *first;
    const Entity b = *second;
    // Read before the dialog opens, so a change made while the user is choosing a spacing is
    // caught as well as one made during the task.
    const QString projectId = doc.data().projectId;
    const std::size_t revision = doc.revision();
    // B's own coordinates into A's.
    const gp_Trsf bIntoA
        = worldTransform(doc.data().objects, a.id).Inverted() * worldTransform(doc.data().objects, b.id);

    const QString title = bilingual("融合網格", "Fuse meshes");
    bool accepted = false;
    const double spacing = QInputDialog::getDouble(this, title,
        bilingual("採樣格距（mm）。融合會重建網格及材質，原件會隱藏並可 Undo。",
            "Sampling spacing (mm). Fusion rebuilds the mesh and its materials. Source objects are hidden and can be "
            "restored with Undo."),
        3.0, 0.05, 10000.0, 2, &accepted, Qt::WindowFlags(), 1.0);
    if (!accepted)
        return;

    auto progress = std::make_shared<CadTaskProgress>();
    Entity fused = cadTask(
        this, title,
        [a, b, bIntoA, spacing, title, progress] {
            PolygonMesh meshA = decodePolygonMeshData(a.geometryData);
            PolygonMesh meshB = decodePolygonMeshData(b.geometryData);
            if (meshA.rig || meshB.rig)
                throw std::runtime_error("Bake both meshes before fusing rigged objects.");
            // HVectorialPart leaves out the scale, so it is multiplied back in. The translation
            // must follow the matrix, or it would be rotated and scaled too. With scale 2, no
            // rotation and a shift of (10, 0, 0), the vertex (1, 0, 0) becomes (2, 0, 0) and then
            // (12, 0, 0).
            meshB.applyMatrix(bIntoA.HVectorialPart() * bIntoA.ScaleFactor());
            const gp_XYZ shift = bIntoA.TranslationPart();
            for (Vec3& vertex : meshB.vertices)
                vertex += Vec3{shift.X(), shift.Y(), shift.Z()};
            // A new entity rather than a changed copy of A. Its vertices are in A's coordinates,
            // so it needs A's parent, position and rotation to appear in the right place.
            Entity result(EntityKind::Mesh);
            result.name = title;
            result.parentId = a.parentId;
            result.layer = a.layer;
            result.color = a.color;
            result.position = a.position;
            result.rotation = a.rotation;
            const QJsonObject parameters{{QStringLiteral("cell_mm"), spacing},
                {QStringLiteral("boolean_mode"), QStringLiteral("union")},
                {QStringLiteral("rebuild_attributes"), true}, {QStringLiteral("require_connected"), true}};
            // meshA is both the first operand and the output: the fused mesh replaces it and is
            // stored just below. The callback lets the operation poll the cancel flag while it
            // runs.
            runMeshOperation(QStringLiteral("mesh_boolean"), meshA, result, parameters, {}, &meshB,
                             [progress] { return progress->cancelled.load(); }, {});
            storeMeshInEntity(result, meshA);
            return result;
        },
        progress);

    // Hiding the sources and adding the result share one commit, so one Undo brings the sources
    // back. The check comes first and throws before anything is altered.
    doc.commit(title, [&](ProjectData& project) {
        if (project.projectId != projectId || doc.revision() != revision)
            throw std::runtime_error("The selected meshes changed during fusion.");
        for (const QString& id : ids)
            if (Entity* source = findEntity(project.objects, id))
                source->visible = false;
        project.objects.push_back(fused);
    });
    // push_back copied fused, so its id is still readable. The new object is selected before
    // syncTarget runs.
    if (viewport_)
        viewport_->selectObject(fused.id);
    if (host_.refresh)
        host_.refresh();
    syncTarget();
    showStatus(title);
}

} // namespace ruvo
