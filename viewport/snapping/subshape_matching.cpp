// Finding known faces, edges and vertices again in a rebuilt shape, by geometry alone.
#include "viewport/snapping/subshape_matching.h"

#include "geometry/exact/straight_edge.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>

namespace ruvo {

namespace {

// Symmetric about 0.5, so reading a curve backwards visits the same five places.
constexpr double fractions[] = {0.0, 0.25, 0.5, 0.75, 1.0};

gp_Pnt at(const BRepAdaptor_Curve& c, double f)
{
    // The fraction is of the parameter range, not of arc length.
    return c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * f);
}

TopTools_IndexedMapOfShape mapOf(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind)
{
    // The map holds a sub-shape shared by several parents once and counts from 1; a null shape
    // gives an empty map.
    TopTools_IndexedMapOfShape map;
    if (!shape.IsNull())
        TopExp::MapShapes(shape, kind, map);
    return map;
}

// Both ends of the edge lie on the straight reference segment.
bool liesOnStraight(const TopoDS_Edge& piece, const TopoDS_Edge& reference)
{
    const BRepAdaptor_Curve p(piece);
    const BRepAdaptor_Curve r(reference);
    if (!isStraightCurve(p) || !isStraightCurve(r))
        return false;
    const gp_Pnt a = r.Value(r.FirstParameter());
    const gp_Pnt b = r.Value(r.LastParameter());
    const double len = a.Distance(b);
    // A reference this short has no usable direction to divide by.
    if (!(len > 1e-7))
        return false;
    const gp_Vec u = gp_Vec(a, b) / len;
    for (const double t : {p.FirstParameter(), p.LastParameter()}) {
        const gp_Vec d(a, p.Value(t));
        const double along = d.Dot(u);
        // `along` is the distance from a along the reference, and what remains of d is the
        // sideways offset. On a reference from 0 to 10, a piece from 2 to 5 passes and one from 8
        // to 12 fails. Since both curves are straight, testing the ends covers everything between.
        if (along < -1e-7 || along > len + 1e-7 || (d - u * along).Magnitude() > 1e-7)
            return false;
    }
    return true;
}

} // namespace

bool edgesMatch(const TopoDS_Shape& a, const TopoDS_Shape& b)
{
    const TopoDS_Edge& ea = TopoDS::Edge(a);
    const TopoDS_Edge& eb = TopoDS::Edge(b);
    // A degenerated edge has no 3D curve to sample, so it matches nothing.
    if (BRep_Tool::Degenerated(ea) || BRep_Tool::Degenerated(eb))
        return false;
    const BRepAdaptor_Curve ca(ea);
    const BRepAdaptor_Curve cb(eb);
    if (ca.GetType() != cb.GetType())
        return false;
    // The second pass compares f with 1 - f, for example 0.25 with 0.75, to accept the same curve
    // running the other way.
    for (const bool reversed : {false, true}) {
        bool all = true;
        for (const double f : fractions)
            all = all && at(ca, f).Distance(at(cb, reversed ? 1.0 - f : f)) <= 1e-6;
        if (all)
            return true;
    }
    return false;
}

int matchingSubshapeIndex(const TopoDS_Shape& shape, const TopoDS_Shape& reference, TopAbs_ShapeEnum kind)
{
    // The returned index refers to this map's order, so a caller must look it up in a map built
    // the same way from the same shape.
    const TopTools_IndexedMapOfShape candidates = mapOf(shape, kind);
    const TopTools_IndexedMapOfShape referenceEdges = mapOf(reference, TopAbs_EDGE);
    for (int i = 1; i <= candidates.Extent(); ++i) {
        const TopoDS_Shape& c = candidates(i);
        bool match = false;
        if (kind == TopAbs_EDGE) {
            match = edgesMatch(c, reference);
        } else if (kind == TopAbs_VERTEX) {
            match = BRep_Tool::Pnt(TopoDS::Vertex(c)).Distance(BRep_Tool::Pnt(TopoDS::Vertex(reference))) < 1e-6;
        } else {
            const TopTools_IndexedMapOfShape edges = mapOf(c, TopAbs_EDGE);
            // Other kinds are compared by their edges alone: the counts must agree and each
            // candidate edge must find a partner in the reference. Surfaces are not consulted.
            match = edges.Extent() == referenceEdges.Extent();
            for (int e = 1; match && e <= edges.Extent(); ++e) {
                bool found = false;
                for (int r = 1; !found && r <= referenceEdges.Extent(); ++r)
                    found = edgesMatch(edges(e), referenceEdges(r));
                match = found;
            }
        }
        // The first match wins, so when several sub-shapes fit, the lowest index is returned.
        if (match)
            return i;
    }
    return 0;
}

std::vector<int> correspondingEdges(const TopoDS_Shape& result, const TopoDS_Shape& reference)
{
    const TopTools_IndexedMapOfShape edges = mapOf(result, TopAbs_EDGE);
    const TopTools_IndexedMapOfShape references = mapOf(reference, TopAbs_EDGE);
    std::vector<int> found;
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(edges(i));
        if (BRep_Tool::Degenerated(e))
            continue;
        for (int r = 1; r <= references.Extent(); ++r) {
            const TopoDS_Edge& ref = TopoDS::Edge(references(r));
            if (BRep_Tool::Degenerated(ref))
                continue;
            // The first test finds edges that kept their full extent, whatever their curve type;
            // the second finds straight edges that were shortened or split. If a reference from 0
            // to 10 became 0 to 4 and 6 to 10, both pieces are reported. A result edge longer than
            // its reference is not.
            if (edgesMatch(e, ref) || liesOnStraight(e, ref)) {
                found.push_back(i);
                // Stopping at the first hit keeps an index from being listed twice when several
                // references fit.
                break;
            }
        }
    }
    return found;
}

} // namespace ruvo
