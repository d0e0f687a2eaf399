#include "geometry/solids/profile_offset.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/straight_edge.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sweep.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

const char* kInvalid = "Operation could not produce valid B-Rep geometry";

// A point on the wire: the middle of its first edge.
gp_Pnt pointOnWire(const TopoDS_Wire& wire)
{
    TopExp_Explorer edges(wire, TopAbs_EDGE);
    BRepAdaptor_Curve curve(TopoDS::Edge(edges.Current()));
    return curve.Value(0.5 * (curve.FirstParameter() + curve.LastParameter()));
}

// Whether `inner` lies inside the region bounded by `outer`.
bool liesInside(const TopoDS_Wire& outer, const TopoDS_Wire& inner)
{
    BRepBuilderAPI_MakeFace region(outer, Standard_True);
    if (!region.IsDone())
        return false;
    BRepClass_FaceClassifier classifier(region.Face(), pointOnWire(inner), 1e-7);
    return classifier.State() == TopAbs_IN;
}

// The kernel answers the offset outline and the offset holes in no fixed
// order; the face is built on the outline that contains the others, with the
// holes inside it. Further pieces of a split region are dropped.
TopoDS_Shape faceFromOffset(const TopoDS_Shape& offset)
{
    std::vector<TopoDS_Wire> wires;
    for (TopExp_Explorer it(offset, TopAbs_WIRE); it.More(); it.Next()) {
        if (TopExp_Explorer(it.Current(), TopAbs_EDGE).More())
            wires.push_back(TopoDS::Wire(it.Current()));
    }
    if (wires.empty())
        throw std::runtime_error("Offset collapsed the profile");

    size_t outer = 0;
    for (size_t i = 0; i < wires.size(); ++i) {
        bool enclosed = false;
        for (size_t j = 0; j < wires.size() && !enclosed; ++j)
            enclosed = j != i && liesInside(wires[j], wires[i]);
        if (!enclosed) {
            outer = i;
            break;
        }
    }

    BRepBuilderAPI_MakeFace builder(wires[outer], Standard_True);
    if (!builder.IsDone())
        throw std::runtime_error("Offset did not form a planar region");
    bool holes = false;
    for (size_t i = 0; i < wires.size(); ++i) {
        if (i != outer && liesInside(wires[outer], wires[i])) {
            builder.Add(wires[i]);
            holes = true;
        }
    }
    if (!builder.IsDone())
        throw std::runtime_error("Offset did not form a planar region");
    TopoDS_Face face = builder.Face();
    if (holes) {
        ShapeFix_Face fix(face);
        fix.FixOrientation();
        face = fix.Face();
    }
    return face;
}

// The wire with its edges' placements taken into their curves and points,
// sharing the vertices the wire shares. Offset within a face, a lone edge
// that carries a location comes out moved by that location once more.
TopoDS_Wire unplacedWire(const TopoDS_Wire& wire)
{
    BRep_Builder builder;
    TopoDS_Wire copy;
    builder.MakeWire(copy);
    TopTools_DataMapOfShapeShape vertices;
    const auto unplaced = [&](const TopoDS_Vertex& vertex) {
        if (!vertices.IsBound(vertex)) {
            TopoDS_Vertex point;
            builder.MakeVertex(point, BRep_Tool::Pnt(vertex), BRep_Tool::Tolerance(vertex));
            vertices.Bind(vertex, point);
        }
        return TopoDS::Vertex(vertices(vertex));
    };
    for (TopExp_Explorer it(wire, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
        double first = 0.0;
        double last = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
        TopoDS_Vertex start;
        TopoDS_Vertex end;
        TopExp::Vertices(edge, start, end);
        BRepBuilderAPI_MakeEdge made(curve, unplaced(start), unplaced(end), first, last);
        if (!made.IsDone())
            throw std::runtime_error(kInvalid);
        TopoDS_Edge fresh = made.Edge();
        fresh.Orientation(edge.Orientation());
        builder.Add(copy, fresh);
    }
    return copy;
}

// Plane for a wire of collinear straight edges, which defines none by itself:
// it holds the line and faces the world axis most nearly square to it (Z first),
// so a drawn line offsets within the floor plane. Null for any other wire.
TopoDS_Face planeOfStraightWire(const TopoDS_Wire& wire)
{
    gp_Lin line;
    bool first = true;
    for (TopExp_Explorer it(wire, TopAbs_EDGE); it.More(); it.Next()) {
        const std::optional<gp_Lin> straight = straightEdgeLine(BRepAdaptor_Curve(TopoDS::Edge(it.Current())));
        if (!straight)
            return {};
        const gp_Lin& edgeLine = *straight;
        if (first) {
            line = edgeLine;
            first = false;
        } else if (!line.Direction().IsParallel(edgeLine.Direction(), 1e-9)
                   || line.Distance(edgeLine.Location()) > 1e-7) {
            return {};
        }
    }
    if (first)
        return {};

    const gp_Dir along = line.Direction();
    gp_Dir axis = gp::DZ();
    for (const gp_Dir& candidate : {gp::DY(), gp::DX()}) {
        if (std::abs(candidate.Dot(along)) < std::abs(axis.Dot(along)) - 1e-12)
            axis = candidate;
    }
    const gp_Dir normal(axis.XYZ() - along.XYZ() * axis.Dot(along));
    TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(line.Location(), normal)).Face();
    BRep_Builder().Add(face, unplacedWire(wire));
    return face;
}

} // namespace

TopoDS_Shape offsetProfile(const TopoDS_Shape& profile, int faceIndex, double distance)
{
    if (std::abs(distance) < 1e-7)
        throw std::runtime_error("Offset must be nonzero");

    if (TopExp_Explorer(profile, TopAbs_FACE).More()) {
        const TopoDS_Face face = TopoDS::Face(subShape(profile, TopAbs_FACE, faceIndex));
        BRepOffsetAPI_MakeOffset offset(face, GeomAbs_Intersection, Standard_False);
        // The kernel grows a face for positive values.
        offset.Perform(-distance, 0.0);
        if (!offset.IsDone())
            throw std::runtime_error("Offset failed");
        const TopoDS_Shape result = faceFromOffset(offset.Shape());
        if (result.IsNull() || !checkExactShape(result))
            throw std::runtime_error(kInvalid);
        return result;
    }

    const TopoDS_Wire wire = TopoDS::Wire(buildPathWire({profile}, false));
    BRepOffsetAPI_MakeOffset offset;
    const TopoDS_Face plane = BRepBuilderAPI_MakeFace(wire, Standard_True).IsDone()
                                  ? TopoDS_Face()
                                  : planeOfStraightWire(wire);
    if (plane.IsNull()) {
        offset.Init(GeomAbs_Intersection, Standard_True);
        offset.AddWire(wire);
    } else {
        offset.Init(plane, GeomAbs_Intersection, Standard_True);
    }
    offset.Perform(-distance, 0.0);
    if (!offset.IsDone())
        throw std::runtime_error("Open-wire offset failed");
    const TopoDS_Shape result = offset.Shape();
    if (result.IsNull() || !checkExactShape(result))
        throw std::runtime_error(kInvalid);
    return result;
}

} // namespace ruvo
