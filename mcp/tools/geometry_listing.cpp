/*
 * Writes numbered pages of the faces and edges of a placed shape into a JSON entry, and adds the
 * defining data of a curve object. Both listings index the sub-shapes with an OpenCASCADE map,
 * walk one page of it and report the total beside the page. The numbers are positions in that map,
 * so they hold for as long as the shape is built the same way. Curvature and continuity are
 * measured on request, and just for the page at hand.
 */
#include "mcp/tools/geometry_listing.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/straight_edge.h"
#include "mcp/measure/exact_sampling.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonArray>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>

namespace ruvo {

namespace {

constexpr std::int32_t kPageSize = 32;
constexpr double kPi = 3.141592653589793;

Vec3 point(const gp_Pnt& p)
{
    return {p.X(), p.Y(), p.Z()};
}

Vec3 direction(const gp_Dir& d)
{
    return {d.X(), d.Y(), d.Z()};
}

// The names follow the order of the GeomAbs_SurfaceType enumeration, so its value is the index;
// kinds beyond the table become "other".
QString surfaceTypeName(GeomAbs_SurfaceType type)
{
    static const char* const names[] = {"plane",  "cylinder",   "cone",      "sphere", "torus", "bezier",
                                        "bspline", "revolution", "extrusion", "offset"};
    const int index = static_cast<int>(type);
    return index >= 0 && index < 10 ? QString::fromLatin1(names[index]) : QStringLiteral("other");
}

// The pages run from offset + 1 up to offset + 32 as far as there are sub-shapes.
std::int32_t pageEnd(std::int32_t offset, std::int32_t count)
{
    // The sum is made in 64 bits so that a large offset cannot overflow. With 40 sub-shapes,
    // offset 0 ends at 32 and offset 32 at 40; offset 64 also gives 40, so the loop does not run
    // and the page is empty.
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::int64_t(offset) + kPageSize));
}

} // namespace

void addFaceListing(QJsonObject& entry, const TopoDS_Shape& worldShape, std::int32_t offset, bool curvature)
{
    // The map holds a face once even when several solids share it. It counts from 1, while the
    // loops count from 0, hence the i + 1.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(worldShape, TopAbs_FACE, faces);
    QJsonArray page;
    for (std::int32_t i = offset; i < pageEnd(offset, faces.Extent()); ++i) {
        const TopoDS_Face& face = TopoDS::Face(faces(i + 1));
        const Bounds box = shapeBounds(face);
        QJsonObject item{{"face", i + 1}, {"min_mm", toJsonArray(box.min)}, {"max_mm", toJsonArray(box.max)}};
        // Standard_False spares the adaptor from working out the trimmed parameter range of the
        // face, which the surface type and the cylinder data do not need.
        const BRepAdaptor_Surface surface(face, Standard_False);
        item.insert("surface_type", surfaceTypeName(surface.GetType()));
        if (surface.GetType() == GeomAbs_Cylinder) {
            const gp_Cylinder cylinder = surface.Cylinder();
            item.insert("cylinder", QJsonObject{{"radius_mm", cylinder.Radius()},
                                                {"axis_origin_mm", toJsonArray(point(cylinder.Location()))},
                                                {"axis_direction", toJsonArray(direction(cylinder.Axis().Direction()))}});
        }
        if (curvature)
            item.insert("curvature", sampleExactFace(face));
        page.append(item);
    }
    entry.insert("faces", page);
    // This counts the whole shape, not the page, so a caller who got 32 faces of 40 can tell that
    // another page follows.
    entry.insert("face_count", faces.Extent());
}

void addEdgeListing(QJsonObject& entry, const TopoDS_Shape& worldShape, const Entity& entity,
                    const std::vector<Entity>& objects, std::int32_t offset, bool continuity)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(worldShape, TopAbs_EDGE, edges);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    // The unique variant lists a face once for an edge that it uses twice, such as the seam of a
    // cylinder.
    if (continuity)
        TopExp::MapShapesAndUniqueAncestors(worldShape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    QJsonArray page;
    for (std::int32_t i = offset; i < pageEnd(offset, edges.Extent()); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(i + 1));
        // A degenerate edge, such as the one at the pole of a sphere, has no curve in space to
        // evaluate. It still takes its place in the page, so the numbering stays in step with the
        // map.
        if (BRep_Tool::Degenerated(edge)) {
            page.append(QJsonObject{{"edge", i + 1}, {"degenerate", true}});
            continue;
        }
        const BRepAdaptor_Curve curve(edge);
        // Start and end follow the parameter of the curve, not the orientation of the edge, so a
        // reversed edge does not swap them.
        QJsonObject item{{"edge", i + 1},
                         {"start_mm", toJsonArray(point(curve.Value(curve.FirstParameter())))},
                         {"end_mm", toJsonArray(point(curve.Value(curve.LastParameter())))},
                         {"straight", isStraightCurve(curve)}};
        if (curve.GetType() == GeomAbs_Circle) {
            const gp_Circ circle = curve.Circle();
            // The parameter of a circle is its angle in radians, so the range gives the sweep
            // directly: from 0 to pi / 2 is 90 degrees.
            item.insert("circle", QJsonObject{{"radius_mm", circle.Radius()},
                                              {"center_mm", toJsonArray(point(circle.Location()))},
                                              {"normal", toJsonArray(direction(circle.Axis().Direction()))},
                                              {"sweep_deg", (curve.LastParameter() - curve.FirstParameter()) * 180.0 / kPi}});
        }
        if (continuity) {
            const TopTools_ListOfShape* faces = edgeFaces.Seek(edge);
            item.insert("continuity", faces ? edgeContinuityReport(edge, *faces) : QJsonObject{{"status", "wire_edge"}});
        }
        page.append(item);
    }
    entry.insert("edge_count", edges.Extent());
    entry.insert("edges", page);
    if (!entity.curve)
        return;
    const CurveDefinition& definition = *entity.curve;
    // The stored points are in the entity's own coordinates, whereas worldShape is already placed,
    // so they are moved here to match the edges above.
    const gp_Trsf transform = worldTransform(objects, entity.id);
    QJsonArray points;
    for (const Vec3& p : definition.points) {
        gp_Pnt placed(p.x, p.y, p.z);
        placed.Transform(transform);
        points.append(toJsonArray(point(placed)));
    }
    // These names reverse the table in readCurveDefinition. A curve given as "nurbs" comes back as
    // "bspline", because both are stored as mode 2.
    QJsonObject curveJson{{"mode", definition.mode == 0 ? "bezier" : definition.mode == 2 ? "bspline" : "interpolated"},
                          {"closed", definition.closed},
                          {"points", points}};
    if (!definition.weights.empty()) {
        QJsonArray weights;
        for (double w : definition.weights)
            weights.append(w);
        curveJson.insert("weights", weights);
    }
    // Degree and knots are left out for the other modes, for which readCurveDefinition would
    // refuse them.
    if (definition.mode == 2) {
        curveJson.insert("degree", definition.degree);
        if (!definition.knots.empty()) {
            QJsonArray knots;
            for (double k : definition.knots)
                knots.append(k);
            curveJson.insert("knots", knots);
        }
    }
    entry.insert("editable_curve", curveJson);
}

} // namespace ruvo
