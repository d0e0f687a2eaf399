/*
 * Checks how a ray hit becomes a shaded surface: roughness, albedo, reflectance, and the geometric
 * and shading normals with their map, bump and relief perturbations. OneTriangle holds a scene
 * that a test edits directly; each call of its at() rebuilds the trace scene from that state,
 * shoots a ray along z and evaluates the hit. An edit therefore takes effect at the next at() and
 * not in a surface returned earlier. Texture filtering is checked by calling sampleTexture on the
 * scene itself.
 */
#include "render/path_tracer/cpu_trace_scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varno::render {
namespace {

// One triangle in the plane z = 0, 1000 mm legs along x and y, with u along
// x and v along y over one tile; the winding normal is +z.
struct OneTriangle {
    std::shared_ptr<DxrScene> scene = std::make_shared<DxrScene>();
    DxrFrame frame;
    std::atomic<bool> cancel{false};
    CpuTraceScene trace;

    OneTriangle() {
        scene->positions = {0, 0, 0, 1000, 0, 0, 0, 1000, 0};
        scene->triangles.resize(1);
        DxrTriangle& t = scene->triangles[0];
        t.tint[0] = 0.2f;
        t.tint[1] = 0.4f;
        t.tint[2] = 0.6f;
        // The first corner keeps UV (0, 0), so the point (x, y) has u = x / 1000 and v = y / 1000.
        t.uv1[0] = 1.0f;
        t.uv2[1] = 1.0f;
    }
    DxrTriangle& triangle() { return scene->triangles[0]; }
    // Appends width, height and then the texels, and returns the index of the width word, which is
    // what the triangle's texture fields store. The scene starts with one word, so the first
    // texture gets 1. The number of words has to be w * h.
    std::int32_t addTexture(int w, int h, std::vector<std::uint32_t> words) {
        const auto r = std::int32_t(scene->texels.size());
        scene->texels.push_back(std::uint32_t(w));
        scene->texels.push_back(std::uint32_t(h));
        scene->texels.insert(scene->texels.end(), words.begin(), words.end());
        return r;
    }
    // A ray straight down (or up) onto the point (x, y) of the plane.
    CpuSurface at(float x, float y, bool fromAbove = true, bool maps = true, bool relief = true) {
        frame.scene = scene;
        frame.constants.traceDistance = 1e6f;
        trace = CpuTraceScene{};
        buildCpuTraceScene(trace, frame, cancel);
        const float o[3] = {x, y, fromAbove ? 500.0f : -500.0f};
        const float d[3] = {0, 0, fromAbove ? -1.0f : 1.0f};
        const CpuHit hit = trace.intersectClosest(o, d, 1e6f);
        EXPECT_TRUE(hit.hit);
        return trace.evaluateSurface(hit, vec3(d), maps, relief);
    }
};

// Red sits in the lowest byte: rgba(1, 2, 3) is 0xFF030201. Each argument must be 0 to 255, or it
// spills into the next channel.
std::uint32_t rgba(int r, int g, int b, int a = 255) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

float angleToZ(Vec3 n) { return std::acos(std::clamp(std::fabs(n.z) / length(n), 0.0f, 1.0f)); }

TEST(SurfaceEvaluation, PlainTriangleGivesTintClampedRoughnessAndFacingNormals) {
    for (const auto& [given, kept] : {std::pair{0.01f, 0.08f}, {1.5f, 1.0f}, {0.4f, 0.4f}}) {
        OneTriangle s;
        s.triangle().roughness = given;
        s.triangle().f0 = 0.02f;
        s.triangle().coat = 1.0f;
        const CpuSurface front = s.at(100, 100);
        EXPECT_FLOAT_EQ(front.roughness, kept);
        EXPECT_FLOAT_EQ(front.albedo.y, 0.4f);
        EXPECT_TRUE(front.frontFace);
        EXPECT_FLOAT_EQ(front.geometricNormal.z, 1.0f);
        EXPECT_FLOAT_EQ(front.shadingNormal.z, 1.0f);
        EXPECT_FLOAT_EQ(front.specularF0, 0.04f);  // the coat's floor lifts f0
        const CpuSurface back = s.at(100, 100, false);
        EXPECT_FALSE(back.frontFace);
        EXPECT_FLOAT_EQ(back.geometricNormal.z, -1.0f);
        EXPECT_FLOAT_EQ(back.shadingNormal.z, -1.0f);
    }
}

TEST(SurfaceEvaluation, VertexNormalsSmoothUnlessTheyTurnFromTheViewer) {
    OneTriangle s;
    const float r = std::sqrt(0.5f);
    // Vertex 0 leans towards -x, vertices 1 and 2 stand up.
    s.scene->normals = {-r, 0, r, 0, 0, 1, 0, 0, 1};
    // Just inside vertex 0: the other two corners weigh about one millionth each, so the
    // interpolated normal is practically that of vertex 0.
    const CpuSurface at0 = s.at(0.001f, 0.001f);
    EXPECT_NEAR(at0.shadingNormal.x, -r, 1e-3f);
    EXPECT_NEAR(at0.shadingNormal.z, r, 1e-3f);
    EXPECT_FLOAT_EQ(at0.geometricNormal.z, 1.0f);
    // From below the same normal is turned to the ray's side.
    const CpuSurface below = s.at(0.001f, 0.001f, false);
    EXPECT_NEAR(below.shadingNormal.z, -r, 1e-3f);

    // A vertex normal lying in the plane faces the viewer by nothing: refused.
    s.scene->normals = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    const CpuSurface flat = s.at(100, 100);
    EXPECT_FLOAT_EQ(flat.shadingNormal.z, 1.0f);
    EXPECT_FLOAT_EQ(flat.shadingNormal.x, 0.0f);
}

TEST(SurfaceEvaluation, SrgbDecodingAndAlpha) {
    OneTriangle s;
    s.triangle().tint[0] = s.triangle().tint[1] = s.triangle().tint[2] = 1.0f;
    // 10 / 255 = 0.039 lies on the linear part of the sRGB curve and 128 / 255 = 0.502 on the
    // power part. Alpha has the same 10 as red and must come out undecoded.
    const auto r = s.addTexture(1, 1, {rgba(10, 128, 255, 10)});
    const auto srgb = s.scene->sampleTexture(r, 0.3f, 0.3f, false, true);
    EXPECT_FLOAT_EQ(srgb[0], 10.0f / 255.0f / 12.92f);
    EXPECT_NEAR(srgb[1], std::pow((128.0f / 255.0f + 0.055f) / 1.055f, 2.4f), 1e-6f);
    EXPECT_FLOAT_EQ(srgb[3], 10.0f / 255.0f);
    const auto raw = s.scene->sampleTexture(r, 0.3f, 0.3f, false, false);
    EXPECT_FLOAT_EQ(raw[0], 10.0f / 255.0f);
    s.triangle().albedoTexture = r;
    EXPECT_FLOAT_EQ(s.at(100, 100).albedo.x, 10.0f / 255.0f / 12.92f);
}

TEST(SurfaceEvaluation, EdgesOfTheTileWrapOrClamp) {
    OneTriangle s;
    // Four columns: red 0, 100, 200, 40.
    const auto r = s.addTexture(4, 1, {rgba(0, 0, 0), rgba(100, 0, 0), rgba(200, 0, 0), rgba(40, 0, 0)});
    // Column centres lie at 0.125, 0.375, 0.625 and 0.875. u = 0 is halfway between column 0 and,
    // wrapped round, column 3: (0 + 40) / 2 = 20.
    EXPECT_FLOAT_EQ(s.scene->sampleTexture(r, 0.0f, 0.5f, false, false)[0], 20.0f / 255.0f);  // half of 0, half of 40
    EXPECT_FLOAT_EQ(s.scene->sampleTexture(r, 0.0f, 0.5f, true, false)[0], 0.0f);            // clamped to column 0
    EXPECT_FLOAT_EQ(s.scene->sampleTexture(r, 0.375f, 0.5f, false, false)[0], 100.0f / 255.0f);
    // Mirrored: 1.25 reads as 0.75; plain: 1.25 reads as 0.25.
    EXPECT_EQ(s.scene->sampleTexture(r, 1.25f, 0.5f, true, false), s.scene->sampleTexture(r, 0.75f, 0.5f, true, false));
    EXPECT_EQ(s.scene->sampleTexture(r, 1.25f, 0.5f, false, false), s.scene->sampleTexture(r, 0.25f, 0.5f, false, false));
    // Negative coordinates have to wrap by floor: -0.75 - (-1) = 0.25, where cutting off the whole
    // part would leave -0.75.
    EXPECT_EQ(s.scene->sampleTexture(r, -0.75f, 0.5f, false, false), s.scene->sampleTexture(r, 0.25f, 0.5f, false, false));
}

TEST(SurfaceEvaluation, RoughnessMapChannelAndGloss) {
    OneTriangle s;
    s.triangle().roughness = 0.8f;
    s.triangle().roughnessTexture = s.addTexture(1, 1, {rgba(255, 128, 64, 0)});
    // The channel index is packed into bits of flags, which is itself a float, hence the cast. 0.8
    // * 64 / 255 = 0.2 stays above the 0.08 floor, so the clamp does not hide the result.
    s.triangle().flags = float(2 << kTriangleRoughnessChannelShift);  // blue
    EXPECT_NEAR(s.at(100, 100).roughness, 0.8f * 64.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.at(100, 100, true, false).roughness, 0.8f);  // maps off
    s.triangle().flags = float(kTriangleRoughnessIsGloss | (1 << kTriangleRoughnessChannelShift));
    EXPECT_NEAR(s.at(100, 100).roughness, 0.8f * (1.0f - 128.0f / 255.0f), 1e-6f);
}

TEST(SurfaceEvaluation, NormalMapTiltsWithinItsFloor) {
    OneTriangle s;
    s.triangle().normalStrength = 1.0f;
    s.triangle().normalTexture = s.addTexture(1, 1, {rgba(128, 128, 255)});
    // 128 decodes to 2 * 128 / 255 - 1 = 0.004 and not to 0, so a neutral map still tilts slightly
    // and the test allows 0.01 radians.
    EXPECT_LT(angleToZ(s.at(100, 100).shadingNormal), 0.01f);
    // Blue 0 with full x slope: the 0.15 floor of z bounds the tilt.
    s.scene->texels[std::size_t(s.triangle().normalTexture) + 2] = rgba(255, 128, 0);
    const Vec3 n = s.at(100, 100).shadingNormal;
    EXPECT_GT(n.x, 0.0f);
    EXPECT_NEAR(angleToZ(n), std::atan2(1.0f, 0.15f), 0.01f);
    // Flipped green turns the y slope round.
    s.scene->texels[std::size_t(s.triangle().normalTexture) + 2] = rgba(128, 255, 255);
    EXPECT_GT(s.at(100, 100).shadingNormal.y, 0.0f);
    s.triangle().flags = float(kTriangleFlipNormalGreen);
    EXPECT_LT(s.at(100, 100).shadingNormal.y, 0.0f);
}

TEST(SurfaceEvaluation, MirroredTilesMirrorTheNormalSlope) {
    OneTriangle s;
    s.triangle().uv1[0] = 2.0f;  // u runs 0 to 2 along x: two tiles
    s.triangle().normalStrength = 1.0f;
    s.triangle().normalTexture = s.addTexture(1, 1, {rgba(200, 128, 255)});
    s.triangle().flags = float(kTriangleTextureMirrored);
    EXPECT_GT(s.at(250, 100).shadingNormal.x, 0.0f);
    // u = x / 500 here, so x = 750 gives 1.5, in the second tile. A mirrored tile runs backwards
    // along x, which turns the sign of the slope round; a repeated one keeps it.
    EXPECT_LT(s.at(750, 100).shadingNormal.x, 0.0f);
    s.triangle().flags = 0.0f;
    EXPECT_GT(s.at(750, 100).shadingNormal.x, 0.0f);
}

TEST(SurfaceEvaluation, CollinearUvsGetNoPerturbation) {
    OneTriangle s;
    // The UVs (0,0) (1,0) (2,0) lie on a line, so no separate directions of u and v can be derived
    // from them, and the normal has to stay at +z even with a steep map.
    s.triangle().uv1[0] = 1.0f;
    s.triangle().uv2[0] = 2.0f;
    s.triangle().uv2[1] = 0.0f;
    s.triangle().normalStrength = 1.0f;
    s.triangle().normalTexture = s.addTexture(1, 1, {rgba(255, 255, 255)});
    s.triangle().surfaceClass = 1.0f;
    EXPECT_FLOAT_EQ(s.at(100, 100).shadingNormal.z, 1.0f);
}

TEST(SurfaceEvaluation, BumpMapTiltsAgainstTheRiseInWorldUnits) {
    OneTriangle s;
    // Heights 0, 85, 170, 255 along u over 1000 mm; at u = 0.5 the central
    // difference over one texel each way is 170 / 255 across 500 mm.
    s.triangle().heightTexture = s.addTexture(4, 1, {rgba(0, 0, 0), rgba(85, 0, 0), rgba(170, 0, 0), rgba(255, 0, 0)});
    s.triangle().bump = 100.0f;
    const float slope = 100.0f * (170.0f / 255.0f) / 500.0f;
    // slope = 100 * 0.667 / 500 = 0.133, so n.x is about -0.132. The samples at u = 0.25 and 0.75
    // read 42.5 and 212.5, 170 apart, and reach no wrapped column.
    const Vec3 n = s.at(500, 100).shadingNormal;
    EXPECT_NEAR(n.x, -slope / std::sqrt(1.0f + slope * slope), 1e-4f);
    EXPECT_NEAR(n.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.at(500, 100, true, false).shadingNormal.z, 1.0f);  // maps off
}

TEST(SurfaceEvaluation, MicroReliefOnlyWithReliefAndWithinItsAmplitude) {
    OneTriangle s;
    s.triangle().surfaceClass = 3.0f;  // fabric: amplitude 0.045, times the floor 0.15 without bump
    float largest = 0.0f;
    for (float x = 10; x < 500; x += 7.3f) {
        const Vec3 n = s.at(x, 200).shadingNormal;
        // A single point may happen to be nearly flat, so the largest tilt of the walk is judged.
        // It must exceed half of 0.045 * 0.15 = 0.00675 to show that relief acts at all, and the
        // factor 1.001 leaves room for rounding.
        largest = std::max(largest, std::max(std::fabs(n.x), std::fabs(n.y)));
        EXPECT_FLOAT_EQ(s.at(x, 200, true, true, false).shadingNormal.z, 1.0f);
    }
    EXPECT_GT(largest, 0.045f * 0.15f * 0.5f);
    EXPECT_LE(largest, 0.045f * 0.15f * 1.001f);
}

}  // namespace
}  // namespace varno::render
