#pragma once

#include "model/records/vec3.h"

#include <QString>
#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

struct Entity;

// Exact shape of an entity in its own local frame.
TopoDS_Shape entityShape(const Entity& entity);

// The local shape placed by the entity's own rotation and position (by location,
// geometry shared). Pass a world-placed copy to get the world shape.
TopoDS_Shape entityWorldShape(const Entity& entity);

// Tight axis-aligned bounds of the exact geometry (no tolerance, no mesh).
Bounds shapeBounds(const TopoDS_Shape& shape);

// Placed bounds of an entity (polygon meshes from their vertices).
Bounds entityBounds(const Entity& entity);

// Total signed volume of the solids in a shape, cubic millimetres.
double solidVolume(const TopoDS_Shape& shape);

// A compound with nothing in it.
TopoDS_Compound emptyCompound();

// Total area of the faces in a shape, square millimetres.
double surfaceArea(const TopoDS_Shape& shape);

// Number of distinct sub-shapes of one type (0 for a null shape).
int subShapeCount(const TopoDS_Shape& shape, TopAbs_ShapeEnum type);

// Every top-level piece of a shape once: solids, then shells, faces, wires,
// edges and vertices that are not part of a piece taken before.
TopoDS_Compound distinctPieces(const TopoDS_Shape& shape);

// Store a world-space shape as the exact geometry of entity `id`.
void setWorldShape(std::vector<Entity>& entities, const QString& id, const TopoDS_Shape& worldShape);

// Store a shape given in the entity's local frame as its exact geometry.
void setLocalShape(std::vector<Entity>& entities, const QString& id, const TopoDS_Shape& localShape);

// A new brep entity holding a world-space shape, stored in the parent group's frame.
Entity makeBrepEntity(const TopoDS_Shape& worldShape, const QString& name, const QString& parentId,
                      const std::vector<Entity>& entities);

} // namespace ruvo
