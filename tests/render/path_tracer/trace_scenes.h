#pragma once

// Generated triangle scenes shared by the hierarchy tests and the benchmark.

#include "render/path_tracer/path_records.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace varno::render::test {

inline void addTriangle(std::vector<float>& p, const float a[3], const float b[3], const float c[3]) {
    p.insert(p.end(), a, a + 3);
    p.insert(p.end(), b, b + 3);
    p.insert(p.end(), c, c + 3);
}

// A box of 12 triangles turned by `angle` about the vertical through its centre.
inline void addBox(std::vector<float>& p, const float centre[3], const float half[3], float angle) {
    float corner[8][3];
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1 ? 1 : -1) * half[0];
        const float y = (i & 2 ? 1 : -1) * half[1];
        const float z = (i & 4 ? 1 : -1) * half[2];
        corner[i][0] = centre[0] + c * x - s * y;
        corner[i][1] = centre[1] + s * x + c * y;
        corner[i][2] = centre[2] + z;
    }
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
        addTriangle(p, corner[f[0]], corner[f[1]], corner[f[2]]);
        addTriangle(p, corner[f[0]], corner[f[2]], corner[f[3]]);
    }
}

// A room 6 x 4 x 2.8 m with 200 boxes of cabinet and furniture sizes, some
// resting on the floor, some hung on walls, some turned.
inline std::shared_ptr<DxrScene> kitchenScene(unsigned seed = 7) {
    auto scene = std::make_shared<DxrScene>();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const float room[3] = {3000.0f, 2000.0f, 1400.0f};
    const float roomHalf[3] = {3000.0f, 2000.0f, 1400.0f};
    addBox(scene->positions, room, roomHalf, 0.0f);
    for (int i = 0; i < 199; ++i) {
        const float half[3] = {100.0f + 500.0f * u(rng), 100.0f + 300.0f * u(rng), 20.0f + 450.0f * u(rng)};
        const float centre[3] = {half[0] + (6000.0f - 2 * half[0]) * u(rng), half[1] + (4000.0f - 2 * half[1]) * u(rng),
                                 u(rng) < 0.6f ? half[2] : 1400.0f + 1200.0f * u(rng)};
        const float angle = u(rng) < 0.7f ? 0.0f : 6.2831853f * u(rng);
        addBox(scene->positions, centre, half, angle);
    }
    scene->triangles.resize(scene->triangleCount());
    return scene;
}

// Coplanar stacks, zero-area triangles, slivers and triangles kilometres wide.
inline std::shared_ptr<DxrScene> degenerateScene(unsigned seed = 11) {
    auto scene = std::make_shared<DxrScene>();
    auto& p = scene->positions;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    for (int i = 0; i < 300; ++i) {  // overlapping triangles in the plane z = 100
        const float a[3] = {u(rng), u(rng), 100.0f}, b[3] = {u(rng), u(rng), 100.0f}, c[3] = {u(rng), u(rng), 100.0f};
        addTriangle(p, a, b, c);
    }
    for (int i = 0; i < 300; ++i) {  // zero area: repeated or collinear vertices
        const float a[3] = {u(rng), u(rng), u(rng)};
        const float b[3] = {a[0] + 64.0f, a[1] + 32.0f, a[2] + 16.0f};
        const float c[3] = {a[0] + 128.0f, a[1] + 64.0f, a[2] + 32.0f};
        if (i % 2) addTriangle(p, a, a, b);
        else addTriangle(p, a, b, c);
    }
    for (int i = 0; i < 300; ++i) {  // slivers
        const float a[3] = {u(rng), u(rng), u(rng)};
        const float b[3] = {a[0] + 0.5f * u(rng), a[1] + 0.5f * u(rng), a[2] + 0.5f * u(rng)};
        const float c[3] = {b[0] + 1e-3f, b[1], b[2] + 1e-3f};
        addTriangle(p, a, b, c);
    }
    for (int i = 0; i < 8; ++i) {  // huge triangles enclosing everything
        const float z = -5000.0f - 1000.0f * float(i);
        const float a[3] = {-1e7f, -1e7f, z}, b[3] = {1e7f, -1e7f, z + 3000.0f}, c[3] = {0.0f, 1e7f, z - 2000.0f};
        addTriangle(p, a, b, c);
    }
    scene->triangles.resize(scene->triangleCount());
    return scene;
}

// A parallel camera looking straight down on the rectangle of centre
// (cx, cy) and half sizes (halfX, halfY): its near plane at height nearZ,
// ndc depth 0 `depth` below it.
inline void lookDownCamera(DxrFrameConstants& c, float cx, float cy, float halfX, float halfY, float nearZ,
                           float depth) {
    float* m = c.inverseViewProjection;
    std::fill(m, m + 16, 0.0f);
    m[0] = halfX;
    m[5] = halfY;
    m[10] = -depth;
    m[12] = cx;
    m[13] = cy;
    m[14] = nearZ - depth;
    m[15] = 1.0f;
    c.perspective = 0.0f;
}

// A light shining in all directions.
inline DxrLocalLight pointLight(float x, float y, float z, float strength = 1.0f, float range = 10000.0f,
                                float sourceRadius = 0.0f) {
    DxrLocalLight l;
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
    l.strength = strength;
    l.range = range;
    l.sourceRadius = sourceRadius;
    return l;
}

// A pinhole camera at `eye` looking at `target` (z up), `halfWidth` and
// `halfHeight` the tangents of half the view angles: the near point of a
// pixel's ray 1 mm from the eye, the ndc depth 0 point 2 mm from it.
inline void perspectiveCamera(DxrFrameConstants& c, const float eye[3], const float target[3], float halfWidth,
                              float halfHeight) {
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f) v /= fl;
    float r[3] = {f[1], -f[0], 0.0f};  // forward x up
    const float rl = std::sqrt(r[0] * r[0] + r[1] * r[1]);
    for (float& v : r) v /= rl;
    const float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    float* m = c.inverseViewProjection;
    std::fill(m, m + 16, 0.0f);
    for (int k = 0; k < 3; ++k) {
        m[k] = halfWidth * r[k];
        m[4 + k] = halfHeight * u[k];
        m[8 + k] = -0.5f * eye[k];
        m[12 + k] = 0.5f * eye[k] + f[k];
    }
    m[11] = -0.5f;
    m[15] = 0.5f;
    c.perspective = 1.0f;
}

// A closed room 4 x 3 x 2.8 m, its corner at the origin, with a table of
// 1.2 x 0.8 x 0.75 m and a lamp under the ceiling: diffuse walls, ceiling,
// floor and table, no sky or sun reaching in.
inline DxrFrame lampLitRoom() {
    DxrFrame frame;
    auto scene = std::make_shared<DxrScene>();
    auto material = [](float albedo) {
        DxrTriangle t;
        t.tint[0] = t.tint[1] = t.tint[2] = albedo;
        t.roughness = 0.9f;
        t.f0 = 0.04f;
        return t;
    };
    const float room[3] = {2000, 1500, 1400}, roomHalf[3] = {2000, 1500, 1400};
    addBox(scene->positions, room, roomHalf, 0.0f);
    scene->triangles.assign(12, material(0.7f));
    scene->triangles[0] = scene->triangles[1] = material(0.35f);  // the floor
    const float table[3] = {2300, 1200, 375}, tableHalf[3] = {600, 400, 375};
    addBox(scene->positions, table, tableHalf, 0.0f);
    scene->triangles.resize(24, material(0.5f));
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    frame.constants.localShadows = 1.0f;
    frame.localLights = {pointLight(1500, 1000, 2500, 3.0f, 20000.0f, 40.0f)};
    frame.constants.localLightCount = 1;
    const float eye[3] = {300, 300, 1600}, target[3] = {3000, 2200, 600};
    perspectiveCamera(frame.constants, eye, target, 0.9f, 0.9f);
    return frame;
}

struct TestRay {
    float origin[3];
    float direction[3];
};

// Rays from random points of the box [lo, hi] in uniformly random directions.
inline std::vector<TestRay> randomRays(std::size_t count, const float lo[3], const float hi[3], unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<TestRay> rays(count);
    for (TestRay& r : rays) {
        float len = 0.0f;
        while (len < 1e-3f) {
            for (int k = 0; k < 3; ++k) r.direction[k] = g(rng);
            len = std::sqrt(r.direction[0] * r.direction[0] + r.direction[1] * r.direction[1] +
                            r.direction[2] * r.direction[2]);
        }
        for (int k = 0; k < 3; ++k) {
            r.direction[k] /= len;
            r.origin[k] = lo[k] + (hi[k] - lo[k]) * u(rng);
        }
    }
    return rays;
}

}  // namespace varno::render::test
