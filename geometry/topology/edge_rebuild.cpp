/*
 * Carries out the edge stage of a vertex rebuild: each input edge is kept, taken from a
 * replacement, redrawn as a straight line or bent to its new ends. rebuildEdges needs the vertex
 * and edge maps, the rebuilt vertices and the moved set to be filled beforehand. It writes
 * rebuiltEdges, and records in changedEdges which edges no longer are the input's own. A failure
 * throws midway, so the tables may then be half filled.
 */
#include "geometry/topology/edge_rebuild.h"

#include "geometry/exact/straight_edge.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <Convert_ParameterisationType.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

// Gives 0 for a null or unmapped vertex, which rebuiltVertex takes as a sign to keep the old one.
int vertexIndex(const VertexRebuildTables& tables, const TopoDS_Vertex& vertex)
{
    return vertex.IsNull() ? 0 : tables.vertexMap.FindIndex(vertex);
}

// Returns a reference to either the table entry or the caller's argument, so both must outlive its
// use.
const TopoDS_Vertex& rebuiltVertex(const VertexRebuildTables& tables, int index, const TopoDS_Vertex& old)
{
    return index > 0 ? tables.rebuiltVertices[static_cast<size_t>(index)] : old;
}

TopoDS_Edge edgeOnReplacement(const TopoDS_Edge& replacement, const TopoDS_Vertex& va, const TopoDS_Vertex& vb)
{
    double first = 0.0;
    double last = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(replacement, first, last);
    if (curve.IsNull())
        throw std::runtime_error("曲線沒有可變換的幾何資料，原模型保持不變。");
    // The curve and its range stay those of the replacement; the maker fails if a vertex does not
    // lie at the matching curve end.
    BRepBuilderAPI_MakeEdge maker(curve, va, vb, first, last);
    if (!maker.IsDone())
        throw std::runtime_error("所選曲線與共享端點不一致，已取消。");
    return maker.Edge();
}

// Spreads the two end displacements over the poles by pole number, so a curve
// whose ends move alike is translated and one moved end bends it smoothly.
TopoDS_Edge deformedCurveEdge(const TopoDS_Edge& edge, const TopoDS_Vertex& oldA, const TopoDS_Vertex& oldB,
                              const TopoDS_Vertex& va, const TopoDS_Vertex& vb)
{
    double u1 = 0.0;
    double u2 = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, u1, u2);
    if (curve.IsNull())
        throw std::runtime_error("曲線沒有可變換的幾何資料，原模型保持不變。");
    // Trimming to the edge's range puts the first and last poles at its ends, which the blend
    // below relies on.
    Handle(Geom_TrimmedCurve) trimmed = new Geom_TrimmedCurve(curve, u1, u2, Standard_True, Standard_True);
    Handle(Geom_BSplineCurve) converted = GeomConvert::CurveToBSplineCurve(trimmed, Convert_TgtThetaOver2);
    Handle(Geom_BSplineCurve) spline = Handle(Geom_BSplineCurve)::DownCast(converted->Copy());

    const gp_Vec dA(BRep_Tool::Pnt(oldA), BRep_Tool::Pnt(va));
    const gp_Vec dB(BRep_Tool::Pnt(oldB), BRep_Tool::Pnt(vb));
    const int poles = spline->NbPoles();
    for (int i = 1; i <= poles; ++i) {
        // With 5 poles, a start moved by 4 and a fixed end shift the poles by 4, 3, 2, 1 and 0.
        const double t = poles > 1 ? double(i - 1) / double(poles - 1) : 0.0;
        const gp_Pnt pole = spline->Pole(i).Translated(dA * (1.0 - t) + dB * t);
        spline->SetPole(i, pole);
    }
    BRepBuilderAPI_MakeEdge maker(spline, va, vb, spline->FirstParameter(), spline->LastParameter());
    if (!maker.IsDone())
        throw std::runtime_error("曲線端點重建失敗，原模型保持不變。");
    return maker.Edge();
}

} // namespace

bool sameVertex(const TopoDS_Vertex& a, const TopoDS_Vertex& b)
{
    return !a.IsNull() && !b.IsNull() && a.IsSame(b);
}

void rebuildEdges(VertexRebuildTables& tables, const std::map<int, TopoDS_Edge>& edgeReplacements)
{
    const int count = tables.edgeMap.Extent();
    // One extra slot lets edge numbers index directly, and an entry not assigned later stays null.
    tables.rebuiltEdges.assign(static_cast<size_t>(count) + 1, TopoDS_Edge());
    for (int l = 1; l <= count; ++l) {
        const TopoDS_Edge edge = TopoDS::Edge(tables.edgeMap(l).Oriented(TopAbs_FORWARD));
        TopoDS_Vertex first;
        TopoDS_Vertex last;
        TopExp::Vertices(edge, first, last);
        const int a = vertexIndex(tables, first);
        const int b = vertexIndex(tables, last);
        const auto replacement = edgeReplacements.find(l);
        const bool hasReplacement = replacement != edgeReplacements.end();
        if (!tables.isMoved(a) && !tables.isMoved(b) && !hasReplacement) {
            tables.rebuiltEdges[static_cast<size_t>(l)] = edge;
            continue;
        }
        // Marked before the new edge is made, so an edge that vanishes also counts as changed.
        tables.changedEdges.insert(l);
        const TopoDS_Vertex& va = rebuiltVertex(tables, a, first);
        const TopoDS_Vertex& vb = rebuiltVertex(tables, b, last);

        if (hasReplacement) {
            const TopoDS_Edge r = TopoDS::Edge(replacement->second.Oriented(TopAbs_FORWARD));
            // For a degenerated original the replacement is taken as it is, without being refitted
            // to the rebuilt vertices.
            if (BRep_Tool::Degenerated(edge))
                tables.rebuiltEdges[static_cast<size_t>(l)] = r;
            else
                tables.rebuiltEdges[static_cast<size_t>(l)] = edgeOnReplacement(r, va, vb);
            continue;
        }
        // A degenerated edge has no 3D curve to carry to the new vertex.
        if (BRep_Tool::Degenerated(edge) || va.IsNull() || vb.IsNull())
            throw std::runtime_error("曲線沒有可變換的幾何資料，原模型保持不變。");

        if (isStraightEdge(edge)) {
            if (sameVertex(va, vb))
                continue; // welded ends: the edge vanishes
            tables.rebuiltEdges[static_cast<size_t>(l)] = BRepBuilderAPI_MakeEdge(va, vb).Edge();
            continue;
        }
        tables.rebuiltEdges[static_cast<size_t>(l)] = deformedCurveEdge(edge, first, last, va, vb);
    }
}

} // namespace ruvo
