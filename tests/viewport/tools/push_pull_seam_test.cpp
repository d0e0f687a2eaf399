// Which edges of a pushed face meet a side face along the push (seams the
// exact result merges away), and the drag preview built from the face's own
// edges with those outlines collapsed.
#include "geometry/exact/entity_shape.h"
#include "viewport/display/display_object.h"
#include "viewport/tools/push_pull_preview.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using ruvo::Vec3;

ruvo::DisplayObject displayOf(const TopoDS_Shape& shape)
{
    return ruvo::prepareDisplayObject(ruvo::makeBrepEntity(shape, QStringLiteral("solid"), QString(), {}), nullptr);
}

// The face whose bounds lie flat at height z.
int flatFaceAt(const ruvo::DisplayObject& display, double z)
{
    // Face numbers start at 1, which leaves 0 free to mean that no face was found. Both bounds are
    // tested because a side wall also reaches height z with its upper bound.
    for (int i = 1; i <= display.topology->faces.Extent(); ++i) {
        const ruvo::Bounds b = ruvo::shapeBounds(display.topology->faces(i));
        if (std::abs(b.min.z - z) < 1e-6 && std::abs(b.max.z - z) < 1e-6)
            return i;
    }
    return 0;
}

// The comparison is exact on purpose: a collapsed segment has both ends at the same position, not
// merely close together.
bool degenerate(const ruvo::MeshVertex& a, const ruvo::MeshVertex& b) { return a.position == b.position; }

TEST(PushPullSeams, SideFacesAlongThePushMakeSeamEdges)
{
    struct Case {
        const char* what;
        TopoDS_Shape shape;
        std::size_t seams; // of the top face's edges
        std::size_t edges;
    };
    // The box has four upright walls, so its four top edges are seams. The cylinder's top has one
    // circular edge above an upright side. The frustum narrows from 100 to 50, so its side slopes
    // away from the push direction and its one top edge is no seam.
    const Case cases[] = {
        {"box", BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 400, 300, 200).Shape(), 4, 4},
        {"cylinder", BRepPrimAPI_MakeCylinder(100, 200).Shape(), 1, 1},
        {"cone frustum", BRepPrimAPI_MakeCone(100, 50, 200).Shape(), 0, 1},
    };
    for (const Case& c : cases) {
        const ruvo::DisplayObject display = displayOf(c.shape);
        const int top = flatFaceAt(display, 200.0);
        ASSERT_GT(top, 0) << c.what;
        const auto own = display.topology->faceEdges.value(top);
        ASSERT_EQ(own.size(), c.edges) << c.what;
        const auto seams = ruvo::pushPullSeamEdges(*display.topology, top, {0, 0, 1});
        EXPECT_EQ(seams.size(), c.seams) << c.what;
        // Seams use the same edge numbering as faceEdges and must be a subset of the pushed face's
        // edges.
        for (const std::int32_t e : seams)
            EXPECT_NE(std::find(own.begin(), own.end(), e), own.end()) << c.what;
        // Pushing the other way classifies alike: only the direction's line counts.
        EXPECT_EQ(ruvo::pushPullSeamEdges(*display.topology, top, {0, 0, -1}), seams) << c.what;
    }
}

TEST(PushPullSeams, PreviewWallsComeFromTheFacesOwnEdgesAndMergedOutlinesCollapse)
{
    const ruvo::DisplayObject display = displayOf(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 400, 300, 200).Shape());
    const int top = flatFaceAt(display, 200.0);
    ASSERT_GT(top, 0);
    const auto edges = display.topology->faceEdges.value(top);
    const auto seams = ruvo::pushPullSeamEdges(*display.topology, top, {0, 0, 1});
    const ruvo::Mesh& mesh = display.mesh;
    // The first pass hands over an empty seam list, so the old outline stays; the second hands
    // over the box's four seams, so the outline collapses.
    for (const bool keepSeam : {true, false}) {
        const ruvo::Mesh moved = ruvo::pushPullPreviewMesh(mesh, edges, top, {0, 0, 1}, 50.0,
                                                           keepSeam ? std::vector<std::int32_t>{} : seams);
        // Every wall line joins the face's old outline (z 200) to its new one (z 250).
        ASSERT_GT(moved.lineVertices.size(), mesh.lineVertices.size()) << keepSeam;
        // The new wall lines are appended after the mesh's own line vertices, so the original edge
        // ranges remain valid for the moved mesh and are reused below.
        for (std::size_t i = mesh.lineVertices.size(); i < moved.lineVertices.size(); ++i) {
            const float z = moved.lineVertices[i].position[2];
            EXPECT_TRUE(std::abs(z - 200.0f) < 1e-3f || std::abs(z - 250.0f) < 1e-3f) << keepSeam << " z " << z;
        }
        // range.index counts from 1 while the face's edge list counts from 0, hence the
        // subtraction of 1 when looking an edge up.
        for (const ruvo::MeshRange& range : mesh.edgeRanges) {
            const bool onTop = std::find(edges.begin(), edges.end(), range.index - 1) != edges.end();
            // Line vertices come in pairs, one pair per segment, so the loop steps by two and
            // stops before an incomplete pair.
            for (std::uint64_t i = range.first; i + 1 < range.first + range.count; i += 2) {
                const bool gone = degenerate(moved.lineVertices[i], moved.lineVertices[i + 1]);
                // Testing onTop is enough here because each top edge of a box is a seam; for a
                // shape with sloping sides the seam list itself would have to be searched. Edges
                // away from the top must survive in both passes.
                EXPECT_EQ(gone, onTop && !keepSeam) << "edge " << range.index << " keep " << keepSeam;
            }
        }
    }
}

} // namespace
