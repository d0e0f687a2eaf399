/*
 * Chains loose edges into closed outlines and turns them into planar faces with holes.
 * closedOutlines() makes and checks a face per closed chain, checkOverlaps() rejects partial
 * overlaps and repeats, nest() finds parents and depths, and wallOutlineFaces() builds the faces
 * at even depths. The order matters: nest() tests one vertex per outline, which settles
 * containment only once partial overlaps are ruled out. Bad geometry ends the run with a
 * std::runtime_error whose text is meant for the user, whereas open chains are just counted.
 */
#include "import/cad/wall_outlines.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/general_fuse.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Bounds the pairwise work in checkOverlaps(): 500 outlines make 500 * 499 / 2 = 124,750 pairs.
constexpr std::size_t kOutlineLimit = 500;

struct WallOutline {
    TopoDS_Wire wire;
    TopoDS_Face face; // planar, orientation healed
    gp_Pnt sample;    // the wire's first vertex
    double area = 0.0;
    // Index into the same vector, so the outlines must not be reordered once nest() has run; -1
    // means that no outline lies around this one.
    int parent = -1;
    // Number of outlines around this one: 0 is a wall, 1 a hole in it, 2 a wall inside that hole.
    int depth = 0;
};

double faceArea(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props);
    // Mass() can be negative for a reversed face; the comparisons here need the plain size.
    return std::fabs(props.Mass());
}

gp_Pnt firstVertex(const TopoDS_Wire& wire)
{
    TopoDS_Iterator it(wire);
    // The true flag takes the edge's orientation into account, so a reversed edge yields its start
    // in wire direction. The wire must hold at least one edge.
    return BRep_Tool::Pnt(TopExp::FirstVertex(TopoDS::Edge(it.Value()), true));
}

// A closed chain that passes a vertex twice: two copies of one curve chained
// into a loop that runs round twice, or an outline touching itself.
bool touchesItself(const TopoDS_Wire& wire, double tolerance)
{
    std::vector<gp_Pnt> corners;
    for (BRepTools_WireExplorer it(wire); it.More(); it.Next())
        corners.push_back(BRep_Tool::Pnt(it.CurrentVertex()));
    // Sorting by X lets the inner loop stop early, since corners further apart in X than the
    // tolerance cannot touch. With tolerance 1 and X values 0, 0.5 and 40, the first corner is
    // compared with the second alone.
    std::sort(corners.begin(), corners.end(), [](const gp_Pnt& a, const gp_Pnt& b) { return a.X() < b.X(); });
    for (std::size_t i = 0; i < corners.size(); ++i)
        for (std::size_t j = i + 1; j < corners.size() && corners[j].X() - corners[i].X() <= tolerance; ++j)
            if (corners[i].Distance(corners[j]) <= tolerance)
                return true;
    return false;
}

TopoDS_Face healedOrientation(const TopoDS_Face& face)
{
    ShapeFix_Face fix(face);
    fix.FixOrientation();
    return fix.Face();
}

// True when the two XY rectangles share an area, not just an edge or corner.
bool rectanglesOverlap(const Bounds& a, const Bounds& b)
{
    return std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) > 0
        && std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) > 0;
}

std::vector<WallOutline> closedOutlines(const std::vector<TopoDS_Edge>& edges, double tolerance,
                                        const std::function<void()>& poll, int& openOutlines)
{
    Handle(TopTools_HSequenceOfShape) chain = new TopTools_HSequenceOfShape;
    for (const TopoDS_Edge& edge : edges)
        chain->Append(edge);
    Handle(TopTools_HSequenceOfShape) wires = new TopTools_HSequenceOfShape;
    // The false flag joins edge ends that lie within the tolerance of each other instead of
    // requiring a shared vertex.
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(chain, tolerance, false, wires);

    std::vector<WallOutline> outlines;
    for (int i = 1; i <= wires->Length(); ++i) {
        poll();
        const TopoDS_Wire wire = TopoDS::Wire(wires->Value(i));
        if (!wire.Closed() && !BRep_Tool::IsClosed(wire)) {
            ++openOutlines;
            continue;
        }
        // The true flag accepts a plane only, so an outline that leaves its plane fails here.
        BRepBuilderAPI_MakeFace maker(wire, true);
        if (!maker.IsDone())
            throw std::runtime_error("牆輪廓不是有效平面。");
        const TopoDS_Face face = healedOrientation(maker.Face());
        // The face checks pass a loop that runs round twice; its area would count twice.
        if (!BRepCheck_Analyzer(face, true).IsValid() || touchesItself(wire, tolerance))
            throw std::runtime_error("牆輪廓有交叉或退化邊，請在 CAD 修正。");
        WallOutline outline;
        outline.wire = wire;
        outline.face = face;
        outline.sample = firstVertex(wire);
        outline.area = faceArea(face);
        outlines.push_back(outline);
    }
    if (outlines.size() > kOutlineLimit)
        throw std::runtime_error("牆輪廓超過 500 個，請分區起牆。");
    return outlines;
}

// Outlines may nest but not overlap in part, nor repeat.
void checkOverlaps(const std::vector<WallOutline>& outlines, double tolerance, const std::function<void()>& poll)
{
    std::vector<Bounds> boxes;
    for (const WallOutline& outline : outlines)
        boxes.push_back(shapeBounds(outline.face));
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        for (std::size_t k = i + 1; k < outlines.size(); ++k) {
            poll();
            if (!rectanglesOverlap(boxes[i], boxes[k]))
                continue;
            BRepAlgoAPI_Common common;
            if (!runJunctionBoolean(common, outlines[i].face, outlines[k].face))
                throw std::runtime_error("未能核對牆輪廓交界。");
            const double shared = faceArea(common.Shape());
            const double smaller = std::min(outlines[i].area, outlines[k].area);
            // Nested outlines share the whole smaller area and pass; sharing 2,500 of 10,000
            // fails. The slack is 0.01 up to a smaller area of 1,000,000 and then grows, to 0.04
            // at 4,000,000. A shared area up to the tolerance squared is ignored.
            if (shared > tolerance * tolerance && std::fabs(shared - smaller) > std::max(smaller * 1e-8, 0.01))
                throw std::runtime_error("牆輪廓局部重疊；請先合併 CAD 輪廓，避免重複牆體。");
            // Full containment passes the test above, so two equal outlines are caught here by
            // their equal areas.
            if (std::fabs(outlines[i].area - outlines[k].area) < 0.01 && std::fabs(shared - smaller) < 0.01)
                throw std::runtime_error("所選圖層有重複牆輪廓，請只選一套牆身底圖。");
        }
    }
}

// Each outline's parent is the smallest larger outline around its first vertex.
void nest(std::vector<WallOutline>& outlines, double tolerance, const std::function<void()>& poll)
{
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        poll();
        double smallest = 1e100;
        for (std::size_t l = 0; l < outlines.size(); ++l) {
            // Requiring a strictly larger area keeps the parent links free of cycles, so the climb
            // that counts depth ends.
            if (l == k || !(outlines[l].area > outlines[k].area))
                continue;
            const BRepClass_FaceClassifier where(outlines[l].face, outlines[k].sample, tolerance, false, 0.1);
            if (where.State() == TopAbs_ON)
                throw std::runtime_error("牆輪廓相接或交叉，請使用各自完整的牆體輪廓。");
            // For areas 100, 60 and 20 nested in that order, the 20 gets the 60 as its parent and
            // ends at depth 2.
            if (where.State() == TopAbs_IN && outlines[l].area < smallest) {
                smallest = outlines[l].area;
                outlines[k].parent = int(l);
            }
        }
    }
    for (WallOutline& outline : outlines)
        for (int up = outline.parent; up >= 0; up = outlines[std::size_t(up)].parent)
            ++outline.depth;
}

} // namespace

WallOutlineFaces wallOutlineFaces(const std::vector<TopoDS_Edge>& edges, double joinTolerance,
                                  const std::function<void()>& poll)
{
    WallOutlineFaces result;
    std::vector<WallOutline> outlines = closedOutlines(edges, joinTolerance, poll, result.openOutlines);
    checkOverlaps(outlines, joinTolerance, poll);
    nest(outlines, joinTolerance, poll);
    for (std::size_t j = 0; j < outlines.size(); ++j) {
        if (outlines[j].depth % 2 != 0)
            continue; // a hole
        BRepBuilderAPI_MakeFace wall(outlines[j].face);
        // Direct children only: an outline two levels down lies inside the hole and gets a face of
        // its own.
        for (const WallOutline& hole : outlines)
            if (hole.parent == int(j))
                wall.Add(hole.wire);
        result.faces.push_back(wall.Face());
    }
    return result;
}

} // namespace ruvo
