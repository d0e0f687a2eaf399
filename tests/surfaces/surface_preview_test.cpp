/*
 * Computes surface previews from picked sources and, for trim and split, carries the pieces on
 * into a document. computeSurfacePreview fills different parts of its answer by operation: sweep
 * and extend give one preview, trim gives pieces without a preview, split gives both, and inspect
 * gives statistics only. To commit, a test asks surfaceInputsToHide which inputs should disappear,
 * then hands that list and the pieces to applySurfaceWorkbenchEdit inside one document.commit, so
 * the change forms a single step.
 */
#include "surface_fixtures.h"
#include "tests/support/error_text.h"
#include "model/document/document.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/operations/surface_preview.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace surfaces_test;
using varno_test::errorOf;

namespace {

// Stores the entity placed in world coordinates along with its id. The default zeros pick the
// whole object; kind 1 with an index picks a face, kind 2 an edge.
SurfaceSource pick(const std::vector<Entity>& objects, const Entity& entity, std::uint32_t kind = 0, int index = 0)
{
    return SurfaceSource{worldPlacedEntity(objects, entity), entity.id, kind, index, std::nullopt, false};
}

SurfacePreviewRequest request(SurfaceOperation operation, std::vector<Entity> objects, QString title)
{
    SurfacePreviewRequest r;
    r.operation = operation;
    r.objects = std::move(objects);
    r.title = std::move(title);
    return r;
}

// Returns a copy, so the list used for picks and hiding keeps the state from before the commit.
std::vector<Entity> entitiesOf(const ProjectData& project)
{
    return project.objects;
}

TEST(SurfacePreview, SweepJoinsThePathPiecesIntoOneRail)
{
    // The three lines run up Z, along Y, then along X, meeting end to end. The two rings of radius
    // 5 at heights 0 and 50 are the profiles.
    const std::vector<Entity> objects{entityOf(line({0, 0, 0}, {0, 0, 100}), "p1"),
                                      entityOf(line({0, 0, 100}, {0, 100, 100}), "p2"),
                                      entityOf(line({0, 100, 100}, {100, 100, 100}), "p3"),
                                      entityOf(circleWire(5, 0), "ring"), entityOf(circleWire(5, 0, gp_Pnt(0, 0, 50)), "ring2")};
    SurfacePreviewRequest r = request(SurfaceOperation::Sweep, objects, QStringLiteral("Shape Along a Path"));
    for (const Entity& entity : objects)
        r.sources.push_back(pick(objects, entity));
    for (int i = 0; i < 3; ++i)
        r.sources[static_cast<size_t>(i)].path = true;
    // Has to agree with the number of sources marked as path above.
    r.railCount = 3;
    const SurfacePreviewComputed computed = computeSurfacePreview(r);
    ASSERT_TRUE(computed.preview);
    EXPECT_EQ(computed.preview->entity.name, QStringLiteral("Shape Along a Path"));
    EXPECT_GT(computed.statistics.faces, 0);
    EXPECT_TRUE(computed.pieces.empty());
    // The sweep reached the far end of the joined rail.
    EXPECT_NEAR(shapeBounds(entityWorldShape(computed.preview->entity)).max.x, 100.0, 1e-3);
}

TEST(SurfacePreview, TrimIntoThreePiecesReplacesThePickedPanel)
{
    Document document;
    const Entity panel = entityOf(rectangleFace(300, 100), QStringLiteral("Panel"));
    // Both cutters float 10 above the panel and overshoot it by 10 at either end, so they mark
    // full cuts at x = 100 and 200 without touching it.
    const Entity cutA = entityOf(line({100, -10, 10}, {100, 110, 10}), "cut a");
    const Entity cutB = entityOf(line({200, -10, 10}, {200, 110, 10}), "cut b");
    document.reset(std::vector<Entity>{panel, cutA, cutB});
    const std::vector<Entity> objects = entitiesOf(document.data());
    SurfacePreviewRequest r = request(SurfaceOperation::Trim, objects, QStringLiteral("Trim Surface"));
    r.sources = {pick(objects, panel), pick(objects, cutA), pick(objects, cutB)};
    r.options.region = 0;
    r.options.direction = -1;
    const SurfacePreviewComputed computed = computeSurfacePreview(r);
    EXPECT_FALSE(computed.preview);
    ASSERT_EQ(computed.pieces.size(), 3u);
    EXPECT_EQ(computed.pieces[1].entity.name, QStringLiteral("Panel · 2"));
    double total = 0.0;
    std::vector<Entity> entities;
    for (const SurfacePreviewItem& item : computed.pieces) {
        total += area(entityWorldShape(item.entity));
        entities.push_back(item.entity);
    }
    // The pieces together keep the panel's 300 × 100, so nothing was lost or counted twice.
    EXPECT_NEAR(total, 30000.0, 1e-6);

    const QList<QString> hide = surfaceInputsToHide(r.sources, r.operation, false, true, objects);
    EXPECT_EQ(hide, QList<QString>{panel.id});
    document.commit(r.title, [&](ProjectData& project) {
        applySurfaceWorkbenchEdit(project, r.operation, panel.id, entities, hide);
    });
    // Three originals plus two additions: the first piece takes over the panel's id and name, the
    // others are appended. The cutters stay.
    ASSERT_EQ(document.data().objects.size(), 5u);
    EXPECT_EQ(document.data().objects[0].id, panel.id);
    EXPECT_EQ(document.data().objects[0].name, QStringLiteral("Panel"));
    EXPECT_EQ(document.data().objects[4].name, QStringLiteral("Panel · 3"));
    EXPECT_EQ(document.steps().back().label, QStringLiteral("Trim Surface"));
}

// Unlike trimming, splitting a solid keeps the original as a hidden object and appends both
// halves, giving three objects. The default precise cut passes through the middle, so a half holds
// 5e5.
TEST(SurfacePreview, SplitSolidPreviewsTheWholeAndCommitsNumberedPieces)
{
    Document document;
    const Entity block = entityOf(box(100, 100, 100), QStringLiteral("Block"));
    document.reset(std::vector<Entity>{block});
    const std::vector<Entity> objects = entitiesOf(document.data());
    SurfacePreviewRequest r = request(SurfaceOperation::Split, objects, QStringLiteral("Split"));
    r.sources = {pick(objects, block)};
    r.preciseCut = PreciseCut{};
    const SurfacePreviewComputed computed = computeSurfacePreview(r);
    ASSERT_TRUE(computed.preview);
    EXPECT_EQ(computed.statistics.solids, 2);
    ASSERT_EQ(computed.pieces.size(), 2u);
    EXPECT_EQ(computed.pieces[0].entity.name, QStringLiteral("Split · 1"));
    EXPECT_NEAR(volume(entityWorldShape(computed.pieces[1].entity)), 5e5, 1e-3);

    const QList<QString> hide = surfaceInputsToHide(r.sources, r.operation, false, true, objects);
    std::vector<Entity> entities{computed.pieces[0].entity, computed.pieces[1].entity};
    document.commit(r.title, [&](ProjectData& project) {
        applySurfaceWorkbenchEdit(project, r.operation, block.id, entities, hide);
    });
    ASSERT_EQ(document.data().objects.size(), 3u);
    EXPECT_FALSE(document.data().objects[0].visible);
    EXPECT_EQ(document.data().visibility.hiddenBatches.size(), 1u);
}

TEST(SurfacePreview, ExtendTakesItsSideFromThePickedEdge)
{
    const Entity sheet = entityOf(rectangleFace(100, 50), "Sheet");
    const std::vector<Entity> objects{sheet};
    const TopoDS_Shape world = entityWorldShape(sheet);
    int edgeAtRight = 0;
    for (int i = 1; i <= count(world, TopAbs_EDGE); ++i) {
        // The right-hand edge is found by position, so the test does not rely on edge order. The
        // point is the middle of that edge, 25 from the two edges beside it. The loop counts from
        // 1 as picks do, the list from 0.
        if (distance(gp_Pnt(100, 25, 0), subShapeList(world, TopAbs_EDGE)[static_cast<size_t>(i - 1)]) < 1e-9)
            edgeAtRight = i;
    }
    SurfacePreviewRequest r = request(SurfaceOperation::Extend, objects, QStringLiteral("Extend"));
    // The face says what to extend and the edge says where: moving the side at x = 100 out by 20
    // gives 120.
    r.sources = {pick(objects, sheet, 1, 1), pick(objects, sheet, 2, edgeAtRight)};
    r.options.distance = 20.0;
    const SurfacePreviewComputed computed = computeSurfacePreview(r);
    ASSERT_TRUE(computed.preview);
    EXPECT_NEAR(shapeBounds(entityWorldShape(computed.preview->entity)).max.x, 120.0, 1e-6);
    EXPECT_EQ(surfaceSummaryText(computed.statistics, r.operation, true), QStringLiteral("Preview contains 1 faces."));
}

TEST(SurfacePreview, InspectMeasuresAndCancelStops)
{
    const Entity cube = entityOf(box(100, 100, 100), "Cube");
    const std::vector<Entity> objects{cube};
    SurfacePreviewRequest r = request(SurfaceOperation::Inspect, objects, QStringLiteral("Inspect"));
    r.sources = {pick(objects, cube)};
    const SurfacePreviewComputed computed = computeSurfacePreview(r);
    EXPECT_FALSE(computed.preview);
    // Twelve edges of 100 make 1200, six faces of 10000 make 60000, and no edge is free because
    // the box is closed.
    EXPECT_EQ(surfaceSummaryText(computed.statistics, r.operation, true),
              QStringLiteral("Valid geometry · 8 vertices · 12 edges · 6 faces · 1 shells · 1 solids\n"
                             "Free edges 0 · non-manifold edges 0\n"
                             "Length 1200 mm · Area 60000 mm² · Volume 1000000 mm³"));
    r.cancelFlag->store(true);
    EXPECT_EQ(errorOf([&] { computeSurfacePreview(r); }), "Cancelled");
}

// The same statistics grow step by step, showing which count wins: a solid outranks faces, and
// faces outrank edges. The last argument picks English when true and Chinese when false.
TEST(SurfacePreview, SummaryTexts)
{
    ShapeStatistics s;
    s.edges = 3;
    EXPECT_EQ(surfaceSummaryText(s, SurfaceOperation::Join, false), QStringLiteral("預覽有 3 條邊。"));
    s.faces = 2;
    EXPECT_EQ(surfaceSummaryText(s, SurfaceOperation::Loft, true), QStringLiteral("Preview contains 2 faces."));
    s.solids = 1;
    EXPECT_EQ(surfaceSummaryText(s, SurfaceOperation::Loft, true), QStringLiteral("A closed solid is ready."));
}

TEST(SurfacePreview, InputsToHideOnlyWholeUnlockedPicks)
{
    Entity a = entityOf(rectangleFace(1, 1), "a");
    Entity b = entityOf(rectangleFace(1, 1, 5), "b");
    b.locked = true;
    const std::vector<Entity> objects{a, b};
    // The first object is picked twice, as a whole and by a face, but is listed once. The locked
    // one is left out even though it was picked whole.
    const std::vector<SurfaceSource> picks{pick(objects, a), pick(objects, b), pick(objects, a, 1, 1)};
    EXPECT_TRUE(surfaceInputsToHide(picks, SurfaceOperation::Loft, false, false, objects).isEmpty());
    EXPECT_EQ(surfaceInputsToHide(picks, SurfaceOperation::Loft, true, false, objects), QList<QString>{a.id});
}

} // namespace
