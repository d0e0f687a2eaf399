#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QString>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// One pick of the surface workbench resolved against the document.
struct SurfaceSource {
    Entity entity;            // the picked object placed in world coordinates
    QString objectId;
    std::uint32_t kind = 0;   // 0 whole object, 1 face, 2 edge
    std::int32_t index = 0;   // 1-based face or edge number
    std::optional<Vec3> point;
    bool path = false;        // a path piece of a sweep
};

// A cutting plane placed by numbers in a cut frame.
struct PreciseCut {
    std::int32_t axis = 2;      // 0 x, 1 y, 2 z
    std::int32_t reference = 0; // 0 box centre, 1 low side, 2 high side, 3 reference point
    double offset = 0.0;        // mm, inward from the high side for reference 2
    double turn = 0.0;          // degrees about the frame's z axis
    double tilt = 0.0;          // degrees off the axis
    std::optional<Vec3> referencePoint;
};

// Origin and unit normal, the form of the cutPlane option.
using CuttingPlane = std::pair<Vec3, Vec3>;

// The world shape of a pick: the object, or its face or edge.
TopoDS_Shape sourceShape(const SurfaceSource& source);

// The side (0 +u, 1 -u, 2 +v, 3 -v) of a face that one of its edges bounds.
std::int32_t extendSide(const TopoDS_Face& face, const TopoDS_Edge& edge);

// The plane of a precise cut of the shape; frame maps cut coordinates to world.
CuttingPlane surfaceCutPlane(const TopoDS_Shape& shape, const gp_Trsf& frame, const PreciseCut& cut);

// Loft profiles ordered along the line through their two farthest centres.
void sortProfilesAlongSpread(std::vector<TopoDS_Shape>& shapes);

// Sweep profiles (after the rail, which stays first) ordered along the rail.
void sortProfilesAlongRail(std::vector<TopoDS_Shape>& shapes);

// The projection or cutting axis for a face: 3 (its normal) for a plane,
// else the world axis nearest the surface normal at the point.
std::int32_t automaticSurfaceDirection(const TopoDS_Shape& faceShape, const std::optional<Vec3>& point,
                                       const TopoDS_Shape& other);

// The entity of cut piece number n (from 0) of a source; the first keeps the
// source's identity, the others are new objects named " · 2", " · 3", …
Entity cutPieceEntity(const TopoDS_Shape& piece, const SurfaceSource& source, const Entity& stored, int n);

// A new B-rep entity for a result, taking the look of the source when given.
Entity surfaceResultEntity(const TopoDS_Shape& result, const SurfaceSource* source, const QString& name,
                           const QString& parentId, const std::vector<Entity>& entities);

// The centre of a shape's bounding box.
Vec3 shapeCentre(const TopoDS_Shape& shape);

} // namespace ruvo
