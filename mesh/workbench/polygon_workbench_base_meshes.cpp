// Base meshes: polygon ellipsoids, human base meshes and SubD lofts through
// CAD profiles, each added to the project as one undo step.
#include "mesh/workbench/polygon_workbench.h"

#include "geometry/exact/entity_shape.h"
#include "mesh/body/body_template.h"
#include "mesh/core/ellipsoid_mesh.h"
#include "mesh/subd/profile_loft.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/operations/profile_loft_arguments.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>

#include <stdexcept>

namespace ruvo {

namespace {

// Unfinished drawing steps and a live mesh preview with changes own the view.
bool viewportBusy(const Viewport* viewport)
{
    return !viewport || viewport->previewState->firstPoint.has_value()
        || (viewport->property("meshEditingPreview").toBool() && viewport->transaction.previewValid);
}

// A group inside a component, or below one, cannot take new members.
bool insideComponent(const std::vector<Entity>& objects, QString id)
{
    // The counter bounds the walk up the parents, so a cycle in the parent links ends too: with 3
    // objects there are at most 4 rounds, after which the answer is false. A parent id that is not
    // found also ends the walk with false.
    for (std::size_t guard = 0; !id.isEmpty() && guard <= objects.size(); ++guard) {
        const Entity* group = findEntity(objects, id);
        if (!group)
            return false;
        if (!group->componentId.isEmpty() || !group->memberId.isEmpty())
            return true;
        id = group->parentId;
    }
    return false;
}

} // namespace

// Reads all input on the GUI thread, builds the mesh in cadTask and adds it in one transaction. A
// non-empty templatePath decides both the mesh source and the name, even when human is false.
void PolygonWorkbench::addShape(bool human, const QString& templatePath)
{
    stopTool();
    // The wait comes before the busy test so that the test sees the state the drawing jobs leave
    // behind.
    if (viewport_)
        viewport_->waitForDrawingJobs();
    if (viewportBusy(viewport_.data()))
        throw std::runtime_error("Finish the active drawing first.");
    Document& doc = document();
    // Project id and revision are noted before the task starts and compared in the transaction, so
    // a document changed in the meantime refuses the result.
    const QString projectId = doc.data().projectId;
    const std::size_t revision = doc.revision();
    const QString group = viewport_->selection.editContext;
    const Vec3 size{sizeBoxes_[0]->value(), sizeBoxes_[1]->value(), sizeBoxes_[2]->value()};

    Entity entity(EntityKind::Mesh);
    entity.name = human ? bilingual("人體底模", "Human base mesh") : bilingual("橢球網格", "Polygon ellipsoid");
    // Only the last suffix is removed, so "body.v2.obj" gives "body.v2"; the name is then cut to
    // 128 characters.
    if (!templatePath.isEmpty())
        entity.name = QFileInfo(templatePath).completeBaseName().left(128);
    entity.color = QColor(human ? "#B28771" : "#7FAEB1");
    entity.parentId = group;
    // The mesh lands centred on the world origin and resting on z = 0,
    // whatever group is open for editing.
    gp_Trsf placement;
    // The ellipsoid is built around its own origin, so it is raised by half its height: for size.z
    // = 100 the centre goes to z = 50 and the mesh spans 0 to 100.
    if (!human)
        placement.SetTranslation(gp_Vec(0.0, 0.0, size.z / 2.0));
    if (!group.isEmpty()) {
        if (isEffectivelyLocked(doc.data().objects, group))
            throw std::runtime_error("The current group is locked.");
        // The group's own transform is cancelled in advance. In a group shifted by 30 along X, the
        // local placement gets -30, and the two add up to the intended world position.
        placement = worldTransform(doc.data().objects, group).Inverted() * placement;
    }
    setLocalTransform(entity, placement);

    // The task works on captured copies and never reads the spin boxes or the document. The entity
    // it returns, now holding the mesh, replaces the local one.
    entity = cadTask(this, entity.name, [entity, human, templatePath, size]() mutable {
        PolygonMesh mesh;
        if (!templatePath.isEmpty())
            mesh = humanBodyFromTemplate(templatePath, size.z);
        else if (human)
            mesh = defaultHumanBody(size.z);
        else
            mesh = makeEllipsoidMesh({size.x / 2.0, size.y / 2.0, size.z / 2.0}, 48, 24);
        storeMeshInEntity(entity, mesh);
        return entity;
    });

    // Must be read before the transaction, since afterwards the list holds the new mesh. Only the
    // first object in a project reframes the view.
    const bool wasEmpty = doc.data().objects.empty();
    doc.transact(entity.name, [&](std::vector<Entity>& objects) {
        if (doc.data().projectId != projectId || doc.revision() != revision)
            throw std::runtime_error("The document changed.");
        objects.push_back(entity);
    });
    finishAddedMesh(entity, wasEmpty);
}

// Lofts a SubD mesh through the selected profiles and adds it to the open group. The profiles
// themselves are only read.
void PolygonWorkbench::addProfileLoft(int level)
{
    stopTool();
    if (viewport_)
        viewport_->waitForDrawingJobs();
    if (viewportBusy(viewport_.data()))
        throw std::runtime_error("Finish the active drawing first.");
    const QList<QString> ids = viewport_->selection.selectedIds();
    if (ids.size() < 2 || ids.size() > 24)
        throw std::runtime_error("Select 2–24 separate closed CAD profile objects.");
    Document& doc = document();
    const QString projectId = doc.data().projectId;
    const QString group = viewport_->selection.editContext;
    const std::size_t revision = doc.revision();
    // This reference points into the live document, so it is used only before the task starts; the
    // worker gets world-placed copies of the profiles.
    const std::vector<Entity>& objects = doc.data().objects;
    if (!group.isEmpty() && (isEffectivelyLocked(objects, group) || insideComponent(objects, group)))
        throw std::runtime_error("Exit the locked or shared group first.");
    std::vector<Entity> profiles;
    for (const QString& id : ids) {
        const Entity* found = doc.find(id);
        if (!found || found->kind == EntityKind::Group || found->kind == EntityKind::Mesh || found->guide)
            throw std::runtime_error("Select closed CAD profiles rather than meshes, guides or groups.");
        profiles.push_back(worldPlacedEntity(objects, *found));
    }

    Entity entity(EntityKind::Mesh);
    entity.name = bilingual("SubD 截面放樣", "SubD profile loft");
    entity.color = QColor("#7FAEB1");
    entity.parentId = group;
    // With the inverse of the group's transform as local placement, the mesh's world transform is
    // the identity, so its coordinates can equal those of the world-placed profiles.
    if (!group.isEmpty())
        setLocalTransform(entity, worldTransform(objects, group).Inverted());

    // Shared by the task and its caller: the loft receives the address of the cancelled flag, and
    // the shared pointer captured by the worker keeps that flag alive.
    auto progress = std::make_shared<CadTaskProgress>();
    entity = cadTask(
        this, entity.name,
        [entity, profiles, level, progress]() mutable {
            std::vector<TopoDS_Shape> shapes;
            for (const Entity& profile : profiles)
                shapes.push_back(entityWorldShape(profile));
            QJsonObject report;
            const PolygonMesh mesh = loftProfileCage(readProfileLoftArguments(shapes, 24, true), entity, true, level,
                                                     true, report, &progress->cancelled, false);
            storeMeshInEntity(entity, mesh);
            return entity;
        },
        progress);

    // The edit context is compared as well, because the parent group and local placement were
    // fixed from it before the task ran. Throwing here keeps the mesh from being added.
    doc.transact(entity.name, [&](std::vector<Entity>& list) {
        if (doc.data().projectId != projectId || doc.revision() != revision || !viewport_
            || viewport_->selection.editContext != group)
            throw std::runtime_error("The document or edit context changed.");
        list.push_back(entity);
    });
    finishAddedMesh(entity, false);
}

// The new mesh is selected before syncTarget runs, because the target is taken from the selection;
// the pages then show it without waiting for the next timer tick.
void PolygonWorkbench::finishAddedMesh(const Entity& entity, bool frame)
{
    if (viewport_) {
        viewport_->selectObject(entity.id);
        if (host_.refresh)
            host_.refresh();
        if (frame) {
            viewport_->setDefaultViewAngle();
            viewport_->fitAll();
        }
    } else if (host_.refresh) {
        host_.refresh();
    }
    syncTarget();
    showStatus(entity.name);
}

} // namespace ruvo
