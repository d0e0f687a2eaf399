// RuvoIndexedShell against Open CASCADE's BRepCheck_Shell, status by status,
// on shells that exercise connection, closedness and orientation.
#include "test_shapes.h"

#include "occt_checks/ruvo_indexed_edge.h"
#include "occt_checks/ruvo_indexed_shell.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ruvo::occt_checks_test {
namespace {

// The shape must contain a shell, as the explorer has no current shape otherwise.
TopoDS_Shell firstShell(const TopoDS_Shape& shape)
{
    TopExp_Explorer it(shape, TopAbs_SHELL);
    return TopoDS::Shell(it.Current());
}

std::vector<TopoDS_Shape> boxFaces()
{
    std::vector<TopoDS_Shape> faces;
    for (TopExp_Explorer it(makeBox(), TopAbs_FACE); it.More(); it.Next())
        faces.push_back(it.Current());
    return faces;
}

// Box faces, the first of them carrying an INTERNAL edge in an extra wire.
TopoDS_Shell shellWithInternalEdge()
{
    std::vector<TopoDS_Shape> faces = boxFaces();
    const TopoDS_Face face = TopoDS::Face(faces[0]);
    TopoDS_Vertex a, b;
    TopExp::Vertices(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 2, 2), gp_Pnt(0, 5, 6)).Edge(), a, b);
    // Built on the two vertices taken from a temporary edge, so the edge shares no vertex with the
    // box.
    const TopoDS_Edge inside = BRepBuilderAPI_MakeEdge(a, b);
    BRep_Builder builder;
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    // INTERNAL marks the edge as lying inside the face and not on its boundary, so it must not
    // count as an open edge.
    builder.Add(wire, inside.Oriented(TopAbs_INTERNAL));
    // Copies the face with its surface but without its wires, which leaves the original face
    // unchanged. The old wires are added back first, then the extra one.
    TopoDS_Face withEdge = TopoDS::Face(face.EmptyCopied());
    for (TopoDS_Iterator it(face); it.More(); it.Next())
        builder.Add(withEdge, it.Value());
    builder.Add(withEdge, wire);
    faces[0] = withEdge;
    return shellOf(faces);
}

// Planar fins around one shared edge, joined nowhere else.
TopoDS_Shell finsAroundEdge(int count)
{
    const TopoDS_Vertex bottom = BRepBuilderAPI_MakeVertex(gp_Pnt(0, 0, 0));
    const TopoDS_Vertex top = BRepBuilderAPI_MakeVertex(gp_Pnt(0, 0, 10));
    // The spine and its two vertices are made once, outside the loop, because faces count as
    // joined only when they share the same edge object. All other edges are new for each fin.
    const TopoDS_Edge spine = BRepBuilderAPI_MakeEdge(bottom, top);
    std::vector<TopoDS_Shape> faces;
    for (int i = 0; i < count; ++i) {
        // Spreads the fins evenly: a count of 4 gives 0, 90, 180 and 270 degrees.
        const double angle = 2.0 * M_PI * i / count;
        const gp_Pnt p(5 * std::cos(angle), 5 * std::sin(angle), 0);
        const TopoDS_Vertex low = BRepBuilderAPI_MakeVertex(p);
        const TopoDS_Vertex high = BRepBuilderAPI_MakeVertex(p.Translated(gp_Vec(0, 0, 10)));
        BRepBuilderAPI_MakeWire wire;
        // The edges are added in order around the fin: up the spine, out along the top, down the
        // outer side and back along the bottom.
        wire.Add(spine);
        wire.Add(BRepBuilderAPI_MakeEdge(top, high).Edge());
        wire.Add(BRepBuilderAPI_MakeEdge(high, low).Edge());
        wire.Add(BRepBuilderAPI_MakeEdge(low, bottom).Edge());
        faces.push_back(BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True).Face());
    }
    return shellOf(faces);
}

// Turns the statuses into a plain vector that can be compared as a whole. The order is kept, so
// two lists with the same statuses in another order differ.
std::vector<int> listOf(const BRepCheck_ListOfStatus& list)
{
    std::vector<int> statuses;
    for (BRepCheck_ListOfStatus::Iterator it(list); it.More(); it.Next())
        statuses.push_back(it.Value());
    return statuses;
}

struct ShellCase
{
    std::string name;
    TopoDS_Shell shell;
};

// Named shells, first those built for connection, closedness or orientation, then each shell found
// in the validity table.
std::vector<ShellCase> shellCases()
{
    const TopoDS_Shape box = makeBox();
    std::vector<TopoDS_Shape> twice = boxFaces();
    // The four edges of this face now have three uses each instead of two.
    twice.push_back(twice[0]);
    std::vector<TopoDS_Shape> internalFaces = boxFaces();
    for (TopoDS_Shape& face : internalFaces)
        face.Orientation(TopAbs_INTERNAL);
    std::vector<TopoDS_Shape> square = boxFaces();
    // Keeps a single face, so none of its edges has a neighbour.
    square.resize(1);
    std::vector<TopoDS_Shape> apart = boxFaces();
    apart = {apart[0], apart[1]}; // opposite faces of the box

    // For rebuiltShell the first number is the face to reverse and the second the face to leave
    // out, with -1 for none: (1, 4) reverses one face and drops another.
    std::vector<ShellCase> cases = {
        {"box", firstShell(box)},
        {"reversed_face", TopoDS::Shell(rebuiltShell(box, 3, -1))},
        {"open", TopoDS::Shell(rebuiltShell(box, -1, 2))},
        {"open_and_reversed", TopoDS::Shell(rebuiltShell(box, 1, 4))},
        {"sewn", firstShell(sewnCubeShell(10.0))},
        {"band", TopoDS::Shell(triangleBand(false))},
        {"twisted_band", TopoDS::Shell(triangleBand(true))},
        {"face_twice", shellOf(twice)},
        {"empty", shellOf({})},
        {"sphere", firstShell(BRepPrimAPI_MakeSphere(5).Shape())},
        {"one_square", shellOf(square)},
        {"two_apart", shellOf(apart)},
        {"internal_edge", shellWithInternalEdge()},
        {"internal_faces", shellOf(internalFaces)},
        {"three_fins", finsAroundEdge(3)},
        {"four_fins", finsAroundEdge(4)},
    };
    for (const NamedShape& entry : validityTable()) {
        // An entry without a shell adds nothing, and one with several adds each of them under the
        // same name.
        for (TopExp_Explorer it(entry.shape, TopAbs_SHELL); it.More(); it.Next())
            cases.push_back({entry.name + "_shell", TopoDS::Shell(it.Current())});
    }
    return cases;
}

TEST(IndexedShell, MatchesBRepCheckShellStatusByStatus)
{
    for (const ShellCase& entry : shellCases()) {
        SCOPED_TRACE(entry.name);
        // The flag decides whether a finding is also written to the status list, so both settings
        // have to be compared.
        for (bool update : {false, true}) {
            SCOPED_TRACE(update ? "with update" : "without update");
            Handle(RuvoIndexedShell) ours = new RuvoIndexedShell(entry.shell);
            Handle(BRepCheck_Shell) theirs = new BRepCheck_Shell(entry.shell);
            // The lists straight after construction, before closedness or orientation has been
            // asked for.
            EXPECT_EQ(listOf(ours->Status()), listOf(theirs->Status())) << "minimum";
            // Both objects get the same calls in the same order. Findings add up in the status
            // lists, so a call made on one side only would spoil the comparison that follows.
            EXPECT_EQ(ours->Closed(update), theirs->Closed(update));
            EXPECT_EQ(ours->Orientation(update), theirs->Orientation(update));
            EXPECT_EQ(listOf(ours->Status()), listOf(theirs->Status()));
            // Cached: a second call answers the same.
            EXPECT_EQ(ours->Orientation(false), theirs->Orientation(false));

            // A new pair, because the objects above have already worked out closedness. Here
            // orientation has to give the right answer without that step.
            Handle(RuvoIndexedShell) fresh = new RuvoIndexedShell(entry.shell);
            Handle(BRepCheck_Shell) freshTheirs = new BRepCheck_Shell(entry.shell);
            EXPECT_EQ(fresh->Orientation(update), freshTheirs->Orientation(update)) << "orientation first";

            // Puts the shell in a solid, and the findings for that context are then read under the
            // solid and not from the shell's own list.
            const TopoDS_Shape solid = solidOf(entry.shell);
            Handle(RuvoIndexedShell) inSolid = new RuvoIndexedShell(entry.shell);
            Handle(BRepCheck_Shell) theirsInSolid = new BRepCheck_Shell(entry.shell);
            inSolid->InContext(solid);
            theirsInSolid->InContext(solid);
            EXPECT_EQ(listOf(inSolid->StatusOnShape(solid)), listOf(theirsInSolid->StatusOnShape(solid)));
        }
    }
}

TEST(IndexedShell, OrientationTellsOneSidedFromMisoriented)
{
    const TopoDS_Shell band = TopoDS::Shell(triangleBand(true));
    Handle(RuvoIndexedShell) searched = new RuvoIndexedShell(band);
    // On the twisted band no choice of reversed faces makes neighbours agree. With update on this
    // is searched for and reported as unorientable.
    EXPECT_EQ(searched->Orientation(true), BRepCheck_UnorientableShape);
    Handle(RuvoIndexedShell) quick = new RuvoIndexedShell(band);
    // The same shell without update gets the more general answer, so callers must not take it as
    // proof that reversing faces would help.
    EXPECT_EQ(quick->Orientation(false), BRepCheck_BadOrientationOfSubshape);
    EXPECT_EQ(listOf(quick->Status()), std::vector<int>{BRepCheck_NoError}) << "no update, no trace";

    // One reversed face of a box can be put right by reversing faces.
    Handle(RuvoIndexedShell) box = new RuvoIndexedShell(TopoDS::Shell(rebuiltShell(makeBox(), 3, -1)));
    EXPECT_EQ(box->Orientation(true), BRepCheck_BadOrientationOfSubshape);
    // The finding has replaced the NoError entry and does not stand beside it.
    EXPECT_EQ(listOf(box->Status()), std::vector<int>{BRepCheck_BadOrientationOfSubshape});
}

TEST(IndexedShell, ClosednessCases)
{
    EXPECT_EQ((new RuvoIndexedShell(firstShell(BRepPrimAPI_MakeSphere(5).Shape())))->Closed(), BRepCheck_NoError)
        << "seam used twice, poles degenerated";
    Handle(RuvoIndexedShell) empty = new RuvoIndexedShell(shellOf({}));
    EXPECT_EQ(empty->Closed(true), BRepCheck_EmptyShell);
    // The empty shell is in the list once, so Closed does not repeat a status that is already
    // there.
    EXPECT_EQ(listOf(empty->Status()), std::vector<int>{BRepCheck_EmptyShell}) << "nothing added";
    EXPECT_EQ((new RuvoIndexedShell(shellWithInternalEdge()))->Closed(), BRepCheck_NoError)
        << "an internal edge does not open the shell";
    // The spine has three faces where an edge of a closed shell has two. The outer edges of the
    // fins are free as well, yet the multiple use is what gets reported.
    EXPECT_EQ((new RuvoIndexedShell(finsAroundEdge(3)))->Closed(), BRepCheck_InvalidMultiConnexity);
}

TEST(IndexedShell, ContextOfOtherShapes)
{
    const TopoDS_Shell shell = firstShell(makeBox());
    Handle(RuvoIndexedShell) result = new RuvoIndexedShell(shell);

    const TopoDS_Shape elsewhere = BRepPrimAPI_MakeBox(1, 1, 1).Shape();
    result->InContext(elsewhere);
    // The small box does not contain the shell, and this is recorded as a status instead of being
    // thrown.
    EXPECT_EQ(listOf(result->StatusOnShape(elsewhere)), std::vector<int>{BRepCheck_SubshapeNotInShape});

    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    builder.Add(compound, shell);
    // The same result object takes a second context. Statuses are kept per shape, so the failure
    // on the other box does not carry over to the compound.
    result->InContext(compound);
    EXPECT_EQ(listOf(result->StatusOnShape(compound)), std::vector<int>{BRepCheck_NoError});
}

TEST(IndexedShell, RunTimeTypes)
{
    Handle(RuvoIndexedShell) shell = new RuvoIndexedShell(firstShell(makeBox()));
    EXPECT_STREQ(shell->DynamicType()->Name(), "RuvoIndexedShell");
    EXPECT_EQ(shell->DynamicType(), RuvoIndexedShell::get_type_descriptor());
    // The parent has to be BRepCheck_Result for the IsKind test below to hold and for the class to
    // stand in as a result of that kind.
    EXPECT_EQ(RuvoIndexedShell::get_type_descriptor()->Parent(), STANDARD_TYPE(BRepCheck_Result));
    EXPECT_TRUE(shell->IsKind(STANDARD_TYPE(BRepCheck_Result)));

    // The edge class is checked through its type descriptor alone, so no edge has to be built.
    EXPECT_STREQ(RuvoIndexedEdge::get_type_descriptor()->Name(), "RuvoIndexedEdge");
    EXPECT_EQ(RuvoIndexedEdge::get_type_descriptor()->Parent(), STANDARD_TYPE(BRepCheck_Result));
}

} // namespace
} // namespace ruvo::occt_checks_test
