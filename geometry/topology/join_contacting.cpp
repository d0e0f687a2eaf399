/*
 * Grows a cluster of touching objects around each seed, merges their shapes into one and stores it
 * under the seed's id. Contact is followed from member to member, so an object can join without
 * touching the seed itself. Faces of the joined shape then take colour and material from the
 * member face they overlap most. Shapes, boxes and curvature flags are cached by id, and the cache
 * entries must change together with the entity list, because a later seed tests its contacts
 * against the result of earlier joins.
 */
#include "geometry/topology/join_contacting.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/general_fuse.h"
#include "geometry/exact/sketch_candidates.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Message_Report.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>

#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double kTolerance = 1e-7;
constexpr const char* kEditRefused = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";

// Per-call caches of world shapes, boxes and the free-curved-face flag.
class JoinCaches {
public:
    // The caller's boxes prefill the cache and are used as given; an id without one gets its box
    // from the world shape. The entity list is held by reference, so it must outlive the caches.
    JoinCaches(const std::vector<Entity>& entities, QMap<QString, Bounds> bounds)
        : entities_(entities), bounds_(std::move(bounds))
    {
    }

    TopoDS_Shape shape(const Entity& entity)
    {
        auto found = shapes_.constFind(entity.id);
        if (found == shapes_.cend())
            found = shapes_.insert(entity.id, entityWorldShape(worldPlacedEntity(entities_, entity)));
        return found.value();
    }
    Bounds box(const Entity& entity)
    {
        auto found = bounds_.constFind(entity.id);
        if (found == bounds_.cend())
            found = bounds_.insert(entity.id, shapeBounds(shape(entity)));
        return found.value();
    }
    bool freeCurved(const Entity& entity)
    {
        auto found = curved_.constFind(entity.id);
        if (found == curved_.cend())
            found = curved_.insert(entity.id, hasNonPlanarFreeFace(shape(entity)));
        return found.value();
    }
    void forget(const QString& id)
    {
        shapes_.remove(id);
        bounds_.remove(id);
        curved_.remove(id);
    }
    // The curvature flag is dropped rather than computed, so it is worked out from the new shape
    // only if a later seed asks for it.
    void store(const QString& id, const TopoDS_Shape& shape)
    {
        shapes_.insert(id, shape);
        bounds_.insert(id, shapeBounds(shape));
        curved_.remove(id);
    }

private:
    const std::vector<Entity>& entities_;
    QMap<QString, Bounds> bounds_;
    QMap<QString, TopoDS_Shape> shapes_;
    QHash<QString, bool> curved_;
};

// True when no member differs from the first in colour or material, per-face overrides included.
// One blue face on an otherwise red cluster is enough for false. The list must not be empty.
bool uniformCluster(const std::vector<Entity>& members)
{
    const Entity& seed = members.front();
    for (const Entity& member : members) {
        if (member.color != seed.color || member.renderMaterial != seed.renderMaterial)
            return false;
        for (const QColor& colour : member.faceColors)
            if (colour != seed.color)
                return false;
        for (const QString& material : member.renderFaceMaterials)
            if (material != seed.renderMaterial)
                return false;
    }
    return true;
}

// Takes each member apart into solids and the faces, edges and vertices that belong to nothing
// larger, fuses the solids into one piece, then connects that piece with the loose ones.
TopoDS_Shape joinedShape(const std::vector<TopoDS_Shape>& memberShapes)
{
    std::vector<TopoDS_Shape> solids;
    std::vector<TopoDS_Shape> pieces;
    for (const TopoDS_Shape& shape : memberShapes) {
        // The maps compare topological identity, not geometry, so each member needs only its own
        // set: a face counts as loose when no solid of the same member holds it.
        TopTools_IndexedMapOfShape solidFaces, faceEdges, edgeVertices;
        for (const TopoDS_Shape& solid : subShapeList(shape, TopAbs_SOLID)) {
            solids.push_back(solid);
            TopExp::MapShapes(solid, TopAbs_FACE, solidFaces);
        }
        const std::vector<TopoDS_Shape> faces = subShapeList(shape, TopAbs_FACE);
        const std::vector<TopoDS_Shape> edges = subShapeList(shape, TopAbs_EDGE);
        for (const TopoDS_Shape& face : faces) {
            // Edges are gathered from faces of solids as well as loose faces; otherwise the
            // borders of a solid would be added again as loose lines.
            TopExp::MapShapes(face, TopAbs_EDGE, faceEdges);
            if (!solidFaces.Contains(face))
                pieces.push_back(face);
        }
        for (const TopoDS_Shape& edge : edges) {
            TopExp::MapShapes(edge, TopAbs_VERTEX, edgeVertices);
            if (!faceEdges.Contains(edge))
                pieces.push_back(edge);
        }
        for (const TopoDS_Shape& vertex : subShapeList(shape, TopAbs_VERTEX))
            if (!edgeVertices.Contains(vertex))
                pieces.push_back(vertex);
    }
    if (solids.size() >= 2) {
        BRepAlgoAPI_Fuse fuse;
        // The member shapes stay in the cache and are compared with the joined faces afterwards,
        // so the fuse must not alter them.
        fuse.SetNonDestructive(Standard_True);
        fuse.SetFuzzyValue(kTolerance);
        TopTools_ListOfShape arguments;
        arguments.Append(solids.front());
        TopTools_ListOfShape tools;
        for (std::size_t i = 1; i < solids.size(); ++i)
            tools.Append(solids[i]);
        fuse.SetArguments(arguments);
        fuse.SetTools(tools);
        fuse.Build();
        if (!fuse.IsDone() || !fuse.GetReport()->GetAlerts(Message_Fail).IsEmpty())
            throw std::runtime_error("接觸幾何接合失敗；原模型保持不變。");
        if (fuse.Shape().IsNull())
            throw std::runtime_error(kEditRefused);
        validateExactShape(fuse.Shape());
        pieces.push_back(fuse.Shape());
    } else if (solids.size() == 1) {
        pieces.push_back(solids.front());
    }
    // A single piece has nothing to be connected with and is returned once it passes validation. A
    // solid with one loose line makes two pieces and goes on to the connecting step.
    if (pieces.size() == 1) {
        if (pieces.front().IsNull())
            throw std::runtime_error(kEditRefused);
        validateExactShape(pieces.front());
        return pieces.front();
    }
    return connectEdgesToFaces(pieces);
}

}  // namespace

// Edits the list in place, one seed at a time. An exception at a later seed leaves the joins of
// earlier seeds in it, so the list must then be discarded.
QMap<QString, QString> joinContactingGeometry(std::vector<Entity>& entities, const QList<QString>& seedIds,
                                              QMap<QString, Bounds> bounds, const QSet<QString>& excludedIds,
                                              const std::function<bool()>& cancelled)
{
    auto checkCancel = [&] {
        if (cancelled && cancelled())
            throw std::runtime_error("接合已取消；原模型保持不變。");
    };
    JoinCaches caches(entities, std::move(bounds));
    // Rules that need no shape come first.
    auto passesFlags = [&](const Entity& e) {
        return e.kind != EntityKind::Group && e.kind != EntityKind::Mesh && !e.guide && !e.panel &&
               !excludedIds.contains(e.id) && isEffectivelyVisible(entities, e.id) &&
               !isEffectivelyLocked(entities, e.id);
    };
    auto hasEdge = [&](const Entity& e) { return TopExp_Explorer(caches.shape(e), TopAbs_EDGE).More(); };

    QMap<QString, QString> joinMap;
    for (const QString& seedId : seedIds) {
        checkCancel();
        // A seed absorbed by an earlier seed is no longer in the list and is skipped here.
        const Entity* seedEntity = findEntity(entities, seedId);
        if (!seedEntity || !passesFlags(*seedEntity) || caches.freeCurved(*seedEntity) || !hasEdge(*seedEntity))
            continue;
        // A copy is needed because erasing entities can move the list's elements, while the seed's
        // id is still read after that.
        const Entity seed = *seedEntity;

        QStringList cluster{seed.id};
        std::vector<Entity> members{seed};
        bool added = true;
        // Sweeps repeat until one adds nothing, since list order need not follow contact order.
        // With the list C, A, B, seed A, and C touching only B, the first sweep adds B, the second
        // C, and the third ends the loop.
        while (added) {
            added = false;
            for (const Entity& candidate : entities) {
                checkCancel();
                if (cluster.contains(candidate.id) || !passesFlags(candidate) || candidate.parentId != seed.parentId ||
                    candidate.layer != seed.layer || candidate.phase != seed.phase)
                    continue;
                // Another seed cannot be the first object to join, so two seeds that touch only
                // each other stay separate. Once a non-seed has joined, other seeds may follow
                // through it.
                if (cluster.size() == 1 && seedIds.contains(candidate.id))
                    continue;
                for (const Entity& member : members) {
                    // The box test runs first, so no shape is built for a candidate whose supplied
                    // box overlaps no member's box.
                    if (!boundsOverlap(caches.box(candidate), caches.box(member)))
                        continue;
                    // Both conditions depend on the candidate alone, so trying further members
                    // would not change the answer.
                    if (caches.freeCurved(candidate) || !hasEdge(candidate))
                        break;
                    BRepExtrema_DistShapeShape distance(caches.shape(member), caches.shape(candidate));
                    if (!distance.IsDone() || distance.Value() > kTolerance)
                        continue;
                    cluster.append(candidate.id);
                    members.push_back(candidate);
                    added = true;
                    // Leaving the loop is required, because the append may have moved the vector
                    // being iterated.
                    break;
                }
            }
        }
        // A seed without contacts stays unchanged and gets no entry in the returned map.
        if (cluster.size() == 1)
            continue;

        std::vector<TopoDS_Shape> memberShapes;
        for (const Entity& member : members)
            memberShapes.push_back(caches.shape(member));
        const TopoDS_Shape joined = joinedShape(memberShapes);
        checkCancel();

        QMap<int, QColor> colours;
        QMap<int, QString> materials;
        if (!uniformCluster(members)) {
            const std::vector<TopoDS_Shape> joinedFaces = subShapeList(joined, TopAbs_FACE);
            std::vector<std::vector<TopoDS_Shape>> memberFaces;
            std::vector<std::vector<Bounds>> memberFaceBoxes;
            for (const TopoDS_Shape& shape : memberShapes) {
                memberFaces.push_back(subShapeList(shape, TopAbs_FACE));
                std::vector<Bounds> boxes;
                for (const TopoDS_Shape& face : memberFaces.back())
                    boxes.push_back(shapeBounds(face));
                memberFaceBoxes.push_back(std::move(boxes));
            }
            for (std::size_t k = 0; k < joinedFaces.size(); ++k) {
                const int faceNumber = static_cast<int>(k) + 1;
                const Bounds faceBox = shapeBounds(joinedFaces[k]);
                // The largest common area wins: overlaps of 2 and then 5 end with the second
                // source face. Faces that meet only along an edge share no area and are passed
                // over, and on a tie the earlier member stays, with the seed first.
                double best = 0.0;
                for (std::size_t m = 0; m < members.size(); ++m) {
                    for (std::size_t j = 0; j < memberFaces[m].size(); ++j) {
                        checkCancel();
                        if (!boundsOverlap(faceBox, memberFaceBoxes[m][j]))
                            continue;
                        const double area = shapeArea(junctionCommon(joinedFaces[k], memberFaces[m][j]));
                        if (area <= best + kTolerance)
                            continue;
                        best = area;
                        const int sourceFace = static_cast<int>(j) + 1;
                        colours.insert(faceNumber, members[m].faceColors.value(sourceFace, members[m].color));
                        const QString material =
                            members[m].renderFaceMaterials.value(sourceFace, members[m].renderMaterial);
                        // The seed's own material is expressed by having no entry, so an entry
                        // left by a smaller overlap has to be removed.
                        if (material == seed.renderMaterial)
                            materials.remove(faceNumber);
                        else
                            materials.insert(faceNumber, material);
                    }
                }
            }
        }

        // From here to the end of the pass there is no cancel check, so cancelling cannot leave
        // this join half written.
        setWorldShape(entities, seed.id, joined);
        Entity* stored = findEntity(entities, seed.id);
        // The old overrides are replaced even by empty maps, since their numbers refer to the
        // seed's former faces.
        stored->faceColors = colours;
        stored->renderFaceMaterials = materials;

        // Objects joined earlier may point to an id that is absorbed now. If X went into A and the
        // seed S takes A, the entry for X must change from A to S.
        for (auto it = joinMap.begin(); it != joinMap.end(); ++it)
            if (cluster.contains(it.value()))
                it.value() = seed.id;
        for (const QString& id : cluster) {
            joinMap.insert(id, seed.id);
            caches.forget(id);
        }
        QList<QString> absorbed = cluster;
        absorbed.removeAll(seed.id);
        eraseEntities(entities, absorbed);
        // Later seeds must measure contact against the joined shape, not the seed's former one.
        caches.store(seed.id, joined);
    }
    return joinMap;
}

}  // namespace ruvo
