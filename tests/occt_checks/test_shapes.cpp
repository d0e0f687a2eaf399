/*
 * Builds the named sample shapes, sound and broken, together with the verdict expected of each.
 * Sound ones come from primitives, sweeps, booleans, fillets, sewing and meshing. Broken ones
 * mostly start from a fresh box in which one thing is disturbed: a tolerance, a curve, a flag, a
 * triangulation, or the way faces share edges. Faces are put together by shellOf and solidOf,
 * which repair nothing, so a defect reaches the finished shape as it was made. validityTable calls
 * all these builders and pairs several defects with a twin whose tolerance is wide enough to cover
 * them.
 */
#include "test_shapes.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <Poly_Triangulation.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax1.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Trsf.hxx>

#include <cmath>

namespace ruvo::occt_checks_test {

namespace {

TopoDS_Shape copyOf(const TopoDS_Shape& shape)
{
    // The copy has its own faces, edges and vertices, and by default its own geometry, so it
    // shares no edge with the argument even where the two coincide. boxWithCopiedFace relies on
    // this.
    return BRepBuilderAPI_Copy(shape).Shape();
}

TopoDS_Edge edgeOf(const TopoDS_Shape& shape, int index)
{
    // The map is numbered from 1 and holds an edge shared by two faces once, in the orientation
    // met first. A box therefore offers indices 1 to 12, and the index must lie within the map's
    // extent.
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    return TopoDS::Edge(edges(index));
}

TopoDS_Face faceOf(const TopoDS_Shape& shape, int index)
{
    // Numbered from 1 like the edges, so faceOf(box, 1) is the face that facesOf(box) holds at
    // position 0.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    return TopoDS::Face(faces(index));
}

std::vector<TopoDS_Shape> facesOf(const TopoDS_Shape& shape)
{
    std::vector<TopoDS_Shape> faces;
    // The explorer reports occurrences, not distinct faces: a face held twice by a shell is listed
    // twice, each time with the orientation it has there.
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        faces.push_back(it.Current());
    return faces;
}

TopoDS_Shape cutWithCylinder()
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(20, 20, 10).Shape();
    // The tool runs from z = -1 to z = 11 and so sticks out of the box by 1 at both ends. Its caps
    // never coincide with the box faces, and the hole goes right through.
    const TopoDS_Shape tool = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10, 10, -1), gp_Dir(0, 0, 1)), 4, 12).Shape();
    return BRepAlgoAPI_Cut(box, tool).Shape();
}

TopoDS_Shape fusedBoxes()
{
    const TopoDS_Shape a = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    // The second box spans 5 to 15 on each axis, so the two overlap in the corner cube from 5 to
    // 10.
    const TopoDS_Shape b = BRepPrimAPI_MakeBox(gp_Pnt(5, 5, 5), 10, 10, 10).Shape();
    return BRepAlgoAPI_Fuse(a, b).Shape();
}

TopoDS_Shape sphereBoxCommon()
{
    const TopoDS_Shape sphere = BRepPrimAPI_MakeSphere(8).Shape();
    // The box spans -5 to 15 on each axis. Its three planes at -5 cut the sphere of radius 8,
    // while those at 15 lie outside it.
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(-5, -5, -5), 20, 20, 20).Shape();
    return BRepAlgoAPI_Common(sphere, box).Shape();
}

TopoDS_Shape filletedBox()
{
    const TopoDS_Shape box = makeBox();
    BRepFilletAPI_MakeFillet fillet(box);
    // The explorer meets each edge of the box once per adjacent face, 24 visits for 12 edges; the
    // second visit repeats the same radius.
    for (TopExp_Explorer it(box, TopAbs_EDGE); it.More(); it.Next())
        fillet.Add(1.5, TopoDS::Edge(it.Current()));
    return fillet.Shape();
}

TopoDS_Shape filletedCut()
{
    const TopoDS_Shape cut = cutWithCylinder();
    BRepFilletAPI_MakeFillet fillet(cut);
    // Round the rim of the hole on the top face.
    for (TopExp_Explorer it(cut, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
        double first = 0, last = 0;
        Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
        // Start and middle must both lie at z = 10, which rules out the seam of the hole: it may
        // start on the top plane, but its middle is at z = 5. The distance then separates the rim,
        // 4 from the axis point, from the outer edges of the top face, whose corners are about
        // 14.1 away. Edges without a 3D curve are passed over.
        if (!curve.IsNull() && std::abs(curve->Value(first).Z() - 10.0) < 1e-6
            && std::abs(curve->Value(0.5 * (first + last)).Z() - 10.0) < 1e-6
            && curve->Value(first).Distance(gp_Pnt(10, 10, 10)) < 4.5)
            fillet.Add(1.0, edge);
    }
    return fillet.Shape();
}

TopoDS_Shape revolvedRectangle()
{
    // The rectangle lies in the XZ plane between x = 5 and x = 8, clear of the Z axis, so the full
    // turn gives a ring without edges collapsed to a point.
    BRepBuilderAPI_MakePolygon polygon(gp_Pnt(5, 0, 0), gp_Pnt(8, 0, 0), gp_Pnt(8, 0, 4), gp_Pnt(5, 0, 4), Standard_True);
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True);
    return BRepPrimAPI_MakeRevol(face, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))).Shape();
}

TopoDS_Shape splinePrism()
{
    // All five points have z = 0, which the planar face built from the closed wire further down
    // needs.
    TColgp_Array1OfPnt points(1, 5);
    points(1) = gp_Pnt(0, 0, 0);
    points(2) = gp_Pnt(4, 3, 0);
    points(3) = gp_Pnt(8, 2, 0);
    points(4) = gp_Pnt(12, 5, 0);
    points(5) = gp_Pnt(16, 0, 0);
    const Handle(Geom_Curve) spline(GeomAPI_PointsToBSpline(points).Curve());
    const TopoDS_Edge arc = BRepBuilderAPI_MakeEdge(spline);
    TopoDS_Vertex start, end;
    // The chord is built between the arc's own vertices, so the two edges close the wire by
    // sharing them rather than by merely ending at equal points.
    TopExp::Vertices(arc, start, end);
    const TopoDS_Edge chord = BRepBuilderAPI_MakeEdge(end, start);
    const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(arc, chord);
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire, Standard_True);
    return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, 6)).Shape();
}

TopoDS_Shape movedBox()
{
    gp_Trsf trsf;
    trsf.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 1, 0)), 0.7);
    // Replaces only the translation and keeps the rotation just set. SetTranslation would reset
    // the rotation, and calling SetRotation after this line would overwrite the translation.
    trsf.SetTranslationPart(gp_Vec(100, -40, 7));
    return makeBox().Moved(TopLoc_Location(trsf));
}

TopoDS_Shape twoInstances()
{
    const TopoDS_Shape box = makeBox();
    gp_Trsf trsf;
    trsf.SetTranslation(gp_Vec(50, 0, 0));
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    builder.Add(compound, box);
    // Moved changes the location and not the underlying shape, so the compound holds one box twice
    // under two locations. The shift of 50 keeps the instances apart, as the box is only 10 wide.
    builder.Add(compound, box.Moved(TopLoc_Location(trsf)));
    return compound;
}

TopoDS_Shape meshed(const TopoDS_Shape& shape)
{
    // Constructing the mesher already runs it. The triangulation is stored in the faces of the
    // shape passed in, so the returned shape is that same one, and whatever else shares its faces
    // sees the mesh too.
    BRepMesh_IncrementalMesh mesh(shape, 0.5, Standard_False, 0.5);
    return shape;
}

// A box whose face triangulations no longer follow the edges.
TopoDS_Shape meshedBoxWithShiftedNodes()
{
    const TopoDS_Shape box = meshed(BRepPrimAPI_MakeBox(10, 20, 30).Shape());
    for (TopExp_Explorer it(box, TopAbs_FACE); it.More(); it.Next()) {
        TopLoc_Location location;
        Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(TopoDS::Face(it.Current()), location);
        // Nodes are numbered from 1. Each one moves by 0.8 on all three axes, about 1.39 in length
        // and well beyond the deflection of 0.5 used for meshing. The edges still refer to the
        // same node numbers, but their curves stay where they were.
        for (int i = 1; i <= triangulation->NbNodes(); ++i)
            triangulation->SetNode(i, triangulation->Node(i).Translated(gp_Vec(0.8, 0.8, 0.8)));
    }
    return box;
}

// An extra planar face on one edge of a box: that edge is held by three faces.
TopoDS_Shape boxWithFin()
{
    const TopoDS_Shape box = makeBox();
    TopoDS_Edge spine;
    for (TopExp_Explorer it(box, TopAbs_EDGE); it.More(); it.Next()) {
        TopoDS_Vertex a, b;
        TopExp::Vertices(TopoDS::Edge(it.Current()), a, b);
        const gp_Pnt pa = BRep_Tool::Pnt(a), pb = BRep_Tool::Pnt(b);
        // Finds the vertical edge along the Z axis. The one-sided comparisons suffice because
        // makeBox puts a corner at the origin and has no negative coordinates beyond rounding.
        if (pa.X() < 1e-9 && pa.Y() < 1e-9 && pb.X() < 1e-9 && pb.Y() < 1e-9) {
            spine = TopoDS::Edge(it.Current());
            break;
        }
    }
    TopoDS_Vertex a, b;
    TopExp::Vertices(spine, a, b);
    // Points diagonally away from the box, so the fin touches it along the spine only.
    const gp_Vec out(-5, -5, 0);
    const TopoDS_Vertex c = BRepBuilderAPI_MakeVertex(BRep_Tool::Pnt(b).Translated(out));
    const TopoDS_Vertex d = BRepBuilderAPI_MakeVertex(BRep_Tool::Pnt(a).Translated(out));
    BRepBuilderAPI_MakeWire wire;
    // The wire takes the box's own edge, not a copy, and that makes the fin a third holder of it.
    // The other edges follow in the order a, b, c, d because each added edge has to connect to the
    // wire built so far.
    wire.Add(spine);
    wire.Add(BRepBuilderAPI_MakeEdge(b, c).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(c, d).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(d, a).Edge());
    std::vector<TopoDS_Shape> faces = facesOf(box);
    faces.push_back(BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True).Face());
    return solidOf(shellOf(faces));
}

// A box whose first vertex was moved away from its edges without widening its tolerance.
TopoDS_Shape boxWithStrayVertex(double tolerance)
{
    const TopoDS_Shape box = copyOf(makeBox());
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(box, TopAbs_VERTEX, vertices);
    const TopoDS_Vertex vertex = TopoDS::Vertex(vertices(1));
    // The shift is about 2.4e-3 long. A tolerance of 1e-2 still covers the edge ends, 1e-7 does
    // not, and validityTable uses both.
    BRep_Builder().UpdateVertex(vertex, BRep_Tool::Pnt(vertex).Translated(gp_Vec(1e-3, 2e-3, -1e-3)), tolerance);
    return box;
}

// A box whose first edge's 3D curve was moved off its faces by about 1e-3.
TopoDS_Shape boxWithStrayEdge(double tolerance)
{
    const TopoDS_Shape box = copyOf(makeBox());
    const TopoDS_Edge edge = edgeOf(box, 1);
    TopLoc_Location location;
    double first = 0, last = 0;
    // This overload returns the curve without the edge's location applied, so the moved curve can
    // be stored again with the same location.
    Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, location, first, last);
    // Translated returns a new curve, displaced by 1.5e-3, and leaves the one it was called on
    // alone. The downcast is needed because the result is typed as general geometry.
    Handle(Geom_Curve) moved = Handle(Geom_Curve)::DownCast(curve->Translated(gp_Vec(1e-3, -1e-3, 5e-4)));
    BRep_Builder builder;
    builder.UpdateEdge(edge, moved, location, tolerance);
    TopoDS_Vertex a, b;
    TopExp::Vertices(edge, a, b);
    // The end vertices no longer lie on the moved curve, and a vertex should not have a smaller
    // tolerance than its edge, so both get the same value. With 1e-2 the whole displacement is
    // covered.
    builder.UpdateVertex(a, tolerance);
    builder.UpdateVertex(b, tolerance);
    return box;
}

// A box vertex that also records a point on one of its faces 0.45 away from
// where it is; the vertex tolerance is 0.1, the face's theFaceTolerance.
TopoDS_Shape boxWithPointOnFace(double theFaceTolerance)
{
    const TopoDS_Shape box = copyOf(makeBox());
    const TopoDS_Face face = faceOf(box, 1);
    TopExp_Explorer vertices(face, TopAbs_VERTEX);
    const TopoDS_Vertex vertex = TopoDS::Vertex(vertices.Current());
    const gp_Pnt2d uv = BRep_Tool::Parameters(vertex, face);
    BRep_Builder builder;
    // On a plane a step in u has the same length in space, so the recorded point ends up 0.45 from
    // the vertex. That exceeds the vertex tolerance of 0.1, which leaves the face's to decide: 0.5
    // covers it, 0.4 does not.
    builder.UpdateVertex(vertex, uv.X() + 0.45, uv.Y(), face, 0.1);
    builder.UpdateFace(face, theFaceTolerance);
    return box;
}

// Changes one flag on the third edge of a box and leaves its curves and tolerances as they are, so
// the flag alone contradicts sound geometry. 0 clears same-parameter, 1 clears same-range, and
// other values set degenerated.
TopoDS_Shape boxWithEdgeFlag(int which)
{
    const TopoDS_Shape box = copyOf(makeBox());
    const TopoDS_Edge edge = edgeOf(box, 3);
    BRep_Builder builder;
    if (which == 0)
        builder.SameParameter(edge, Standard_False);
    else if (which == 1)
        builder.SameRange(edge, Standard_False);
    else // BRep_Builder would drop the 3D curve along with setting the flag
        Handle(BRep_TEdge)::DownCast(edge.TShape())->Degenerated(Standard_True);
    return box;
}

// A cylinder one of whose circles lost its pcurve on the lateral face.
TopoDS_Shape cylinderWithoutPCurve()
{
    const TopoDS_Shape cylinder = copyOf(BRepPrimAPI_MakeCylinder(5, 10).Shape());
    for (TopExp_Explorer faces(cylinder, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face& face = TopoDS::Face(faces.Current());
        // Name() returns a C string; wrapping the literal in std::string makes this a comparison
        // of text and not of pointers.
        if (BRep_Tool::Surface(face)->DynamicType()->Name() != std::string("Geom_CylindricalSurface"))
            continue;
        for (TopExp_Explorer edges(face, TopAbs_EDGE); edges.More(); edges.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
            if (BRep_Tool::IsClosed(edge, face))
                continue; // keep the seam
            // A null curve removes the pcurve the edge has on this face. Passing the edge's
            // present tolerance keeps that unchanged, and returning at once leaves the other
            // circle intact.
            BRep_Builder().UpdateEdge(edge, Handle(Geom2d_Curve)(), face, BRep_Tool::Tolerance(edge));
            return cylinder;
        }
    }
    return cylinder;
}

// A box whose first face keeps no pcurves: planes get them by projection.
TopoDS_Shape boxWithoutPlanePCurves()
{
    const TopoDS_Shape box = copyOf(makeBox());
    const TopoDS_Face face = faceOf(box, 1);
    for (TopExp_Explorer edges(face, TopAbs_EDGE); edges.More(); edges.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
        // The same removal as in cylinderWithoutPCurve, but for the whole boundary of a face. The
        // shape stays valid here because a pcurve on a plane can be computed from the 3D curve,
        // which a cylindrical surface does not get.
        BRep_Builder().UpdateEdge(edge, Handle(Geom2d_Curve)(), face, BRep_Tool::Tolerance(edge));
    }
    return box;
}

// A box one of whose edges is held by two distinct but coincident edges, one
// per face: both are free.
TopoDS_Shape boxWithFreeEdge()
{
    const TopoDS_Shape box = makeBox();
    const TopoDS_Face face = faceOf(box, 1);
    const TopoDS_Edge edge = edgeOf(face, 1);
    TopoDS_Vertex first, last;
    TopExp::Vertices(edge, first, last);
    double from = 0, to = 0;
    Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, from, to);
    // Same curve, range and vertices as the original, but a new edge: it coincides in space
    // without being shared.
    TopoDS_Edge twin = BRepBuilderAPI_MakeEdge(curve, first, last, from, to);
    // MakeEdge gives a forward edge, while the original may run reversed in its face. The twin has
    // to run the same way to take its place in the wire.
    twin.Orientation(edge.Orientation());
    BRepTools_ReShape reshape;
    reshape.Replace(edge, twin);
    std::vector<TopoDS_Shape> faces = facesOf(box);
    // Position 0 is the face that faceOf(box, 1) returned, since both walk the box in the same
    // order. Only this face receives the twin; the neighbour keeps the original, so each of the
    // two edges is left with one face.
    faces[0] = reshape.Apply(faces[0]);
    return solidOf(shellOf(faces));
}

TopoDS_Shape boxWithCopiedFace()
{
    std::vector<TopoDS_Shape> faces = facesOf(makeBox());
    // The copied face brings its own four edges, so neither they nor the four originals on the
    // neighbouring faces have a second face any more, although the box looks closed.
    faces[2] = copyOf(faces[2]);
    return solidOf(shellOf(faces));
}

TopoDS_Shape shellWithFaceTwice(bool inSolid)
{
    std::vector<TopoDS_Shape> faces = facesOf(makeBox());
    // The same face in the same orientation, so the shell has seven entries for six distinct
    // faces.
    faces.push_back(faces[0]);
    const TopoDS_Shape shell = shellOf(faces);
    return inSolid ? solidOf(shell) : shell;
}

TopoDS_Shape emptyCompound()
{
    TopoDS_Compound compound;
    // Without this call the compound would be a null shape instead of one that exists and has no
    // children.
    BRep_Builder().MakeCompound(compound);
    return compound;
}

} // namespace

// Puts the faces into a shell exactly as given: nothing is sewn, reoriented or checked. Faces are
// connected only if they already share edges, and an empty list gives a shell without faces, which
// validityTable uses as a case of its own.
TopoDS_Shell shellOf(const std::vector<TopoDS_Shape>& faces)
{
    BRep_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    for (const TopoDS_Shape& face : faces)
        builder.Add(shell, face);
    return shell;
}

// Each call builds a new box with one corner at the origin, so two results share no topology, and
// altering one leaves the others untouched.
TopoDS_Shape makeBox()
{
    return BRepPrimAPI_MakeBox(10, 20, 30).Shape();
}

TopoDS_Shape sewnCubeShell(double size, double offsetX)
{
    const double s = size, x = offsetX;
    const gp_Pnt p[8] = {{x, 0, 0}, {x + s, 0, 0}, {x + s, s, 0}, {x, s, 0},
                         {x, 0, s}, {x + s, 0, s}, {x + s, s, s}, {x, s, s}};
    // Corners 0 to 3 form the bottom and 4 to 7 lie above them. Each quad runs counter-clockwise
    // seen from outside the cube: 0, 3, 2, 1 is clockwise from above and so faces down.
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    // The six faces are made separately, each with four edges of its own. Sewing merges the
    // coincident pairs, turning 24 edges into 12 shared ones.
    BRepBuilderAPI_Sewing sewing(1e-6);
    for (const auto& q : quads) {
        BRepBuilderAPI_MakePolygon polygon(p[q[0]], p[q[1]], p[q[2]], p[q[3]], Standard_True);
        sewing.Add(BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True).Face());
    }
    sewing.Perform();
    return sewing.SewedShape();
}

// Builds a ring of 12 segments, two triangles each, around the Z axis. With halfTwist the
// cross-section turns by half a revolution on the way round, giving a one-sided band; without it
// the band is flat and two-sided.
TopoDS_Shape triangleBand(bool halfTwist)
{
    constexpr int n = 12;
    const double radius = 20.0, halfWidth = 4.0;
    // One slot more than there are segments, so segment i can use i + 1 without wrapping; the last
    // slot is filled from the first after the loop.
    std::vector<TopoDS_Vertex> a(n + 1), b(n + 1);
    for (int i = 0; i < n; ++i) {
        const double theta = 2.0 * M_PI * i / n;
        const double phi = halfTwist ? theta / 2.0 : 0.0;
        const gp_Vec radial(std::cos(theta), std::sin(theta), 0.0);
        const gp_Vec across = radial * std::cos(phi) + gp_Vec(0, 0, 1) * std::sin(phi);
        const gp_Pnt centre = gp_Pnt(0, 0, 0).Translated(radial * radius);
        a[i] = BRepBuilderAPI_MakeVertex(centre.Translated(across * halfWidth));
        b[i] = BRepBuilderAPI_MakeVertex(centre.Translated(across * -halfWidth));
    }
    // After a full turn phi has reached pi and the section points the other way. a[0] is at x = 24
    // and b[0] at x = 16, and the twisted section would put a[12] at 16, which is b[0]. Reusing
    // the existing vertices closes the ring by sharing.
    a[n] = halfTwist ? b[0] : a[0];
    b[n] = halfTwist ? a[0] : b[0];

    std::vector<TopoDS_Edge> across(n + 1), alongA(n), alongB(n), diagonal(n);
    for (int i = 0; i < n; ++i)
        across[i] = BRepBuilderAPI_MakeEdge(a[i], b[i]);
    // across[n] has to run from a[n] to b[n]. With the twist that is b[0] to a[0], the first edge
    // backwards, so the same edge is reversed instead of making a second one.
    across[n] = halfTwist ? TopoDS::Edge(across[0].Reversed()) : across[0];
    for (int i = 0; i < n; ++i) {
        alongA[i] = BRepBuilderAPI_MakeEdge(a[i], a[i + 1]);
        alongB[i] = BRepBuilderAPI_MakeEdge(b[i], b[i + 1]);
        // The four corners of a twisted segment do not lie in one plane; the diagonal splits it
        // into triangles, which can be planar faces.
        diagonal[i] = BRepBuilderAPI_MakeEdge(a[i], b[i + 1]);
    }

    std::vector<TopoDS_Shape> faces;
    for (int i = 0; i < n; ++i) {
        // a[i] -> a[i+1] -> b[i+1] -> a[i], then a[i] -> b[i+1] -> b[i] -> a[i]:
        // neighbours run their shared edges in opposite directions.
        BRepBuilderAPI_MakeWire first;
        first.Add(alongA[i]);
        first.Add(across[i + 1]);
        first.Add(diagonal[i]);
        BRepBuilderAPI_MakeWire second;
        second.Add(diagonal[i]);
        second.Add(alongB[i]);
        second.Add(across[i]);
        faces.push_back(BRepBuilderAPI_MakeFace(first.Wire(), Standard_True).Face());
        faces.push_back(BRepBuilderAPI_MakeFace(second.Wire(), Standard_True).Face());
    }
    return shellOf(faces);
}

// Rebuilds a shell from the faces of theSolid, leaving one out or turning one round. Both indices
// count from 0 in explorer order, and -1 matches no face: (box, -1, 2) gives five faces, (box, 3,
// -1) gives six with the fourth reversed. The source is not changed, since Reversed returns a new
// shape value.
TopoDS_Shape rebuiltShell(const TopoDS_Shape& theSolid, int theReversed, int theDropped)
{
    std::vector<TopoDS_Shape> faces;
    int index = 0;
    for (TopExp_Explorer it(theSolid, TopAbs_FACE); it.More(); it.Next(), ++index) {
        // The loop step still advances the index after a dropped face, so both arguments refer to
        // positions in the source and not in the result.
        if (index == theDropped)
            continue;
        faces.push_back(index == theReversed ? it.Current().Reversed() : it.Current());
    }
    return shellOf(faces);
}

// Wraps the shell without checking that it is closed or oriented consistently, which is what lets
// the table hold solids that break those rules.
TopoDS_Shape solidOf(const TopoDS_Shape& theShell)
{
    BRep_Builder builder;
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    builder.Add(solid, theShell);
    return solid;
}

std::vector<NamedShape> validityTable()
{
    // box and sewn each serve several entries, so they must stay unaltered. The meshed entries and
    // the builders that edit a box in place make their own, because a change to shared topology
    // would show up in the other entries as well.
    const TopoDS_Shape box = makeBox();
    const TopoDS_Shape sewn = sewnCubeShell(10.0);
    return {
        {"box", box, true},
        {"cylinder", BRepPrimAPI_MakeCylinder(5, 10).Shape(), true},
        {"sphere", BRepPrimAPI_MakeSphere(7).Shape(), true},
        {"cone", BRepPrimAPI_MakeCone(6, 2, 9).Shape(), true},
        {"torus", BRepPrimAPI_MakeTorus(10, 3).Shape(), true},
        {"revolved_rectangle", revolvedRectangle(), true},
        {"spline_prism", splinePrism(), true},
        {"moved_box", movedBox(), true},
        {"two_instances", twoInstances(), true},
        {"cut_box_cylinder", cutWithCylinder(), true},
        {"fused_boxes", fusedBoxes(), true},
        {"sphere_box_common", sphereBoxCommon(), true},
        {"filleted_box", filletedBox(), true},
        {"filleted_cut", filletedCut(), true},
        {"sewn_shell", sewn, true},
        {"sewn_solid", solidOf(sewn), true},
        {"meshed_box", meshed(BRepPrimAPI_MakeBox(10, 20, 30).Shape()), true},
        {"meshed_cylinder", meshed(BRepPrimAPI_MakeCylinder(5, 10).Shape()), true},
        {"box_without_plane_pcurves", boxWithoutPlanePCurves(), true},
        {"empty_compound", emptyCompound(), true},
        // An open shell on its own is a valid shell; only a solid asks for closure.
        {"open_shell", rebuiltShell(box, -1, 2), true},
        {"band_shell", triangleBand(false), true},
        {"twisted_band_shell", triangleBand(true), true},
        {"stray_vertex_covered", boxWithStrayVertex(1e-2), true},
        {"stray_edge_covered", boxWithStrayEdge(1e-2), true},
        // The larger of the vertex's and the face's tolerance decides.
        {"point_on_face_within_face_tolerance", boxWithPointOnFace(0.5), true},

        {"open_shell_solid", solidOf(rebuiltShell(box, -1, 2)), false},
        {"reversed_face_solid", solidOf(rebuiltShell(box, 3, -1)), false},
        {"edge_of_three_faces", boxWithFin(), false},
        {"stray_vertex", boxWithStrayVertex(1e-7), false},
        {"stray_edge", boxWithStrayEdge(1e-7), false},
        {"point_on_face_beyond_tolerance", boxWithPointOnFace(0.4), false},
        {"free_edge_solid", boxWithFreeEdge(), false},
        {"detached_face_solid", boxWithCopiedFace(), false},
        {"face_twice_shell", shellWithFaceTwice(false), false},
        {"face_twice_solid", shellWithFaceTwice(true), false},
        {"empty_shell", shellOf({}), false},
        {"twisted_band_solid", solidOf(triangleBand(true)), false},
        {"same_parameter_cleared", boxWithEdgeFlag(0), false},
        {"same_range_cleared", boxWithEdgeFlag(1), false},
        {"degenerated_flag_set", boxWithEdgeFlag(2), false},
        {"cylinder_without_pcurve", cylinderWithoutPCurve(), false},
        {"meshed_box_shifted_nodes", meshedBoxWithShiftedNodes(), false},
    };
}

} // namespace ruvo::occt_checks_test
