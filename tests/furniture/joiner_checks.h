#pragma once

// Checks a generated piece as a joiner would: every board a valid solid of
// its listed size, no two boards sharing volume.
#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <TopoDS_Shape.hxx>

#include <QString>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace joiner {

struct Board {
    const ruvo::Entity* entity = nullptr;
    TopoDS_Shape shape;
    ruvo::Bounds box;
};

// The boards (entities with panel data) in world placement, in list order.
inline std::vector<Board> boards(const std::vector<ruvo::Entity>& objects)
{
    std::vector<Board> result;
    for (const ruvo::Entity& e : objects) {
        if (!e.panel)
            continue;
        Board b;
        b.entity = &e;
        b.shape = ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, e));
        b.box = ruvo::shapeBounds(b.shape);
        result.push_back(b);
    }
    return result;
}

// World box of the board with this name; fails the test when there is none.
inline ruvo::Bounds boxOf(const std::vector<ruvo::Entity>& objects, const QString& name)
{
    for (const Board& b : boards(objects))
        if (b.entity->name == name)
            return b.box;
    ADD_FAILURE() << "no board " << name.toStdString();
    return {};
}

inline void expectBox(const ruvo::Bounds& actual, const ruvo::Vec3& min, const ruvo::Vec3& max, double tol = 1e-6)
{
    EXPECT_NEAR(actual.min.x, min.x, tol);
    EXPECT_NEAR(actual.min.y, min.y, tol);
    EXPECT_NEAR(actual.min.z, min.z, tol);
    EXPECT_NEAR(actual.max.x, max.x, tol);
    EXPECT_NEAR(actual.max.y, max.y, tol);
    EXPECT_NEAR(actual.max.z, max.z, tol);
}

// Valid solids of the listed sizes, axis-aligned, pairwise without common volume.
inline void expectJoinable(const std::vector<ruvo::Entity>& objects)
{
    const std::vector<Board> all = boards(objects);
    for (const Board& b : all) {
        const std::string name = b.entity->name.toStdString();
        EXPECT_TRUE(BRepCheck_Analyzer(b.shape).IsValid()) << name;
        const double listed = b.entity->width * b.entity->depth * b.entity->height;
        EXPECT_NEAR(ruvo::solidVolume(b.shape), listed, 1e-6 * listed) << name;
        const ruvo::Vec3 extent = b.box.max - b.box.min;
        std::array<double, 3> solid{extent.x, extent.y, extent.z};
        std::array<double, 3> sizes{b.entity->width, b.entity->depth, b.entity->height};
        std::sort(solid.begin(), solid.end());
        std::sort(sizes.begin(), sizes.end());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(solid[i], sizes[i], 1e-6) << name << " is not an axis-aligned board of its listed size";
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (!all[i].box.intersects(all[j].box))
                continue;
            BRepAlgoAPI_Common common(all[i].shape, all[j].shape);
            ASSERT_TRUE(common.IsDone());
            EXPECT_LT(ruvo::solidVolume(common.Shape()), 1e-3)
                << all[i].entity->name.toStdString() << " overlaps " << all[j].entity->name.toStdString();
        }
    }
}

// Boards by panel role.
inline std::map<QString, int> roleCounts(const std::vector<ruvo::Entity>& objects)
{
    std::map<QString, int> counts;
    for (const ruvo::Entity& e : objects)
        if (e.panel)
            ++counts[e.panel->role];
    return counts;
}

} // namespace joiner
