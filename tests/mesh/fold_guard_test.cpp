// Fold-safe vertex motion: triangles that would turn over or collapse pull
// their moved corners back.

#include "mesh/core/fold_guard.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// A square of four triangles around a centre vertex 4, counter-clockwise from +z.
const std::vector<MeshTriangle> kFan{{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
const std::vector<Vec3> kSquare{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}};

} // namespace

TEST(FoldGuard, LeavesUnmovedAndSafeMotionAlone)
{
    std::vector<Vec3> current = kSquare;
    std::vector<bool> limited;
    limitTriangleFlips(kFan, kSquare, kSquare, current, limited);
    EXPECT_EQ(current, kSquare);
    EXPECT_TRUE(limited.empty());

    current[4] = {1.3, 0.8, 0.4}; // stays inside the fan, lifted
    const std::vector<Vec3> moved = current;
    limitTriangleFlips(kFan, kSquare, kSquare, current, limited);
    EXPECT_EQ(current, moved);
    EXPECT_TRUE(limited.empty());
}

TEST(FoldGuard, HalvesAVertexPushedThroughItsFanUntilNothingFolds)
{
    // Pushed 3 mm past the edge 0-1: halved to 1.5 (still past), then 0.75
    // (0.25 mm inside the edge: every triangle keeps its side).
    std::vector<Vec3> current = kSquare;
    current[4] = {1, -2, 0};
    std::vector<bool> limited;
    limitTriangleFlips(kFan, kSquare, kSquare, current, limited);
    ASSERT_EQ(limited.size(), kSquare.size());
    EXPECT_EQ(limited, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(current[4], (Vec3{1, 0.25, 0}));
}

TEST(FoldGuard, JudgesTheWholePathAndTheShrunkArea)
{
    const std::vector<MeshTriangle> one{{0, 1, 2}};
    const std::vector<Vec3> start{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct Case {
        const char* name;
        std::vector<Vec3> end;
        bool limited;
    };
    const Case cases[] = {
        {"shrunk to 1 % of its area", {{0, 0, 0}, {1, 0, 0}, {0, 0.01, 0}}, false},
        {"shrunk to 0.4 % of its area", {{0, 0, 0}, {1, 0, 0}, {0, 0.004, 0}}, true},
        // Turned half a turn in its plane about (0.5, 0.5): correctly wound
        // at the end, collapsed to a point half-way.
        {"turned over half-way", {{1, 1, 0}, {0, 1, 0}, {1, 0, 0}}, true},
        {"flipped", {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec3> current = c.end;
        std::vector<bool> limited;
        limitTriangleFlips(one, start, start, current, limited);
        EXPECT_EQ(!limited.empty(), c.limited);
        if (!c.limited)
            EXPECT_EQ(current, c.end);
        else
            EXPECT_NE(current, c.end);
    }
}

TEST(FoldGuard, PutsAVertexBackWhenHalvingNeverHelps)
{
    // The triangle's reference orientation is the other way round, so any
    // motion of it fails: six halvings, then back to the previous position.
    const std::vector<MeshTriangle> one{{0, 1, 2}};
    const std::vector<Vec3> reference{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const std::vector<Vec3> previous{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<Vec3> current = previous;
    current[2] = {0, 2, 0};
    std::vector<bool> limited{false, false, false};
    limitTriangleFlips(one, reference, previous, current, limited);
    EXPECT_EQ(current, previous);
    EXPECT_EQ(limited, (std::vector<bool>{false, false, true}));
}
