/*
 * Splits a chain of edges into parts of equal arc length, or joins a chain of free edges into one
 * wire. buildDivisionPath first turns the selected edge numbers into an ordered, unbranched path
 * with a direction for each segment. divisionPoints and divideEdges both walk that path with
 * parameterAt, so preview and edit use the same arc-length rule. Edits are recorded in a
 * BRepTools_ReShape and applied once, and the result goes through validateExactShape; the input
 * shape is not altered.
 */
#include "geometry/solids/divide_weld.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/planar_regions.h"
#include "geometry/solids/sweep.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double kTolerance = 1e-7;
constexpr const char* kEditRefused = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";

[[noreturn]] void refuse(const char* text) { throw std::runtime_error(text); }

void checkCount(const DivisionPath& path, int count)
{
    if (count < 2 || count > 1000)
        refuse("平分段數須為 2 至 1000 的整數。");
    // The slack keeps a part of exactly 1e-6 mm refused despite arc-length rounding.
    if (path.totalLength / count <= 1e-6 * (1.0 + 1e-9))
        refuse("平分後線段短於幾何容差，已取消。");
}

}  // namespace

// Takes a distance along the path's direction and returns a curve parameter. On a reversed segment
// of length 10, distance 3 is measured as 7 from the curve's first parameter.
double DivisionSegment::parameterAt(double distance) const
{
    BRepAdaptor_Curve curve(edge);
    const double first = curve.FirstParameter();
    const double last = curve.LastParameter();
    if (reversed)
        distance = length - distance;
    // Distances within tolerance of an end return the exact end parameter, which spares the solver
    // and keeps end points free of rounding.
    if (distance <= kTolerance)
        return first;
    if (length - distance <= kTolerance)
        return last;
    GCPnts_AbscissaPoint abscissa(1e-8, curve, distance, first);
    if (!abscissa.IsDone())
        refuse("無法準確計算曲線弧長分點；原模型保留。");
    const double parameter = abscissa.Parameter();
    if (parameter < first - kTolerance || parameter > last + kTolerance)
        refuse("弧長分點超出曲線範圍；原模型保留。");
    // The solver may overshoot the range by up to the tolerance accepted above; clamping keeps the
    // parameter on the edge.
    return std::clamp(parameter, first, last);
}

// Returns the index of a matching vertex or adds a new one. Vertices that are distinct but lie
// within 1e-7 share an index, and the first one met stands for them all, which lets edges with
// separate end vertices form one path.
int DivisionPath::vertexIndex(const TopoDS_Vertex& vertex)
{
    if (vertex.IsNull())
        refuse("線條沒有有效端點，不能平分。");
    const gp_Pnt point = BRep_Tool::Pnt(vertex);
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (vertices[i].IsSame(vertex) || BRep_Tool::Pnt(vertices[i]).Distance(point) <= kTolerance)
            return static_cast<int>(i);
    vertices.push_back(vertex);
    return static_cast<int>(vertices.size()) - 1;
}

DivisionPath buildDivisionPath(const TopoDS_Shape& shape, const std::vector<int>& edgeNumbers)
{
    if (edgeNumbers.empty())
        refuse("請選取一條線或一組相連、沒有分叉的曲線。");
    TopTools_IndexedMapOfShape edges;
    if (!shape.IsNull())
        TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    DivisionPath path;
    std::vector<DivisionSegment> found;
    std::set<int> seen;
    for (const int number : edgeNumbers) {
        if (number < 1 || number > edges.Extent())
            refuse("線條參照已失效，請重新選取。");
        // An edge selected twice counts once, so the total length is not inflated.
        if (!seen.insert(number).second)
            continue;
        const TopoDS_Edge edge = TopoDS::Edge(edges(number));
        if (BRep_Tool::Degenerated(edge))
            refuse("退化邊沒有可平分的長度。");
        const double length = GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(edge), 1e-8);
        if (!std::isfinite(length) || length <= kTolerance)
            refuse("線條長度無效，不能平分。");
        TopoDS_Vertex first, last;
        // Without the orientation flag, first belongs to the curve's first parameter even on a
        // reversed edge. parameterAt and divideEdges depend on that.
        TopExp::Vertices(edge, first, last, Standard_False);
        DivisionSegment segment;
        segment.edge = edge;
        segment.startVertex = path.vertexIndex(first);
        segment.endVertex = path.vertexIndex(last);
        segment.length = length;
        found.push_back(segment);
        path.totalLength += length;
    }

    // Lists the segments at each vertex. A closed edge enters its single vertex twice, so it
    // counts as a loop with no open end.
    std::vector<std::vector<int>> incidence(path.vertices.size());
    for (std::size_t s = 0; s < found.size(); ++s) {
        incidence[static_cast<std::size_t>(found[s].startVertex)].push_back(static_cast<int>(s));
        incidence[static_cast<std::size_t>(found[s].endVertex)].push_back(static_cast<int>(s));
    }
    int openEnds = 0;
    int firstOpenEnd = -1;
    for (std::size_t v = 0; v < incidence.size(); ++v) {
        if (incidence[v].size() > 2)
            refuse("平分需要沒有分叉的連續線或曲線。");
        if (incidence[v].size() == 1) {
            ++openEnds;
            if (firstOpenEnd < 0)
                firstOpenEnd = static_cast<int>(v);
        }
    }
    // No open end means a loop and two mean a chain. A chain plus a separate loop also has two, so
    // separation is caught later, in the walk.
    if (openEnds != 0 && openEnds != 2)
        refuse("選取線條沒有構成一條連續路徑。");

    // An open path starts at its first open end, a loop at the start of the first selected edge;
    // the walk would otherwise run out of segments halfway.
    int current = firstOpenEnd >= 0 ? firstOpenEnd : found.front().startVertex;
    std::vector<bool> taken(found.size(), false);
    while (path.segments.size() < found.size()) {
        int next = -1;
        for (const int s : incidence[static_cast<std::size_t>(current)])
            if (!taken[static_cast<std::size_t>(s)]) {
                next = s;
                break;
            }
        // Segments remain but none touches the current vertex, so the selection is in separate
        // pieces.
        if (next < 0)
            refuse("選取包含分離路徑，請分別執行平分。");
        taken[static_cast<std::size_t>(next)] = true;
        DivisionSegment segment = found[static_cast<std::size_t>(next)];
        // Entering at the end vertex means the path runs against the curve. A closed edge has
        // equal ends and is taken forward.
        segment.reversed = current != segment.startVertex;
        current = segment.reversed ? segment.startVertex : segment.endVertex;
        path.segments.push_back(segment);
    }
    return path;
}

DivisionPreview divisionPoints(const TopoDS_Shape& shape, const std::vector<int>& edgeNumbers, int count)
{
    const DivisionPath path = buildDivisionPath(shape, edgeNumbers);
    checkCount(path, count);
    DivisionPreview preview;
    preview.totalLength = path.totalLength;
    preview.partLength = path.totalLength / count;
    preview.count = count;
    std::size_t s = 0;
    double start = 0.0;
    // Produces count + 1 points with both ends included; on a closed path the first and last
    // coincide.
    for (int i = 0; i <= count; ++i) {
        const double d = i * path.totalLength / count;
        // Moves on to the segment that holds d. With lengths 4 and 6 and count 2, d = 5 passes the
        // first, so start becomes 4 and the local distance is 1. The tolerance leaves a point at a
        // joint on the earlier segment.
        while (d > start + path.segments[s].length + kTolerance && s + 1 < path.segments.size()) {
            start += path.segments[s].length;
            ++s;
        }
        const DivisionSegment& segment = path.segments[s];
        const double parameter = segment.parameterAt(std::clamp(d - start, 0.0, segment.length));
        const gp_Pnt p = BRepAdaptor_Curve(segment.edge).Value(parameter);
        preview.points.push_back(Vec3{p.X(), p.Y(), p.Z()});
    }
    return preview;
}

TopoDS_Shape divideEdges(const TopoDS_Shape& shape, const std::vector<int>& edgeNumbers, int count)
{
    const DivisionPath path = buildDivisionPath(shape, edgeNumbers);
    checkCount(path, count);
    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape();
    BRep_Builder builder;
    double before = 0.0;
    for (const DivisionSegment& segment : path.segments) {
        // Working on the forward edge ties the first vertex to the first parameter, which the row
        // of vertices below relies on.
        const TopoDS_Edge edge = TopoDS::Edge(segment.edge.Oriented(TopAbs_FORWARD));
        double first = 0.0, last = 0.0;
        BRep_Tool::Range(edge, first, last);
        std::vector<double> divisions;
        for (int i = 1; i < count; ++i) {
            const double e = i * path.totalLength / count - before;
            // Cuts at existing ends are dropped, since a vertex is already there. With lengths 4
            // and 6 and count 5, the cuts fall at 2, 4, 6 and 8: the first segment keeps 2, the
            // second keeps local distances 2 and 4.
            if (e > kTolerance && e < segment.length - kTolerance)
                divisions.push_back(segment.parameterAt(e));
        }
        // On a reversed segment the parameters come out falling, while the pieces below need them
        // rising.
        std::sort(divisions.begin(), divisions.end());
        // Must advance before the continue below, or a segment without cuts would shift every
        // later one.
        before += segment.length;

        const TopoDS_Vertex startVertex = path.vertices[static_cast<std::size_t>(segment.startVertex)];
        const TopoDS_Vertex endVertex = path.vertices[static_cast<std::size_t>(segment.endVertex)];
        TopoDS_Vertex firstVertex, lastVertex;
        TopExp::Vertices(edge, firstVertex, lastVertex, Standard_False);
        // Ends that only coincide within tolerance become one vertex.
        if (!firstVertex.IsSame(startVertex))
            reshape->Replace(firstVertex.Oriented(TopAbs_FORWARD), startVertex.Oriented(TopAbs_FORWARD));
        if (!lastVertex.IsSame(endVertex))
            reshape->Replace(lastVertex.Oriented(TopAbs_FORWARD), endVertex.Oriented(TopAbs_FORWARD));
        if (divisions.empty())
            continue;

        std::vector<double> parameters{first};
        parameters.insert(parameters.end(), divisions.begin(), divisions.end());
        parameters.push_back(last);
        BRepAdaptor_Curve curve(edge);
        // Holds one vertex for each entry of parameters, in the same order, so piece j runs
        // between entries j and j + 1 of both.
        std::vector<TopoDS_Vertex> row{startVertex};
        for (const double parameter : divisions)
            row.push_back(BRepBuilderAPI_MakeVertex(curve.Value(parameter)).Vertex());
        row.push_back(endVertex);

        BRepBuilderAPI_MakeWire wire;
        for (std::size_t j = 0; j + 1 < row.size(); ++j) {
            // EmptyCopied keeps the edge's geometry but not its vertices, so each piece lies on
            // the original curve and only its range differs.
            TopoDS_Edge piece = TopoDS::Edge(edge.EmptyCopied().Oriented(TopAbs_FORWARD));
            builder.Range(piece, parameters[j], parameters[j + 1]);
            builder.Add(piece, row[j].Oriented(TopAbs_FORWARD));
            builder.Add(piece, row[j + 1].Oriented(TopAbs_REVERSED));
            if (row[j].IsSame(row[j + 1]))
                piece.Closed(Standard_True);
            // Only the new inner vertices get a parameter here. With three pieces the row has four
            // entries, and these two conditions leave out entries 0 and 3.
            if (j > 0)
                builder.UpdateVertex(row[j], parameters[j], piece, kTolerance);
            if (j + 2 < row.size())
                builder.UpdateVertex(row[j + 1], parameters[j + 1], piece, kTolerance);
            wire.Add(piece);
            if (!wire.IsDone())
                refuse("分割線段未能建立連續拓撲；原模型保留。");
        }
        if (!wire.IsDone())
            refuse("分割線段未能建立連續拓撲；原模型保留。");
        reshape->Replace(edge, wire.Wire());
    }
    // One pass applies every recorded replacement, so faces that share a divided edge receive the
    // same pieces.
    const TopoDS_Shape result = reshape->Apply(shape, TopAbs_SHAPE);
    if (result.IsNull())
        refuse(kEditRefused);
    validateExactShape(result);
    return result;
}

TopoDS_Shape divideEdge(const TopoDS_Shape& shape, int edgeNumber, int count)
{
    return divideEdges(shape, {edgeNumber}, count);
}

TopoDS_Shape weldEdges(const TopoDS_Shape& shape, const std::vector<int>& edgeNumbers)
{
    const DivisionPath path = buildDivisionPath(shape, edgeNumbers);
    // Counts distinct edges, because the path has already dropped repeats.
    if (path.segments.size() < 2)
        refuse("Weld 至少需要兩條相連線段。");
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape();
    std::vector<TopoDS_Shape> chain;
    for (const DivisionSegment& segment : path.segments) {
        const int index = edgeFaces.FindIndex(segment.edge);
        // An edge that bounds a face is refused, since removing it would break the face's
        // boundary.
        if (index > 0 && !edgeFaces(index).IsEmpty())
            refuse("Weld 目前適用於獨立線條；面的邊界請使用 Divide 或頂點編輯，以保留共用拓撲。");
        chain.push_back(segment.reversed ? TopoDS_Shape(segment.edge.Reversed()) : TopoDS_Shape(segment.edge));
        reshape->Remove(segment.edge);
    }
    // The chain is already in path order, so neighbours in the list share an end.
    const TopoDS_Shape wire = buildPathWire(chain, false);
    const TopoDS_Shape remainder = reshape->Apply(shape, TopAbs_SHAPE);
    TopTools_IndexedMapOfShape remainingEdges;
    if (!remainder.IsNull())
        TopExp::MapShapes(remainder, TopAbs_EDGE, remainingEdges);
    std::vector<TopoDS_Shape> parts{wire};
    // A remainder without edges is left out, so welding everything yields a compound with the wire
    // alone.
    if (remainingEdges.Extent() > 0)
        parts.push_back(remainder);
    const TopoDS_Shape result = makeCompound(parts);
    if (result.IsNull())
        refuse(kEditRefused);
    validateExactShape(result);
    return result;
}

}  // namespace ruvo
