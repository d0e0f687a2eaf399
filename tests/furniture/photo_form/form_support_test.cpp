// A supporting mesh seen through the photo: its depth under a pixel, the
// parts of it the eye cannot use, and a part laid onto it.
#include "form_fixtures.h"

#include "furniture/photo_form/form_support.h"
#include "furniture/photo_form/photo_form_mesh.h"

#include <gtest/gtest.h>

#include <gp_Vec.hxx>

#include <stdexcept>

namespace {

using namespace form_test;
using ruvo::FormSupport;
using ruvo::PolygonMesh;
using ruvo::Vec3;

// A square sheet in the plane y = `y` (depth −y in the front frame), x and z
// from −half to +half, as two triangles facing the eye.
PolygonMesh sheet(double y, double half = 150)
{
    PolygonMesh mesh;
    mesh.vertices = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
    // Both triangles are wound so that their normals point along −Y, towards the eye. They share
    // the diagonal from corner 0 to corner 2, where x equals z.
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    return mesh;
}

TEST(FormSupport, DepthUnderAPixelIsTheLayerNearestTheEye)
{
    // The two layers lie at depths 50 and −80. The nearer one is listed first and both cover the
    // tested pixels, so the expected answer is the larger depth.
    PolygonMesh twoLayers = sheet(-50);
    const PolygonMesh back = sheet(80);
    for (const Vec3& v : back.vertices)
        twoLayers.vertices.push_back(v);
    // The second sheet's corners were appended after the first four, so its indices are shifted by
    // 4.
    twoLayers.triangles.push_back({4, 5, 6});
    twoLayers.triangles.push_back({4, 6, 7});
    for (double eye : {0.0, 2000.0}) {
        const FormSupport support(frontFrame(eye), twoLayers, gp_Trsf());
        EXPECT_EQ(support.triangles().size(), 4u);
        ASSERT_TRUE(support.depthAt({200, 150})) << eye;
        EXPECT_NEAR(*support.depthAt({200, 150}), 50.0, 1e-9) << eye;
        // Pixel (210, 140) is 10 right of and 10 above the origin pixel, exactly on the edge
        // shared by two triangles. The lookup must not fall between them.
        EXPECT_NEAR(*support.depthAt({210, 140}), 50.0, 1e-9) << "on the shared diagonal, eye " << eye;
        EXPECT_FALSE(support.depthAt({5, 5})) << "outside the sheet, eye " << eye;
    }
}

TEST(FormSupport, TheWorldPlacementMovesTheSupportAndEdgeOnTrianglesAreLeftOut)
{
    gp_Trsf moved;
    // Moving by −20 along Y brings the sheet towards the eye, so its depth rises from 0 to 20.
    moved.SetTranslation(gp_Vec(0, -20, 0));
    const FormSupport support(frontFrame(), sheet(0), moved);
    EXPECT_NEAR(*support.depthAt({200, 150}), 20.0, 1e-9);
    PolygonMesh edgeOn;
    // This triangle lies in the plane z = 0 and is seen as a line. It covers no area in the photo,
    // so it can give no depth under a pixel.
    edgeOn.vertices = {{-50, 0, 0}, {50, 0, 0}, {0, 40, 0}};
    edgeOn.triangles = {{0, 1, 2}};
    EXPECT_TRUE(FormSupport(frontFrame(), edgeOn, gp_Trsf()).triangles().empty());
}

TEST(FormSupport, TrianglesNearTheEyeAreCutAtTheClippingPlane)
{
    // Eye at depth 1000; a triangle wholly nearer than 998 is dropped, one
    // that crosses the plane keeps its far part as one or two triangles.
    PolygonMesh near;
    // All corners are at depth 999, beyond the plane at 998 but still short of the eye at 1000.
    near.vertices = {{-10, -999, -10}, {10, -999, -10}, {0, -999, 10}};
    near.triangles = {{0, 1, 2}};
    EXPECT_TRUE(FormSupport(frontFrame(1000), near, gp_Trsf()).triangles().empty());

    PolygonMesh oneKept;
    // One corner is at depth 0 and two at 1500, past the eye. Cutting leaves a single triangle at
    // the kept corner.
    oneKept.vertices = {{-100, 0, -100}, {100, -1500, -100}, {0, -1500, 100}};
    oneKept.triangles = {{0, 1, 2}};
    const FormSupport one(frontFrame(1000), oneKept, gp_Trsf());
    ASSERT_EQ(one.triangles().size(), 1u);
    PolygonMesh twoKept;
    // With two corners kept, the cut leaves a four-sided piece, which has to be stored as two
    // triangles.
    twoKept.vertices = {{-100, 0, -100}, {100, 0, -100}, {0, -1500, 100}};
    twoKept.triangles = {{0, 1, 2}};
    const FormSupport two(frontFrame(1000), twoKept, gp_Trsf());
    ASSERT_EQ(two.triangles().size(), 2u);
    for (const FormSupport* s : {&one, &two})
        for (const auto& t : s->triangles())
            for (const auto& corner : t)
                EXPECT_LE(corner[2], 998.0 + 1e-9);
}

TEST(FormSupport, APartLaidOnASheetKeepsItsPlaceInThePhotoAndItsOwnRelief)
{
    for (double eye : {0.0, 3000.0}) {
        const ruvo::FormFrame frame = frontFrame(eye);
        const FormSupport support(frame, sheet(-50), gp_Trsf());
        const PolygonMesh part = ruvo::buildPhotoFormMesh(frame, strip(3), {}, false);
        // Placing changes the mesh in place, so the untouched part is kept for comparison, vertex
        // by vertex.
        PolygonMesh placed = part;
        ruvo::placeOnSupport(support, placed);
        ASSERT_EQ(placed.vertices.size(), part.vertices.size());
        for (std::size_t i = 0; i < part.vertices.size(); ++i) {
            // Each vertex gains the sheet's depth of 50 on top of its own, while its pixel stays
            // the same. With a perspective eye this means moving along the line of sight, not
            // straight along Y.
            EXPECT_NEAR(frame.depthOf(placed.vertices[i]), frame.depthOf(part.vertices[i]) + 50.0, 1e-6);
            const QPointF before = frame.project(part.vertices[i]);
            const QPointF after = frame.project(placed.vertices[i]);
            EXPECT_NEAR(before.x(), after.x(), 1e-6);
            EXPECT_NEAR(before.y(), after.y(), 1e-6);
        }
        // The normals must belong to the moved vertices; those from before the placement would be
        // out of date.
        EXPECT_EQ(placed.normals, ruvo::areaWeightedVertexNormals(placed));
    }
}

TEST(FormSupport, APartOffTheSupportOrReachingTheEyeIsRefused)
{
    const ruvo::FormFrame frame = frontFrame();
    PolygonMesh part = ruvo::buildPhotoFormMesh(frame, strip(3), {}, false);
    // This sheet covers pixels 170 to 230 across, while the widths run from 150 to 250, so the
    // part sticks out on both sides.
    const FormSupport small(frame, sheet(-50, 30), gp_Trsf());
    try {
        ruvo::placeOnSupport(small, part);
        ADD_FAILURE() << "placed outside the support";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Some of this part falls outside the chosen support. Move the widths onto the surface.");
    }
    const ruvo::FormFrame perspective = frontFrame(1000);
    PolygonMesh tall = ruvo::buildPhotoFormMesh(perspective, strip(3), {}, false);
    // At depth 980 the sheet is still short of the clipping plane at 998, so it remains a usable
    // support. It is the part's own depth, added on top, that reaches the eye at 1000.
    const FormSupport close(perspective, sheet(-980), gp_Trsf());
    try {
        ruvo::placeOnSupport(close, tall);
        ADD_FAILURE() << "placed into the eye";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The attached part reaches the reference camera.");
    }
}

} // namespace
