#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QString>
#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>

#include <optional>
#include <vector>

class gp_Trsf;

namespace ruvo {

// Exact shape of an entity in its own local frame.
TopoDS_Shape entityShape(const Entity& entity);

// The local shape placed by the entity's own rotation and position (by location,
// geometry shared). Pass a world-placed copy to get the world shape.
TopoDS_Shape entityWorldShape(const Entity& entity);

// The same, for the entity's own shape built before (entityShape of it).
TopoDS_Shape entityWorldShape(const Entity& entity, const TopoDS_Shape& local);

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

// What storing an exact shape writes into an entity: the B-rep text in the
// entity's own frame, the size fields, the per-face colours and materials
// carried over to the new faces and, for a lone B-spline edge, its curve
// definition. Prepared apart from the entity, so that the serialising can
// run in a background task and the GUI thread only stores the result.
struct StoredShape {
    QByteArray geometry;
    double width = 0.0;
    double depth = 0.0;
    double height = 0.0;
    QMap<int, QColor> faceColors;
    QMap<int, QString> renderFaceMaterials;
    std::optional<CurveDefinition> curve;
};

// A world-space shape carried into a frame: its geometry is rewritten in the
// frame's coordinates (`frame` places the frame in the world).
TopoDS_Shape shapeInFrame(const TopoDS_Shape& worldShape, const gp_Trsf& frame);

// The stored form of a shape given in the entity's own frame; the entity is
// only read (for its face attributes).
StoredShape storedLocalShape(const Entity& entity, const TopoDS_Shape& localShape);

// The stored form of a new object's shape given in its parent group's frame:
// text and size fields only.
StoredShape storedNewShape(const TopoDS_Shape& localShape);

// Writes a stored form into the entity, which becomes an exact B-rep object.
void storeShape(Entity& entity, StoredShape stored);

// Store a world-space shape as the exact geometry of entity `id`.
void setWorldShape(std::vector<Entity>& entities, const QString& id, const TopoDS_Shape& worldShape);

// Store a shape given in the entity's local frame as its exact geometry.
void setLocalShape(std::vector<Entity>& entities, const QString& id, const TopoDS_Shape& localShape);

// A new brep entity holding a world-space shape, stored in the parent group's frame.
Entity makeBrepEntity(const TopoDS_Shape& worldShape, const QString& name, const QString& parentId,
                      const std::vector<Entity>& entities);

// A new brep entity from the stored form of its shape in the parent group's frame.
Entity makeBrepEntity(StoredShape stored, const QString& name, const QString& parentId);

} // namespace ruvo
