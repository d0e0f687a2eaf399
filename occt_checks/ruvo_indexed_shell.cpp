/*
 * Checks that a shell's faces form one connected piece closed by its edges, and reports on the
 * shell alone or inside a containing shape. Minimum binds the shell's own status list, which
 * Closed, Orientation and IsUnorientable look up, so it has to run before them. Closed builds
 * myEdgeFaces, the index from edge to faces, and leaves it filled for Orientation to read. For a
 * solid, InContext runs Closed and may go on to Orientation, and the outcome enters the context's
 * list.
 */
#include "occt_checks/ruvo_indexed_shell.h"

#include "occt_checks/ruvo_check_support.h"
#include "occt_checks/ruvo_shell_faces.h"

#include <BRepCheck.hxx>
#include <BRep_Tool.hxx>
#include <Standard_Mutex.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Builder.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shell.hxx>

IMPLEMENT_STANDARD_RTTIEXT(RuvoIndexedShell, BRepCheck_Result)

namespace ruvo {

// Adds to theReached the seed and the faces that can be got to from it over indexed edges. Callers
// compare the final Extent with their own face count, so the map must be empty on entry. An edge
// missing from theEdgeFaces joins nothing.
void propagateFaces(const TopTools_IndexedDataMapOfShapeListOfShape& theEdgeFaces,
                        const TopoDS_Shape& theSeed, TopTools_IndexedMapOfShape& theReached)
{
    theReached.Add(theSeed);
    // Breadth first: the map grows while it is walked by index.
    for (int index = 1; index <= theReached.Extent(); ++index) {
        const TopoDS_Shape face = theReached(index);
        for (TopExp_Explorer edges(face, TopAbs_EDGE); edges.More(); edges.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
            if (const TopTools_ListOfShape* faces = theEdgeFaces.Seek(edge)) {
                for (TopTools_ListOfShape::Iterator it(*faces); it.More(); it.Next())
                    theReached.Add(it.Value());
            }
        }
    }
}

bool isOriented(const TopoDS_Shape& theShape)
{
    const TopAbs_Orientation orientation = theShape.Orientation();
    return orientation == TopAbs_FORWARD || orientation == TopAbs_REVERSED;
}

} // namespace ruvo

using ruvo::isOriented;
using ruvo::propagateFaces;

RuvoIndexedShell::RuvoIndexedShell(const TopoDS_Shell& theShell)
    : myNbOrientedFaces(0),
      myClosedDone(false),
      myClosedStatus(BRepCheck_NoError),
      myOrientationDone(false),
      myOrientationStatus(BRepCheck_NoError)
{
    Init(theShell);
}

RuvoIndexedShell::~RuvoIndexedShell() = default;

// Find throws until Minimum has bound the list. The returned handle shares the list in the map, so
// what callers add stays there. A null mutex pointer makes the Sentry lock nothing.
Handle(BRepCheck_HListOfStatus) RuvoIndexedShell::ownStatusList() const
{
    Standard_Mutex::Sentry lock(myMutex.get());
    return myMap.Find(myShape);
}

void RuvoIndexedShell::Minimum()
{
    // Reset even when the rest has already run, so a repeated call makes Closed and Orientation
    // compute again, while the status list is kept.
    myClosedDone = false;
    myOrientationDone = false;
    if (myMin)
        return;

    Handle(BRepCheck_HListOfStatus) list = new BRepCheck_HListOfStatus();
    myMap.Bind(myShape, list);
    BRepCheck_ListOfStatus& statuses = *list;

    int nbFaces = 0;
    TopoDS_Shape firstFace;
    myEdgeFaces.Clear();
    for (TopExp_Explorer faces(myShape, TopAbs_FACE); faces.More(); faces.Next()) {
        if (nbFaces++ == 0)
            firstFace = faces.Current();
        for (TopExp_Explorer edges(faces.Current(), TopAbs_EDGE); edges.More(); edges.Next()) {
            int index = myEdgeFaces.FindIndex(edges.Current());
            if (index == 0)
                index = myEdgeFaces.Add(edges.Current(), TopTools_ListOfShape());
            myEdgeFaces(index).Append(faces.Current());
        }
    }

    if (nbFaces == 0) {
        BRepCheck::Add(statuses, BRepCheck_EmptyShell);
    } else if (nbFaces >= 2) {
        TopTools_IndexedMapOfShape reached;
        propagateFaces(myEdgeFaces, firstFace, reached);
        // If one of three faces shares no edge with the other two, the walk reaches 2 or 1 faces
        // against a count of 3.
        if (reached.Extent() != nbFaces)
            BRepCheck::Add(statuses, BRepCheck_NotConnected);
    }

    // Closed reads First() without a test, so the list must not stay empty.
    if (statuses.IsEmpty())
        statuses.Append(BRepCheck_NoError);
    myEdgeFaces.Clear();
    myMin = Standard_True;
}

void RuvoIndexedShell::Blind()
{
    if (!myBlind)
        myBlind = Standard_True;
}

BRepCheck_Status RuvoIndexedShell::Closed(bool theUpdate)
{
    Handle(BRepCheck_HListOfStatus) list = ownStatusList();
    BRepCheck_ListOfStatus& statuses = *list;

    if (myClosedDone) {
        if (theUpdate)
            BRepCheck::Add(statuses, myClosedStatus);
        return myClosedStatus;
    }
    myClosedDone = true;

    // An empty or unconnected shell is reported as Minimum found it.
    if (statuses.First() != BRepCheck_NoError) {
        myClosedStatus = statuses.First();
        return myClosedStatus;
    }

    // BRepCheck::Add drops a NoError entry when a defect comes in and does not repeat a status
    // already listed.
    const auto finish = [&](BRepCheck_Status status) {
        myClosedStatus = status;
        if (theUpdate)
            BRepCheck::Add(statuses, myClosedStatus);
        return myClosedStatus;
    };

    myClosedStatus = BRepCheck_NoError;
    myEdgeFaces.Clear();
    TopTools_MapOfShape edgesLeftOut;
    TopTools_IndexedMapOfShape orientedFaces;

    // An edge internal or external to an oriented face takes no part in the
    // count, in any of its occurrences.
    for (TopExp_Explorer faces(myShape, TopAbs_FACE); faces.More(); faces.Next()) {
        if (!isOriented(faces.Current()))
            continue;
        // This needs a pass of its own, since an internal use may turn up after a forward one that
        // would by then have been indexed.
        for (TopExp_Explorer edges(faces.Current(), TopAbs_EDGE); edges.More(); edges.Next()) {
            if (!isOriented(edges.Current()))
                edgesLeftOut.Add(edges.Current());
        }
    }

    TopoDS_Shape seed;
    for (TopExp_Explorer faces(myShape, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Shape& face = faces.Current();
        if (!isOriented(face))
            continue;
        if (orientedFaces.Contains(face))
            return finish(BRepCheck_RedundantFace);
        if (seed.IsNull())
            seed = face;
        orientedFaces.Add(face);
        for (TopExp_Explorer edges(face, TopAbs_EDGE); edges.More(); edges.Next()) {
            const TopoDS_Shape& edge = edges.Current();
            if (edgesLeftOut.Contains(edge))
                continue;
            int index = myEdgeFaces.FindIndex(edge);
            if (index == 0)
                index = myEdgeFaces.Add(edge, TopTools_ListOfShape());
            // The face goes in once per use, so a cylinder's seam, met twice in one face, gets two
            // entries and counts as closed.
            myEdgeFaces(index).Append(face);
        }
    }

    myNbOrientedFaces = orientedFaces.Extent();
    // Minimum walked over all faces and edges. With the unoriented ones gone, a shell it found
    // connected can fall apart here. The count is saved first because the map is reused for the
    // walk.
    if (myNbOrientedFaces >= 2) {
        orientedFaces.Clear();
        propagateFaces(myEdgeFaces, seed, orientedFaces);
        if (orientedFaces.Extent() != myNbOrientedFaces)
            return finish(BRepCheck_NotConnected);
    }

    // The connected-set count depends only on the shell: compute it once.
    int nbConnectedSets = -1;
    // Two uses pass. One use is a gap unless the edge is degenerated. More than two are accepted
    // only while NbConnectedSet gives at most one set: two closed boxes joined along one edge give
    // it four uses and two sets, hence InvalidMultiConnexity.
    for (int index = 1; index <= myEdgeFaces.Extent(); ++index) {
        const int n = myEdgeFaces(index).Extent();
        if (n == 0 || n > 2) {
            if (nbConnectedSets < 0) {
                TopTools_ListOfShape sets;
                nbConnectedSets = NbConnectedSet(sets);
            }
            if (nbConnectedSets > 1)
                return finish(BRepCheck_InvalidMultiConnexity);
        } else if (n == 1) {
            if (!BRep_Tool::Degenerated(TopoDS::Edge(myEdgeFaces.FindKey(index))))
                return finish(BRepCheck_NotClosed);
        }
    }
    return finish(BRepCheck_NoError);
}

// Cuts the shell along the edges with more than two face entries, then gathers faces from each
// side of the cuts over the remaining edges. Finished sets are appended to theSets as shells and
// its Extent is returned, so the list has to come in empty. Without such edges the result is 0.
int RuvoIndexedShell::NbConnectedSet(TopTools_ListOfShape& theSets)
{
    TopTools_IndexedDataMapOfShapeListOfShape ancestors;
    TopExp::MapShapesAndAncestors(myShape, TopAbs_EDGE, TopAbs_FACE, ancestors);

    TopTools_MapOfShape remaining;
    for (TopExp_Explorer faces(myShape, TopAbs_FACE); faces.More(); faces.Next())
        remaining.Add(faces.Current());

    TopTools_MapOfShape multiEdges;
    TopTools_MapOfShape unorientedEdges;
    for (int index = 1; index <= ancestors.Extent(); ++index) {
        const TopoDS_Edge& edge = TopoDS::Edge(ancestors.FindKey(index));
        if (ancestors(index).Extent() > 2)
            multiEdges.Add(edge);
        if (!isOriented(edge))
            unorientedEdges.Add(edge);
    }

    TopoDS_Builder builder;
    TopoDS_Shell current;
    builder.MakeShell(current);
    for (TopTools_MapOfShape::Iterator multi(multiEdges); multi.More(); multi.Next()) {
        if (unorientedEdges.Contains(multi.Key()))
            continue;
        for (TopTools_ListOfShape::Iterator seeds(ancestors.FindFromKey(multi.Key())); seeds.More();
             seeds.Next()) {
            if (!remaining.Contains(seeds.Value()))
                continue;
            TopoDS_Shape face = seeds.Value();
            builder.Add(current, face);
            remaining.Remove(face);
            // The set that takes the last face is never counted.
            if (remaining.IsEmpty())
                return theSets.Extent();

            TopTools_ListOfShape queue;
            queue.Append(face);
            while (!queue.IsEmpty() && !remaining.IsEmpty()) {
                const TopoDS_Shape front = queue.First();
                queue.RemoveFirst();
                for (TopExp_Explorer edges(front, TopAbs_EDGE); edges.More() && !remaining.IsEmpty();
                     edges.Next()) {
                    // Not crossing these edges is what keeps the sets apart.
                    if (multiEdges.Contains(edges.Current()))
                        continue;
                    for (TopTools_ListOfShape::Iterator it(ancestors.FindFromKey(edges.Current()));
                         it.More() && !remaining.IsEmpty(); it.Next()) {
                        if (!remaining.Contains(it.Value()))
                            continue;
                        builder.Add(current, it.Value());
                        remaining.Remove(it.Value());
                        if (!remaining.IsEmpty())
                            queue.Append(it.Value());
                    }
                }
            }

            // Also reached when the walk above took the last face, so that set is counted: two
            // boxes sharing an edge leave 6 of 12 faces after the first set and none after the
            // second, and the result is 2.
            current.Closed(BRep_Tool::IsClosed(current));
            theSets.Append(current);
            current.Nullify();
            // The appended shell shares its TShape with current, so the next set needs a new one,
            // or its faces would join the stored set.
            builder.MakeShell(current);
            if (remaining.IsEmpty())
                return theSets.Extent();
        }
    }
    return theSets.Extent();
}

void RuvoIndexedShell::InContext(const TopoDS_Shape& theContext)
{
    const Handle(BRepCheck_HListOfStatus) list = ruvo::bindContextList(myMap, myMutex.get(), theContext);
    if (list.IsNull())
        return;
    BRepCheck_ListOfStatus& statuses = *list;

    TopExp_Explorer shells(theContext, TopAbs_SHELL);
    for (; shells.More(); shells.Next()) {
        if (shells.Current().IsSame(myShape))
            break;
    }
    if (!shells.More()) {
        BRepCheck::Add(statuses, BRepCheck_SubshapeNotInShape);
        return;
    }

    // Both run without update, so their findings enter this context's list and not the shell's
    // own.
    if (theContext.ShapeType() == TopAbs_SOLID) {
        const BRepCheck_Status closed = Closed(false);
        if (closed != BRepCheck_NoError)
            BRepCheck::Add(statuses, closed);
        else if (!IsUnorientable())
            BRepCheck::Add(statuses, Orientation(false));
    }

    if (statuses.IsEmpty())
        statuses.Append(BRepCheck_NoError);
}
