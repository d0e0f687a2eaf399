/*
 * Applies paint, weld and divide edits to scene entities and checks both the result and the
 * refusals. An edit is a callable over the entity list, run directly on a vector or handed to
 * Document::transact, which records a labelled step. Dividing takes two stages: the shape is
 * computed from an entity first, then committed by a separate edit. For several refusals a
 * DocumentState is captured beforehand and compared afterwards, to prove that a failed edit left
 * the document as it was.
 */
#include "model/document/scene_edits.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

namespace ruvo {
namespace {

using scene_test::DocumentState;
using scene_test::entity;
using scene_test::errorOf;

// The indexed map merges repeated references to the same sub-shape, so an edge shared by two faces
// counts once.
int countOf(const Entity& e, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape shapes;
    TopExp::MapShapes(entityShape(e), type, shapes);
    return shapes.Extent();
}

int edgeCount(const Entity& e)
{
    return countOf(e, TopAbs_EDGE);
}

// Two free segments meeting at a corner, not yet one chain.
Entity twoLines(const QString& id)
{
    BRep_Builder builder;
    TopoDS_Compound lines;
    // The compound has to be initialised before anything is added. The two edges are built
    // separately and so do not share a vertex at (100, 0, 0), which leaves a corner in position
    // but no wire.
    builder.MakeCompound(lines);
    builder.Add(lines, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge());
    builder.Add(lines, BRepBuilderAPI_MakeEdge(gp_Pnt(100, 0, 0), gp_Pnt(100, 100, 0)).Edge());
    Entity e = entity(id, EntityKind::Brep);
    e.geometryData = writeBrep(lines);
    return e;
}

TEST(Paint, WholeObjectDropsFaceColoursAndMaterials)
{
    std::vector<Entity> list{entity("A")};
    list[0].faceColors = {{2, Qt::green}};
    list[0].renderMaterial = "oak";
    list[0].renderFaceMaterials = {{2, "steel"}};
    // The second number picks the scope: 0 paints the whole object, and 1 in the tests below
    // paints the face numbered by the third. Whole-object paint clears face colours and materials,
    // which would otherwise still hide the new colour.
    paintEdit({{"A", 0, 0}}, Qt::red)(list);
    EXPECT_EQ(list[0].color, QColor(Qt::red));
    EXPECT_TRUE(list[0].faceColors.isEmpty());
    EXPECT_TRUE(list[0].renderFaceMaterials.isEmpty());
    EXPECT_TRUE(list[0].renderMaterial.isNull());
}

TEST(Paint, FaceBlocksAnyMaterialThatWouldCoverIt)
{
    // M carries a material on the whole object and P has none, which decides whether face paint
    // needs a blocking entry.
    std::vector<Entity> list{entity("M"), entity("P")};
    list[0].renderMaterial = "oak";
    // P's face is listed twice and still ends with one colour entry. On M an empty face material
    // is stored for face 3, so the oak no longer covers it while the remaining faces keep the oak.
    paintEdit({{"M", 1, 3}, {"P", 1, 3}, {"P", 1, 3}}, Qt::blue)(list);
    EXPECT_EQ(list[0].faceColors, (QMap<int, QColor>{{3, QColor(Qt::blue)}}));
    ASSERT_TRUE(list[0].renderFaceMaterials.contains(3));
    EXPECT_TRUE(list[0].renderFaceMaterials[3].isEmpty());
    EXPECT_EQ(list[0].renderMaterial, "oak");
    EXPECT_EQ(list[1].faceColors.size(), 1);
    EXPECT_TRUE(list[1].renderFaceMaterials.isEmpty());

    // A material set on the face itself is blocked in the same way: the entry stays but becomes
    // empty.
    list[1].renderFaceMaterials = {{3, "steel"}};
    paintEdit({{"P", 1, 3}}, Qt::blue)(list);
    EXPECT_TRUE(list[1].renderFaceMaterials[3].isEmpty());
}

TEST(Paint, IsOneUndoStepAndRefusesLockedObjects)
{
    Document document;
    Entity locked = entity("L");
    locked.locked = true;
    document.reset(std::vector<Entity>{entity("A"), locked});
    document.transact(kPaintSelectionLabel, paintEdit({{"A", 0, 0}}, Qt::red));
    EXPECT_EQ(document.steps().back().label, "Paint selection");
    const DocumentState before(document);
    // One locked target refuses the whole edit, so the unlocked A must not turn blue either.
    EXPECT_EQ(errorOf([&] { document.transact(kPaintSelectionLabel, paintEdit({{"A", 0, 0}, {"L", 0, 0}}, Qt::blue)); }),
              "Object or parent group is locked");
    // An unknown id is treated as if nothing had been selected.
    EXPECT_EQ(errorOf([&] { document.transact(kPaintSelectionLabel, paintEdit({{"gone", 0, 0}}, Qt::blue)); }),
              "Select an object first");
    EXPECT_TRUE(before.matches(document));
}

TEST(Weld, JoinsFreeLinesInPlace)
{
    Document document;
    Entity line = twoLines("W");
    line.position = {500, 0, 0};
    document.reset(std::vector<Entity>{line});
    ASSERT_EQ(countOf(*document.find("W"), TopAbs_WIRE), 0);
    const Bounds before = entityBounds(*document.find("W"));
    // Edge numbers start at 1, so this picks both segments and joins them into a single wire.
    document.transact(kWeldEdgesLabel, weldEdit("W", {1, 2}));
    EXPECT_EQ(countOf(*document.find("W"), TopAbs_WIRE), 1);
    const Bounds after = entityBounds(*document.find("W"));
    // The object sits at x = 500, so matching bounds show that the weld neither dropped that
    // position nor applied it twice.
    EXPECT_NEAR(after.min.x, before.min.x, 1e-6);
    EXPECT_NEAR(after.max.y, before.max.y, 1e-6);
    EXPECT_EQ(document.steps().back().label, "Weld edges");

    const DocumentState state(document);
    // A single edge has nothing to join; the refusal must leave the welded result untouched.
    EXPECT_EQ(errorOf([&] { document.transact(kWeldEdgesLabel, weldEdit("W", {1})); }), "Weld 至少需要兩條相連線段。");
    EXPECT_TRUE(state.matches(document));
}

TEST(Divide, SplitsAnEdgeThroughTheTaskRunner)
{
    Document document;
    Entity line = entity("L", EntityKind::Line);
    line.position = {0, 100, 0};
    document.reset(std::vector<Entity>{line});
    // The division works on a copy placed in world space, so the y = 100 of the line is already
    // part of the computed shape. The bounds below check that committing does not add it a second
    // time.
    const Entity placed = worldPlacedEntity(document.data().objects, *document.find("L"));
    const TopoDS_Shape divided = computeDividedShape(nullptr, placed, {1}, 4);
    document.transact(kDivideEdgeLabel, divideCommitEdit("L", divided));
    const Entity& result = *document.find("L");
    // Four separate edges no longer fit a plain line, so the entity changes kind and its id stays
    // the same.
    EXPECT_EQ(result.kind, EntityKind::Brep);
    EXPECT_EQ(edgeCount(result), 4);
    const Bounds bounds = entityBounds(result);
    EXPECT_NEAR(bounds.min.y, 100, 1e-6);
    EXPECT_NEAR(bounds.max.x, 600, 1e-6);

    // One part is below the allowed range of 2 to 1000, and an empty edge selection is refused
    // too.
    EXPECT_EQ(errorOf([&] { computeDividedShape(nullptr, placed, {1}, 1); }), "平分段數須為 2 至 1000 的整數。");
    EXPECT_EQ(errorOf([&] { computeDividedShape(nullptr, placed, {}, 2); }),
              "請選取一條線或一組相連、沒有分叉的曲線。");
}

TEST(Divide, LockedObjectIsRefused)
{
    Document document;
    Entity line = entity("L", EntityKind::Line);
    line.locked = true;
    document.reset(std::vector<Entity>{line});
    // Computing the shape ignores the lock, since it does not touch the document; the lock is
    // enforced when the result is committed.
    const TopoDS_Shape divided = computeDividedShape(nullptr, *document.find("L"), {1}, 2);
    const DocumentState before(document);
    EXPECT_EQ(errorOf([&] { document.transact(kDivideEdgeLabel, divideCommitEdit("L", divided)); }),
              "Object is locked");
    EXPECT_TRUE(before.matches(document));
}

} // namespace
} // namespace ruvo
