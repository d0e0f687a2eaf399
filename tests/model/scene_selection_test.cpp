/*
 * Drives SelectionManager over hand-made entity lists and compares the items it returns. An item
 * is an id, a kind and an index: kind 0 is the whole object, 1 a face, 2 an edge and 3 a vertex,
 * with sub-shape indices counted from 1 in the shape's OpenCASCADE maps. The manager holds the
 * items and the edit context while the caller passes the entity list in, so items can outlive the
 * geometry they name. Neighbour expansion is tested on its own and also supplies selections for
 * the resolving and partitioning tests.
 */
#include "model/document/selection_manager.h"

#include "geometry/exact/brep_payload.h"
#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <Standard_OutOfRange.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

namespace ruvo {
namespace {

using scene_test::box;
using scene_test::entity;
using scene_test::errorOf;

Entity line(const QString& id)
{
    return entity(id, EntityKind::Line);
}

// One object holding two boxes that do not touch.
Entity twoBoxes(const QString& id)
{
    // The boxes span x 0 to 100 and 500 to 600. The compound keeps them as two direct children,
    // which secondSolid relies on.
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    builder.Add(compound, BRepPrimAPI_MakeBox(100, 100, 100).Shape());
    builder.Add(compound, BRepPrimAPI_MakeBox(gp_Pnt(500, 0, 0), 100, 100, 100).Shape());
    Entity e = entity(id, EntityKind::Brep);
    e.geometryData = writeBrep(compound);
    return e;
}

std::vector<SelectionItem> items(const QString& id, int kind, std::initializer_list<int> indices)
{
    std::vector<SelectionItem> result;
    for (int index : indices)
        result.push_back({id, kind, index});
    return result;
}

std::vector<SelectionItem> concat(std::vector<SelectionItem> a, const std::vector<SelectionItem>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Indices of the faces and edges of the second solid in the object's maps.
std::pair<std::vector<int>, std::vector<int>> secondSolid(const std::vector<Entity>& list, const Entity& e)
{
    // Selection indices refer to the maps of the whole shape, so the second box's own faces and
    // edges are looked up there. The maps ignore orientation, so an edge shared by two faces
    // counts once: 12 edges per box, not 24.
    const TopoDS_Shape shape = selectionWorldShape(list, e);
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    // The iterator visits the direct children and applies the parent's placement to them, which
    // lets FindIndex match them. One Next skips the first box, so the shape must have two
    // children.
    TopoDS_Iterator it(shape);
    it.Next();
    TopTools_IndexedMapOfShape ownFaces;
    TopTools_IndexedMapOfShape ownEdges;
    TopExp::MapShapes(it.Value(), TopAbs_FACE, ownFaces);
    TopExp::MapShapes(it.Value(), TopAbs_EDGE, ownEdges);
    std::vector<int> f;
    std::vector<int> ed;
    for (int i = 1; i <= ownFaces.Extent(); ++i)
        f.push_back(faces.FindIndex(ownFaces(i)));
    for (int i = 1; i <= ownEdges.Extent(); ++i)
        ed.push_back(edges.FindIndex(ownEdges(i)));
    return {f, ed};
}

TEST(Selection, SelectReplacesOrToggles)
{
    SelectionManager selection;
    for (int i = 1; i <= 5; ++i)
        selection.select({"A", 1, i}, true);
    selection.select({"B", 0, 0}, false);
    EXPECT_EQ(selection.items, items("B", 0, {0}));
    // Traced from B alone: faces 3 and 4 of A are added, 4 goes again, C is added and B is toggled
    // off, leaving face 3 and C in the order they were picked.
    selection.select({"A", 1, 3}, true);
    selection.select({"A", 1, 4}, true);
    selection.select({"A", 1, 4}, true); // toggled off again
    selection.select({"C", 0, 0}, true);
    selection.select({"B", 0, 0}, true);
    EXPECT_EQ(selection.items, concat(items("A", 1, {3}), items("C", 0, {0})));
    // An empty id leaves the list alone when toggling and clears it when replacing.
    selection.select({"", 0, 0}, true);
    EXPECT_EQ(selection.items.size(), 2u);
    selection.select({"", 0, 0}, false);
    EXPECT_TRUE(selection.items.empty());
}

TEST(Selection, SelectedIdsInFirstOccurrenceOrder)
{
    SelectionManager selection;
    selection.items = {{"A", 1, 1}, {"B", 0, 0}, {"A", 1, 2}};
    EXPECT_EQ(selection.selectedIds(), (QList<QString>{"A", "B"}));
    EXPECT_TRUE(selection.contains("B"));
    EXPECT_FALSE(selection.contains("C"));
}

TEST(Selection, RemoveMissingFollowsTheEditContext)
{
    std::vector<Entity> list{entity("G", EntityKind::Group), box("inner", "G"), box("root")};
    SelectionManager selection;
    selection.items = {{"inner", 1, 1}, {"inner", 0, 0}, {"gone", 0, 0}, {"root", 1, 2}};
    // At top level a face of inner is dropped because inner lies in G, while inner as a whole
    // object stays. With G open both stay, and root goes because it lies outside the context.
    SelectionManager atTop = selection;
    atTop.removeMissing(list);
    EXPECT_EQ(atTop.items, (std::vector<SelectionItem>{{"inner", 0, 0}, {"root", 1, 2}}));

    SelectionManager inGroup = selection;
    inGroup.editContext = "G";
    inGroup.removeMissing(list);
    EXPECT_EQ(inGroup.items, (std::vector<SelectionItem>{{"inner", 1, 1}, {"inner", 0, 0}}));

    // With the group gone the context falls back to the top level and the items are filtered by
    // that, so the result equals that of atTop.
    list.erase(list.begin()); // the open group itself is deleted
    inGroup = selection;
    inGroup.editContext = "G";
    inGroup.removeMissing(list);
    EXPECT_TRUE(inGroup.editContext.isEmpty());
    EXPECT_EQ(inGroup.items, (std::vector<SelectionItem>{{"inner", 0, 0}, {"root", 1, 2}}));
}

TEST(Selection, ResolutionReducesToWholeObjectsAndOwners)
{
    const std::vector<Entity> list{box("A"), box("B"), line("L")};
    struct Case {
        const char* name;
        std::vector<SelectionItem> selected;
        std::vector<SelectionItem> resolved;
        std::vector<SelectionItem> forErase;
    };
    // A box has 6 faces and 12 edges, and selecting all 18 collapses to one whole-object item.
    // With five faces, each edge still borders at least one of them, so resolved drops the edges
    // while the erase variant keeps them.
    const auto allEdges = items("A", 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::vector<Case> cases = {
        {"whole item wins", {{"A", 1, 2}, {"A", 0, 0}}, {{"A", 0, 0}}, {{"A", 0, 0}}},
        {"every face and edge", concat(items("A", 1, {1, 2, 3, 4, 5, 6}), allEdges), {{"A", 0, 0}}, {{"A", 0, 0}}},
        {"five faces and every edge", concat(items("A", 1, {1, 2, 3, 4, 5}), allEdges),
         items("A", 1, {1, 2, 3, 4, 5}), concat(items("A", 1, {1, 2, 3, 4, 5}), allEdges)},
        {"edge-only shape never collapses", items("L", 2, {1}), items("L", 2, {1}), items("L", 2, {1})},
        {"objects in first-selection order", {{"B", 1, 1}, {"A", 2, 4}, {"B", 1, 2}},
         {{"B", 1, 1}, {"B", 1, 2}, {"A", 2, 4}}, {{"B", 1, 1}, {"B", 1, 2}, {"A", 2, 4}}},
        {"deleted object skipped", {{"gone", 1, 1}, {"B", 0, 0}}, {{"B", 0, 0}}, {{"B", 0, 0}}},
    };
    for (const Case& c : cases) {
        SelectionManager selection;
        selection.items = c.selected;
        EXPECT_EQ(selection.resolved(list), c.resolved) << c.name;
        EXPECT_EQ(selection.resolvedForErase(list), c.forErase) << c.name;
    }
}

TEST(Selection, FaceSwallowsItsEdgesExceptForErase)
{
    const std::vector<Entity> list{box("A")};
    // The starting face leads the result and its edges follow, so face[0] is the face and face[1]
    // one of its edges.
    const std::vector<SelectionItem> face = SelectionManager{{{"A", 1, 1}}, {}, 0}.connectedItems(list, {"A", 1, 1}, false);
    ASSERT_EQ(face.size(), 5u); // the face and its four edges
    SelectionManager selection;
    selection.items = {face[0], face[1]};
    EXPECT_EQ(selection.resolved(list), (std::vector<SelectionItem>{face[0]}));
    EXPECT_EQ(selection.resolvedForErase(list), (std::vector<SelectionItem>{face[0], face[1]}));

    // An edge swallows its end vertex in both variants.
    const std::vector<SelectionItem> corner =
        SelectionManager{}.connectedItems(list, {"A", 3, 1}, false); // faces then edges at vertex 1
    selection.items = {corner.back(), {"A", 3, 1}};
    EXPECT_EQ(selection.resolved(list), (std::vector<SelectionItem>{corner.back()}));
    EXPECT_EQ(selection.resolvedForErase(list), (std::vector<SelectionItem>{corner.back()}));
}

TEST(Selection, StaleIndicesAreRefused)
{
    const std::vector<Entity> list{box("A"), entity("G", EntityKind::Group)};
    // Indices start at 1, so 0 is as wrong as 13 on 12 edges or 7 on 6 faces, and a group has no
    // sub-shapes. The valid face in front shows that one bad item refuses the whole call.
    for (const SelectionItem& item : std::vector<SelectionItem>{{"A", 2, 0}, {"A", 2, 13}, {"A", 1, 7}, {"G", 1, 1}}) {
        SelectionManager selection;
        selection.items = {{"A", 1, 1}, item};
        EXPECT_EQ(errorOf([&] { selection.resolved(list); }), "Selected geometry reference is no longer valid")
            << item.kind << " " << item.index;
    }
}

TEST(ConnectedItems, NeighboursOfABoxSubShape)
{
    const std::vector<Entity> list{box("A")};
    const SelectionManager selection;
    // Faces are counted in first and other kinds in second, so a returned vertex would show up as
    // an extra edge.
    auto kinds = [](const std::vector<SelectionItem>& result) {
        std::pair<int, int> count;
        for (const SelectionItem& item : result)
            (item.kind == 1 ? count.first : count.second)++;
        return count;
    };
    // A face brings its 4 edges, an edge its 2 faces, and a vertex the 3 faces and 3 edges that
    // meet there, without the vertex itself.
    EXPECT_EQ(kinds(selection.connectedItems(list, {"A", 1, 1}, false)), std::make_pair(1, 4));
    EXPECT_EQ(kinds(selection.connectedItems(list, {"A", 2, 1}, false)), std::make_pair(2, 1));
    EXPECT_EQ(kinds(selection.connectedItems(list, {"A", 3, 1}, false)), std::make_pair(3, 3));
    for (int kind : {1, 2, 3})
        EXPECT_EQ(kinds(selection.connectedItems(list, {"A", kind, 1}, true)), std::make_pair(6, 12));

    // The start item leads and the rest follow by index, so the sort check skips the first
    // element.
    const std::vector<SelectionItem> face = selection.connectedItems(list, {"A", 1, 1}, false);
    EXPECT_EQ(face.front(), (SelectionItem{"A", 1, 1}));
    EXPECT_TRUE(std::is_sorted(face.begin() + 1, face.end(),
                               [](const SelectionItem& a, const SelectionItem& b) { return a.index < b.index; }));
}

TEST(ConnectedItems, ExpansionStaysInsideOneSolid)
{
    const std::vector<Entity> list{twoBoxes("T")};
    const auto [faces, edges] = secondSolid(list, list[0]);
    // The walk starts on the second box and must collect its 6 faces and 12 edges, 18 items,
    // without reaching the first box, which shares no edge with it.
    const std::vector<SelectionItem> result = SelectionManager{}.connectedItems(list, {"T", 1, faces[0]}, true);
    ASSERT_EQ(result.size(), 18u);
    for (const SelectionItem& item : result) {
        // Face and edge numbers overlap, so an index is looked up in the list for its own kind.
        const auto& own = item.kind == 1 ? faces : edges;
        EXPECT_NE(std::find(own.begin(), own.end(), item.index), own.end());
    }
}

TEST(ConnectedItems, EmptyOutsideTheContextOrForBadItems)
{
    const std::vector<Entity> list{entity("G", EntityKind::Group), box("inner", "G"), box("A")};
    const SelectionManager selection;
    // Unlike resolved, which throws on a bad index, expansion answers with an empty list: here for
    // an object outside the open context, a group, a whole-object item, face 7 of 6 and an unknown
    // id.
    EXPECT_TRUE(selection.connectedItems(list, {"inner", 1, 1}, false).empty());
    EXPECT_TRUE(selection.connectedItems(list, {"G", 1, 1}, false).empty());
    EXPECT_TRUE(selection.connectedItems(list, {"A", 0, 0}, false).empty());
    EXPECT_TRUE(selection.connectedItems(list, {"A", 1, 7}, false).empty());
    EXPECT_TRUE(selection.connectedItems(list, {"missing", 1, 1}, false).empty());
    SelectionManager inGroup;
    inGroup.editContext = "G";
    EXPECT_EQ(inGroup.connectedItems(list, {"inner", 1, 1}, false).size(), 5u);
}

TEST(ConnectedPartition, SeparatesASelectedSolid)
{
    const std::vector<Entity> list{twoBoxes("T")};
    const auto [faces, edges] = secondSolid(list, list[0]);
    SelectionManager selection;
    for (int f : faces)
        selection.items.push_back({"T", 1, f});
    for (int e : edges)
        selection.items.push_back({"T", 2, e});
    // The result pairs the selected piece with the remainder. It exists here because the selected
    // faces and edges share nothing with the other box.
    const auto split = selection.connectedPartition(list, "T");
    ASSERT_TRUE(split.has_value());
    TopTools_IndexedMapOfShape pieceFaces;
    TopTools_IndexedMapOfShape restFaces;
    TopExp::MapShapes(split->first, TopAbs_FACE, pieceFaces);
    TopExp::MapShapes(split->second, TopAbs_FACE, restFaces);
    EXPECT_EQ(pieceFaces.Extent(), 6);
    EXPECT_EQ(restFaces.Extent(), 6);

    // Everything selected: the whole shape and no remainder.
    SelectionManager all;
    for (int f = 1; f <= 12; ++f)
        all.items.push_back({"T", 1, f});
    for (int e = 1; e <= 24; ++e)
        all.items.push_back({"T", 2, e});
    const auto whole = all.connectedPartition(list, "T");
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->second.IsNull());
    TopTools_IndexedMapOfShape wholeFaces;
    TopExp::MapShapes(whole->first, TopAbs_FACE, wholeFaces);
    EXPECT_EQ(wholeFaces.Extent(), 12);
}

TEST(ConnectedPartition, NoValueForPiecesThatTouchTheRest)
{
    const std::vector<Entity> list{box("A")};
    SelectionManager faceOnly;
    faceOnly.items = {{"A", 1, 1}};
    EXPECT_FALSE(faceOnly.connectedPartition(list, "A").has_value());

    SelectionManager faceAndEdges;
    // The face's edges also border its unselected neighbours, so adding them does not make the
    // piece separate.
    faceAndEdges.items = SelectionManager{}.connectedItems(list, {"A", 1, 1}, false);
    EXPECT_FALSE(faceAndEdges.connectedPartition(list, "A").has_value());

    // Adding a whole-object item yields no value either, and nor does an empty selection.
    faceAndEdges.items.push_back({"A", 0, 0});
    EXPECT_FALSE(faceAndEdges.connectedPartition(list, "A").has_value());
    EXPECT_FALSE(SelectionManager{}.connectedPartition(list, "A").has_value());
}

TEST(ConnectedPartition, BadIndicesAreReported)
{
    const std::vector<Entity> list{box("A")};
    SelectionManager vertex;
    // A box has 8 vertices, 12 edges and 6 faces, so 99 is out of range for each kind tried here.
    vertex.items = {{"A", 2, 1}, {"A", 3, 99}};
    EXPECT_EQ(errorOf([&] { vertex.connectedPartition(list, "A"); }), "Invalid selected vertex");
    SelectionManager face;
    face.items = {{"A", 2, 1}, {"A", 1, 99}};
    EXPECT_EQ(errorOf([&] { face.connectedPartition(list, "A"); }), "Invalid selected face");
    SelectionManager edge;
    edge.items = {{"A", 2, 99}};
    // A bad edge index surfaces as OpenCASCADE's own exception, so this check is on the type and
    // not on a message.
    EXPECT_THROW(edge.connectedPartition(list, "A"), Standard_OutOfRange);
}

} // namespace
} // namespace ruvo
