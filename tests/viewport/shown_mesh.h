#pragma once

// What a 3D view shows of a polygon mesh, held against a build of the
// document's entity made afresh: the corners (positions and normals, bit for
// bit), the edge lines, the UVs, the box and what every ray across the view
// meets.
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/display_object.h"
#include "viewport/display/display_ray.h"
#include "viewport/widget/viewport.h"

#include <gtest/gtest.h>

#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <utility>
#include <vector>

namespace varno_test {

// The view's object of `id`, or null.
inline const ruvo::DisplayObject* shownObject(const ruvo::Viewport& view, const QString& id)
{
    const std::int32_t slot = view.sceneRenderer.objectPosition(id);
    return slot < 0 ? nullptr : &view.sceneRenderer.objects[static_cast<std::size_t>(slot)];
}

inline void expectShownAsBuilt(const ruvo::Viewport& view, const ruvo::Document& document, const QString& id)
{
    const std::vector<ruvo::Entity> placed = ruvo::flattened(document.data().objects);
    const ruvo::Entity* entity = ruvo::findEntity(placed, id);
    const ruvo::DisplayObject* object = shownObject(view, id);
    ASSERT_TRUE(entity && object);
    const ruvo::DisplayObject fresh = ruvo::buildDisplayObject(*entity, nullptr, nullptr);
    const ruvo::DisplayObject& shown = *object;
    EXPECT_TRUE(shown.entity.sameGeometry(fresh.entity, false));
    EXPECT_EQ(shown.geometryKey, fresh.geometryKey);
    EXPECT_TRUE(shown.mesh.vertices == fresh.mesh.vertices); // positions and normals, bit for bit
    EXPECT_TRUE(shown.mesh.lineVertices == fresh.mesh.lineVertices);
    EXPECT_TRUE(shown.mesh.faceRanges == fresh.mesh.faceRanges);
    ASSERT_TRUE(shown.topology && shown.topology->meshPicker);
    EXPECT_EQ(shown.topology->bounds, fresh.topology->bounds);
    EXPECT_EQ(shown.topology->uvs, fresh.topology->uvs);
    const ruvo::PolygonMeshPicker& picker = *shown.topology->meshPicker;
    EXPECT_EQ(picker.vertices(), fresh.topology->meshPicker->vertices());
    EXPECT_EQ(picker.triangles(), fresh.topology->meshPicker->triangles());
    // Every ray across the view meets the same triangles at the same points.
    int rays = 0;
    for (int x = 0; x < view.width(); x += 9) {
        for (int y = 0; y < view.height(); y += 9) {
            const ruvo::PickRay ray = view.pickRay(QPointF(x, y));
            const gp_Lin line(gp_Pnt(ray.origin.x, ray.origin.y, ray.origin.z),
                              gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z));
            std::vector<ruvo::DisplayRayHit> a, b;
            ruvo::PolygonMeshPicker::rayHits(picker, line, 1e12, &a);
            ruvo::PolygonMeshPicker::rayHits(*fresh.topology->meshPicker, line, 1e12, &b);
            const auto order = [](const ruvo::DisplayRayHit& p, const ruvo::DisplayRayHit& q) {
                return std::pair(p.distance, p.face) < std::pair(q.distance, q.face);
            };
            std::sort(a.begin(), a.end(), order);
            std::sort(b.begin(), b.end(), order);
            ASSERT_EQ(a.size(), b.size()) << x << "," << y;
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].face, b[i].face);
                EXPECT_EQ(a[i].point, b[i].point);
            }
            rays += !a.empty();
        }
    }
    EXPECT_GT(rays, 100);
}

} // namespace varno_test
