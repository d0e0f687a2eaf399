/*
 * Tests what becomes of a newly drawn sketch among existing entities. integrateLooseSketch gets
 * the entity list and the new id, changes the list in place and returns the id of the entity that
 * holds the drawing afterwards, so the tests look at both the returned id and the entities left
 * over. Before that, the candidate cache, the imprint of a line on a solid and the closing of
 * faces against a solid are tested separately. Named counters in a CounterScope show how much work
 * was done or skipped. Resulting shapes are checked in world placement by face count, area and
 * volume.
 */
#include "exact_test_support.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/topology/line_imprint.h"
#include "geometry/exact/planar_regions.h"
#include "geometry/exact/sketch_candidates.h"
#include "geometry/topology/sketch_integration.h"
#include "geometry/topology/touching_faces.h"
#include "model/records/scene_hierarchy.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

using exact_test::count;
using exact_test::area;
using exact_test::CounterScope;

namespace {

// Takes z after the plan size, so flat sketches at z = 0 can leave it out, and reorders the
// arguments for rectangleEntity. With a height the entity is a solid box, with 0 a flat face.
ruvo::Entity rectangle(double x, double y, double w, double d, double z = 0, double height = 0)
{
    return exact_test::rectangleEntity(x, y, z, w, d, height);
}

ruvo::Entity lineEntity(ruvo::Vec3 a, ruvo::Vec3 b)
{
    ruvo::Entity e(ruvo::EntityKind::Line);
    e.position = a;
    // The end is stored relative to the position: a line from (10, 0, 0) to (10, 10, 0) gets the
    // end (0, 10, 0).
    e.end = {b.x - a.x, b.y - a.y, b.z - a.z};
    return e;
}

ruvo::Entity brepEntity(const TopoDS_Shape& world)
{
    ruvo::Entity e(ruvo::EntityKind::Brep);
    // The coordinates go into the payload as they are and the entity is given no placement, so the
    // points passed in are world points.
    e.geometryData = ruvo::writeBrep(world);
    return e;
}

TopoDS_Shape polyline(const std::vector<gp_Pnt>& points)
{
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt& p : points)
        polygon.Add(p);
    return polygon.Wire();
}

TopoDS_Shape edge(gp_Pnt a, gp_Pnt b) { return BRepBuilderAPI_MakeEdge(a, b).Shape(); }

// The id has to be in the list, because the lookup result is dereferenced straight away.
TopoDS_Shape worldShapeOf(const std::vector<ruvo::Entity>& entities, const QString& id)
{
    return ruvo::entityWorldShape(ruvo::worldPlacedEntity(entities, *ruvo::findEntity(entities, id)));
}

QStringList idsOf(const std::vector<ruvo::Entity>& entities)
{
    QStringList ids;
    for (const ruvo::Entity& e : entities)
        ids.append(e.id);
    return ids;
}

TEST(ExactSketchCandidates, ShapesAreReadOnceAndBoxesDecide)
{
    std::vector<ruvo::Entity> entities{rectangle(0, 0, 10, 10), rectangle(100, 0, 10, 10)};
    CounterScope counters;
    {
        ruvo::SketchCandidateCache cache(entities, {});
        cache.worldShape(entities[0]);
        cache.worldShape(entities[0]);
        EXPECT_EQ(counters["sketch_candidate_reads"], 1);
        // The rectangle ends at x = 10. A gap of 1e-7 still counts as touching and 2e-7 does not,
        // and neither question causes another read of the shape.
        EXPECT_TRUE(cache.overlaps(entities[0], ruvo::Bounds{{10 + 1e-7, 0, 0}, {20, 10, 0}}));
        EXPECT_FALSE(cache.overlaps(entities[0], ruvo::Bounds{{10 + 2e-7, 0, 0}, {20, 10, 0}}));
        EXPECT_EQ(counters["sketch_candidates_rejected_bounds"], 1);
        EXPECT_EQ(counters["sketch_candidate_reads"], 1);
    }
    // A stale box from the caller is believed; no shape is built for it.
    const QMap<QString, ruvo::Bounds> stale{{entities[1].id, ruvo::Bounds{{0, 0, 0}, {1, 1, 1}}}};
    ruvo::SketchCandidateCache cache(entities, stale);
    // The rectangle really lies from x = 100 to 110, so only the stale box can give this answer.
    EXPECT_TRUE(cache.overlaps(entities[1], ruvo::Bounds{{0, 0, 0}, {5, 5, 5}}));
    EXPECT_EQ(counters["sketch_candidate_reads"], 1);

    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(5, 10).Shape();
    // The curved wall is not free while it belongs to the solid. Taken apart into sheets, the same
    // face is free, and a lone edge has no face at all.
    EXPECT_FALSE(ruvo::hasNonPlanarFreeFace(cylinder));
    std::vector<TopoDS_Shape> sheets;
    for (TopExp_Explorer it(cylinder, TopAbs_FACE); it.More(); it.Next())
        sheets.push_back(it.Current());
    EXPECT_TRUE(ruvo::hasNonPlanarFreeFace(ruvo::makeCompound(sheets)));
    EXPECT_FALSE(ruvo::hasNonPlanarFreeFace(edge(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0))));
}

TEST(ExactLineImprint, LinesOnBoxFaces)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    struct Case {
        const char* name;
        TopoDS_Shape line;
        int faces;  // -1: null result, 0: host unchanged
    };
    // A face is added only where the line runs right across one: the 6 faces of the box become 7
    // for one cut and 8 when the line goes on down the side. A line ending inside the top leaves
    // 6. One that leaves the surface, even for part of its length, gives a null shape.
    const std::vector<Case> cases = {
        {"edge to edge across the top", edge(gp_Pnt(0, 4, 10), gp_Pnt(10, 4, 10)), 7},
        {"edge into the face", edge(gp_Pnt(0, 4, 10), gp_Pnt(5, 4, 10)), 6},
        {"on an existing edge", edge(gp_Pnt(0, 0, 10), gp_Pnt(10, 0, 10)), 0},
        {"over the top and down the side", polyline({gp_Pnt(0, 4, 10), gp_Pnt(10, 4, 10), gp_Pnt(10, 4, 0)}), 8},
        {"leaving the top", edge(gp_Pnt(5, 4, 10), gp_Pnt(15, 4, 10)), -1},
        {"in the air", edge(gp_Pnt(0, 4, 11), gp_Pnt(10, 4, 11)), -1},
    };
    for (const Case& c : cases) {
        const TopoDS_Shape result = ruvo::imprintLineOnHost(box, c.line);
        if (c.faces < 0) {
            EXPECT_TRUE(result.IsNull()) << c.name;
            continue;
        }
        ASSERT_FALSE(result.IsNull()) << c.name;
        if (c.faces == 0) {
            EXPECT_TRUE(result.IsSame(box)) << c.name;
            continue;
        }
        EXPECT_EQ(count(result, TopAbs_FACE), c.faces) << c.name;
        EXPECT_TRUE(ruvo::checkExactShape(result)) << c.name;
        // Splitting faces must leave the solid itself alone: 10 x 10 x 10 = 1000.
        EXPECT_NEAR(ruvo::solidVolume(result), 1000, 1e-6) << c.name;
    }
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(5, 10).Shape();
    // This line lies on the curved wall at radius 5, and the result for it is null.
    EXPECT_TRUE(ruvo::imprintLineOnHost(cylinder, edge(gp_Pnt(5, 0, 2), gp_Pnt(5, 0, 8))).IsNull());
}

TEST(ExactTouchingFaces, RegionsClosedAgainstASolid)
{
    std::vector<ruvo::Entity> entities{rectangle(0, 0, 10, 10, 0, 10)};
    CounterScope counters;
    // From the right top edge out and back: closes a 5 x 6 region with the box.
    const TopoDS_Shape drawn = polyline({gp_Pnt(10, 2, 10), gp_Pnt(15, 2, 10), gp_Pnt(15, 8, 10), gp_Pnt(10, 8, 10)});
    {
        ruvo::SketchCandidateCache cache(entities, {});
        // The wire has only three sides; the fourth is the top edge of the box at x = 10.
        const std::vector<TopoDS_Shape> faces = ruvo::solidExtensionFaces(entities, "", drawn, drawn, cache);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_NEAR(area(faces[0]), 30, 1e-7);
    }
    {
        ruvo::SketchCandidateCache cache(entities, {});
        // This line stops at (15, 8, 10) and does not return to the box, so no region closes and
        // the skip is counted.
        const TopoDS_Shape once = polyline({gp_Pnt(10, 2, 10), gp_Pnt(15, 2, 10), gp_Pnt(15, 8, 10)});
        EXPECT_TRUE(ruvo::solidExtensionFaces(entities, "", once, once, cache).empty());
        EXPECT_EQ(counters["extension_open_boundary_skips"], 1);
    }
    {
        ruvo::SketchCandidateCache cache(entities, {});
        const TopoDS_Shape far = polyline({gp_Pnt(50, 2, 10), gp_Pnt(55, 2, 10), gp_Pnt(55, 8, 10)});
        EXPECT_TRUE(ruvo::solidExtensionFaces(entities, "", far, far, cache).empty());
        // The counter is still at 1: the far line does not reach the box and is dropped without
        // counting as an open boundary.
        EXPECT_EQ(counters["extension_open_boundary_skips"], 1);
    }
    {
        // A region lying exactly over the box's top face adds nothing.
        ruvo::SketchCandidateCache cache(entities, {});
        const TopoDS_Shape over = polyline({gp_Pnt(0, 5, 10), gp_Pnt(10, 5, 10)});
        EXPECT_TRUE(ruvo::solidExtensionFaces(entities, "", over, over, cache).empty());
    }
    // The same line that closed a face above now gives none, because a locked solid takes no part.
    entities[0].locked = true;
    ruvo::SketchCandidateCache cache(entities, {});
    EXPECT_TRUE(ruvo::solidExtensionFaces(entities, "", drawn, drawn, cache).empty());
}

TEST(ExactSketchIntegration, OverlappingRectanglesMerge)
{
    ruvo::Entity old = rectangle(0, 0, 10, 10);
    old.color = QColor(200, 0, 0);
    old.renderMaterial = "oak";
    ruvo::Entity drawn = rectangle(5, 5, 10, 10);
    drawn.color = QColor(0, 0, 200);
    drawn.renderMaterial = "steel";
    std::vector<ruvo::Entity> entities{old, drawn};
    // The vector holds copies, so old and drawn keep their ids, colours and materials for the
    // checks after the merge.
    const QString result = ruvo::integrateLooseSketch(entities, drawn.id, {});
    EXPECT_EQ(result, old.id);
    ASSERT_EQ(idsOf(entities), QStringList{old.id});
    const TopoDS_Shape merged = worldShapeOf(entities, old.id);
    // The 5 x 5 overlap becomes a face of its own, counted once: 75 + 25 + 75 = 175 over three
    // faces.
    EXPECT_EQ(count(merged, TopAbs_FACE), 3);
    EXPECT_NEAR(area(merged), 175, 1e-7);
    const ruvo::Entity& survivor = entities.front();
    TopTools_IndexedMapOfShape faces;
    // Face colours and materials are keyed by the position of the face in this map, starting at 1,
    // so the test has to build the same map to look them up.
    TopExp::MapShapes(merged, TopAbs_FACE, faces);
    int red = 0, blue = 0;
    for (int i = 1; i <= faces.Extent(); ++i) {
        // A face without an entry yields an invalid colour and counts as neither red nor blue,
        // which the totals below would reveal.
        const QColor colour = survivor.faceColors.value(i);
        if (colour == old.color) {
            ++red;
            // Faces that come from the surviving entity get no material entry of their own; the
            // one from the drawn rectangle brings its steel along.
            EXPECT_FALSE(survivor.renderFaceMaterials.contains(i));
        } else if (colour == drawn.color) {
            ++blue;
            EXPECT_NEAR(area(faces(i)), 75, 1e-7);
            EXPECT_EQ(survivor.renderFaceMaterials.value(i), "steel");
        }
    }
    EXPECT_EQ(red, 2);  // the old rectangle's rest and the overlap
    EXPECT_EQ(blue, 1);
}

TEST(ExactSketchIntegration, NeighboursThatDoNotTakePart)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    struct Case {
        const char* name;
        std::function<void(ruvo::Entity&)> change;
    };
    // Each change is applied to a rectangle placed as in the merge test above, where it would be
    // joined, so the change alone keeps it out.
    const std::vector<Case> cases = {
        {"locked", [](ruvo::Entity& e) { e.locked = true; }},
        {"hidden", [](ruvo::Entity& e) { e.visible = false; }},
        {"guide", [](ruvo::Entity& e) { e.guide = true; }},
        {"other group", [&](ruvo::Entity& e) { e.parentId = group.id; }},
    };
    for (const Case& c : cases) {
        ruvo::Entity neighbour = rectangle(0, 0, 10, 10);
        c.change(neighbour);
        const ruvo::Entity drawn = rectangle(5, 5, 10, 10);
        std::vector<ruvo::Entity> entities{group, neighbour, drawn};
        EXPECT_EQ(ruvo::integrateLooseSketch(entities, drawn.id, {}), drawn.id) << c.name;
        EXPECT_EQ(entities.size(), 3u) << c.name;
    }

    // A rectangle on the top of a solid stays as it is.
    const ruvo::Entity box = rectangle(0, 0, 10, 10, 0, 10);
    const ruvo::Entity onTop = rectangle(2, 2, 4, 4, 10);
    std::vector<ruvo::Entity> entities{box, onTop};
    EXPECT_EQ(ruvo::integrateLooseSketch(entities, onTop.id, {}), onTop.id);
    EXPECT_EQ(entities.size(), 2u);

    // Guides, groups, meshes and missing ids come back at once.
    ruvo::Entity guide = lineEntity({0, 0, 0}, {10, 0, 0});
    guide.guide = true;
    std::vector<ruvo::Entity> others{guide, group};
    EXPECT_EQ(ruvo::integrateLooseSketch(others, guide.id, {}), guide.id);
    EXPECT_EQ(ruvo::integrateLooseSketch(others, group.id, {}), group.id);
    EXPECT_EQ(ruvo::integrateLooseSketch(others, "missing", {}), "missing");
}

TEST(ExactSketchIntegration, SetGrowsThroughTheMiddle)
{
    // Only the middle rectangle touches the drawn one, and the third is reached through it at x =
    // 20. The id of the middle one survives although the third comes first in the list.
    const ruvo::Entity third = rectangle(20, 0, 10, 10);
    const ruvo::Entity middle = rectangle(10, 0, 10, 10);
    const ruvo::Entity drawn = rectangle(0, 0, 10, 10);
    std::vector<ruvo::Entity> entities{third, middle, drawn};
    EXPECT_EQ(ruvo::integrateLooseSketch(entities, drawn.id, {}), middle.id);
    ASSERT_EQ(idsOf(entities), QStringList{middle.id});
    const TopoDS_Shape merged = worldShapeOf(entities, middle.id);
    EXPECT_EQ(count(merged, TopAbs_FACE), 3);
    EXPECT_NEAR(area(merged), 300, 1e-7);
}

TEST(ExactSketchIntegration, LineAcrossABoxTopIsImprinted)
{
    const ruvo::Entity box = rectangle(0, 0, 10, 10, 0, 10);
    const ruvo::Entity line = lineEntity({0, 4, 10}, {10, 4, 10});
    std::vector<ruvo::Entity> entities{box, line};
    // The box keeps its id and the line's entity is gone; its geometry is now the edge that splits
    // the top, 6 + 1 = 7 faces.
    EXPECT_EQ(ruvo::integrateLooseSketch(entities, line.id, {}), box.id);
    ASSERT_EQ(idsOf(entities), QStringList{box.id});
    const TopoDS_Shape result = worldShapeOf(entities, box.id);
    EXPECT_EQ(count(result, TopAbs_FACE), 7);
    EXPECT_NEAR(ruvo::solidVolume(result), 1000, 1e-6);
    EXPECT_TRUE(ruvo::checkExactShape(result));
}

TEST(ExactSketchIntegration, LineOutAndBackClosesAFaceAgainstTheBox)
{
    const ruvo::Entity box = rectangle(0, 0, 10, 10, 0, 10);
    const ruvo::Entity line =
        brepEntity(polyline({gp_Pnt(10, 2, 10), gp_Pnt(15, 2, 10), gp_Pnt(15, 8, 10), gp_Pnt(10, 8, 10)}));
    std::vector<ruvo::Entity> entities{box, line};
    // Taken before the call, to show afterwards that the box is unchanged byte for byte although a
    // face was closed against it.
    const QByteArray boxPayload = ruvo::writeBrep(worldShapeOf(entities, box.id));
    // Unlike the imprinted line, this one keeps its own entity, which turns from a wire into the
    // closed face.
    EXPECT_EQ(ruvo::integrateLooseSketch(entities, line.id, {}), line.id);
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(ruvo::writeBrep(worldShapeOf(entities, box.id)), boxPayload);
    const TopoDS_Shape result = worldShapeOf(entities, line.id);
    EXPECT_EQ(count(result, TopAbs_FACE), 1);
    EXPECT_NEAR(area(result), 30, 1e-7);
}

TEST(ExactSketchIntegration, LooseLineNetworks)
{
    // Alone: untouched.
    const ruvo::Entity lone = lineEntity({0, 0, 0}, {10, 0, 0});
    std::vector<ruvo::Entity> single{lone};
    EXPECT_EQ(ruvo::integrateLooseSketch(single, lone.id, {}), lone.id);
    EXPECT_EQ(single.front(), lone);

    // Two touching lines closing nothing: the new line's entity holds both.
    const ruvo::Entity other = lineEntity({10, 0, 0}, {10, 10, 0});
    std::vector<ruvo::Entity> pair{other, lone};
    // The lines meet at (10, 0, 0). Here the new id survives and the older entity goes, the
    // reverse of the merged rectangles, where an older id is kept.
    EXPECT_EQ(ruvo::integrateLooseSketch(pair, lone.id, {}), lone.id);
    ASSERT_EQ(idsOf(pair), QStringList{lone.id});
    EXPECT_EQ(count(worldShapeOf(pair, lone.id), TopAbs_EDGE), 2);
    EXPECT_EQ(count(worldShapeOf(pair, lone.id), TopAbs_FACE), 0);

    // Closing a loop of loose lines gives one entity with the face.
    std::vector<ruvo::Entity> loop{lineEntity({0, 0, 0}, {10, 0, 0}), lineEntity({10, 0, 0}, {10, 10, 0}),
                                   lineEntity({10, 10, 0}, {0, 10, 0})};
    const ruvo::Entity closing = lineEntity({0, 10, 0}, {0, 0, 0});
    loop.push_back(closing);
    // The closing line joins both ends of the chain. Whichever id survives is accepted, as long as
    // it is that of the single entity left.
    const QString holder = ruvo::integrateLooseSketch(loop, closing.id, {});
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop.front().id, holder);
    const TopoDS_Shape face = worldShapeOf(loop, holder);
    EXPECT_EQ(count(face, TopAbs_FACE), 1);
    EXPECT_NEAR(area(face), 100, 1e-7);
}

}  // namespace
