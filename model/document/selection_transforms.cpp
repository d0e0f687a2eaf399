/*
 * Moves, scales and mirrors selected objects together with their subtrees, and measures their
 * bounds. Rigid moves change only the placement of the selection roots, and the children follow
 * through the hierarchy. Scaling and mirroring go through affineSelection, which splits the map
 * for each entity into a new rigid placement and a remainder that is baked into its geometry. Old
 * placements are read from a snapshot, so the order in which entities are rewritten does not
 * matter.
 */
#include "model/document/selection_transforms.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/general_transform.h"
#include "mesh/subd/subd_transform.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"

#include <QHash>
#include <QSet>

#include <BRepBuilderAPI_Transform.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Mat.hxx>
#include <gp_Quaternion.hxx>
#include <gp_XYZ.hxx>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace ruvo {
namespace {

gp_XYZ toXYZ(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 toVec3(const gp_XYZ& v) { return {v.X(), v.Y(), v.Z()}; }

// Linear part of a rigid transform (rotation only).
gp_Mat linearPart(const gp_Trsf& transform)
{
    return transform.GetRotation().GetMatrix();
}

gp_Trsf rigidTransform(const gp_Mat& rotation, const gp_XYZ& translation)
{
    gp_Trsf transform;
    // The rotation must be set first, because SetRotation resets the translation.
    transform.SetRotation(gp_Quaternion(rotation));
    transform.SetTranslationPart(gp_Vec(translation));
    return transform;
}

bool offDiagonalNegligible(const gp_Mat& m)
{
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            if (row != column && std::abs(m.Value(row, column)) > 1e-9)
                return false;
    return true;
}

// The shape under a linear map. A similarity (scale, mirror, rotation) goes
// through an ordinary transform, which keeps planes and cylinders analytic;
// any other map needs the general transform, which keeps planes and lines but
// turns curved faces into B-splines.
TopoDS_Shape affineShape(const TopoDS_Shape& shape, const gp_Mat& g)
{
    // The product of the transposed map and the map is a multiple of the identity exactly when the
    // map is a similarity. For factors 2, 2, 2 it is 4 times the identity, so squared is 4 and the
    // scale 2; for 2, 1, 1 the diagonal is 4, 1, 1 against a mean of 2, and the general transform
    // is used.
    const gp_Mat gram = g.Transposed().Multiplied(g);
    const double squared = (gram.Value(1, 1) + gram.Value(2, 2) + gram.Value(3, 3)) / 3.0;
    bool similarity = squared > 0.0;
    for (int row = 1; row <= 3 && similarity; ++row)
        for (int column = 1; column <= 3 && similarity; ++column)
            similarity = std::abs(gram.Value(row, column) - (row == column ? squared : 0.0)) <= 1e-10 * squared;
    if (similarity) {
        // A quaternion can hold only a proper rotation, so a mirror is carried by a negative
        // scale. For factors -1, 1, 1 the scale is -1, and the divided matrix has the diagonal 1,
        // -1, -1, a half-turn about x.
        const double scale = g.Determinant() < 0.0 ? -std::sqrt(squared) : std::sqrt(squared);
        gp_Trsf transform;
        transform.SetRotation(gp_Quaternion(g.Divided(scale)));
        transform.SetScaleFactor(scale);
        return BRepBuilderAPI_Transform(shape, transform, Standard_True).Shape();
    }
    gp_GTrsf affine;
    affine.SetVectorialPart(g);
    affine.SetTranslationPart(gp_XYZ(0.0, 0.0, 0.0));
    return generalTransformShape(shape, affine);
}

} // namespace

Bounds selectionBounds(const std::vector<Entity>& entities, const QList<QString>& ids)
{
    // The selection is widened to whole subtrees, so choosing a group measures its members. Hidden
    // entities are left out, and if nothing visible remains the call throws.
    const QSet<QString> selected = subtreeIds(entities, selectionRoots(entities, ids));
    Bounds bounds;
    bool any = false;
    for (const Entity& entity : flattened(entities)) {
        if (!selected.contains(entity.id) || !entity.visible)
            continue;
        const Bounds box = entityBounds(entity);
        if (any) {
            bounds.unite(box);
        } else {
            // The first box is assigned rather than united, so the default value of Bounds does
            // not enter the result.
            bounds = box;
            any = true;
        }
    }
    if (!any)
        throw std::runtime_error("Select visible geometry");
    return bounds;
}

void transformSelection(std::vector<Entity>& entities, const QList<QString>& ids, const gp_Trsf& transform)
{
    const std::vector<Entity> snapshot = entities;
    for (const QString& root : selectionRoots(snapshot, ids)) {
        if (isEffectivelyLocked(snapshot, root))
            throw std::runtime_error("Selection contains locked geometry");
        const Entity* source = findEntity(snapshot, root);
        const gp_Trsf world = worldTransform(snapshot, root);
        const gp_Trsf parent = source->parentId.isEmpty() ? gp_Trsf() : worldTransform(snapshot, source->parentId);
        // The move is applied in world space and then expressed relative to the parent. With the
        // parent at x 10 and the object at local x 5, a move by 2 takes it from world x 15 to 17,
        // which is stored as local x 7.
        setLocalTransform(*findEntity(entities, root), parent.Inverted().Multiplied(transform).Multiplied(world));
    }
}

void detachComponents(std::vector<Entity>& entities, const QList<QString>& ids)
{
    // Every entity in the subtrees loses its component link, but an id named in the list keeps its
    // member id, while its unlisted descendants lose theirs.
    const QSet<QString> affected = subtreeIds(entities, selectionRoots(entities, ids));
    const QSet<QString> listed(ids.begin(), ids.end());
    for (Entity& entity : entities) {
        if (!affected.contains(entity.id))
            continue;
        entity.componentId.clear();
        if (!listed.contains(entity.id))
            entity.memberId.clear();
    }
}

void scaleSelection(std::vector<Entity>& entities, const QList<QString>& ids, const Vec3& pivot, const Vec3& factors,
                    bool localAxes)
{
    // Both limits are allowed. Zero, negative and non-finite factors are refused, so a scale can
    // neither flatten nor mirror the geometry.
    for (double factor : {factors.x, factors.y, factors.z})
        if (!std::isfinite(factor) || factor < 0.001 || factor > 1000.0)
            throw std::runtime_error("Scale must be 0.001–1000");
    affineSelection(entities, ids, pivot, factors, localAxes);
}

void mirrorSelection(std::vector<Entity>& entities, const QList<QString>& ids, const Vec3& pivot, int axis)
{
    if (axis < 0 || axis > 2)
        throw std::runtime_error("Invalid mirror axis");
    // Axes 0, 1 and 2 are world x, y and z. The call goes straight to affineSelection, since the
    // factor -1 would not pass the range check of scaleSelection.
    Vec3 factors{1.0, 1.0, 1.0};
    (axis == 0 ? factors.x : axis == 1 ? factors.y : factors.z) = -1.0;
    affineSelection(entities, ids, pivot, factors, false);
}

void affineSelection(std::vector<Entity>& entities, const QList<QString>& ids, const Vec3& pivot, const Vec3& factors,
                     bool localAxes)
{
    // Factors of exactly 1 return before anything is detached or converted, so a scale without
    // effect leaves component links and entity kinds as they were.
    if (factors.x == 1.0 && factors.y == 1.0 && factors.z == 1.0)
        return;
    const std::vector<Entity> snapshot = entities;
    const QList<QString> roots = selectionRoots(snapshot, ids);
    const QSet<QString> affected = subtreeIds(snapshot, roots);

    const QHash<QString, const Entity*> index = indexById(snapshot);

    QHash<QString, gp_Trsf> worldCache;
    QSet<QString> inProgress;
    // Resolves a world placement through the parents, caching each result so shared ancestors are
    // worked out once. An id met again while still in progress means a cycle and throws instead of
    // recursing without end. It reads the snapshot, so it gives the old placement even while
    // entities are being rewritten.
    std::function<gp_Trsf(const QString&)> world = [&](const QString& id) -> gp_Trsf {
        if (const auto found = worldCache.constFind(id); found != worldCache.constEnd())
            return *found;
        const Entity* entity = index.value(id, nullptr);
        if (!entity)
            throw std::runtime_error("Missing scene object");
        if (inProgress.contains(id))
            throw std::runtime_error("Invalid scene hierarchy");
        inProgress.insert(id);
        gp_Trsf transform = localTransform(*entity);
        if (!entity->parentId.isEmpty())
            transform = world(entity->parentId).Multiplied(transform);
        inProgress.remove(id);
        worldCache.insert(id, transform);
        return transform;
    };

    gp_Mat scale(factors.x, 0.0, 0.0, 0.0, factors.y, 0.0, 0.0, 0.0, factors.z);
    gp_Mat m = scale;
    // Local axes need exactly one root; otherwise the factors act along world axes. The scale is
    // turned into the root's frame and back: for an object turned 90 degrees about z, a local x
    // factor of 2 becomes a world y factor of 2.
    if (localAxes && roots.size() == 1) {
        const gp_Mat axes = linearPart(world(roots.first()));
        m = axes.Multiplied(scale).Multiplied(axes.Transposed());
    }
    const gp_XYZ p = toXYZ(pivot);
    // The shift keeps the pivot fixed. With the pivot at x 10 and a factor of 2 it is -10, so a
    // point at x 12 goes to 24 - 10 = 14.
    const gp_XYZ shift = p - m * p;
    const bool positive = m.Determinant() > 0.0;

    // Placements are collected for all affected entities before any is written, so a child can
    // find its parent's new world placement whatever their order in the list.
    struct NewPlacement {
        gp_Mat oldRotation;
        gp_Mat newRotation;
        gp_Trsf world;
    };
    QHash<QString, NewPlacement> placements;
    for (const Entity& entity : snapshot) {
        if (!affected.contains(entity.id))
            continue;
        if (isEffectivelyLocked(snapshot, entity.id))
            throw std::runtime_error("Selection contains locked geometry");
        const gp_Trsf old = world(entity.id);
        const gp_Mat r = linearPart(old);
        // The columns of this matrix are the object's own axes after the map. If they stay
        // perpendicular and nothing is mirrored, their directions become the new rotation.
        // Otherwise the old rotation is kept and the geometry takes the whole change: an object
        // turned 45 degrees about z and stretched by 2 along world x is sheared, as its x and y
        // columns have a dot product of -1.5.
        const gp_Mat n = m.Multiplied(r);
        gp_Mat rotation = r;
        bool orthogonal = true;
        for (int i = 1; i <= 3 && orthogonal; ++i)
            for (int j = i + 1; j <= 3 && orthogonal; ++j) {
                const gp_XYZ ci = n.Column(i);
                const gp_XYZ cj = n.Column(j);
                orthogonal = std::abs(ci.Dot(cj)) <= 1e-10 * ci.Modulus() * cj.Modulus();
            }
        if (orthogonal && positive) {
            for (int c = 1; c <= 3; ++c)
                rotation.SetCol(c, n.Column(c) / n.Column(c).Modulus());
        }
        const gp_XYZ translation = m * old.TranslationPart() + shift;
        placements.insert(entity.id, {r, rotation, rigidTransform(rotation, translation)});
    }

    detachComponents(entities, roots);

    for (Entity& entity : entities) {
        const auto found = placements.constFind(entity.id);
        if (found == placements.constEnd())
            continue;
        const NewPlacement& placement = *found;
        // This is what the new placement does not express, in the entity's own coordinates: the
        // new rotation times g equals m times the old rotation. The transpose serves as the
        // inverse because the matrix is a rotation.
        const gp_Mat g = placement.newRotation.Transposed().Multiplied(m).Multiplied(placement.oldRotation);

        if (entity.doorHinge) {
            entity.doorHinge->pivot = toVec3(g * toXYZ(entity.doorHinge->pivot));
            entity.doorHinge->axisEnd = toVec3(g * toXYZ(entity.doorHinge->axisEnd));
            // Mirroring reverses the sense of turning about the axis, so the angle changes sign to
            // match the mirrored hinge.
            if (g.Determinant() < 0.0)
                entity.doorHinge->angle = -entity.doorHinge->angle;
        }

        if (entity.kind == EntityKind::Mesh) {
            const PolygonMesh mesh = transformMeshEntity(entity, g);
            const Bounds box = polygonMeshBounds(mesh, gp_Trsf());
            entity.width = box.max.x - box.min.x;
            entity.depth = box.max.y - box.min.y;
            // Groups hold no shape of their own and take neither branch; they only get a new
            // placement, and their members are rewritten as affected entities.
            entity.height = box.max.z - box.min.z;
        } else if (entity.kind != EntityKind::Group) {
            // The shape is built from the snapshot and stored as a Brep whatever the kind was,
            // even after a uniform scale.
            const TopoDS_Shape local = entityShape(*index.value(entity.id));
            const TopoDS_Shape shape = affineShape(local, g);
            entity.geometryData = writeBrep(shape);
            entity.kind = EntityKind::Brep;
            if (entity.curve)
                for (Vec3& point : entity.curve->points)
                    point = toVec3(g * toXYZ(point));
            // With a diagonal map each size scales by its own factor, so a width of 3 with factor
            // 2 becomes 6; the absolute value keeps sizes positive under a mirror. With any shear
            // the sizes are measured from the new shape's box and the panel data is dropped.
            if (offDiagonalNegligible(g)) {
                entity.width *= std::abs(g.Value(1, 1));
                entity.depth *= std::abs(g.Value(2, 2));
                entity.height *= std::abs(g.Value(3, 3));
            } else {
                const Bounds box = shapeBounds(shape);
                entity.width = box.max.x - box.min.x;
                entity.depth = box.max.y - box.min.y;
                entity.height = box.max.z - box.min.z;
                entity.panel.reset();
            }
        }

        gp_Trsf parent;
        if (!entity.parentId.isEmpty()) {
            const auto parentPlacement = placements.constFind(entity.parentId);
            // A parent that is transformed too supplies its new world placement, any other parent
            // its unchanged one. Using the old placement of a transformed parent would apply its
            // change to the child twice.
            parent = parentPlacement != placements.constEnd() ? parentPlacement->world : world(entity.parentId);
        }
        setLocalTransform(entity, parent.Inverted().Multiplied(placement.world));
    }
}

} // namespace ruvo
