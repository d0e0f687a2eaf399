// The angle preview given a broken group hierarchy: it neither hangs nor draws
// what the broken chain holds.
#include "furniture/dialogs/furniture_angle_preview.h"
#include "tests/furniture/box_cabinet/wardrobe_box.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PreviewHierarchy, ParentCyclesAreLeftOutOrRefused)
{
    ruvo::Entity root(ruvo::EntityKind::Group), a(ruvo::EntityKind::Group), b(ruvo::EntityKind::Group);
    ruvo::Entity shown = box_cabinet_test::wardrobeBox(), lost = box_cabinet_test::wardrobeBox();
    shown.parentId = root.id;
    a.parentId = b.id;
    b.parentId = a.id;
    lost.parentId = a.id;

    ruvo::FurnitureAnglePreview preview;
    // A cycle beside the shown group: its members are not under the root.
    preview.setModel({root, a, b, shown, lost}, root.id);
    EXPECT_TRUE(preview.framePending());

    // The root itself inside a cycle.
    ruvo::Entity up = root;
    up.parentId = a.id;
    a.parentId = up.id;
    EXPECT_EQ(varno_test::errorOf([&] { preview.setModel({up, a, shown}, up.id); }), "Invalid scene hierarchy");
}

} // namespace
