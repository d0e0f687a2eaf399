/*
 * Runs a table of render sizes through the fitting of an optical scene to a longest side and, for
 * exports, to a share of the memory budget. The expected export sides come from a local helper
 * that applies the same square-root rule.
 */
#include "viewport/presentation/optical_scene_size.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(OpticalSceneSize, FitsTheSideLimitAndAnExportsThirdOfTheBudget)
{
    struct Case {
        QSize render;
        int maxSide;
        bool exportBudget;
        int budgetMiB;
        bool guide;
        QSize expected;
    };
    // Export sides shrink by sqrt(budget / need), budget = MiB x 2^20 / 3 and need = pixels x 23 (39 with the guide).
    const auto shrunk = [](int side, int budgetMiB, double bytes) {
        const double scale = std::sqrt(budgetMiB * 1048576.0 / 3.0 / (double(side) * side * bytes));
        return static_cast<int>(std::floor(side * scale + 0.5));
    };
    const int plain = shrunk(4096, 128, 23.0);
    const int guided = shrunk(4096, 128, 39.0);
    // Ties the helper to a fixed number: 44,739,243 bytes / 23 is about 1,945,184 pixels, whose
    // root 1394.7 rounds to 1395.
    ASSERT_EQ(plain, 1395);
    // The side limit keeps the aspect, 1080 x 1024 / 1920 = 576, and a smaller render is not
    // enlarged.
    const Case cases[] = {
        {{1920, 1080}, 1024, false, 1024, false, {1024, 576}},
        {{800, 600}, 1024, false, 1024, false, {800, 600}},
        {{4096, 4096}, 16384, true, 128, false, {plain, plain}},
        {{4096, 4096}, 16384, true, 128, true, {guided, guided}},
        {{4096, 4096}, 16384, false, 128, false, {4096, 4096}}, // the budget holds for exports only
        {{1000, 1000}, 16384, true, 128, false, {1000, 1000}},  // 23 MB fits 44.7 MB
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruvo::opticalSceneSize(c.render, c.maxSide, c.exportBudget, c.budgetMiB, c.guide), c.expected)
            << c.render.width() << "x" << c.render.height() << " " << c.maxSide << " " << c.exportBudget << " " << c.guide;
}

} // namespace
