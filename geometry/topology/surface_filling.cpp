/*
 * Closes a rebuilt boundary with a new surface, starting with a filling constrained by the outer
 * wire and the holes. If that fails or misses the boundary by too much, one hole allows strips
 * from sides to arcs and then a loft, no hole allows a cone to the vertex average, and several
 * holes allow nothing. Each fallback adds to the output only after all its faces have passed, so a
 * failed attempt leaves nothing behind for the next. When no way works, fillRebuiltFace throws
 * with the output as it was.
 */
#include "geometry/topology/surface_filling.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/straight_edge.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepFill.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <ElCLib.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QString>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr const char* kEditRefusal = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";
// Given to the filling as a tolerance and used again as the largest boundary error accepted from
// its result.
constexpr double kBoundaryError = 1e-4;
constexpr double kLoftPrecision = 1e-7;
constexpr double kRingTolerance = 1e-7;

std::vector<TopoDS_Shape> facesOf(const TopoDS_Shape& shape)
{
    std::vector<TopoDS_Shape> faces;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        faces.push_back(it.Current());
    return faces;
}

struct Corner {
    // Number in vertexMap, by which ringStrips finds the corner's rebuilt vertex.
    int index = 0;
    gp_Pnt point; // before the move
};

// Corners of a boundary made only of straight edges, in wire order; empty when
// some edge is curved.
std::optional<std::vector<Corner>> straightCorners(const TopoDS_Wire& wire, const TopoDS_Face& face,
                                                   const TopTools_IndexedMapOfShape& vertexMap)
{
    std::vector<Corner> corners;
    for (BRepTools_WireExplorer it(wire, face); it.More(); it.Next()) {
        if (!isStraightEdge(it.Current()))
            return std::nullopt;
        // This is the vertex where the current edge joins the previous one, so corners i and i + 1
        // enclose side i.
        const TopoDS_Vertex& vertex = it.CurrentVertex();
        corners.push_back({vertexMap.FindIndex(vertex), BRep_Tool::Pnt(vertex)});
    }
    return corners;
}

// Strips between each straight side of the outer boundary and the arc of the
// circular hole that lies between the directions of the side's corners.
bool ringStrips(const TopoDS_Wire& hole, const TopoDS_Face& oldFace, const TopoDS_Wire& oldOuterWire,
                const TopTools_IndexedMapOfShape& vertexMap, const std::vector<TopoDS_Vertex>& rebuiltVertices,
                std::vector<TopoDS_Shape>& output)
{
    TopTools_IndexedMapOfShape holeEdges;
    TopExp::MapShapes(hole, TopAbs_EDGE, holeEdges);
    // A full circle is a single edge; a hole split into several arcs is left to the loft.
    if (holeEdges.Extent() != 1)
        return false;
    const BRepAdaptor_Curve holeCurve(TopoDS::Edge(holeEdges(1)));
    if (holeCurve.GetType() != GeomAbs_Circle)
        return false;
    const gp_Circ circle = holeCurve.Circle();
    const gp_Pnt centre = circle.Location();
    const gp_Dir axis = circle.Axis().Direction();

    const auto corners = straightCorners(oldOuterWire, oldFace, vertexMap);
    if (!corners || corners->size() < 3)
        return false;
    const size_t n = corners->size();
    // Adds up to twice the signed area seen along the circle's axis, so its sign tells which way
    // the corners run. A 4 by 4 square around the centre, taken counter-clockwise, gives 4 times
    // 8, or 32.
    double turn = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const gp_Vec a(centre, (*corners)[i].point);
        const gp_Vec b(centre, (*corners)[(i + 1) % n].point);
        turn += a.Crossed(b).Dot(gp_Vec(axis));
    }
    if (std::abs(turn) <= kRingTolerance)
        return false;

    std::vector<TopoDS_Shape> strips;
    double span = 0.0;
    bool accepted = true;
    const Handle(Geom_Circle) geomCircle = new Geom_Circle(circle);
    for (size_t i = 0; i < n; ++i) {
        const Corner& from = (*corners)[i];
        const Corner& to = (*corners)[(i + 1) % n];
        // The angles come from the corners before the move, while the side edge below joins the
        // rebuilt vertices; each arc therefore follows the old corner directions even when a
        // corner has moved.
        const double a = ElCLib::CircleParameter(circle.Position(), from.point);
        double b = ElCLib::CircleParameter(circle.Position(), to.point);
        // Brings b into the turn that follows a in the corners' direction. Going counter-clockwise
        // from 315 to 45 degrees, b becomes 405 and the strip spans 90.
        if (turn > 0.0) {
            while (a >= b)
                b += 2.0 * M_PI;
        } else {
            while (b >= a)
                b -= 2.0 * M_PI;
        }
        const TopoDS_Vertex& va = rebuiltVertices.at(static_cast<size_t>(from.index));
        const TopoDS_Vertex& vb = rebuiltVertices.at(static_cast<size_t>(to.index));
        // Corners that share one rebuilt vertex leave no side to draw.
        if (va.IsSame(vb))
            return false;
        const TopoDS_Edge side = BRepBuilderAPI_MakeEdge(va, vb).Edge();
        // The curve is trimmed with rising parameters, so for clockwise corners the arc edge is
        // reversed to run from a to b, like its side.
        Handle(Geom_TrimmedCurve) arcCurve =
            new Geom_TrimmedCurve(geomCircle, std::min(a, b), std::max(a, b), Standard_True, Standard_True);
        TopoDS_Edge arc = BRepBuilderAPI_MakeEdge(arcCurve).Edge();
        if (a > b)
            arc.Reverse();
        const TopoDS_Face strip = BRepFill::Face(side, arc);
        accepted = accepted && !strip.IsNull() && checkExactShape(strip);
        strips.push_back(strip);
        span += b - a;
    }
    // The strips must cover the circle exactly once. If one side of a boundary that goes once
    // round steps back 10 degrees, it counts as 350 forward, the sum reaches 720 instead of 360,
    // and the strips are refused.
    if (!accepted || std::abs(std::abs(span) - 2.0 * M_PI) >= kRingTolerance)
        return false;
    output.insert(output.end(), strips.begin(), strips.end());
    return true;
}

// The loft may adjust the wires it is given; it works on copies so the
// rebuilt edges shared with neighbouring faces stay as they are.
TopoDS_Wire inputCopy(const TopoDS_Wire& wire)
{
    BRepBuilderAPI_Copy copy(wire, Standard_True, Standard_False);
    return TopoDS::Wire(copy.Shape());
}

bool loftToHole(const TopoDS_Wire& outerWire, const TopoDS_Wire& hole, std::vector<TopoDS_Shape>& output)
{
    BRepOffsetAPI_ThruSections loft(Standard_False, Standard_True, kLoftPrecision);
    loft.CheckCompatibility(Standard_True);
    loft.AddWire(inputCopy(outerWire));
    // A hole wire runs against the outer wire, so it is reversed to give both sections the same
    // direction.
    loft.AddWire(TopoDS::Wire(inputCopy(hole).Reversed()));
    loft.Build();
    if (!loft.IsDone())
        return false;
    const std::vector<TopoDS_Shape> faces = facesOf(loft.Shape());
    if (faces.empty())
        return false;
    for (const TopoDS_Shape& face : faces) {
        if (!checkExactShape(face))
            return false;
    }
    output.insert(output.end(), faces.begin(), faces.end());
    return true;
}

bool coneToCentre(const TopoDS_Wire& outerWire, std::vector<TopoDS_Shape>& output)
{
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(outerWire, TopAbs_VERTEX, vertices);
    if (vertices.IsEmpty())
        return false;
    // The apex is the mean of the distinct vertices, whatever the edges do between them. Corners
    // (0, 0, 0), (4, 0, 0), (4, 4, 0) and (0, 4, 2) give (2, 2, 0.5).
    gp_XYZ sum(0.0, 0.0, 0.0);
    for (int i = 1; i <= vertices.Extent(); ++i)
        sum += BRep_Tool::Pnt(TopoDS::Vertex(vertices(i))).XYZ();
    const gp_Pnt centre(sum / double(vertices.Extent()));

    BRepOffsetAPI_ThruSections loft(Standard_False, Standard_True, kLoftPrecision);
    loft.CheckCompatibility(Standard_False);
    loft.AddWire(inputCopy(outerWire));
    loft.AddVertex(BRepBuilderAPI_MakeVertex(centre).Vertex());
    loft.Build();
    if (!loft.IsDone() || !checkExactShape(loft.Shape()))
        return false;
    const std::vector<TopoDS_Shape> faces = facesOf(loft.Shape());
    output.insert(output.end(), faces.begin(), faces.end());
    return true;
}

// A fallback that the kernel cannot finish is simply not taken.
template <typename Fallback>
bool tryFallback(Fallback&& fallback)
{
    // Only kernel failures turn into false; a std::out_of_range from the lookups in ringStrips
    // still reaches the caller.
    try {
        return fallback();
    } catch (const Standard_Failure&) {
        return false;
    }
}

} // namespace

void fillRebuiltFace(const TopoDS_Wire& outerWire, const std::vector<TopoDS_Wire>& holes,
                     const TopoDS_Face& oldFace, const TopoDS_Wire& oldOuterWire,
                     const TopTools_IndexedMapOfShape& vertexMap,
                     const std::vector<TopoDS_Vertex>& rebuiltVertices, std::vector<TopoDS_Shape>& output)
{
    BRepOffsetAPI_MakeFilling filling(3, 15, 2, Standard_False, 1e-6, kBoundaryError, 0.01, 0.1, 8, 9);
    bool done = false;
    // Minus one stands for no measured error, and the message shows it when the filling did not
    // finish.
    double error = -1.0;
    try {
        for (BRepTools_WireExplorer it(outerWire); it.More(); it.Next())
            filling.Add(it.Current(), GeomAbs_C0, Standard_True);
        // Hole edges shape the surface without bounding it; the openings are made later, when the
        // wires are added to the face.
        for (const TopoDS_Wire& hole : holes) {
            for (BRepTools_WireExplorer it(hole); it.More(); it.Next())
                filling.Add(it.Current(), GeomAbs_C0, Standard_False);
        }
        filling.Build();
        done = filling.IsDone();
        if (done)
            error = filling.G0Error();
    } catch (const Standard_Failure&) {
        done = false;
        error = -1.0;
    }

    if (!done || error > kBoundaryError) {
        if (holes.size() == 1) {
            if (tryFallback([&] {
                    return ringStrips(holes.front(), oldFace, oldOuterWire, vertexMap, rebuiltVertices, output);
                }))
                return;
            if (tryFallback([&] { return loftToHole(outerWire, holes.front(), output); }))
                return;
        } else if (holes.empty()) {
            if (tryFallback([&] { return coneToCentre(outerWire, output); }))
                return;
        }
        const QString message =
            QStringLiteral("曲面重建失敗（邊界誤差 %1 mm）；請拆分此曲面後再編輯。原模型可繼續使用。")
                .arg(done ? error : -1.0, 0, 'g', 8);
        throw std::runtime_error(message.toUtf8().toStdString());
    }

    TopoDS_Face face = TopoDS::Face(filling.Shape());
    if (!holes.empty()) {
        BRepBuilderAPI_MakeFace holed(BRep_Tool::Surface(face), BRepTools::OuterWire(face), Standard_True);
        for (const TopoDS_Wire& hole : holes)
            holed.Add(hole);
        // Fixing can change edges, and neighbouring faces share them, so it works on a copy.
        BRepBuilderAPI_Copy copy(holed.Face(), Standard_True, Standard_False);
        ShapeFix_Face fix(TopoDS::Face(copy.Shape()));
        fix.SetPrecision(1e-4);
        fix.SetMaxTolerance(1e-4);
        fix.Perform();
        face = fix.Face();
    }
    // The old face's orientation is carried over before the final check.
    if (oldFace.Orientation() == TopAbs_REVERSED)
        face.Reverse();
    if (face.IsNull() || !checkExactShape(face))
        throw std::runtime_error(kEditRefusal);
    output.push_back(face);
}

} // namespace ruvo
