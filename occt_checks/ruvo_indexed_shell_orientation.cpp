// Orientation test of RuvoIndexedShell: coherence across shared edges, then,
// for a defect found with update, whether the shell could be oriented at all.
#include "occt_checks/ruvo_indexed_shell.h"

#include <BRepCheck.hxx>
#include <BRep_Tool.hxx>
#include <NCollection_DataMap.hxx>
#include <NCollection_IncAllocator.hxx>
#include <TopAbs.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

namespace {

// For every face of the shell: its edges, each with its occurrences in the face.
using OccurrenceCache =
    NCollection_DataMap<TopoDS_Shape, TopTools_IndexedDataMapOfShapeListOfShape, TopTools_ShapeMapHasher>;

// Both lookups throw on a missing key. Callers first test that the face is in orientations, which
// covers the same faces as the cache, and take the edge from an entry of myEdgeFaces that lists
// the face. The result therefore has at least one occurrence.
const TopTools_ListOfShape& edgeOccurrences(const OccurrenceCache& theCache,
                                            const TopoDS_Shape& theFace, const TopoDS_Shape& theEdge)
{
    return theCache.Find(theFace).FindFromKey(theEdge);
}

} // namespace

// Once Orientation has run, any defect it ended with counts, including one taken over from Closed
// such as NotConnected. Before that, only an UnorientableShape entry in the shell's own list does.
bool RuvoIndexedShell::IsUnorientable() const
{
    if (myOrientationDone)
        return myOrientationStatus != BRepCheck_NoError;
    Handle(BRepCheck_HListOfStatus) list = ownStatusList();
    for (BRepCheck_ListOfStatus::Iterator it(*list); it.More(); it.Next()) {
        if (it.Value() == BRepCheck_UnorientableShape)
            return true;
    }
    return false;
}

// Runs Closed first, since that fills myEdgeFaces, then compares the directions in which faces use
// each indexed edge. Without update the first defect is returned at once. With update, a bad edge
// also starts a walk that tries to flip faces into agreement. Flips change only the local
// orientations map, not the shell.
BRepCheck_Status RuvoIndexedShell::Orientation(bool theUpdate)
{
    Handle(BRepCheck_HListOfStatus) list = ownStatusList();
    BRepCheck_ListOfStatus& statuses = *list;

    if (myOrientationDone) {
        if (theUpdate)
            BRepCheck::Add(statuses, myOrientationStatus);
        return myOrientationStatus;
    }
    myOrientationDone = true;

    const auto finish = [&](BRepCheck_Status status) {
        myOrientationStatus = status;
        if (theUpdate)
            BRepCheck::Add(statuses, myOrientationStatus);
        return myOrientationStatus;
    };

    // An open shell is still tested for orientation.
    myOrientationStatus = Closed(false);
    // With any other status Closed may have stopped before its index was complete, so no edge is
    // compared.
    if (myOrientationStatus != BRepCheck_NoError && myOrientationStatus != BRepCheck_NotClosed)
        return finish(myOrientationStatus);
    myOrientationStatus = BRepCheck_NoError;

    // Keys match whatever their orientation, so a face taken from any list finds its entry. The
    // values start as the faces stand in the shell, and the walk at the end may flip them.
    TopTools_DataMapOfShapeInteger orientations;
    for (TopExp_Explorer faces(myShape, TopAbs_FACE); faces.More(); faces.Next()) {
        if (!orientations.Bind(faces.Current(), faces.Current().Orientation())) {
            myOrientationStatus = BRepCheck_RedundantFace;
            if (!theUpdate)
                return myOrientationStatus;
            BRepCheck::Add(statuses, myOrientationStatus);
        }
    }
    const auto recorded = [&](const TopoDS_Shape& face) {
        return static_cast<TopAbs_Orientation>(orientations.Find(face));
    };

    // One arena for the many small maps and lists of the cache, freed at once.
    const Handle(NCollection_IncAllocator) arena = new NCollection_IncAllocator();
    OccurrenceCache cache(orientations.Extent(), arena);
    for (TopExp_Explorer faces(myShape, TopAbs_FACE); faces.More(); faces.Next()) {
        TopoDS_Face face = TopoDS::Face(faces.Current());
        if (cache.IsBound(face))
            continue;
        face.Orientation(recorded(face));
        TopTools_IndexedDataMapOfShapeListOfShape& index =
            *cache.Bound(face, TopTools_IndexedDataMapOfShapeListOfShape(1, arena));
        // The explorer combines the face's orientation with the edge's: a forward edge in a
        // reversed face is stored as REVERSED. Directions from different faces can therefore be
        // compared directly.
        for (TopExp_Explorer edges(face, TopAbs_EDGE); edges.More(); edges.Next()) {
            int i = index.FindIndex(edges.Current());
            if (i == 0)
                i = index.Add(edges.Current(), TopTools_ListOfShape(arena));
            index(i).Append(edges.Current());
        }
    }

    // Coherence: across every shared edge the faces use it in opposite directions.
    TopoDS_Face reference;
    const int nbEdges = myEdgeFaces.Extent();
    for (int i = 1; i <= nbEdges; ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(myEdgeFaces.FindKey(i));
        if (BRep_Tool::Degenerated(edge))
            continue;
        const TopTools_ListOfShape& faces = myEdgeFaces(i);
        bool badlyShared = false;

        if (faces.Extent() <= 2) {
            TopTools_ListOfShape::Iterator it(faces);
            // Declared outside the loop because the walk below starts from the last face set here.
            // It stays null if the edges up to the bad one are all degenerated or used more than
            // twice, and then there is no walk.
            reference = TopoDS::Face(it.Value());
            if (!orientations.IsBound(reference))
                return finish(BRepCheck_SubshapeNotInShape);
            it.Next();
            if (!it.More() || it.Value().IsSame(reference))
                continue; // a free edge or a seam
            const TopAbs_Orientation direction =
                edgeOccurrences(cache, reference, edge).First().Orientation();
            const TopoDS_Face second = TopoDS::Face(it.Value());
            if (!orientations.IsBound(second))
                return finish(BRepCheck_SubshapeNotInShape);
            const TopTools_ListOfShape& occurrences = edgeOccurrences(cache, second, edge);
            TopTools_ListOfShape::Iterator occurrence(occurrences);
            // FORWARD in both faces is a defect, while FORWARD against REVERSED passes.
            if (occurrence.Value().Orientation() == direction) {
                occurrence.Next();
                badlyShared = !occurrence.More() || occurrence.Value().Orientation() == direction;
            }
        } else {
            int nbForward = 0;
            int nbReversed = 0;
            TopTools_MapOfShape seen;
            for (TopTools_ListOfShape::Iterator it(faces); it.More(); it.Next()) {
                const TopoDS_Face face = TopoDS::Face(it.Value());
                if (!orientations.IsBound(face))
                    return finish(BRepCheck_SubshapeNotInShape);
                TopTools_ListOfShape::Iterator occurrence(edgeOccurrences(cache, face, edge));
                // A face listed twice here uses the edge twice: count its second use.
                if (seen.Contains(face))
                    occurrence.Next();
                if (occurrence.Value().Orientation() == TopAbs_FORWARD)
                    ++nbForward;
                else
                    ++nbReversed;
                seen.Add(face);
            }
            // Uses must pair off: two forward and two reversed pass, while an odd number, such as
            // three, cannot.
            badlyShared = nbForward != nbReversed;
        }

        if (badlyShared) {
            myOrientationStatus = BRepCheck_BadOrientationOfSubshape;
            if (!theUpdate)
                return myOrientationStatus;
            BRepCheck::Add(statuses, myOrientationStatus);
            break;
        }
    }

    // Could reversing faces make the shell coherent? A one-sided band cannot:
    // the walk comes back to a face it has already met, in the wrong direction.
    if (myOrientationStatus == BRepCheck_BadOrientationOfSubshape && nbEdges > 0
        && !reference.IsNull()) {
        // A face's entry in orientations may change only until the face joins met. After that it
        // is settled, and neighbours are measured against it.
        TopTools_MapOfShape met;
        TopTools_ListOfShape queue;
        queue.Append(reference);
        while (!queue.IsEmpty()) {
            TopoDS_Face face = TopoDS::Face(queue.First());
            queue.RemoveFirst();
            if (!orientations.IsBound(face))
                return finish(BRepCheck_SubshapeNotInShape);
            // A queued face carries its orientation from before a flip. The recorded one is
            // applied so that its edges come out in the flipped direction.
            face.Orientation(recorded(face));
            met.Add(face);

            for (TopExp_Explorer edges(face, TopAbs_EDGE); edges.More(); edges.Next()) {
                const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
                const TopAbs_Orientation direction = edge.Orientation();
                const TopTools_ListOfShape& neighbours = myEdgeFaces.ChangeFromKey(edge);
                TopTools_ListOfShape::Iterator it(neighbours);
                TopoDS_Face neighbour = TopoDS::Face(it.Value());
                // One neighbour is looked at per edge: the first entry, or the second when the
                // first is this face.
                if (neighbour.IsSame(face)) {
                    it.Next();
                    if (!it.More())
                        continue; // a free edge
                    neighbour = TopoDS::Face(it.Value());
                }
                if (!orientations.IsBound(neighbour))
                    return finish(BRepCheck_SubshapeNotInShape);

                const TopAbs_Orientation orientation = recorded(neighbour);
                neighbour.Orientation(orientation);
                // Explored afresh because the cache keeps the directions from before any flip.
                TopExp_Explorer neighbourEdges(neighbour, TopAbs_EDGE);
                for (; neighbourEdges.More(); neighbourEdges.Next()) {
                    if (neighbourEdges.Current().IsSame(edge))
                        break;
                }
                if (neighbourEdges.Current().Orientation() == direction) {
                    if (met.Contains(neighbour))
                        return finish(BRepCheck_UnorientableShape);
                    // If both faces use the edge FORWARD and the neighbour is recorded FORWARD, it
                    // becomes REVERSED. When its turn comes the edge reads REVERSED there, and the
                    // pair agrees.
                    orientations(neighbour) = TopAbs::Reverse(orientation);
                }
                // Add returns true only on first insertion, so a face is queued once and the walk
                // ends.
                if (met.Add(neighbour))
                    queue.Append(neighbour);
            }
        }
    }

    // A walk without conflict leaves BadOrientationOfSubshape standing, and Add does not list it a
    // second time.
    return finish(myOrientationStatus);
}
