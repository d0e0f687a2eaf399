#include "render/path_tracer/cpu_trace_scene.h"

#include "embree_reference.h"
#include "median_split_reference.h"
#include "trace_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <utility>

namespace varno::render {
namespace {

using test::EmbreeScene;
using test::TestRay;

struct Built {
    DxrFrame frame;
    std::atomic<bool> cancel{false};
    CpuTraceScene trace;
};

std::unique_ptr<Built> build(std::shared_ptr<const DxrScene> scene, float traceDistance = 1e9f) {
    auto b = std::make_unique<Built>();
    b->frame.scene = std::move(scene);
    b->frame.constants.traceDistance = traceDistance;
    buildCpuTraceScene(b->trace, b->frame, b->cancel);
    return b;
}

std::shared_ptr<DxrScene> sceneOf(std::vector<float> positions) {
    auto scene = std::make_shared<DxrScene>();
    scene->positions = std::move(positions);
    scene->triangles.resize(scene->triangleCount());
    return scene;
}

// World distance, in double precision, from where the ray meets the plane of
// the triangle at distance t to the nearest of the triangle's edges.
double edgeDistance(const DxrScene& scene, std::uint32_t triangle, const TestRay& ray, float t) {
    const float* v = scene.positions.data() + std::size_t(triangle) * 9;
    double p[3];
    for (int k = 0; k < 3; ++k) p[k] = double(ray.origin[k]) + double(t) * double(ray.direction[k]);
    double best = std::numeric_limits<double>::infinity();
    for (int e = 0; e < 3; ++e) {
        const float* a = v + 3 * e;
        const float* b = v + 3 * ((e + 1) % 3);
        double ab[3], ap[3], len2 = 0.0, along = 0.0;
        for (int k = 0; k < 3; ++k) {
            ab[k] = double(b[k]) - a[k];
            ap[k] = p[k] - a[k];
            len2 += ab[k] * ab[k];
            along += ab[k] * ap[k];
        }
        const double s = len2 > 0.0 ? std::clamp(along / len2, 0.0, 1.0) : 0.0;
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) d2 += (ap[k] - s * ab[k]) * (ap[k] - s * ab[k]);
        best = std::min(best, std::sqrt(d2));
    }
    return best;
}

float magnitude(const TestRay& ray, float t) {
    float m = 1.0f;
    for (int k = 0; k < 3; ++k) m = std::max(m, std::fabs(ray.origin[k] + t * ray.direction[k]));
    return std::max(m, std::max({std::fabs(ray.origin[0]), std::fabs(ray.origin[1]), std::fabs(ray.origin[2])}));
}

// Closest hit in double precision over every triangle: the arbiter when the
// two single-precision tracers disagree.
std::pair<std::int64_t, double> exactClosest(const DxrScene& scene, const TestRay& ray) {
    std::int64_t best = -1;
    double bestT = std::numeric_limits<double>::infinity();
    const double o[3] = {ray.origin[0], ray.origin[1], ray.origin[2]};
    const double d[3] = {ray.direction[0], ray.direction[1], ray.direction[2]};
    for (std::size_t i = 0; i < scene.triangleCount(); ++i) {
        const float* v = scene.positions.data() + i * 9;
        double e1[3], e2[3], s[3];
        for (int k = 0; k < 3; ++k) {
            e1[k] = double(v[3 + k]) - v[k];
            e2[k] = double(v[6 + k]) - v[k];
            s[k] = o[k] - v[k];
        }
        const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        if (det == 0.0) continue;
        const double b1 = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
        const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const double b2 = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        if (b1 >= 0 && b2 >= 0 && b1 + b2 <= 1 && t > 0 && t < bestT) {
            best = std::int64_t(i);
            bestT = t;
        }
    }
    return {best, bestT};
}

struct Agreement {
    std::size_t rays = 0, hits = 0, ties = 0, grazes = 0, embreeWrong = 0, disagreements = 0;
};

// Compares every ray's closest hit with Embree's. Both compute in single
// precision from coordinates of magnitude m, whose spacing is about 6e-8 m;
// the two formulas may differ by a few hundred such steps on thin or oblique
// triangles, so distances agree within 1e-4 t + 1e-5 m. Two different
// triangles at the same distance are a tie (coplanar faces, shared edges).
// A ray passing within 1e-5 m of an edge may slip through one tracer's crack
// and not the other's: a graze, bounded separately.
Agreement compareWithEmbree(const DxrScene& scene, const std::vector<TestRay>& rays) {
    auto ours = build(sceneOf(scene.positions));
    EmbreeScene embree(scene);
    const float limit = 1e9f;
    Agreement a;
    for (const TestRay& ray : rays) {
        ++a.rays;
        const CpuHit hit = ours->trace.intersectClosest(ray.origin, ray.direction, limit);
        const RTCRayHit ref = embree.intersect(ray, limit);
        const bool refHit = ref.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        if (!hit.hit && !refHit) continue;
        const bool oursCloser = hit.hit && (!refHit || hit.distance < ref.ray.tfar);
        const float t = oursCloser ? hit.distance : ref.ray.tfar;
        const float m = magnitude(ray, t);
        if (hit.hit && refHit && std::fabs(hit.distance - ref.ray.tfar) <= 1e-4f * t + 1e-5f * m) {
            ++a.hits;
            if (hit.triangle != ref.hit.primID) ++a.ties;
            continue;
        }
        const std::uint32_t closer = oursCloser ? hit.triangle : ref.hit.primID;
        if (edgeDistance(scene, closer, ray, t) < 1e-5 * m) {
            ++a.grazes;
            continue;
        }
        // Needle triangles are ill-conditioned in single precision; where
        // Embree misses one that exact arithmetic hits, our hit must be that
        // triangle at the exact distance within 5 %.
        const auto [exactTriangle, exactT] = exactClosest(scene, ray);
        if (hit.hit && exactTriangle == std::int64_t(hit.triangle) &&
            std::fabs(hit.distance - exactT) <= 0.05 * exactT) {
            ++a.embreeWrong;
            continue;
        }
        ++a.disagreements;
        ADD_FAILURE() << "ray " << ray.origin[0] << " " << ray.origin[1] << " " << ray.origin[2] << " dir "
                      << ray.direction[0] << " " << ray.direction[1] << " " << ray.direction[2] << " ours " << hit.hit
                      << " " << hit.triangle << " " << hit.distance << " embree " << refHit << " " << ref.hit.primID
                      << " " << ref.ray.tfar;
    }
    return a;
}

TEST(CpuTraceScene, KitchenClosestHitsMatchEmbree) {
    const auto scene = test::kitchenScene();
    ASSERT_EQ(scene->triangleCount(), 2400u);
    const float lo[3] = {10.0f, 10.0f, 10.0f}, hi[3] = {5990.0f, 3990.0f, 2790.0f};
    const auto rays = test::randomRays(1'000'000, lo, hi, 3);
    const Agreement a = compareWithEmbree(*scene, rays);
    // Every ray starts inside the closed room, so every ray hits something.
    EXPECT_EQ(a.hits + a.grazes + a.disagreements, a.rays);
    EXPECT_EQ(a.disagreements, 0u);
    EXPECT_EQ(a.embreeWrong, 0u);
    EXPECT_LE(a.grazes, a.rays / 10'000);
    // Boxes resting on the floor share its plane: their bottoms tie with it.
    EXPECT_LE(a.ties, a.rays / 50);
}

TEST(CpuTraceScene, DegenerateClosestHitsMatchEmbree) {
    const auto scene = test::degenerateScene();
    const float lo[3] = {-1500.0f, -1500.0f, -1500.0f}, hi[3] = {1500.0f, 1500.0f, 1500.0f};
    const auto rays = test::randomRays(300'000, lo, hi, 5);
    const Agreement a = compareWithEmbree(*scene, rays);
    EXPECT_EQ(a.disagreements, 0u);
    EXPECT_LE(a.grazes, a.rays / 10'000);
    EXPECT_LE(a.embreeWrong, a.rays / 10'000);
    // The huge triangles below catch about half of all rays.
    EXPECT_GT(a.hits, a.rays / 3);
}

// The hierarchy split by surface area and walked four children at a time,
// nearest box first, finds what the plain median-split hierarchy walked left
// first finds: every ray hits or misses alike, and where both name the same
// triangle, at the same distance and barycentrics to the bit. Where surfaces
// meet the ray at one point (coplanar faces), the two walks may settle on
// different ones of them, whose single-precision distances differ by their
// rounding: a tie, within 1e-5 of the distance.
TEST(CpuTraceScene, HitsAreThoseOfTheMedianSplitHierarchy) {
    const float kitchenLo[3] = {10.0f, 10.0f, 10.0f}, kitchenHi[3] = {5990.0f, 3990.0f, 2790.0f};
    const float wideLo[3] = {-1500.0f, -1500.0f, -1500.0f}, wideHi[3] = {1500.0f, 1500.0f, 1500.0f};
    std::vector<float> stacked;
    for (int i = 0; i < 64; ++i) {
        // The same square 64 times over, and a row of thin strips above it.
        const float a[3] = {0, 0, 0}, b[3] = {1000, 0, 0}, c[3] = {1000, 1000, 0}, d[3] = {0, 1000, 0};
        test::addTriangle(stacked, a, b, c);
        test::addTriangle(stacked, a, c, d);
        const float x = 15.625f * float(i);
        const float e[3] = {x, -200, 300}, f[3] = {x + 15.625f, -200, 300}, g[3] = {x, 1200, 300};
        test::addTriangle(stacked, e, f, g);
    }
    // Ties happen only where faces are coplanar: boxes resting on the
    // kitchen floor, the degenerate scene's stack of 300 in one plane.
    const struct {
        const char* what;
        std::shared_ptr<const DxrScene> scene;
        std::vector<TestRay> rays;
        float longest;  // limits are drawn up to this; 0 for no limit
        std::size_t minHits;
        std::size_t maxTies;
    } cases[] = {
        {"kitchen", test::kitchenScene(), test::randomRays(500'000, kitchenLo, kitchenHi, 3), 0.0f, 500'000, 500'000 / 100},
        {"kitchen, shadow segments", test::kitchenScene(), test::randomRays(200'000, kitchenLo, kitchenHi, 23), 3000.0f,
         20'000, 200'000 / 100},
        {"degenerate", test::degenerateScene(), test::randomRays(300'000, wideLo, wideHi, 5), 0.0f, 100'000, 300'000 / 10},
        {"stacked squares", sceneOf(stacked), test::randomRays(200'000, wideLo, wideHi, 29), 0.0f, 5'000, 200'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ours = build(sceneOf(c.scene->positions));
        const test::MedianSplitHierarchy plain(*c.scene);
        std::mt19937 rng(31);
        std::uniform_real_distribution<float> limit(1.0f, c.longest > 0.0f ? c.longest : 1.0f);
        std::size_t hits = 0, ties = 0, mismatches = 0;
        for (const TestRay& r : c.rays) {
            const float t = c.longest > 0.0f ? limit(rng) : 1e9f;
            const CpuHit a = ours->trace.intersectClosest(r.origin, r.direction, t);
            const CpuHit b = plain.intersectClosest(r.origin, r.direction, t);
            const bool tie = a.hit && b.hit && a.triangle != b.triangle &&
                             std::fabs(a.distance - b.distance) <= 1e-5f * b.distance;
            const bool same = a.hit == b.hit &&
                              (!a.hit || tie ||
                               (a.triangle == b.triangle && a.distance == b.distance && a.b1 == b.b1 && a.b2 == b.b2));
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << "ray " << r.origin[0] << " " << r.origin[1] << " " << r.origin[2] << " dir "
                              << r.direction[0] << " " << r.direction[1] << " " << r.direction[2] << ": " << a.hit
                              << " " << a.triangle << " " << a.distance << " against " << b.hit << " " << b.triangle
                              << " " << b.distance;
            hits += a.hit;
            ties += tie;
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_GE(hits, c.minHits);
        EXPECT_LE(ties, c.maxTies);
    }
}

TEST(CpuTraceScene, ZeroAreaTrianglesAreNeverHit) {
    const auto all = test::degenerateScene();
    // Only the zero-area part of the degenerate scene: triangles 300 to 599.
    std::vector<float> positions(all->positions.begin() + 300 * 9, all->positions.begin() + 600 * 9);
    auto b = build(sceneOf(positions));
    const float lo[3] = {-1200.0f, -1200.0f, -1200.0f}, hi[3] = {1200.0f, 1200.0f, 1200.0f};
    for (const TestRay& r : test::randomRays(100'000, lo, hi, 9))
        ASSERT_FALSE(b->trace.intersectClosest(r.origin, r.direction, 1e9f).hit);
    // Not even a ray aimed along the segment they lie on.
    const float* v = positions.data();
    const float o[3] = {v[0] - 64.0f, v[1] - 32.0f, v[2] - 16.0f};
    float d[3] = {64.0f, 32.0f, 16.0f};
    const float len = std::sqrt(64.0f * 64.0f + 32.0f * 32.0f + 16.0f * 16.0f);
    for (float& x : d) x /= len;
    EXPECT_FALSE(b->trace.intersectClosest(o, d, 1e9f).hit);
}

TEST(CpuTraceScene, AnyHitAgreesWithClosestHitWithinTheLimit) {
    const auto scene = test::kitchenScene();
    auto b = build(scene);
    const float lo[3] = {10.0f, 10.0f, 10.0f}, hi[3] = {5990.0f, 3990.0f, 2790.0f};
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> limit(1.0f, 3000.0f);
    std::size_t blocked = 0;
    for (const TestRay& r : test::randomRays(100'000, lo, hi, 13)) {
        const float t = limit(rng);
        const bool any = b->trace.intersectAny(r.origin, r.direction, t);
        ASSERT_EQ(any, b->trace.intersectClosest(r.origin, r.direction, t).hit);
        blocked += any;
    }
    EXPECT_GT(blocked, 10'000u);
    EXPECT_LT(blocked, 90'000u);
}

TEST(CpuTraceScene, OneTriangleIsALeafAndNineSplitBySide) {
    auto one = build(sceneOf({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    ASSERT_EQ(one->trace.nodes.size(), 1u);
    EXPECT_EQ(one->trace.nodes[0].first, 0u);
    EXPECT_EQ(one->trace.nodes[0].last, 1u);
    EXPECT_EQ(one->trace.nodes[0].right, 0u);

    std::vector<float> nine;
    for (int i = 0; i < 9; ++i) {
        const float x = float(i) * 10.0f;
        const float a[3] = {x, 0, 0}, b[3] = {x + 1, 0, 0}, c[3] = {x, 1, 0};
        test::addTriangle(nine, a, b, c);
    }
    auto n = build(sceneOf(nine));
    const CpuBvhNode& root = n->trace.nodes[0];
    EXPECT_EQ(root.first, 0u);
    EXPECT_EQ(root.last, 0u);
    ASSERT_NE(root.right, 0u);
    EXPECT_FLOAT_EQ(root.boundsMin[0], 0.0f);
    EXPECT_FLOAT_EQ(root.boundsMax[0], 81.0f);
    // Every leaf holds one or two triangles, and each split keeps the smaller
    // x on its left: leaves in pre-order walk the row from left to right.
    std::vector<std::uint32_t> walked;
    for (const CpuBvhNode& node : n->trace.nodes)
        if (node.right == 0) {
            EXPECT_GE(node.last - node.first, 1u);
            EXPECT_LE(node.last - node.first, 2u);
            for (std::uint32_t i = node.first; i < node.last; ++i) walked.push_back(n->trace.triangleOrder[i]);
        }
    ASSERT_EQ(walked.size(), 9u);
    std::vector<std::uint32_t> sorted = walked;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(walked, sorted);
}

TEST(CpuTraceScene, IdenticalCentresStillHalveAtEveryLevel) {
    std::vector<float> same;
    for (int i = 0; i < 1000; ++i) {
        const float s = 1.0f + float(i);
        const float a[3] = {-s, -s, 0}, b[3] = {s, -s, 0}, c[3] = {-s, s, 0}, d[3] = {s, s, 0};
        // Centre of the box of a, b and d is the origin for every triangle.
        test::addTriangle(same, a, b, d);
        (void)c;
    }
    auto b = build(sceneOf(same));
    // Depth from the root to every leaf, walking the pre-order array.
    std::function<int(std::uint32_t)> depth = [&](std::uint32_t i) -> int {
        const CpuBvhNode& node = b->trace.nodes[i];
        if (node.right == 0) {
            EXPECT_GE(node.last - node.first, 1u);
            EXPECT_LE(node.last - node.first, 8u);
            return 1;
        }
        const int l = depth(i + 1), r = depth(node.right);
        EXPECT_LE(std::abs(l - r), 1);
        return 1 + std::max(l, r);
    };
    EXPECT_LE(depth(0), 9);  // 1000 -> 500 -> ... -> 7 or 8 per leaf
}

TEST(CpuTraceScene, RayOnABoxFaceParallelToItsAxisEntersTheBox) {
    // The box of this triangle spans y from 0 to 10; the ray runs along y = 0
    // exactly, in the plane of the face, and hits the triangle's edge there.
    auto b = build(sceneOf({5, 0, -5, 5, 10, -5, 5, 0, 5}));
    const float o[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    const CpuHit hit = b->trace.intersectClosest(o, d, 100.0f);
    ASSERT_TRUE(hit.hit);
    EXPECT_FLOAT_EQ(hit.distance, 5.0f);
    const float outside[3] = {0, -0.001f, 0};
    EXPECT_FALSE(b->trace.intersectClosest(outside, d, 100.0f).hit);
}

TEST(CpuTraceScene, EdgesCountLimitsDoNotAndEdgeOnIsNeverHit) {
    // Triangle in the plane z = 10 with vertices (0,0), (4,0), (0,4).
    auto b = build(sceneOf({0, 0, 10, 4, 0, 10, 0, 4, 10}));
    const float down[3] = {0, 0, 1};
    struct Case {
        float x, y, limit;
        bool hit;
    } cases[] = {
        {1, 1, 100, true},
        {4, 0, 100, true},    // vertex 1: b1 exactly 1
        {2, 2, 100, true},    // hypotenuse: b1 + b2 exactly 1
        {2.001f, 2, 100, false},
        {1, 1, 10, false},    // hit exactly at the limit
        {1, 1, 10.001f, true},
    };
    for (const Case& c : cases) {
        const float o[3] = {c.x, c.y, 0};
        const CpuHit hit = b->trace.intersectClosest(o, down, c.limit);
        EXPECT_EQ(hit.hit, c.hit) << c.x << " " << c.y << " " << c.limit;
        if (hit.hit) {
            EXPECT_FLOAT_EQ(hit.distance, 10.0f);
        } else {
            EXPECT_EQ(hit.distance, c.limit);
        }
    }
    // Origin on the surface: distance 0 is not a hit.
    const float on[3] = {1, 1, 10};
    EXPECT_FALSE(b->trace.intersectClosest(on, down, 100.0f).hit);
    // Seen edge-on from inside its plane.
    const float side[3] = {-5, 1, 10}, along[3] = {1, 0, 0};
    EXPECT_FALSE(b->trace.intersectClosest(side, along, 100.0f).hit);
    // A zero direction finds nothing.
    const float zero[3] = {0, 0, 0}, o[3] = {1, 1, 0};
    EXPECT_FALSE(b->trace.intersectClosest(o, zero, 100.0f).hit);
    EXPECT_FALSE(b->trace.intersectAny(o, zero, 100.0f));
}

TEST(CpuTraceScene, BarycentricsNameTheVertices) {
    auto b = build(sceneOf({0, 0, 10, 4, 0, 10, 0, 4, 10}));
    const float o[3] = {1, 2, 0}, d[3] = {0, 0, 1};
    const CpuHit hit = b->trace.intersectClosest(o, d, 100.0f);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.triangle, 0u);
    EXPECT_FLOAT_EQ(hit.b1, 0.25f);
    EXPECT_FLOAT_EQ(hit.b2, 0.5f);
}

TEST(CpuTraceScene, CancelDuringTheBuildStopsIt) {
    // A scene large enough that the build takes many node checks.
    std::vector<float> positions;
    const auto kitchen = test::kitchenScene();
    for (int i = 0; i < 40; ++i) positions.insert(positions.end(), kitchen->positions.begin(), kitchen->positions.end());
    Built b;
    b.frame.scene = sceneOf(positions);
    b.frame.constants.traceDistance = 1e9f;
    b.cancel = true;
    try {
        buildCpuTraceScene(b.trace, b.frame, b.cancel);
        FAIL() << "the build finished";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Path tracing cancelled");
    }
    // Raised after the boxes are ready: the tree is left unfinished.
    Built late;
    late.frame.scene = b.frame.scene;
    late.trace.scene = late.frame.scene.get();
    late.trace.cancel = &late.cancel;
    CpuBuildBoxes boxes = late.trace.prepare();
    late.cancel = true;
    EXPECT_THROW(late.trace.buildNode(0, std::uint32_t(late.trace.triangleOrder.size()), boxes.boxes, boxes.centres),
                 std::runtime_error);
    EXPECT_LT(late.trace.nodes.size(), late.trace.triangleOrder.size() / 8);
}

TEST(CpuTraceScene, QueriesFromManyThreadsAgree) {
    auto b = build(test::kitchenScene());
    const float lo[3] = {10.0f, 10.0f, 10.0f}, hi[3] = {5990.0f, 3990.0f, 2790.0f};
    const auto rays = test::randomRays(20'000, lo, hi, 17);
    std::vector<float> single(rays.size());
    for (std::size_t i = 0; i < rays.size(); ++i)
        single[i] = b->trace.intersectClosest(rays[i].origin, rays[i].direction, 1e9f).distance;
    std::vector<float> parallel(rays.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = t; i < rays.size(); i += 4)
                parallel[i] = b->trace.intersectClosest(rays[i].origin, rays[i].direction, 1e9f).distance;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(single, parallel);
}

}  // namespace
}  // namespace varno::render
