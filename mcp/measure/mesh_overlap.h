#pragma once

#include "mesh/core/voxel_source.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <TopoDS_Shape.hxx>

#include <functional>
#include <memory>
#include <vector>

namespace ruvo {

struct CadTaskProgress;

// The volume two objects share, sampled on a lattice of `cell` mm over their
// common box: two closed meshes, or a closed mesh and one closed CAD solid
// (told apart by kind, in either order). Geometry is taken relative to the
// first object's world position, so far-away models keep their precision.
QJsonObject measureMeshOverlap(const std::vector<Entity>& objects, const QList<QString>& ids, double cell,
                               const std::shared_ptr<CadTaskProgress>& progress);

// The mesh of object `id` in world millimetres minus `reference`.
PolygonMesh relativeWorldPolygonMesh(const std::vector<Entity>& objects, const QString& id, const Vec3& reference);

QJsonObject closedMeshOverlap(const PolygonMesh& first, const PolygonMesh& second, double cell,
                              const std::function<bool()>& cancelled);
QJsonObject meshSolidOverlap(const PolygonMesh& mesh, const TopoDS_Shape& solid, double cell,
                             const std::function<bool()>& cancelled);

// The report shared by both: disjoint boxes, else the samples inside both
// as `counter` finds them on the lattice over the common box.
QJsonObject occupancyOverlapReport(const Bounds& first, const Bounds& second, double cell, const QString& method,
                                   const std::function<std::int64_t(const polygon_voxel::Lattice&)>& counter);

} // namespace ruvo
