/*
 * Builds the copies in two phases: every offset first gets its duplicates and template objects,
 * then the results are merged into their surroundings and joined with each other. Merging can make
 * a copy's id disappear, so a running map from old id to present holder is kept and used at the
 * end to remap the project and choose the selection. A snapshot taken between the phases preserves
 * each copy's geometry, which lets selected sub-elements be found again inside the merged object.
 * Cancelling throws, and the project passed by value is dropped.
 */
#include "viewport/tools/copy_array_build.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_attribute_remap.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/join_contacting.h"
#include "geometry/topology/sketch_integration.h"
#include "model/document/selection_transforms.h"
#include "model/document/visibility.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/tools/carried_selection.h"

#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

#include <QSet>
#include <QUuid>

#include <stdexcept>

namespace ruvo {

namespace {

// The copied sub-elements of one selected object, and which kinds to select on the copies.
struct ArrayTemplate {
    Entity entity;
    QList<int> kinds;
};

// Any kind other than 1 or 2 is treated as a vertex, so whole-object items of kind 0 have to be
// filtered out beforehand.
TopAbs_ShapeEnum shapeType(int kind)
{
    return kind == 1 ? TopAbs_FACE : kind == 2 ? TopAbs_EDGE : TopAbs_VERTEX;
}

TopoDS_Shape placedShape(const std::vector<Entity>& entities, const Entity& entity)
{
    return entityWorldShape(worldPlacedEntity(entities, entity));
}

// Gathers the copied geometry once, in world coordinates, so that each copy afterwards needs only
// a translation. If the selection gives a connected partition, its first shape is used and faces
// and edges are selected on the copies; otherwise the picked sub-shapes go into a compound and
// only the kinds actually picked are selected.
ArrayTemplate arrayTemplate(const std::vector<Entity>& entities, const SelectionManager& source,
                            const std::vector<SelectionItem>& resolved, const Entity& object)
{
    ArrayTemplate made;
    TopoDS_Shape shape;
    if (auto part = source.connectedPartition(entities, object.id)) {
        shape = part->first;
        made.kinds = {1, 2};
    } else {
        const TopoDS_Shape world = placedShape(entities, object);
        TopoDS_Compound pieces;
        BRep_Builder builder;
        builder.MakeCompound(pieces);
        for (const SelectionItem& item : resolved) {
            if (item.objectId != object.id || item.kind == 0)
                continue;
            builder.Add(pieces, subShape(world, shapeType(item.kind), item.index));
            if (!made.kinds.contains(item.kind))
                made.kinds.append(item.kind);
        }
        shape = pieces;
    }
    made.entity = makeBrepEntity(shape, QStringLiteral("Array geometry"), source.editContext, entities);
    made.entity.color = object.color;
    made.entity.layer = object.layer;
    made.entity.phase = object.phase;
    made.entity.guide = object.guide;
    made.entity.infiniteGuide = object.infiniteGuide;
    if (!object.faceColors.isEmpty() || !object.renderFaceMaterials.isEmpty()) {
        Entity remapped = object;
        // The shape is in world coordinates while the object's face colours belong to its own
        // local shape, so the shape is moved back by the inverse world transform before remapping.
        // The work is done on a copy of the object, which leaves the source unchanged.
        const gp_Trsf toLocal = worldTransform(entities, object.id).Inverted();
        remapFaceColours(remapped, shape.Moved(TopLoc_Location(toLocal)));
        made.entity.faceColors = remapped.faceColors;
        made.entity.renderFaceMaterials = remapped.renderFaceMaterials;
        made.entity.renderMaterial = object.renderMaterial;
    }
    return made;
}

// Later merges redirect the targets of earlier ones.
void compose(QMap<QString, QString>& merged, const QMap<QString, QString>& step)
{
    // Existing targets are redirected before the new entries are added: with a to b already stored
    // and a step of b to c, a now leads to c and b to c is inserted. A target that the step does
    // not mention stays as it is.
    for (auto it = merged.begin(); it != merged.end(); ++it)
        it.value() = step.value(it.value(), it.value());
    for (auto it = step.cbegin(); it != step.cend(); ++it)
        merged.insert(it.key(), it.value());
}

QSet<QString> objectIds(const std::vector<Entity>& entities)
{
    QSet<QString> ids;
    for (const Entity& entity : entities)
        ids.insert(entity.id);
    return ids;
}

// What to select on result X, now held by W: the copied sub-elements found again, or W whole.
void selectResult(std::vector<SelectionItem>& items, const QString& x, const QString& w, const QList<int>* kinds,
                  const std::vector<Entity>& snapshot, const std::vector<Entity>& objects)
{
    const Entity* now = findEntity(objects, w);
    const Entity* old = findEntity(snapshot, x);
    // Objects duplicated whole come with null kinds and are selected whole; so is a result whose
    // snapshot entry cannot be found.
    if (!now || !kinds || !old) {
        if (std::find(items.begin(), items.end(), SelectionItem{w, 0, 0}) == items.end())
            items.push_back(SelectionItem{w, 0, 0});
        return;
    }
    // The earlier shape has to come from the snapshot, since a merged copy no longer exists among
    // the present objects.
    const TopoDS_Shape before = placedShape(snapshot, *old);
    const TopoDS_Shape after = placedShape(objects, *now);
    for (const int kind : *kinds) {
        // Edges are matched with the whole earlier shape in one call, while faces and vertices are
        // looked up one by one.
        if (kind == 2) {
            appendCarriedItems(items, w, after, before, 2);
            continue;
        }
        TopTools_IndexedMapOfShape pieces;
        TopExp::MapShapes(before, shapeType(kind), pieces);
        for (int i = 1; i <= pieces.Extent(); ++i)
            appendCarriedItems(items, w, after, pieces(i), kind);
    }
}

} // namespace

CopyArrayResult buildCopyArray(ProjectData project, const SelectionManager& source, const std::vector<Vec3>& offsets,
                               const std::shared_ptr<CadTaskProgress>& progress)
{
    ScopedTimer timer("copy_array");
    auto cancelled = [&progress] { return progress->cancelled.load(); };
    auto stopIfCancelled = [&cancelled] {
        if (cancelled())
            throw std::runtime_error("已取消陣列；原模型保持不變。");
    };
    const std::vector<SelectionItem> resolved = source.resolved(project.objects);
    QList<QString> wholeIds;
    for (const SelectionItem& item : resolved)
        if (item.kind == 0 && !wholeIds.contains(item.objectId))
            wholeIds.append(item.objectId);
    std::vector<ArrayTemplate> templates;
    for (const QString& id : source.selectedIds()) {
        const Entity* object = findEntity(project.objects, id);
        // A missing or locked source stops the build before the first copy is made.
        if (!object || isEffectivelyLocked(project.objects, id))
            throw std::runtime_error("複製來源已失效或已鎖定。");
        // An object selected whole is duplicated below, so it gets no template even if parts of it
        // are selected too.
        if (!wholeIds.contains(id))
            templates.push_back(arrayTemplate(project.objects, source, resolved, *object));
    }
    // Comes after the loop above, which has to test each id against the list as selected.
    wholeIds = selectionRoots(project.objects, wholeIds);

    QList<QString> resultIds;
    QHash<QString, QList<int>> kindsOf;
    int done = 0;
    for (const Vec3& offset : offsets) {
        stopIfCancelled();
        gp_Trsf step;
        // Offsets are measured from the source, so each copy takes its full offset at once and
        // does not build on the copy before it.
        step.SetTranslation(gp_Vec(offset.x, offset.y, offset.z));
        if (!wholeIds.isEmpty()) {
            const QList<QString> copies = duplicateEntities(project.objects, wholeIds);
            transformSelection(project.objects, copies, step);
            resultIds += copies;
        }
        for (const ArrayTemplate& made : templates) {
            Entity copy = made.entity;
            // Each copy needs an id of its own, because merging, joining and selection all find it
            // again by id.
            copy.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            copy.memberId.clear();
            project.objects.push_back(copy);
            transformSelection(project.objects, {copy.id}, step);
            resultIds.append(copy.id);
            kindsOf.insert(copy.id, made.kinds);
        }
        // Progress counts finished offsets, however many objects each one produced.
        progress->current.store(++done);
    }

    // Taken when all copies are in place and none is merged yet; both the id remapping and the
    // selection need the objects as they stood here.
    const std::vector<Entity> snapshot = project.objects;
    QMap<QString, QString> merged;
    for (const QString& id : resultIds) {
        stopIfCancelled();
        // Looked up afresh on every pass, since integrating one copy may already have absorbed
        // another.
        const Entity* copy = findEntity(project.objects, id);
        if (!copy || copy->kind == EntityKind::Group || copy->guide)
            continue;
        const QSet<QString> before = objectIds(project.objects);
        const QString holder = integrateLooseSketch(project.objects, id, {});
        // The ids that vanished are found by comparing the object ids before and after. If copy A
        // goes into solid S, A is missing afterwards and the step becomes S to S and A to S.
        QMap<QString, QString> step{{holder, holder}};
        const QSet<QString> after = objectIds(project.objects);
        for (const QString& gone : before)
            if (!after.contains(gone))
                step.insert(gone, holder);
        compose(merged, step);
    }

    QList<QString> joinIds;
    for (const QString& id : resultIds) {
        // Several copies may have ended up in one holder, which is then passed to the join only
        // once.
        const QString now = merged.value(id, id);
        if (!joinIds.contains(now) && findEntity(project.objects, now))
            joinIds.append(now);
    }
    QSet<QString> hidden;
    const QHash<QString, int> reasons = sceneVisibilityReasons(project.objects, project.visibility, source.editContext);
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        if (it.value() != 0)
            hidden.insert(it.key());
    // The join's own id changes are chained onto the earlier merges. It also receives the cancel
    // test, and the check that follows throws away whatever a cancelled join left behind.
    compose(merged, joinContactingGeometry(project.objects, joinIds, {}, hidden, cancelled));
    stopIfCancelled();
    if (!merged.isEmpty())
        project.remapObjectIds(snapshot, merged);

    CopyArrayResult result;
    for (const QString& id : resultIds) {
        const auto kinds = kindsOf.constFind(id);
        selectResult(result.selectionItems, id, merged.value(id, id), kinds == kindsOf.cend() ? nullptr : &*kinds,
                     snapshot, project.objects);
    }
    // Moved only now, because the selection loop above still reads the project's objects.
    result.project = std::move(project);
    return result;
}

} // namespace ruvo
