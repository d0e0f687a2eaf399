/*
 * Checks how exact entities with a large payload keep a per-face tessellation snapshot, so that an
 * edit meshes again just the faces that changed. Compounds of separate boxes are built with one
 * box lifted, and unchanged faces are recognised by sharing the same snapshot pointer. The old
 * snapshot can arrive through the previous object or as an argument of its own.
 */
#include "viewport/display/display_object.h"

#include "geometry/exact/entity_shape.h"

#include "viewport_test_support.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <set>

namespace {

class DisplaySnapshotTest : public vt::PipelineTest {
protected:
    // `count` separate boxes in one exact entity; box `moved` lifted by `lift`.
    static ruvo::Entity boxes(int count, int moved, double lift)
    {
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        for (int i = 0; i < count; ++i) {
            // A `moved` of -1 matches no index, so every box then stays at z = 0.
            const double z = i == moved ? lift : 0.0;
            // Boxes 20 wide at a pitch of 30 leave gaps of 10, so none touch and each keeps its
            // own six faces.
            builder.Add(compound, BRepPrimAPI_MakeBox(gp_Pnt(i * 30.0, (i % 7) * 30.0, z), 20.0, 20.0, 20.0).Shape());
        }
        ruvo::Entity e = ruvo::makeBrepEntity(compound, "boxes", {}, {});
        e.id = "big";
        return e;
    }
    // Counts faces of `b` that are the very same objects as in `a`; equal contents in another
    // allocation do not count.
    static std::size_t shared(const ruvo::TessellationSnapshot& a, const ruvo::TessellationSnapshot& b)
    {
        std::set<const ruvo::FaceMeshSnapshot*> old;
        for (const auto& f : a.faces)
            old.insert(f.get());
        std::size_t n = 0;
        for (const auto& f : b.faces)
            n += f && old.count(f.get());
        return n;
    }
};

TEST_F(DisplaySnapshotTest, LargeEditedSolidRemeshesOnlyChangedFaces)
{
    const ruvo::Entity original = boxes(120, 5, 0.0);
    // Below this payload size no snapshot is kept, and the rest of the test would have nothing to
    // compare.
    ASSERT_GT(original.geometryData.size(), ruvo::snapshotPayloadBytes);
    const ruvo::DisplayObject first = ruvo::buildDisplayObject(original, nullptr, nullptr);
    ASSERT_TRUE(first.tessellation);
    // 120 boxes with six faces each.
    EXPECT_EQ(first.tessellation->faces.size(), 720u);

    const ruvo::Entity edited = boxes(120, 5, 7.0);
    const ruvo::DisplayObject second = ruvo::buildDisplayObject(edited, &first, nullptr);
    ASSERT_TRUE(second.tessellation);
    EXPECT_NE(second.rigidSource, first.rigidSource);
    // Every face but the six of the lifted box comes from the old snapshot.
    EXPECT_EQ(shared(*first.tessellation, *second.tessellation), 714u);
    // The lifted box reaches 7 + 20 = 27.
    EXPECT_NEAR(second.topology->bounds.max.z, 27.0, 1e-6);
    EXPECT_EQ(second.mesh.vertices.size(), first.mesh.vertices.size());

    // Given as the snapshot argument without a previous object it is used too.
    const ruvo::DisplayObject third = ruvo::buildDisplayObject(original, nullptr, second.tessellation);
    EXPECT_EQ(shared(*second.tessellation, *third.tessellation), 714u);
}

TEST_F(DisplaySnapshotTest, SmallPayloadsTessellateWithoutSnapshot)
{
    const ruvo::Entity small = boxes(3, -1, 0.0);
    ASSERT_LE(small.geometryData.size(), ruvo::snapshotPayloadBytes);
    const ruvo::DisplayObject object = ruvo::buildDisplayObject(small, nullptr, nullptr);
    EXPECT_FALSE(object.tessellation);
    EXPECT_EQ(object.topology->faces.Extent(), 18);
}

} // namespace
