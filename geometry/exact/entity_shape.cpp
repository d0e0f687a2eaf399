/*
 * Converts entity records to OpenCASCADE shapes and back, and measures shapes. On the way out,
 * entityShape builds local geometry from the fields, and placedShape moves it by the entity's
 * transform and checks the kinds that were generated from fields. On the way in, a world shape is
 * rewritten in the target frame, packed with its size and face attributes into a StoredShape, and
 * then written into an entity by storeShape. Packing comes before writing because serialising and
 * attribute remapping need the old entity intact and may throw.
 */
#include "geometry/exact/entity_shape.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/curve_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_attribute_remap.h"
#include "geometry/exact/shape_box.h"
#include "model/records/entity.h"
#include "model/records/entity_compare.h"
#include "model/records/entity_validation.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <stdexcept>

namespace ruvo {
namespace {

Bounds boxBounds(const TopoDS_Shape& shape)
{
    const Bnd_Box box = optimalShapeBox(shape);
    double xmin = 0.0, ymin = 0.0, zmin = 0.0, xmax = 0.0, ymax = 0.0, zmax = 0.0;
    // Get throws on a void box, so a shape that yields one raises an error here instead of
    // reporting zero bounds.
    box.Get(xmin, ymin, zmin, xmax, ymax, zmax);
    Bounds bounds;
    bounds.min = Vec3{xmin, ymin, zmin};
    bounds.max = Vec3{xmax, ymax, zmax};
    return bounds;
}

// A lone B-spline edge keeps a curve definition so it stays editable by control points.
std::optional<CurveDefinition> curveDefinitionOf(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    // Any face rules the shape out, even when there is one edge: a disc bounded by a single closed
    // edge is a surface, not a curve.
    if (faces.Extent() != 0 || edges.Extent() != 1)
        return std::nullopt;
    const TopoDS_Edge edge = TopoDS::Edge(edges(1));
    BRepAdaptor_Curve adaptor(edge);
    if (adaptor.GetType() != GeomAbs_BSplineCurve)
        return std::nullopt;
    // Both this and the adaptor's B-spline already carry the edge's location:
    // the poles are in the shape frame as they come.
    double first = 0.0;
    double last = 0.0;
    // The returned range is the part of the curve the edge uses, which can be shorter than the
    // curve itself. The handle is null when the edge has no 3D curve, and its type may differ from
    // what the adaptor reports, hence the fallback below.
    const Handle(Geom_Curve) raw = BRep_Tool::Curve(edge, first, last);
    Handle(Geom_BSplineCurve) spline = Handle(Geom_BSplineCurve)::DownCast(raw);
    if (spline.IsNull())
        spline = adaptor.BSpline();
    if (spline.IsNull())
        return std::nullopt;
    // Segment changes the curve in place, and BRep_Tool::Curve can hand back the very curve the
    // edge holds. Working on a copy keeps the caller's shape unchanged.
    spline = Handle(Geom_BSplineCurve)::DownCast(spline->Copy());
    // Cuts the curve to the edge's range, so the poles describe just the edge: an edge using 0.25
    // to 0.75 of a curve on 0 to 1 keeps only that middle part.
    spline->Segment(first, last, 1e-9);

    CurveDefinition curve;
    curve.mode = 2;
    curve.degree = spline->Degree();
    curve.closed = false;
    for (int i = 1; i <= spline->NbPoles(); ++i) {
        const gp_Pnt& p = spline->Pole(i);
        curve.points.push_back(Vec3{p.X(), p.Y(), p.Z()});
        curve.weights.push_back(spline->Weight(i));
    }
    // Writes the flat knot vector, repeating each knot by its multiplicity. A cubic with 4 poles
    // and knots 0 and 1 of multiplicity 4 gives 0,0,0,0,1,1,1,1: 8 values, which is poles + degree
    // + 1.
    for (int i = 1; i <= spline->NbKnots(); ++i) {
        for (int m = 0; m < spline->Multiplicity(i); ++m)
            curve.knots.push_back(spline->Knot(i));
    }
    return curve;
}

} // namespace

TopoDS_Shape entityShape(const Entity& entity)
{
    validateEntity(entity);
    // Neither kind has exact geometry of its own, so callers get an empty compound, not a null
    // shape.
    if (entity.kind == EntityKind::Group || entity.kind == EntityKind::Mesh)
        return emptyCompound();
    // Tested before the kind, so a Brep that also has a curve is rebuilt from the curve and its
    // payload is not read.
    if (entity.curve)
        return curveShape(*entity.curve);
    if (entity.kind == EntityKind::Line) {
        return BRepBuilderAPI_MakeEdge(gp_Pnt(0.0, 0.0, 0.0), gp_Pnt(entity.end.x, entity.end.y, entity.end.z)).Edge();
    }
    if (entity.kind == EntityKind::Brep)
        return readBrepPayload(entity.geometryData);

    TopoDS_Wire wire;
    // A rectangle has one corner at the local origin, while a circle is centred on it: 40 by 20
    // spans 0 to 40 and 0 to 20, but radius 5 spans -5 to 5 on both axes. Any kind not handled
    // above takes the circle branch.
    if (entity.kind == EntityKind::Rectangle) {
        BRepBuilderAPI_MakePolygon polygon(gp_Pnt(0.0, 0.0, 0.0), gp_Pnt(entity.width, 0.0, 0.0),
                                           gp_Pnt(entity.width, entity.depth, 0.0), gp_Pnt(0.0, entity.depth, 0.0),
                                           Standard_True);
        wire = polygon.Wire();
    } else {
        const gp_Circ circle(gp_Ax2(gp_Pnt(0.0, 0.0, 0.0), gp_Dir(0.0, 0.0, 1.0)), entity.radius);
        const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(circle).Edge();
        wire = BRepBuilderAPI_MakeWire(edge).Wire();
    }
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire, Standard_False).Face();
    // Zero height leaves a flat face; a positive one sweeps the face along +Z into a solid.
    if (entity.height > 0.0) {
        // The two flags copy the base face and turn the swept sides into plain planes and
        // cylinders where possible, instead of general extrusion surfaces.
        BRepPrimAPI_MakePrism prism(face, gp_Vec(0.0, 0.0, entity.height), Standard_True, Standard_True);
        return prism.Shape();
    }
    return face;
}

namespace {

TopoDS_Shape placedShape(const Entity& entity, const TopoDS_Shape& local)
{
    // Meshes are returned without placement, since entityShape gives them no geometry to place.
    // entityBounds handles them from their vertices.
    if (entity.kind == EntityKind::Mesh)
        return local;
    BRepBuilderAPI_Transform transformer(local, localTransform(entity), Standard_False);
    const TopoDS_Shape placed = transformer.Shape();
    if (placed.IsNull())
        throw std::runtime_error("OCCT rejected invalid geometry");
    // A Brep counts as built from fields only when it has a curve, because entityShape then
    // ignores its payload. Other Breps skip the analyser here.
    const bool built = entity.kind != EntityKind::Brep || entity.curve.has_value();
    if (built) {
        // Fields that once gave a valid placed shape give it again.
        const QByteArray key = geometrySignature(entity);
        if (isValidatedBuiltGeometry(key))
            return placed;
        // A failure throws before the key is remembered, so invalid fields are analysed again on
        // the next call.
        BRepCheck_Analyzer analyzer(placed, Standard_True, Standard_False);
        if (!analyzer.IsValid())
            throw std::runtime_error("OCCT rejected invalid geometry");
        rememberValidatedBuiltGeometry(key);
    }
    return placed;
}

} // namespace

TopoDS_Shape entityWorldShape(const Entity& entity)
{
    ScopedTimer timer("shape");
    return placedShape(entity, entityShape(entity));
}

// The validity key comes from the entity's fields and not from `local`. Passing some other shape
// would accept it, or remember it, under a key that does not describe it.
TopoDS_Shape entityWorldShape(const Entity& entity, const TopoDS_Shape& local)
{
    ScopedTimer timer("shape");
    return placedShape(entity, local);
}

Bounds shapeBounds(const TopoDS_Shape& shape)
{
    return boxBounds(shape);
}

Bounds entityBounds(const Entity& entity)
{
    // Placement is applied to the vertices, because the exact path would see only an empty
    // compound.
    if (entity.kind == EntityKind::Mesh) {
        const PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
        return polygonMeshBounds(mesh, localTransform(entity));
    }
    return boxBounds(entityWorldShape(entity));
}

TopoDS_Compound emptyCompound()
{
    TopoDS_Compound compound;
    // A default TopoDS_Compound is a null shape. MakeCompound gives it an empty body that can be
    // added to and passes IsNull tests.
    BRep_Builder().MakeCompound(compound);
    return compound;
}

double surfaceArea(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    // With the default flags a face shared by two solids is counted once for each of them.
    BRepGProp::SurfaceProperties(shape, props);
    return props.Mass();
}

int subShapeCount(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    if (shape.IsNull())
        return 0;
    // The map ignores orientation, so a shared sub-shape counts once: a box has 12 edges here,
    // though an explorer would visit 24.
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    return map.Extent();
}

TopoDS_Compound distinctPieces(const TopoDS_Shape& shape)
{
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    TopTools_MapOfShape taken;
    // Going from solids down to vertices makes the largest piece claim its parts first. A box
    // beside a loose edge gives two pieces, the box and the edge. Compsolids are not in the list,
    // so their solids are added one by one.
    for (TopAbs_ShapeEnum type :
         {TopAbs_SOLID, TopAbs_SHELL, TopAbs_FACE, TopAbs_WIRE, TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape pieces;
        TopExp::MapShapes(shape, type, pieces);
        for (int i = 1; i <= pieces.Extent(); ++i) {
            if (taken.Contains(pieces(i)))
                continue;
            builder.Add(compound, pieces(i));
            TopTools_IndexedMapOfShape subShapes;
            // Without a type filter the map holds the piece itself and everything below it, so
            // none of it is added again at a later, smaller type.
            TopExp::MapShapes(pieces(i), subShapes);
            for (int j = 1; j <= subShapes.Extent(); ++j)
                taken.Add(subShapes(j));
        }
    }
    return compound;
}

double solidVolume(const TopoDS_Shape& shape)
{
    // The map makes a solid that occurs twice in the same place count once in the total.
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    double total = 0.0;
    for (int i = 1; i <= solids.Extent(); ++i) {
        const TopoDS_Shape& solid = solids(i);
        bool hasSpline = false;
        // One B-spline face is enough to send the whole solid through the adaptive integration
        // below.
        for (TopExp_Explorer faces(solid, TopAbs_FACE); faces.More(); faces.Next()) {
            BRepAdaptor_Surface surface(TopoDS::Face(faces.Current()), Standard_True);
            if (surface.GetType() == GeomAbs_BSplineSurface) {
                hasSpline = true;
                break;
            }
        }
        GProp_GProps props;
        if (!hasSpline) {
            BRepGProp::VolumeProperties(solid, props, Standard_False, Standard_False, Standard_False);
        } else {
            const double error = BRepGProp::VolumePropertiesGK(solid, props, 1e-8, Standard_True, Standard_True,
                                                               Standard_False, Standard_False, Standard_False);
            // A negative error means the integration failed.
            if (error < 0.0) {
                // BRepGProp adds to the properties it is given, so whatever the failed attempt
                // left must be cleared before the second method runs.
                props = GProp_GProps();
                BRepGProp::VolumeProperties(solid, props, 1e-8, Standard_True, Standard_True);
            }
        }
        total += props.Mass();
    }
    return total;
}

TopoDS_Shape shapeInFrame(const TopoDS_Shape& worldShape, const gp_Trsf& frame)
{
    // The inverse takes world coordinates to frame coordinates: with a frame moved 10 along X, a
    // world point at x = 15 becomes x = 5.
    BRepBuilderAPI_Transform transformer(worldShape, frame.Inverted(), Standard_True);
    return transformer.Shape();
}

StoredShape storedLocalShape(const Entity& entity, const TopoDS_Shape& localShape)
{
    StoredShape stored = storedNewShape(localShape);
    // With no face attributes, both the entity copy and the rebuilding of its old faces are
    // avoided.
    if (!entity.faceColors.isEmpty() || !entity.renderFaceMaterials.isEmpty()) {
        // The remapping writes its result into the entity it is given and rebuilds the old faces
        // from it. The copy therefore still needs the old geometry and must be made before
        // anything is stored.
        Entity carried = entity;
        remapFaceColours(carried, localShape);
        stored.faceColors = std::move(carried.faceColors);
        stored.renderFaceMaterials = std::move(carried.renderFaceMaterials);
    }
    stored.curve = curveDefinitionOf(localShape);
    return stored;
}

StoredShape storedNewShape(const TopoDS_Shape& localShape)
{
    StoredShape stored;
    stored.geometry = writeBrep(localShape);
    const Bounds b = shapeBounds(localShape);
    // Only extents are kept, not where the box lies: a shape from x = 2 to x = 7 gives a width of
    // 5.
    stored.width = b.max.x - b.min.x;
    stored.depth = b.max.y - b.min.y;
    stored.height = b.max.z - b.min.z;
    return stored;
}

void storeShape(Entity& entity, StoredShape stored)
{
    entity.kind = EntityKind::Brep;
    entity.geometryData = std::move(stored.geometry);
    entity.width = stored.width;
    entity.depth = stored.depth;
    entity.height = stored.height;
    entity.faceColors = std::move(stored.faceColors);
    entity.renderFaceMaterials = std::move(stored.renderFaceMaterials);
    // Assigned even when empty. An old curve left in place would win over the new payload in
    // entityShape, and old colours or materials would sit on unrelated face numbers.
    entity.curve = std::move(stored.curve);
}

void setWorldShape(std::vector<Entity>& entities, const QString& id, const TopoDS_Shape& worldShape)
{
    ScopedTimer timer("set_world_shape");
    // The lock is tested here and not in setLocalShape, which writes to whichever entity it finds.
    if (isEffectivelyLocked(entities, id))
        throw std::runtime_error("Object is locked");
    // The entity's placement stays as it is; only the geometry is expressed in its frame, so
    // placing it again gives back the world shape.
    setLocalShape(entities, id, shapeInFrame(worldShape, worldTransform(entities, id)));
}

void setLocalShape(std::vector<Entity>& entities, const QString& id, const TopoDS_Shape& localShape)
{
    Entity* entity = findEntity(entities, id);
    if (entity == nullptr)
        throw std::runtime_error("Object is locked");
    // Prepared first: a shape that cannot be stored leaves the entity as it was.
    storeShape(*entity, storedLocalShape(*entity, localShape));
}

Entity makeBrepEntity(const TopoDS_Shape& worldShape, const QString& name, const QString& parentId,
                      const std::vector<Entity>& entities)
{
    // Without a parent the frame is the identity, so world coordinates are stored unchanged.
    const gp_Trsf parentFrame = parentId.isEmpty() ? gp_Trsf() : worldTransform(entities, parentId);
    return makeBrepEntity(storedNewShape(shapeInFrame(worldShape, parentFrame)), name, parentId);
}

Entity makeBrepEntity(StoredShape stored, const QString& name, const QString& parentId)
{
    Entity entity(EntityKind::Brep);
    entity.name = name;
    entity.parentId = parentId;
    storeShape(entity, std::move(stored));
    return entity;
}

} // namespace ruvo
