// Imprint of sketches on planar faces, on shapes and on entities.
#include "solids_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/topology/sketch_imprint.h"
#include "model/records/entity.h"
#include "model/records/performance_log.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>

#include <functional>
#include <string>

namespace ruvo {
namespace {

using namespace solids_test;

// A cube from the origin to 100 on each axis, the base shape of nearly every test here. The
// expectations rest on its numbers: 6 faces, 12 edges, volume 1e6 and a top face in the plane z =
// 100. Tests look the top up by its normal, so they don't depend on the order in which the kernel
// numbers faces.
TopoDS_Shape box() { return BRepPrimAPI_MakeBox(100, 100, 100).Shape(); }

// Standard_True closes the polygon from the fourth corner back to the first. The result is a bare
// wire of four edges, not a face.
TopoDS_Shape loop(double x0, double y0, double x1, double y1, double z)
{
    return BRepBuilderAPI_MakePolygon(gp_Pnt(x0, y0, z), gp_Pnt(x1, y0, z), gp_Pnt(x1, y1, z), gp_Pnt(x0, y1, z),
                                      Standard_True)
        .Wire();
}

// The two end points must differ, because the edge builder makes no edge between identical points
// and Edge() would then throw.
TopoDS_Shape segment(double x0, double y0, double x1, double y1, double z)
{
    return BRepBuilderAPI_MakeEdge(gp_Pnt(x0, y0, z), gp_Pnt(x1, y1, z)).Edge();
}

// The log is one shared instance, so it is cleared before f runs; otherwise timings left by an
// earlier test could satisfy or break a contains() check. The snapshot is read after logging is
// switched off and holds what f recorded.
QMap<QString, TimingStats> timingsOf(const std::function<void()>& f)
{
    PerformanceLog& log = PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    f();
    log.setEnabled(false);
    return log.timingsSnapshot();
}

TEST(SolidsImprint, ClosedLoopInsideFaceSplitsWithoutPartition)
{
    const TopoDS_Shape shape = box();
    const int top = faceIndexFacing(shape, Vec3{0, 0, 1});
    TopoDS_Shape result;
    const auto timings = timingsOf([&] { result = imprint(shape, top, loop(20, 20, 60, 50, 100), false); });
    EXPECT_EQ(count(result, TopAbs_FACE), 7);
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    EXPECT_TRUE(checkExactShape(result));
    EXPECT_NEAR(solidVolume(result), 1e6, 1e-3);
    EXPECT_TRUE(timings.contains(QStringLiteral("imprint")));
    // The absence of this timing is what shows that the plain split handled the loop. The face
    // count alone would be the same on either path.
    EXPECT_FALSE(timings.contains(QStringLiteral("imprint_repartition")));
    EXPECT_EQ(count(shape, TopAbs_FACE), 6); // input untouched
}

TEST(SolidsImprint, PlaneAndIndexRefusals)
{
    const TopoDS_Shape shape = box();
    const int top = faceIndexFacing(shape, Vec3{0, 0, 1});
    // The loop lies 2e-6 above the top, just beyond the 1e-6 tolerance, while the next case at
    // 5e-7 lies inside it. Together they pin the limit from both sides.
    EXPECT_EQ(errorOf([&] { imprint(shape, top, loop(20, 20, 60, 50, 100 + 2e-6), false); }),
              "Sketch is not on the picked surface plane");
    // Within the plane test's 1e-6; whether the kernel then accepts it is its own verdict.
    EXPECT_NE(errorOf([&] { imprint(shape, top, loop(20, 20, 60, 50, 100 + 5e-7), false); }),
              "Sketch is not on the picked surface plane");
    // Face indices start at 1, so on a six-faced box 0 and 7 are the nearest values outside the
    // valid range.
    EXPECT_EQ(errorOf([&] { imprint(shape, 0, loop(20, 20, 60, 50, 100), false); }), "Subgeometry no longer exists");
    EXPECT_EQ(errorOf([&] { imprint(shape, 7, loop(20, 20, 60, 50, 100), false); }), "Subgeometry no longer exists");
    // The loop is in the right plane but runs from x = 50 to 150, so half of it hangs past the box
    // edge at x = 100.
    EXPECT_EQ(errorOf([&] { imprint(shape, top, loop(50, 50, 150, 80, 100), false); }),
              "Sketch extends outside the supporting surface");

    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(50, 100).Shape();
    EXPECT_EQ(errorOf([&] { imprint(cylinder, 1, segment(0, 0, 1, 0, 0), false); }),
              "This tool requires a planar face");
}

TEST(SolidsImprint, OpenSegmentNeedsKeepOpenEdges)
{
    const TopoDS_Shape shape = box();
    const int top = faceIndexFacing(shape, Vec3{0, 0, 1});
    const TopoDS_Shape stroke = segment(20, 30, 70, 40, 100);
    // Neither end of the stroke reaches the face boundary, so it can't enclose a region. Without
    // the keep-open flag that counts as a failure.
    EXPECT_EQ(errorOf([&] { imprint(shape, top, stroke, false); }),
              "Profile did not split the face into a distinct region");
    const TopoDS_Shape kept = imprint(shape, top, stroke, true);
    EXPECT_EQ(count(kept, TopAbs_FACE), 6);
    // The box's 12 edges plus the stroke make 13, while the face count stays at 6.
    EXPECT_EQ(count(kept, TopAbs_EDGE), 13);
    EXPECT_NEAR(solidVolume(kept), 1e6, 1e-3);
}

TEST(SolidsImprint, StrokeAlongExistingEdgesIsAccepted)
{
    const TopoDS_Shape shape = box();
    const int top = faceIndexFacing(shape, Vec3{0, 0, 1});
    // The stroke covers the top's edge at y = 0 from corner to corner. It creates no new region
    // either, yet it must not be refused like a stroke inside the face, even with the keep-open
    // flag off.
    const TopoDS_Shape result = imprint(shape, top, segment(0, 0, 100, 0, 100), false);
    EXPECT_EQ(count(result, TopAbs_FACE), 6);
    EXPECT_NEAR(area(result), area(shape), 1e-6);
    EXPECT_NEAR(solidVolume(result), 1e6, 1e-3);
}

TEST(SolidsImprint, StrokeOntoCoplanarNeighbourGoesThroughPartition)
{
    const TopoDS_Shape shape = box();
    const int top = faceIndexFacing(shape, Vec3{0, 0, 1});
    // Divide the top into two faces, then draw a loop across the dividing line.
    const TopoDS_Shape halves = imprint(shape, top, segment(50, 0, 50, 100, 100), false);
    ASSERT_EQ(count(halves, TopAbs_FACE), 7);
    // Both halves face up, so a normal can't tell them apart and bounds are used instead. The z
    // test leaves only faces lying in the top plane, and the x test picks the half ending at 50;
    // the 0.001 slack absorbs rounding. Zero means not found, since valid indices start at 1.
    const int left = [&] {
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(halves, TopAbs_FACE, faces);
        for (int i = 1; i <= faces.Extent(); ++i) {
            const Bounds b = shapeBounds(faces(i));
            if (b.min.z > 99.999 && b.max.x < 50.001)
                return i;
        }
        return 0;
    }();
    ASSERT_NE(left, 0);
    TopoDS_Shape result;
    // The loop spans x = 30 to 70, but the picked half ends at x = 50, so 20 units of it lie on
    // the neighbouring face.
    const auto timings = timingsOf([&] { result = imprint(halves, left, loop(30, 30, 70, 60, 100), false); });
    EXPECT_TRUE(timings.contains(QStringLiteral("imprint_repartition")));
    EXPECT_GT(count(result, TopAbs_FACE), 7);
    EXPECT_NEAR(solidVolume(result), 1e6, 1e-3);
    EXPECT_TRUE(checkExactShape(result));
}

TEST(SolidsImprint, LocatedShapeKeepsItsLocation)
{
    gp_Trsf move;
    move.SetTranslation(gp_Vec(1000, 0, 0));
    // Moved() sets a location on the shape and leaves the underlying geometry at the origin. The
    // sketch is given in moved coordinates, so its x values start at 1020, not 20.
    const TopoDS_Shape shape = box().Moved(TopLoc_Location(move));
    const int top = faceIndexFacing(shape, Vec3{0, 0, 1});
    const TopoDS_Shape result = imprint(shape, top, loop(1020, 20, 1060, 50, 100), false);
    EXPECT_EQ(count(result, TopAbs_FACE), 7);
    // The translation must survive as the result's location. The bounds check below complements
    // it: a move applied twice would put the minimum x at 2000.
    EXPECT_TRUE(result.Location().Transformation().TranslationPart().IsEqual(gp_XYZ(1000, 0, 0), 1e-12));
    EXPECT_NEAR(shapeBounds(result).min.x, 1000.0, 1e-6);
}

TEST(SolidsImprint, ShapeWithLooseEdgeKeepsIt)
{
    BRep_Builder builder;
    TopoDS_Compound shape;
    builder.MakeCompound(shape);
    builder.Add(shape, box());
    // At y = 300 this edge is well clear of the box and belongs to no face, so the compound holds
    // a solid and a free edge side by side.
    builder.Add(shape, segment(0, 300, 100, 300, 0));
    const int top = faceIndexFacing(shape, Vec3{0, 0, 1});

    const TopoDS_Shape split = imprint(shape, top, loop(20, 20, 60, 50, 100), false);
    EXPECT_EQ(count(split, TopAbs_FACE), 7);
    EXPECT_EQ(count(split, TopAbs_SOLID), 1);
    // The box gives 12 edges, the loop 4 and the loose edge 1, so 17 in total. Losing the loose
    // edge would leave 16.
    EXPECT_EQ(count(split, TopAbs_EDGE), 12 + 4 + 1);
    EXPECT_TRUE(checkExactShape(split));

    // An open stroke kept as an edge: faces, area and volume stay.
    const TopoDS_Shape kept = imprint(shape, top, segment(20, 30, 70, 40, 100), true);
    EXPECT_EQ(count(kept, TopAbs_FACE), 6);
    EXPECT_GE(count(kept, TopAbs_EDGE), 12 + 1 + 1);
    EXPECT_NEAR(area(kept), area(shape), 1e-6);
    EXPECT_NEAR(solidVolume(kept), 1e6, 1e-3);
}

TEST(SolidsImprint, PartitionRunsOnceHoweverOftenConsulted)
{
    // A loose edge sends an open stroke through the first partition, the region
    // path and the split path; all three consult one partition outcome.
    BRep_Builder builder;
    TopoDS_Compound shape;
    builder.MakeCompound(shape);
    builder.Add(shape, box());
    builder.Add(shape, segment(0, 300, 100, 300, 0));
    const int top = faceIndexFacing(shape, Vec3{0, 0, 1});
    // The log is driven directly here because the test needs the counters as well as the timings.
    PerformanceLog& log = PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    EXPECT_EQ(errorOf([&] { imprint(shape, top, segment(20, 30, 70, 40, 100), false); }),
              "Profile did not split the face into a distinct region");
    const auto timings = log.timingsSnapshot();
    const auto counters = log.countersSnapshot();
    log.setEnabled(false);
    // A count of one, even though the call ends in a refusal, shows that the partition was not
    // recomputed. The reuse counter below confirms that at least one later consultation was served
    // from the existing outcome.
    EXPECT_EQ(timings.value(QStringLiteral("imprint_repartition")).count, 1u);
    EXPECT_EQ(timings.value(QStringLiteral("imprint_partition_kernel")).count, 1u);
    EXPECT_GE(counters.value(QStringLiteral("imprint_partition_reused")), 1.0);
}

// ---- Entities --------------------------------------------------------------

Entity boxEntity()
{
    Entity e(EntityKind::Rectangle);
    e.width = 100;
    e.depth = 100;
    e.height = 100;
    // The offset keeps world and local coordinates apart: a sketch at world x = 520 lies at x = 20
    // in the entity's own shape.
    e.position = Vec3{500, 0, 0};
    return e;
}

TEST(SolidsImprintEntity, LockedOrMissingObjectIsRefused)
{
    Entity e = boxEntity();
    e.locked = true;
    std::vector<Entity> entities{e};
    const std::vector<Entity> before = entities;
    EXPECT_EQ(errorOf([&] { imprintEntityLocal(entities, e.id, 1, loop(520, 20, 560, 50, 100), false, {}); }),
              "Object is locked");
    // An unknown id gives the same message as a locked entity.
    EXPECT_EQ(errorOf([&] {
                  imprintEntityLocal(entities, QStringLiteral("missing"), 1, loop(0, 0, 1, 1, 0), false, {});
              }),
              "Object is locked");
    EXPECT_TRUE(entities == before);
}

TEST(SolidsImprintEntity, SupportingFrameFindsTheFaceAgain)
{
    const Entity e = boxEntity();
    std::vector<Entity> entities{e};
    const TopoDS_Shape local = entityShape(e);
    const int top = faceIndexFacing(local, Vec3{0, 0, 1});
    // If the top happened to be face 2, the index passed below would already be right and the test
    // would prove nothing about the frame.
    ASSERT_NE(top, 2);
    // The frame is in world coordinates: its origin is the entity position raised by the box
    // height of 100.
    FaceFrame support;
    support.origin = Vec3{500, 0, 100};
    support.normal = Vec3{0, 0, 1};
    support.xAxis = Vec3{1, 0, 0};
    support.yAxis = Vec3{0, 1, 0};
    // The stale index 2 names another face; the frame leads back to the top.
    imprintEntityLocal(entities, e.id, 2, loop(520, 20, 560, 50, 100), false, support);
    EXPECT_EQ(entities[0].kind, EntityKind::Brep);
    EXPECT_EQ(entities[0].position, (Vec3{500, 0, 0}));
    const TopoDS_Shape stored = entityShape(entities[0]);
    EXPECT_EQ(count(stored, TopAbs_FACE), 7);
    // The stored shape stays local and starts at x = 0. The 500 offset lives only in the entity's
    // position, so it isn't applied twice.
    EXPECT_NEAR(shapeBounds(stored).min.x, 0.0, 1e-6);

    FaceFrame elsewhere = support;
    // This plane is 200 above the top, where the box has no face. The loop is raised to z = 300
    // too, so sketch and frame agree and the refusal comes from finding no matching face.
    elsewhere.origin = Vec3{500, 0, 300};
    // A new vector is needed because the first call has already turned entities[0] into a Brep
    // with a split top.
    std::vector<Entity> fresh{e};
    EXPECT_EQ(errorOf([&] { imprintEntityLocal(fresh, e.id, 2, loop(520, 20, 560, 50, 300), false, elsewhere); }),
              "The supporting surface changed before this stroke could be committed");
}

} // namespace
} // namespace ruvo
