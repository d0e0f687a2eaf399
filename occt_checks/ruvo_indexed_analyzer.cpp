/*
 * Checks a shape and its sub-shapes with at most one check object per registered shape. Init
 * indexes which faces hold each edge and vertex, Put walks down the shape filling myMap, and
 * Perform spreads the entries over batches that RuvoIndexedRunner works through, in parallel if
 * asked. Findings are kept as status lists inside the check objects, keyed by the shape in whose
 * context they arose. IsValid only reads those lists, so Init must have run on a shape containing
 * the one asked about. The face filter and the exact and parallel switches are read during Init.
 */
#include "occt_checks/ruvo_indexed_analyzer.h"

#include "occt_checks/ruvo_indexed_edge.h"
#include "occt_checks/ruvo_indexed_face.h"
#include "occt_checks/ruvo_indexed_shell.h"
#include "occt_checks/ruvo_indexed_vertex.h"
#include "occt_checks/ruvo_indexed_wire.h"

#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Solid.hxx>
#include <NCollection_Array1.hxx>
#include <OSD_Parallel.hxx>
#include <OSD_ThreadPool.hxx>
#include <Standard_Failure.hxx>
#include <Standard_NullObject.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using ResultIndex = NCollection_IndexedDataMap<TopoDS_Shape, Handle(BRepCheck_Result)>;
using Batches = NCollection_Array1<NCollection_Array1<TopoDS_Shape>>;

bool listHolds(const BRepCheck_ListOfStatus& theList, BRepCheck_Status theStatus)
{
    for (BRepCheck_ListOfStatus::Iterator it(theList); it.More(); it.Next()) {
        if (it.Value() == theStatus)
            return true;
    }
    return false;
}

bool listHoldsDefect(const BRepCheck_ListOfStatus& theList)
{
    for (BRepCheck_ListOfStatus::Iterator it(theList); it.More(); it.Next()) {
        if (it.Value() != BRepCheck_NoError)
            return true;
    }
    return false;
}

// The check pass over one batch of registered shapes: every sub-shape is put
// in the context of the shape that holds it. A failure of one step is recorded
// as BRepCheck_CheckFail and the pass goes on.
class RuvoIndexedRunner
{
public:
    RuvoIndexedRunner(const Batches& theBatches, const ResultIndex& theMap,
                      const TopTools_MapOfShape& theSkippedFaces)
        : myBatches(theBatches), myMap(theMap), mySkippedFaces(theSkippedFaces)
    {
    }

    void operator()(int theBatch) const
    {
        const NCollection_Array1<TopoDS_Shape>& batch = myBatches(theBatch);
        for (int i = batch.Lower(); i <= batch.Upper(); ++i) {
            const TopoDS_Shape& shape = batch(i);
            if (mySkippedFaces.Contains(shape))
                continue;
            const Handle(BRepCheck_Result)& result = myMap.FindFromKey(shape);
            // Vertices, wires and shells need no case of their own: they are checked in the
            // context of the edge, face or solid that holds them.
            switch (shape.ShapeType()) {
            case TopAbs_SOLID:
                checkSolid(shape, result);
                break;
            case TopAbs_FACE:
                checkFace(shape, result);
                break;
            case TopAbs_EDGE:
                checkEdge(shape, result);
                break;
            default:
                break;
            }
        }
    }

private:
    // theSub's check object checks theSub in the context of theShape.
    void inContext(const TopoDS_Shape& theShape, const Handle(BRepCheck_Result)& theResult,
                   const TopoDS_Shape& theSub, const Handle(BRepCheck_Result)& theSubResult) const
    {
        try {
            theSubResult->InContext(theShape);
        } catch (const Standard_Failure&) {
            // The failure is marked on both sides, so IsValid finds it whether it looks at the
            // holder, the sub-shape alone or the sub-shape in this context.
            if (!theResult.IsNull())
                theResult->SetFailStatus(theShape);
            if (!theSubResult.IsNull()) {
                theSubResult->SetFailStatus(theSub);
                theSubResult->SetFailStatus(theShape);
            }
        }
    }

    // As inContext, for a wire of theFace.
    void inFace(const TopoDS_Shape& theFace, const Handle(BRepCheck_Result)& theResult,
                const TopoDS_Shape& theWire, const Handle(BRepCheck_Result)& theWireResult,
                ruvo::FaceSeams& theSeams) const
    {
        try {
            // The unchecked cast relies on Put creating a RuvoIndexedWire for every wire; the edge
            // and face casts below rely on Put likewise.
            static_cast<RuvoIndexedWire*>(theWireResult.get())->InFace(TopoDS::Face(theFace), theSeams);
        } catch (const Standard_Failure&) {
            if (!theResult.IsNull())
                theResult->SetFailStatus(theFace);
            if (!theWireResult.IsNull()) {
                theWireResult->SetFailStatus(theWire);
                theWireResult->SetFailStatus(theFace);
            }
        }
    }

    void checkSolid(const TopoDS_Shape& theSolid, const Handle(BRepCheck_Result)& theResult) const
    {
        for (TopExp_Explorer shells(theSolid, TopAbs_SHELL); shells.More(); shells.Next())
            inContext(theSolid, theResult, shells.Current(), myMap.FindFromKey(shells.Current()));
    }

    void checkEdge(const TopoDS_Shape& theEdge, const Handle(BRepCheck_Result)& theResult) const
    {
        try {
            auto* edgeResult = static_cast<RuvoIndexedEdge*>(theResult.get());
            const BRepCheck_Status status = edgeResult->CheckPolygonOnTriangulation(TopoDS::Edge(theEdge));
            if (status != BRepCheck_NoError)
                edgeResult->SetStatus(status);
        } catch (const Standard_Failure&) {
            if (!theResult.IsNull())
                theResult->SetFailStatus(theEdge);
        }

        // An edge has a vertex or two: a short list beats a map.
        std::vector<TopoDS_Shape> met;
        for (TopExp_Explorer vertices(theEdge, TopAbs_VERTEX); vertices.More(); vertices.Next()) {
            const TopoDS_Shape& vertex = vertices.Current();
            // IsSame ignores orientation, so the vertex of a closed edge, met once as start and
            // once as end, is checked once.
            if (std::any_of(met.begin(), met.end(), [&](const TopoDS_Shape& v) { return v.IsSame(vertex); }))
                continue;
            met.push_back(vertex);
            inContext(theEdge, theResult, vertex, myMap.FindFromKey(vertex));
        }
    }

    // Runs in a fixed order, because later stages read what earlier ones recorded: edge statuses
    // decide whether the wires can be oriented, wire statuses can still veto it, and only then is
    // the face's orientation check made.
    void checkFace(const TopoDS_Shape& theFace, const Handle(BRepCheck_Result)& theResult) const
    {
        TopTools_MapOfShape met;
        for (TopExp_Explorer vertices(theFace, TopAbs_VERTEX); vertices.More(); vertices.Next()) {
            if (met.Add(vertices.Current()))
                inContext(theFace, theResult, vertices.Current(), myMap.FindFromKey(vertices.Current()));
        }

        // Wires are worth orienting only when every edge lies on the face.
        met.Clear();
        bool performWire = true;
        for (TopExp_Explorer edges(theFace, TopAbs_EDGE); edges.More(); edges.Next()) {
            // The set ignores orientation: a seam edge, which the wire runs through in both
            // directions, is checked against the face once.
            if (!met.Add(edges.Current()))
                continue;
            const Handle(BRepCheck_Result)& edgeResult = myMap.FindFromKey(edges.Current());
            inContext(theFace, theResult, edges.Current(), edgeResult);
            // One edge with any of these four statuses rules out orienting the wires, so once it
            // is found the statuses of later edges are not read; the edges themselves are still
            // checked.
            if (performWire && edgeResult->IsStatusOnShape(theFace)) {
                const BRepCheck_ListOfStatus& statuses = edgeResult->StatusOnShape(theFace);
                if (listHolds(statuses, BRepCheck_NoCurveOnSurface)
                    || listHolds(statuses, BRepCheck_InvalidCurveOnSurface)
                    || listHolds(statuses, BRepCheck_InvalidCurveOnClosedSurface)
                    || listHolds(statuses, BRepCheck_InvalidRange))
                    performWire = false;
            }
        }

        // The wires share one search for the face's seam edges.
        bool orientOfWires = performWire;
        ruvo::FaceSeams seams(TopoDS::Face(theFace));
        for (TopExp_Explorer wires(theFace, TopAbs_WIRE); wires.More(); wires.Next()) {
            const Handle(BRepCheck_Result)& wireResult = myMap.FindFromKey(wires.Current());
            inFace(theFace, theResult, wires.Current(), wireResult, seams);
            if (orientOfWires && wireResult->IsStatusOnShape(theFace)
                && listHoldsDefect(wireResult->StatusOnShape(theFace)))
                orientOfWires = false;
        }

        try {
            auto* faceResult = static_cast<RuvoIndexedFace*>(theResult.get());
            if (performWire && orientOfWires)
                faceResult->OrientationOfWires(Standard_True);
            else
                faceResult->SetUnorientable();
        } catch (const Standard_Failure&) {
            if (!theResult.IsNull())
                theResult->SetFailStatus(theFace);
            for (TopExp_Explorer wires(theFace, TopAbs_WIRE); wires.More(); wires.Next()) {
                const Handle(BRepCheck_Result)& wireResult = myMap.FindFromKey(wires.Current());
                if (!wireResult.IsNull()) {
                    wireResult->SetFailStatus(wires.Current());
                    wireResult->SetFailStatus(theFace);
                    theResult->SetFailStatus(wires.Current());
                }
            }
        }
    }

    const Batches& myBatches;
    const ResultIndex& myMap;
    const TopTools_MapOfShape& mySkippedFaces;
};

} // namespace

void RuvoIndexedAnalyzer::Init(const TopoDS_Shape& theShape, bool theGeomControls)
{
    if (theShape.IsNull())
        throw Standard_NullObject("RuvoIndexedAnalyzer::Init() - NULL shape");

    myShape = theShape;
    // Check objects of an earlier run were given the addresses of the ancestor maps, so they are
    // released before those maps are emptied.
    myMap.Clear();
    mySkippedFaces.Clear();

    // Both indexes are complete before the first check object exists.
    myEdgeAncestors.Clear();
    TopExp::MapShapesAndAncestors(myShape, TopAbs_EDGE, TopAbs_FACE, myEdgeAncestors);
    myVertexAncestors.Clear();
    TopExp::MapShapesAndAncestors(myShape, TopAbs_VERTEX, TopAbs_FACE, myVertexAncestors);

    Put(myShape, theGeomControls);
    Perform();
}

// Registers depth first: a solid takes index 1, its first shell 2, that shell's first face 3, so
// neighbouring shapes tend to share a batch. A shape reached again through another holder returns
// at once, without a second walk below it.
void RuvoIndexedAnalyzer::Put(const TopoDS_Shape& theShape, bool theGeomControls)
{
    if (myMap.Contains(theShape))
        return;

    // The filter is asked before a check object is made. A face it picks is entered with a null
    // one, so lookups by key still succeed, and its wires, edges and vertices are not registered
    // unless another shape holds them.
    if (theShape.ShapeType() == TopAbs_FACE && myFaceFilter && myFaceFilter(theShape)) {
        mySkippedFaces.Add(theShape);
        myMap.Add(theShape, Handle(BRepCheck_Result)());
        return;
    }

    Handle(BRepCheck_Result) result;
    switch (theShape.ShapeType()) {
    case TopAbs_VERTEX:
        result = new RuvoIndexedVertex(TopoDS::Vertex(theShape), &myVertexAncestors);
        break;
    case TopAbs_EDGE: {
        Handle(RuvoIndexedEdge) edge = new RuvoIndexedEdge(TopoDS::Edge(theShape), &myEdgeAncestors);
        edge->GeometricControls(theGeomControls);
        edge->SetExactMethod(myIsExact);
        result = edge;
        break;
    }
    case TopAbs_WIRE: {
        Handle(RuvoIndexedWire) wire = new RuvoIndexedWire(TopoDS::Wire(theShape));
        wire->GeometricControls(theGeomControls);
        result = wire;
        break;
    }
    case TopAbs_FACE: {
        Handle(RuvoIndexedFace) face = new RuvoIndexedFace(TopoDS::Face(theShape));
        face->GeometricControls(theGeomControls);
        result = face;
        break;
    }
    case TopAbs_SHELL:
        result = new RuvoIndexedShell(TopoDS::Shell(theShape));
        break;
    case TopAbs_SOLID:
        result = new BRepCheck_Solid(TopoDS::Solid(theShape));
        break;
    default:
        break;
    }
    // Compounds and other kinds without a case have no check object. The rest are told about
    // parallel runs because faces in different batches may put the same edge or vertex in context
    // at the same time.
    if (!result.IsNull())
        result->SetParallel(myIsParallel);
    myMap.Add(theShape, result);

    for (TopoDS_Iterator it(theShape); it.More(); it.Next())
        Put(it.Value(), theGeomControls);
}

void RuvoIndexedAnalyzer::Perform()
{
    const int nbEntries = myMap.Extent();
    const int nbThreads = OSD_ThreadPool::DefaultPool()->NbThreads();
    // Aims at ten batches per thread plus ten, with a batch size of at least ten. With 8 threads
    // the target is 90: 4000 entries give batches of 45, whereas 253 entries would give 3, so the
    // size is raised to 10 and the count becomes 26.
    int nbBatches = nbThreads * 10 + 10;
    int batchSize = static_cast<int>(std::ceil(static_cast<double>(nbEntries) / nbBatches));
    if (batchSize < 10) {
        batchSize = 10;
        nbBatches = static_cast<int>(std::ceil(static_cast<double>(nbEntries) / batchSize));
    }

    // Put has registered at least the shape itself, so nbBatches is 1 or more. Because the size is
    // rounded up, trailing batches can stay unused; in the 4000-entry case that is the last one,
    // whose empty range the runner's loop passes over.
    Batches batches(0, nbBatches - 1);
    for (int i = 1; i <= nbEntries; ++i) {
        const int batch = (i - 1) / batchSize;
        const int position = (i - 1) % batchSize;
        if (position == 0)
            batches(batch).Resize(0, std::min(batchSize, nbEntries - batch * batchSize) - 1,
                                  Standard_False);
        batches(batch)(position) = myMap.FindKey(i);
    }

    // The runner reads myMap from several threads without a lock, so nothing may be added to the
    // map until For returns.
    const RuvoIndexedRunner runner(batches, myMap, mySkippedFaces);
    OSD_Parallel::For(0, nbBatches, runner, !myIsParallel);
}

bool RuvoIndexedAnalyzer::IsValid(const TopoDS_Shape& theShape) const
{
    // Has to come first: the sub-shapes of a skipped face may have no entry, and FindFromKey
    // raises for a missing key.
    if (mySkippedFaces.Contains(theShape))
        return true;

    const Handle(BRepCheck_Result)& result = myMap.FindFromKey(theShape);
    if (!result.IsNull() && result->Status().First() != BRepCheck_NoError)
        return false;

    for (TopoDS_Iterator it(theShape); it.More(); it.Next()) {
        if (!IsValid(it.Value()))
            return false;
    }

    // Sub-shapes that are sound alone can still be defective here, such as an edge whose curve
    // does not fit this face, so their statuses in this context are read as well.
    switch (theShape.ShapeType()) {
    case TopAbs_EDGE:
        return ValidSub(theShape, TopAbs_VERTEX);
    case TopAbs_FACE:
        return ValidSub(theShape, TopAbs_WIRE) && ValidSub(theShape, TopAbs_EDGE)
            && ValidSub(theShape, TopAbs_VERTEX);
    case TopAbs_SOLID:
        return ValidSub(theShape, TopAbs_SHELL);
    default:
        return true;
    }
}

bool RuvoIndexedAnalyzer::ValidSub(const TopoDS_Shape& theShape, TopAbs_ShapeEnum theSubType) const
{
    for (TopExp_Explorer subs(theShape, theSubType); subs.More(); subs.Next()) {
        const Handle(BRepCheck_Result)& result = myMap.FindFromKey(subs.Current());
        // Moves the check object's own iterator to the entry for theShape; StatusOnShape without
        // an argument then reads the list at that position, so the iterator must not move in
        // between.
        for (result->InitContextIterator(); result->MoreShapeInContext(); result->NextShapeInContext()) {
            if (result->ContextualShape().IsSame(theShape))
                break;
        }
        if (!result->MoreShapeInContext())
            return true;
        if (listHoldsDefect(result->StatusOnShape()))
            return false;
    }
    return true;
}
