/*
 * Builds small scenes by hand, renders them through one renderer and compares a few pixels with
 * thresholds that each effect must meet. A single frame object is edited from scene to scene, so a
 * setting that a scene does not assign keeps the value an earlier one gave it, and the scenes must
 * stay in order. Scenes 2 to 6 run only if the earlier results they depend on held; a skipped
 * scene is reported as false. Scene 7 always runs and keeps its frames for comparison with each
 * other. The statistics of the first frame form the base of the report.
 */
#include "render/path_tracer/dxr_self_test.h"

#include "render/path_tracer/dxr_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace varno::render {

namespace {

struct Corner {
    float x, y, z;
};

// The tint is given in linear values and becomes the colour that bounces and reflections must
// show. Fields not set here keep the record's defaults, and callers add roughness or textures to
// the returned copy.
DxrTriangle diffuse(float r, float g, float b) {
    DxrTriangle t;
    t.tint[0] = r;
    t.tint[1] = g;
    t.tint[2] = b;
    t.dielectric = 1.0f;
    t.f0 = 0.04f;
    t.ior = 1.52f;
    return t;
}

// Appends nine floats and one record, so triangle i owns positions 9i to 9i+8. Both vectors must
// grow together or later records would describe the wrong corners.
void addTriangle(DxrScene& scene, Corner a, Corner b, Corner c, const DxrTriangle& record) {
    for (const Corner& p : {a, b, c}) scene.positions.insert(scene.positions.end(), {p.x, p.y, p.z});
    scene.triangles.push_back(record);
}

// A square of side 3000 centred on the axis at height z.
void addSquare(DxrScene& scene, float z, const DxrTriangle& record) {
    // The two triangles share the diagonal from (-1500, -1500) to (1500, 1500), which leaves no
    // gap in the square.
    addTriangle(scene, {-1500, -1500, z}, {1500, -1500, z}, {1500, 1500, z}, record);
    addTriangle(scene, {-1500, -1500, z}, {1500, 1500, z}, {-1500, 1500, z}, record);
}

// A surface sample facing up or down with a roughness (negated for mirrors).
DxrSurfaceSample sample(bool up, float roughness, float x, float y, float z) {
    DxrSurfaceSample s;
    // The normal is stored as 0.5 * n + 0.5, so up (0, 0, 1) becomes (0.5, 0.5, 1) and down
    // becomes (0.5, 0.5, 0).
    s.normal[0] = 0.5f;
    s.normal[1] = 0.5f;
    s.normal[2] = up ? 1.0f : 0.0f;
    s.normal[3] = roughness;
    s.radiance[0] = s.radiance[1] = s.radiance[2] = 0.0f;
    s.radiance[3] = 0.5f;
    s.worldPosition[0] = x;
    s.worldPosition[1] = y;
    s.worldPosition[2] = z;
    s.worldPosition[3] = 1.0f;
    return s;
}

// Overwrites the whole slot, including the inner cone, which falls back to 0 when omitted, so
// nothing of an earlier scene's light stays in slot i. It does not change how many lights are
// used; setCounts does that.
void setLight(DxrFrameConstants& c, int i, Corner position, float range, Corner direction, float outerCone,
              Corner colour, float strength, float innerCone = 0.0f) {
    c.lightPositionRange[i][0] = position.x;
    c.lightPositionRange[i][1] = position.y;
    c.lightPositionRange[i][2] = position.z;
    c.lightPositionRange[i][3] = range;
    c.lightDirectionCone[i][0] = direction.x;
    c.lightDirectionCone[i][1] = direction.y;
    c.lightDirectionCone[i][2] = direction.z;
    c.lightDirectionCone[i][3] = outerCone;
    c.lightColourStrength[i][0] = colour.x;
    c.lightColourStrength[i][1] = colour.y;
    c.lightColourStrength[i][2] = colour.z;
    c.lightColourStrength[i][3] = strength;
    c.lightInnerCone[i] = innerCone;
}

void setFrameSize(DxrFrame& frame, std::uint32_t width, std::uint32_t height) {
    frame.constants.width = width;
    frame.constants.height = height;
}

// The counts arrive by value, so a caller may pass a field of the same record to keep it: scene 2
// hands over c.contactSamples and gets the same number back.
void setCounts(DxrFrameConstants& c, std::uint32_t shadow, std::uint32_t reflection, std::uint32_t traced,
               std::uint32_t localShadow, std::uint32_t contact, std::uint32_t reflectionLights) {
    c.shadowSamples = shadow;
    c.reflectionSamples = reflection;
    c.rayTracedLocalLights = traced;
    c.localShadowSamples = localShadow;
    c.contactSamples = contact;
    c.reflectionLocalLights = reflectionLights;
}

}  // namespace

QJsonObject runDxrSelfTest() {
    DxrRenderer renderer;
    DxrFrame frame;
    DxrFrameConstants& c = frame.constants;
    // Every field starts at zero, not at the record's defaults.
    std::memset(&c, 0, sizeof c);

    frame.gpuBufferBudget = 33'554'432;
    // Entries 0, 5, 10 and 15 are the diagonal of a flat 4 by 4 matrix, so after the clearing
    // above both matrices are the identity.
    for (int i = 0; i < 4; ++i) c.inverseViewProjection[i * 5] = c.viewProjection[i * 5] = 1.0f;
    c.eye[0] = -0.5f;
    c.eye[2] = 2.0f;
    c.perspective = 1.0f;
    c.sunDirection[2] = 1.0f;
    c.ambient = 1.0f;
    c.traceDistance = 20.0f;
    c.tuningA = 0.01f;
    c.tuningB = 1.0f;
    c.screenReflections = 1.0f;
    c.shadowStrength = 1.0f;

    std::vector<QString> errors;
    const auto render = [&] {
        DxrFrameResult result = renderer.renderFrame(frame);
        return result;
    };
    // Errors are kept in the order they occur, because the report quotes the first one.
    const auto noteError = [&](const DxrFrameResult& result) {
        if (!result.error.isEmpty()) errors.push_back(result.error);
    };
    // The size test must come before any pixel is indexed; the checks below rely on && stopping
    // here when a frame failed or came back short.
    const auto usable = [](const DxrFrameResult& r, std::size_t pixels) {
        return r.error.isEmpty() && r.pixels.size() == pixels;
    };

    // 1: a local light blocked before its emitter, and an off-screen reflection.
    auto scene1 = std::make_shared<DxrScene>();
    DxrTriangle red = diffuse(1.0f, 0.15f, 0.05f);
    red.roughness = 0.5f;
    // The triangle hangs at z = 5 over x from -1 to 0. It covers the first sample at x = -0.5 and
    // leaves the second at x = 2 open.
    addTriangle(*scene1, {-1, -1, 5}, {0, -1, 5}, {-0.5f, 1, 5}, red);
    frame.scene = scene1;
    setFrameSize(frame, 2, 1);
    setCounts(c, 1, 1, 2, 1, 0, 2);
    // Light 0 sits at z = 10, behind the triangle as seen from the first sample. The second sample
    // is 2.5 to the side, at a cosine of about 0.97, which is inside the 0.95 cone. Light 1 at z =
    // 2 lies in front of the triangle, so it must stay visible.
    setLight(c, 0, {-0.5f, 0, 10}, 20, {0, 0, -1}, 0.95f, {0, 0, 0}, 0);
    setLight(c, 1, {-0.5f, 0, 2}, 20, {0, 0, 0}, -1.0f, {0, 0, 1}, 8);
    frame.surface = {sample(true, -0.05f, -0.5f, 0, 0), sample(true, -0.05f, 2, 0, 0)};
    const DxrFrameResult first = render();
    noteError(first);
    QJsonObject report = first.statistics;
    bool blocker = false, reflectionLight = false, test1 = false;
    if (usable(first, 2)) {
        const DxrPixelResult& p0 = first.pixels[0];
        const DxrPixelResult& p1 = first.pixels[1];
        blocker = p0.visibility[0] < 0.01f && p1.visibility[0] > 0.99f && p0.visibility[1] > 0.99f;
        // The triangle's own blue is only 0.05, so blue above 0.5 in the mirror can come only from
        // the strong blue light 1.
        reflectionLight = p0.radiance[2] > 0.5f;
        // The eye is straight above the first sample, so its mirror ray returns upwards into the
        // red triangle. The second ray leaves towards (4.5, 0, 2) and passes z = 5 at x = 8.25, a
        // miss, for which a negative red is expected.
        test1 = blocker && reflectionLight && p0.coverage < 0.01f && p1.coverage > 0.99f && p0.radiance[0] > 0.9f &&
                p1.radiance[0] < 0.0f;
    }
    report.insert("local_light_blocker_before_emitter", blocker);
    report.insert("offscreen_reflection_receives_local_light", reflectionLight);

    // 2: a red ceiling bounces its colour onto the floor.
    auto scene2 = std::make_shared<DxrScene>();
    addSquare(*scene2, 300, diffuse(1, 0, 0));
    bool test2 = false;
    // Later scenes are skipped once a basic one fails, since their pixels would say nothing new.
    if (test1) {
        frame.scene = scene2;
        setFrameSize(frame, 1, 1);
        setCounts(c, 0, 0, 0, 0, c.contactSamples, 1);
        // A cone of -1 lets the lamp at z = 100 shine in all directions, so it reaches the ceiling
        // at 300, which is within the bounce distance of 1200.
        setLight(c, 0, {0, 0, 100}, 3000, {0, 0, -1}, -1.0f, {1, 1, 1}, 3);
        c.diffuseBounceDistance = 1200;
        c.diffuseBounceSamples = 8;
        c.secondBounceSamples = 0;
        frame.surface = {sample(true, 0.7f, 0, 0, 0)};
        const DxrFrameResult a = render();
        noteError(a);
        // With red and green removed the lamp is pure blue, which a red ceiling cannot reflect.
        // The bounce must vanish, which shows that the red came from the lamp's light times the
        // tint.
        c.lightColourStrength[0][0] = 0;
        c.lightColourStrength[0][1] = 0;
        const DxrFrameResult b = render();
        noteError(b);
        test2 = usable(a, 1) && usable(b, 1) && a.pixels[0].pixelClass == 1.0f && a.pixels[0].weights[0] > 0.1f &&
                a.pixels[0].weights[1] < 0.001f && b.pixels[0].weights[0] < 0.001f;
        // Tests the size alone, so the measured value is reported even when the frame misses its
        // thresholds.
        if (a.pixels.size() == 1) report.insert("diffuse_test_red_linear", a.pixels[0].weights[0]);
    }
    report.insert("offscreen_diffuse_colour_bounce", test2);

    // 3: texels seen in a reflection, filtered in linear space.
    auto scene3 = std::make_shared<DxrScene>();
    DxrTriangle textured = diffuse(1, 1, 1);
    textured.uv0[0] = 0;
    textured.uv1[0] = 1;
    textured.uv2[0] = 0.5f;
    textured.uv2[1] = 1;
    textured.albedoTexture = 1;
    addTriangle(*scene3, {-2, -1, 5}, {2, -1, 5}, {0, 2, 5}, textured);
    // Texture numbers are positions in this vector: albedoTexture 1 starts at the width 2 and
    // height 1, followed by the two texels. Scene 4 appends a second texture, which therefore
    // starts at 5.
    scene3->texels = {0, 2, 1, 0xFF0000FFu, 0xFF00FF00u};
    bool test3 = false;
    if (test1 && test2) {
        frame.scene = scene3;
        setFrameSize(frame, 3, 1);
        setCounts(c, c.shadowSamples, 1, 0, 0, 0, 0);
        c.eye[0] = 0;
        c.eye[2] = 2;
        c.perspective = 0;
        c.inverseViewProjection[10] = -1;
        c.diffuseBounceDistance = 0;
        c.diffuseBounceSamples = 0;
        c.shadowStrength = 0;
        c.secondBounceSamples = 0;
        // The mirrored rays go straight up and meet the triangle at u = (x + 2) / 4, so x = -1, 0
        // and 1 give 0.25, 0.5 and 0.75. The outer two hit texel centres; the middle one lies
        // halfway between them.
        frame.surface = {sample(true, -0.05f, -1, 0, 0), sample(true, -0.05f, 0, 0, 0), sample(true, -0.05f, 1, 0, 0)};
        const DxrFrameResult r = render();
        noteError(r);
        // The middle pixel must be 0.5 in both channels. Averaging the sRGB-encoded values instead
        // would give about 0.21 in linear light and fail the 0.02 tolerance.
        test3 = usable(r, 3) && r.pixels[0].radiance[0] > 0.9f && r.pixels[0].radiance[1] < 0.01f &&
                r.pixels[2].radiance[1] > 0.9f && r.pixels[2].radiance[0] < 0.01f &&
                std::abs(r.pixels[1].radiance[0] - 0.5f) <= 0.02f && std::abs(r.pixels[1].radiance[1] - 0.5f) <= 0.02f;
    }
    report.insert("offscreen_reflection_preserves_material_texels", test3);
    report.insert("offscreen_reflection_filters_material_texels_in_linear_space", test3);

    // 4: a normal map tilts the reflected surface towards or away from the sun.
    bool test4 = false;
    if (test3) {
        // A copy, so the texture numbers and texels of scene 3 stay as they were.
        auto scene4 = std::make_shared<DxrScene>(*scene3);
        DxrTriangle& t = scene4->triangles[0];
        t.albedoTexture = 0;
        t.normalTexture = 5;
        t.normalStrength = 1;
        scene4->texels.insert(scene4->texels.end(), {2, 1, 0xFFE680CCu, 0xFFE68033u});
        frame.scene = scene4;
        // The sun now stands below the triangle, on the side the mirrored rays hit. With ambient
        // at 0 only its angle to the mapped normal can make pixel 0 brighter than pixel 2.
        c.sunDirection[0] = 0.8f;
        c.sunDirection[1] = 0;
        c.sunDirection[2] = -0.6f;
        c.sunCone = 0;
        c.sunRadiance[0] = c.sunRadiance[1] = c.sunRadiance[2] = 3;
        c.ambient = 0;
        const DxrFrameResult r = render();
        noteError(r);
        test4 = usable(r, 3) && r.pixels[0].radiance[0] > r.pixels[2].radiance[0] + 0.2f;
    }
    report.insert("offscreen_material_normal_changes_illumination", test4);

    // 5: a second bounce reaches a floor that the first cannot light.
    bool test5 = false;
    if (test3) {
        auto scene5 = std::make_shared<DxrScene>();
        addSquare(*scene5, 300, diffuse(0.85f, 0.85f, 0.85f));
        addSquare(*scene5, -100, diffuse(1, 0, 0));
        frame.scene = scene5;
        setFrameSize(frame, 1, 1);
        setCounts(c, 0, 0, c.rayTracedLocalLights, c.localShadowSamples, c.contactSamples, 1);
        // Scene 4 left the sun at 3; it must be off here so that the lamp is the only source.
        c.sunRadiance[0] = c.sunRadiance[1] = c.sunRadiance[2] = 0;
        c.ambient = 0;
        // The lamp at z = 80 points down at the red floor at -100 and leaves the white ceiling at
        // 300 dark. One bounce from the sample sees only that dark ceiling; a second goes on to
        // the lit floor and brings back red without green.
        setLight(c, 0, {0, 0, 80}, 2500, {0, 0, -1}, 0.5f, {1, 1, 1}, 3, 0.8f);
        c.diffuseBounceDistance = 1600;
        c.diffuseBounceSamples = 8;
        c.shadowStrength = 1;
        frame.surface = {sample(true, 0.8f, 0, 0, 0)};
        c.secondBounceSamples = 0;
        const DxrFrameResult a = render();
        noteError(a);
        c.secondBounceSamples = 8;
        const DxrFrameResult b = render();
        noteError(b);
        test5 = usable(a, 1) && usable(b, 1) && a.pixels[0].weights[0] < 0.001f && b.pixels[0].weights[0] > 0.02f &&
                b.pixels[0].weights[1] < 0.001f;
        if (b.pixels.size() == 1) report.insert("second_bounce_red_linear", b.pixels[0].weights[0]);
    }
    report.insert("two_diffuse_bounces_illuminate_unlit_surface", test5);

    // 6: a thin shield between a ceiling and its lamp.
    bool test6 = false;
    if (test1) {
        auto scene6 = std::make_shared<DxrScene>();
        // The shield lies only 0.2 below the surface, so a shadow ray that started further out
        // than that would miss it. It blocks the lamp at z = -3 for x = 0, while the ray from x =
        // 3 crosses its height at x = 2.8, past its edge at 1.
        addTriangle(*scene6, {-1, -1, -0.2f}, {1, -1, -0.2f}, {0, 1, -0.2f}, diffuse(1, 1, 1));
        frame.scene = scene6;
        setFrameSize(frame, 2, 1);
        setCounts(c, 0, 1, 1, 1, 0, 1);
        c.tuningA = 0.45f;
        c.eye[0] = 0;
        c.eye[1] = 0;
        c.eye[2] = -10;
        c.perspective = 1;
        setLight(c, 0, {0, 0, -3}, 20, {0, 0, -1}, -1.0f, {1, 1, 1}, 3, 0.8f);
        c.diffuseBounceDistance = 0;
        c.diffuseBounceSamples = 0;
        c.secondBounceSamples = 0;
        c.shadowStrength = 0;
        frame.surface = {sample(false, 0.2f, 0, 0, 0), sample(false, 0.2f, 3, 0, 0)};
        const DxrFrameResult r = render();
        noteError(r);
        test6 = usable(r, 2) && r.pixels[0].visibility[0] < 0.01f && r.pixels[1].visibility[0] > 0.99f &&
                r.pixels[1].radiance[0] < 0.0f;
        if (r.pixels.size() == 2) {
            report.insert("shielded_ceiling_lamp_visibility", r.pixels[0].visibility[0]);
            report.insert("unshielded_ceiling_lamp_visibility", r.pixels[1].visibility[0]);
        }
    }
    report.insert("thin_ceiling_shield_blocks_light_and_open_rough_rays_defer_to_filtered_sky", test6);

    // 7: the world-space cache survives a camera move and is rebuilt after a light edit.
    frame.scene = scene2;
    setFrameSize(frame, 1, 1);
    setCounts(c, 0, 0, 0, 0, 0, 0);
    c.sunRadiance[0] = c.sunRadiance[1] = c.sunRadiance[2] = 0;
    c.ambient = 0;
    c.diffuseBounceDistance = 3000;
    c.diffuseBounceSamples = 4;
    c.shadowStrength = 1;
    c.secondBounceSamples = 2;
    c.traceDistance = 10000;
    // Two probes per axis at -150 and 150 make the eight checked below, with the sample at the
    // centre of their cell.
    c.probeOrigin[0] = c.probeOrigin[1] = c.probeOrigin[2] = -150;
    c.probeSpacing = 300;
    c.probeGrid[0] = c.probeGrid[1] = c.probeGrid[2] = 2;
    c.cacheSamples = 32;
    c.indirectDepth = 3;
    c.localLightCount = 1;
    c.hdrBackground = 0;
    c.sunShadows = 1;
    DxrLocalLight light;
    light.position[2] = 100;
    light.range = 3000;
    // This lamp points up, so its light reaches the sample by way of the red ceiling.
    light.direction[2] = 1;
    light.outerCone = 0.9f;
    light.strength = 3;
    light.sourceRadius = 20;
    light.innerCone = 0.99f;
    frame.localLights = {light};
    frame.surface = {sample(true, 0.65f, 0, 0, 0)};
    const DxrFrameResult a = render();
    // Only the camera moves here, so the probes and the weights must match the first frame
    // exactly, not just closely.
    c.eye[0] = 20;
    const DxrFrameResult b = render();
    frame.localLights[0].strength = 0;
    // Two rebuilds are expected by now: one for the first frame, none for the camera move and one
    // for the changed lamp strength.
    const DxrFrameResult cFrame = render();
    const bool test7 =
        a.probes && a.probes->size() == 8 && a.pixels.size() == 1 && b.pixels.size() == 1 &&
        cFrame.pixels.size() == 1 && a.pixels[0].pixelClass == 2.0f && a.pixels[0].weights[0] > 0.015f &&
        a.pixels[0].weights[0] > 4 * a.pixels[0].weights[1] && b.probes == a.probes &&
        std::equal(std::begin(a.pixels[0].weights), std::end(a.pixels[0].weights), std::begin(b.pixels[0].weights)) &&
        a.pixels[0].pixelClass == b.pixels[0].pixelClass && cFrame.probes && cFrame.probes != a.probes &&
        cFrame.pixels[0].weights[0] < 0.001f && cFrame.statistics.value("indirect_cache_rebuilds").toInt() == 2;
    report.insert("world_space_cache_reuses_camera_and_rebuilds_on_light_edit", test7);
    report.insert("world_space_cache_final", cFrame.statistics);
    if (a.pixels.size() == 1) report.insert("world_space_cache_red", a.pixels[0].weights[0]);

    const bool pass = test1 && test2 && test3 && test4 && test5 && test6 && test7;
    report.insert("status", pass ? "PASS" : "FAIL");
    if (!pass) report.insert("error", errors.empty() ? QStringLiteral("Known DXR pixels did not match") : errors.front());
    return report;
}

}  // namespace varno::render
