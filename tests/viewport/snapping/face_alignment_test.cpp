/*
 * Exercises alignToFace on three boxes seen from the front, where one millimetre is one pixel. A
 * point on the top of box a slides along that face's normal, and the checks pin which parallel
 * face catches it, how near the cursor must be, and that a hovered face takes precedence. The face
 * numbers passed in are looked up in the display objects' own topology.
 */
#include "viewport/snapping/face_alignment.h"

#include "model/records/entity.h"
#include "viewport/display/display_object.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

DisplayObject boxObject(const QString& id, Vec3 at, double w, double d, double h)
{
    Entity e(EntityKind::Rectangle);
    e.id = id;
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = at;
    return buildDisplayObject(e, nullptr, nullptr);
}

// Matches a face by its plane: the normal must agree and the origin's distance along it must equal
// level, wherever on the face that origin sits. Returns 0 when none fits.
int faceWithNormal(const DisplayObject& o, Vec3 normal, double level)
{
    for (auto it = o.topology->faceFrames.cbegin(); it != o.topology->faceFrames.cend(); ++it)
        if (length(it.value().normal - normal) < 1e-9 && std::fabs(dot(it.value().origin, normal) - level) < 1e-9)
            return it.key();
    return 0;
}

// A front view: x across, z up the screen.
QPointF front(const Vec3& p) { return {p.x, -p.z}; }

} // namespace

TEST(FaceAlignment, SlidesOntoTheNearestParallelFaceOnScreen)
{
    QSettings().clear();
    SnapSettings settings;
    settings.restoreDefaults();
    const std::vector<DisplayObject> objects{boxObject("a", {0, 0, 0}, 100, 100, 100),
                                             boxObject("b", {0, 0, 120}, 100, 100, 100),
                                             boxObject("far", {400, 0, 0}, 100, 100, 170)};
    const FaceReference moving{"a", 1, faceWithNormal(objects[0], {0, 0, 1}, 100)};
    ASSERT_GT(moving.index, 0);
    const Vec3 base{50, 50, 100};
    const Vec3 up{0, 0, 1};

    // Box b's underside is at z = 120, 5 px from the cursor at 125. Its normal points down, so
    // opposite normals count as parallel.
    const auto near = alignToFace(settings, front({50, 0, 125}), base, up, objects, front, std::nullopt, moving);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->label, QStringLiteral("To Face / 對齊參考面"));
    EXPECT_EQ(near->objectId, QStringLiteral("b"));
    EXPECT_EQ(near->point, (Vec3{50, 50, 120}));

    // The far box's top lies outside its own face at the base point, unless it is the face under the cursor.
    const FaceReference farTop{"far", 1, faceWithNormal(objects[2], {0, 0, 1}, 170)};
    EXPECT_FALSE(alignToFace(settings, front({50, 0, 170}), base, up, objects, front, std::nullopt, moving));
    // The far top is 45 px from the cursor (170 against 125), yet as the hovered face it beats b
    // at 5 px.
    const auto hovered = alignToFace(settings, front({50, 0, 125}), base, up, objects, front, farTop, moving);
    ASSERT_TRUE(hovered);
    EXPECT_EQ(hovered->objectId, QStringLiteral("far"));
    EXPECT_EQ(hovered->point, (Vec3{50, 50, 170}));

    // Exactly sensitivity + 1 pixels away is not taken.
    EXPECT_FALSE(alignToFace(settings, front({50, 0, 120 + 17}), base, up, objects, front, std::nullopt, moving));
    // The "On Face" switch also governs results labelled "To Face".
    settings.kinds["On Face"] = false;
    EXPECT_FALSE(alignToFace(settings, front({50, 0, 125}), base, up, objects, front, std::nullopt, moving));
}
