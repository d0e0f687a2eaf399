/*
 * Compares what two analyzers recorded for the same shape and puts the first mismatch into words.
 * The shape is flattened into a list of distinct oriented sub-shapes, and for each one the check
 * objects of both sides are fetched and their status lists read as plain integers. The comparison
 * goes from coarse to fine: registration, presence of a check object, own list, list per context,
 * number of contexts. It stops at the first difference, so later ones stay unreported until that
 * one is gone.
 */
#include "status_lists.h"

#include "occt_checks/ruvo_indexed_analyzer.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <NCollection_Map.hxx>
#include <TopTools_OrientedShapeMapHasher.hxx>
#include <TopoDS_Iterator.hxx>

#include <sstream>

// Reads the check objects the analyzer keeps to itself.
class RuvoIndexedAnalyzerProbe
{
public:
    static const Handle(BRepCheck_Result)* result(const RuvoIndexedAnalyzer& theAnalyzer,
                                                 const TopoDS_Shape& theShape)
    {
        // Seek gives a null pointer when the shape has no entry, which is not the same as an entry
        // holding a null handle; firstStatusDifference reports the two cases apart.
        return theAnalyzer.myMap.Seek(theShape);
    }
};

namespace ruvo::occt_checks_test {
namespace {

void collect(const TopoDS_Shape& theShape, NCollection_Map<TopoDS_Shape, TopTools_OrientedShapeMapHasher>& theSeen,
             std::vector<TopoDS_Shape>& theOut)
{
    // The hasher takes orientation into account, so an edge met forward in one face and reversed
    // in its neighbour is kept as two entries, while a repeat in the same orientation ends the
    // descent here.
    if (!theSeen.Add(theShape))
        return;
    // A parent goes in before its children, so index 0 is the shape itself.
    theOut.push_back(theShape);
    for (TopoDS_Iterator it(theShape); it.More(); it.Next())
        collect(it.Value(), theSeen, theOut);
}

std::vector<int> values(const BRepCheck_ListOfStatus& theList)
{
    std::vector<int> out;
    for (BRepCheck_ListOfStatus::Iterator it(theList); it.More(); it.Next())
        out.push_back(static_cast<int>(it.Value()));
    return out;
}

std::string words(const std::vector<int>& theList)
{
    std::ostringstream out;
    out << '[';
    for (size_t i = 0; i < theList.size(); ++i)
        out << (i ? " " : "") << theList[i];
    out << ']';
    return out.str();
}

const char* typeName(TopAbs_ShapeEnum theType)
{
    // Indexed by the enum value, so the order must follow TopAbs_ShapeEnum, from TopAbs_COMPOUND
    // at 0 to TopAbs_SHAPE at 8.
    static const char* names[] = {"compound", "compsolid", "solid", "shell", "face", "wire", "edge", "vertex", "shape"};
    return names[theType];
}

} // namespace

std::vector<TopoDS_Shape> registeredShapes(const TopoDS_Shape& theShape)
{
    NCollection_Map<TopoDS_Shape, TopTools_OrientedShapeMapHasher> seen;
    std::vector<TopoDS_Shape> shapes;
    collect(theShape, seen, shapes);
    return shapes;
}

std::string firstStatusDifference(const RuvoIndexedAnalyzer& theIndexed, const BRepCheck_Analyzer& theReference,
                                  const TopoDS_Shape& theShape)
{
    const std::vector<TopoDS_Shape> shapes = registeredShapes(theShape);
    for (size_t index = 0; index < shapes.size(); ++index) {
        const TopoDS_Shape& sub = shapes[index];
        std::ostringstream where;
        where << typeName(sub.ShapeType()) << " #" << index << ": ";
        const Handle(BRepCheck_Result)* ours = RuvoIndexedAnalyzerProbe::result(theIndexed, sub);
        if (ours == nullptr)
            return where.str() + "not registered by the indexed analyzer";
        const Handle(BRepCheck_Result)& theirs = theReference.Result(sub);
        if (ours->IsNull() != theirs.IsNull())
            return where.str() + "a check object on one side only";
        if (theirs.IsNull())
            continue;

        // The context iterator passes over the shape's own list.
        const std::vector<int> ownMine = values((*ours)->Status());
        const std::vector<int> ownTheirs = values(theirs->Status());
        if (ownMine != ownTheirs)
            return where.str() + "own list: indexed " + words(ownMine) + ", BRepCheck " + words(ownTheirs);

        // The loop below shows only that the reference's contexts exist on our side too; a surplus
        // list of ours comes to light only through the two counts.
        int theirContexts = 0;
        // The iteration position lives in the check object itself, and StatusOnShape() without an
        // argument reads the list at that position.
        for (theirs->InitContextIterator(); theirs->MoreShapeInContext(); theirs->NextShapeInContext()) {
            ++theirContexts;
            const TopoDS_Shape& context = theirs->ContextualShape();
            const std::string what = context.IsSame(sub) ? "own list" : std::string("list in ") + typeName(context.ShapeType());
            if (!(*ours)->IsStatusOnShape(context))
                return where.str() + "no " + what + " in the indexed analyzer";
            // Vectors are compared element by element, so the same statuses in another order count
            // as a difference.
            const std::vector<int> mine = values((*ours)->StatusOnShape(context));
            const std::vector<int> reference = values(theirs->StatusOnShape());
            if (mine != reference)
                return where.str() + what + ": indexed " + words(mine) + ", BRepCheck " + words(reference);
        }
        int ourContexts = 0;
        for ((*ours)->InitContextIterator(); (*ours)->MoreShapeInContext(); (*ours)->NextShapeInContext())
            ++ourContexts;
        if (ourContexts != theirContexts)
            return where.str() + "indexed analyzer has " + std::to_string(ourContexts) + " lists, BRepCheck "
                + std::to_string(theirContexts);
    }
    return {};
}

} // namespace ruvo::occt_checks_test
