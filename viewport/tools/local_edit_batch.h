#pragma once

#include "geometry/topology/subshape_transforms.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"
#include "viewport/display/display_object.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <TopoDS_Shape.hxx>
#include <gp_GTrsf.hxx>

#include <cstdint>
#include <exception>
#include <tuple>
#include <utility>
#include <vector>

namespace ruvo {

// Objects whose stored geometry is larger than this are edited in the background.
constexpr qsizetype kHeavyPayloadBytes = 131072;

// The transformation of one move, rotate or scale preview: a rigid rotation
// (axis through the pivot, degrees) or translation, or three scale factors
// about the pivot, in world axes or in each owner's own axes.
struct TransformParameters {
    bool rotate = false;
    Vec3 axis{0.0, 0.0, 1.0};
    double angle = 0.0;
    Vec3 translation;
    bool scale = false;
    Vec3 factors{1.0, 1.0, 1.0};
    Vec3 pivot;
    bool localAxes = false;
};

// The local edit of one owner of selected sub-elements, formed by the preview.
struct LocalEditJob {
    QString ownerId;
    Entity owner;     // from the edited list, world placed
    Entity baseOwner; // from the base snapshot, world placed; the sub-shapes come from it
    SubShapeSelection subShapes; // edges, then faces, then vertices
    gp_GTrsf transform;
    std::vector<std::int32_t> boundaryEdges;
    bool boundaryEdit = false;      // edges selected and no face or vertex
    bool keepMovedGeometry = false; // no face and no vertex selected
    bool precompute = false;        // payload larger than kHeavyPayloadBytes
};

// A job computed ahead on the geometry pool; a failure waits in `error`.
struct LocalEditCalculation {
    QByteArray signature;
    QByteArray movedGeometry;
    QByteArray result;
    std::exception_ptr error;
};

struct BatchResult {
    std::vector<Entity> objects;
    QList<QString> changedIds;
    std::vector<std::pair<QString, QByteArray>> movedSketches;
    std::vector<DisplayObject> displayObjects;
};

// The same work for one owner when it runs alone.
struct LocalEdit {
    QString ownerId;
    SubShapeSelection subShapes;
    gp_GTrsf transform;
    bool boundaryEdit = false;
    std::vector<std::int32_t> boundaryEdges;
    QByteArray movedGeometry;

    // Replaces the owner's shape in the list; the owner must be there.
    void apply(std::vector<Entity>& entities) const;
};

// The owner's transformation: the rigid move or turn, or the scale about the
// pivot (along the owner's own axes, from the base snapshot, when asked).
gp_GTrsf ownerTransform(const QString& ownerId, const TransformParameters& parameters,
                        const std::vector<Entity>& baseEntities);
// A transformed copy of a shape: the general builder for affine maps.
TopoDS_Shape transformOwnerShape(const TopoDS_Shape& shape, const gp_GTrsf& transform);
// B-rep text of the compound of the job's sub-shapes, taken from the base owner and moved.
QByteArray movedSubShapes(const LocalEditJob& job);
// The owner's edited world shape: a sketch-boundary edit where every selected
// edge lies inside the face geometry, else the vertex-moving topology edit.
TopoDS_Shape applyLocalEdit(const Entity& owner, const SubShapeSelection& subShapes, const gp_GTrsf& transform,
                            bool boundaryEdit, const std::vector<std::int32_t>& boundaryEdges,
                            const QByteArray& movedGeometry);
LocalEditCalculation calculateLocalEdit(const LocalEditJob& job);
// Precomputes the heavy jobs in parallel, then applies every job in order,
// refusing owners that vanished or changed since their job was formed.
BatchResult runLocalEditBatch(std::vector<Entity> entities, std::vector<LocalEditJob> jobs);
// One owner's edit, then (unless the join waits for the end) its loose-sketch
// merge; returns the list, the id now carrying the edit and its display object.
std::tuple<std::vector<Entity>, QString, DisplayObject> runSingleLocalEdit(std::vector<Entity> entities,
                                                                             const QString& ownerId,
                                                                             const LocalEdit& edit, bool deferJoin);
// Merges the loose sketch lines of each id into the solids they touch; the map
// names, for each id merged away, the id that holds it now.
QMap<QString, QString> joinTransformedSketches(std::vector<Entity>& entities, const QList<QString>& ids);
std::pair<std::vector<Entity>, QMap<QString, QString>> joinMovedSketches(std::vector<Entity> entities,
                                                                         const QList<QString>& ids);

} // namespace ruvo
