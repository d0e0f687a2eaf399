/*
 * Checks what the ray tracing renderer does on a computer without Direct3D: adapter reports,
 * adapter choice, quality limits, input checks and the route to the processor. Reporting and
 * choosing are tested with made-up adapter records, while the renderer and self-test go through
 * the real device query and are expected to fail there. The renderer looks for a device only after
 * its other checks, so the "unavailable" message also shows that the input was accepted. These
 * expectations therefore hold only where no usable adapter exists.
 */
#include "render/path_tracer/dxr_adapters.h"
#include "render/path_tracer/dxr_renderer.h"
#include "render/path_tracer/dxr_self_test.h"
#include "render/path_tracer/ngx_reconstruction.h"
#include "render/path_tracer/path_driver.h"

#include "trace_scenes.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace varno::render {
namespace {

// Builds a hardware adapter record. Tier is written in tenths, 11 for 1.1, and the shader model as
// hex digits, 0x65 for 6.5. With device false the query result is a failure code, so the two
// fields agree.
DxrAdapter adapter(const char* name, std::uint64_t mib, int tier, int model, bool device = true) {
    DxrAdapter a;
    a.description = QString::fromLatin1(name);
    a.vendorId = 0x10DE;
    // The record holds bytes: 8192 MiB shifted left by 20 is 8,589,934,592.
    a.dedicatedVideoMemory = mib << 20;
    a.raytracingTier = tier;
    a.shaderModel = model;
    a.featureQueryResult = device ? 0 : 0x80004005u;
    a.device = device;
    return a;
}

TEST(DxrAdapters, ThisComputerHasNoDirect3DAndReportsNoAdapter) {
    EXPECT_EQ(direct3DEntryPoints().d3d12CreateDevice, nullptr);
    EXPECT_EQ(direct3DEntryPoints().createDxgiFactory1, nullptr);
    EXPECT_TRUE(enumerateDxrAdapters().empty());
    const QJsonObject report = dxrAdapterReport();
    // The whole object is compared, so adding, dropping or renaming a key in the report breaks
    // this test.
    EXPECT_EQ(report, (QJsonObject{{"hardware_ray_tracing_active", false},
                                   {"device_query_available", false},
                                   {"dxr_backend_implemented", true},
                                   {"reason", "No hardware adapter reported DXR 1.1 and Shader Model 6.5."},
                                   {"dxr_hardware_found", false},
                                   {"adapters", QJsonArray()}}));
}

TEST(DxrAdapters, ReportListsEveryAdapterAndMarksOnlyTier11WithModel65Supported) {
    // Tier, shader model, memory and query result keep their defaults, which the expected entry
    // below spells out: tier 0, model 51, 0 MiB and a failed query.
    DxrAdapter software;
    software.description = "Microsoft Basic Render Driver";
    // In DXGI this flag marks a software adapter; the report turns it into "software": true.
    software.flags = 2;
    software.vendorId = 0x1414;
    const std::vector<DxrAdapter> adapters{adapter("Tier 1.0", 8192, 10, 0x65), software,
                                           adapter("Tier 1.1", 12288, 11, 0x66)};
    const QJsonObject report = dxrAdapterReportOf(adapters);
    // One supported adapter out of three is enough for the summary fields.
    EXPECT_EQ(report.value("dxr_hardware_found"), QJsonValue(true));
    EXPECT_EQ(report.value("device_query_available"), QJsonValue(true));
    EXPECT_EQ(report.value("reason"), QJsonValue("DXR 1.1 / SM 6.5 adapter found. Actual execution is reported separately."));
    const QJsonArray list = report.value("adapters").toArray();
    ASSERT_EQ(list.size(), 3);
    // Shader model 6.5 is met here, so tier 1.0 alone rules the adapter out.
    EXPECT_EQ(list.at(0).toObject().value("varno_supported"), QJsonValue(false));
    EXPECT_EQ(list.at(1).toObject(), (QJsonObject{{"name", "Microsoft Basic Render Driver"},
                                                  {"software", true},
                                                  {"vendor_id_hex", "1414"},
                                                  {"dedicated_memory_mib", 0.0},
                                                  {"dxr_tier", 0},
                                                  {"shader_model_hex", "51"},
                                                  {"varno_supported", false},
                                                  {"feature_query_hresult", "80004005"}}));
    EXPECT_EQ(list.at(2).toObject().value("vendor_id_hex"), QJsonValue("10de"));
    // Bytes are turned back into MiB, so the 12288 given to the helper returns unchanged.
    EXPECT_EQ(list.at(2).toObject().value("dedicated_memory_mib"), QJsonValue(12288.0));
    EXPECT_EQ(list.at(2).toObject().value("shader_model_hex"), QJsonValue("66"));
    EXPECT_EQ(list.at(2).toObject().value("varno_supported"), QJsonValue(true));
}

// The result is an index into the list, or -1 when no adapter qualifies.
TEST(DxrAdapters, RendererChoosesMostMemoryThenHigherTierThenFirst) {
    EXPECT_EQ(chooseDxrAdapter({}), -1);
    // Each adapter misses a different requirement, a the tier and b the shader model. Both must be
    // met by the same adapter, and b's larger memory does not help.
    EXPECT_EQ(chooseDxrAdapter({adapter("a", 8000, 10, 0x65), adapter("b", 9000, 11, 0x64)}), -1);
    EXPECT_EQ(chooseDxrAdapter({adapter("a", 8000, 11, 0x65), adapter("b", 9000, 11, 0x65)}), 1);
    EXPECT_EQ(chooseDxrAdapter({adapter("a", 8000, 11, 0x65), adapter("b", 8000, 12, 0x65)}), 1);
    EXPECT_EQ(chooseDxrAdapter({adapter("a", 8000, 11, 0x65), adapter("b", 8000, 11, 0x65)}), 0);
    // An adapter whose device could not be created is passed over, even with twice the memory.
    EXPECT_EQ(chooseDxrAdapter({adapter("a", 16000, 11, 0x65, false), adapter("b", 8000, 11, 0x65)}), 1);
}

TEST(DxrAdapters, LimitsFollowTheSmallestOfMemoryRuntimeAndRequestedLevel) {
    struct Case {
        bool hardware;
        int mib, requested, runtime, tier;
    };
    // Memory steps up at 7600 and 12000 MiB, tested on both sides. A requested level of 0 sets no
    // cap, so 16000 MiB with runtime 3 gives tier 3. With hardware the tier does not fall below 1,
    // even for runtime 0 or a request of -4; without hardware it is 0.
    const Case cases[] = {{false, 16000, 3, 3, 0}, {true, 7599, 3, 3, 1}, {true, 7600, 3, 3, 2},
                          {true, 11999, 3, 3, 2},  {true, 12000, 3, 3, 3}, {true, 16000, 0, 3, 3},
                          {true, 16000, 0, 0, 1},  {true, 8000, 3, 3, 2},  {true, 16000, 2, 7, 2},
                          {true, 16000, -4, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(pathTracingLimits(c.hardware, c.mib, c.requested, c.runtime).tier, c.tier)
            << c.mib << " " << c.requested << " " << c.runtime;
    const PathTracingLimits cpu = pathTracingLimits(false, 0, 0, 3);
    EXPECT_EQ(cpu.maxPathSamples, 32);
    EXPECT_EQ(cpu.maxPathDepth, 6);
    const PathTracingLimits top = pathTracingLimits(true, 12000, 3, 3);
    EXPECT_EQ(top.frameLongSide, 1024);
    EXPECT_EQ(top.probeGridMax, 18);
    EXPECT_EQ(top.cacheSamples, 80);
    EXPECT_EQ(top.indirectDepth, 5);
    EXPECT_EQ(top.maxPathSamples, 256);
    EXPECT_EQ(top.maxPathDepth, 12);
}

// Callers give the same size to pathOptions, so a rejected size is not caused by the two
// disagreeing.
DxrFrame pathFrame(int size) {
    DxrFrame frame;
    frame.scene = test::kitchenScene();
    test::lookDownCamera(frame.constants, 3000, 2000, 3000, 2000, 2700, 100);
    frame.constants.width = std::uint32_t(size);
    frame.constants.height = std::uint32_t(size);
    frame.constants.ambient = 1.0f;
    return frame;
}

// Two samples and depth 2 keep the processor render short. The dxr flag picks the route through
// renderPath.
PathOptions pathOptions(int size, bool dxr) {
    PathOptions o;
    o.width = o.height = size;
    o.samples = 2;
    o.maxDepth = 2;
    o.dxr = dxr;
    return o;
}

TEST(DxrRenderer, ProcessorImagesGoToTheCpuTracerWithoutADevice) {
    DxrRenderer renderer;
    const DxrFrame frame = pathFrame(16);
    std::atomic<bool> cancel{false};
    int previews = 0;
    const PathResult viaRenderer =
        renderer.renderPath(frame, pathOptions(16, false), cancel, {}, [&](const PathResult&) { ++previews; });
    const PathResult direct = traceCpuPathImage(frame, pathOptions(16, false), cancel, {});
    EXPECT_EQ(viaRenderer.error, "");
    // Exact equality needs the tracer to be deterministic: two separate runs over one frame must
    // give the same pixels.
    EXPECT_EQ(viaRenderer.pixels, direct.pixels);
    EXPECT_EQ(viaRenderer.statistics.value("backend"), QJsonValue("CPU path tracing"));
    EXPECT_EQ(previews, 0);
    // The processor route must not create a device context as a side effect.
    EXPECT_FALSE(renderer.hasContext());
}

TEST(DxrRenderer, GpuImagesAnswerInTheirOrderCancelInputThenDevice) {
    DxrRenderer renderer;
    // The scene is valid and no device exists, so getting the cancel message shows that cancelling
    // is answered before the device is looked for.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(renderer.renderPath(pathFrame(16), pathOptions(16, true), cancel, {}, {}).error, "Path tracing cancelled");
    // Must be cleared first, or every later call would answer with the cancel message.
    cancel = false;
    // Size 16 passes the input check further down, so 15 is just below the smallest side allowed.
    for (const int size : {15, 4097}) {
        const PathResult r = renderer.renderPath(pathFrame(size), pathOptions(size, true), cancel, {}, {});
        EXPECT_EQ(r.error, "Invalid path tracing scene or output settings") << size;
    }
    PathOptions deep = pathOptions(16, true);
    // One more than the maxPathDepth of 12 that the top tier allows.
    deep.maxDepth = 13;
    EXPECT_EQ(renderer.renderPath(pathFrame(16), deep, cancel, {}, {}).error,
              "Invalid path tracing scene or output settings");
    const PathResult r = renderer.renderPath(pathFrame(16), pathOptions(16, true), cancel, {}, {});
    EXPECT_EQ(r.error, "DXR 1.1 / Shader Model 6.5 unavailable");
    EXPECT_TRUE(r.pixels.empty());
    EXPECT_FALSE(renderer.hasContext());
}

// Sets the image and the size in the constants together, since the checks compare what the frame
// claims with what it holds. Each texel takes four floats, so 512 by 256 needs 524,288; the casts
// make the product std::size_t before it can overflow int.
void usePanorama(DxrFrame& frame, int width, int height) {
    auto environment = std::make_shared<DxrHdrEnvironment>();
    environment->width = width;
    environment->height = height;
    environment->texels.assign(std::size_t(width) * std::size_t(height) * 4, 0.0f);
    frame.environment = environment;
    frame.constants.environmentWidth = float(width);
    frame.constants.environmentHeight = float(height);
}

// Starts from a valid frame and breaks one thing at a time, restoring it before the next step so
// that each error has a single cause.
TEST(DxrRenderer, FrameChecksPanoramaThenFrameThenDevice) {
    DxrRenderer renderer;
    DxrFrame frame;
    frame.scene = test::kitchenScene();
    frame.constants.width = 2;
    frame.constants.height = 1;
    // One surface entry per pixel of the 2 by 1 image; three entries are rejected below.
    frame.surface.resize(2);
    frame.constants.shadowSamples = 1;
    frame.gpuBufferBudget = 32u << 20;
    // The baseline: reaching the device error shows that this frame passes the input checks.
    EXPECT_EQ(renderer.renderFrame(frame).error, "DXR 1.1 / Shader Model 6.5 unavailable");

    usePanorama(frame, 512, 256);
    EXPECT_EQ(dxrFrameInputError(frame), "");
    // Still twice as wide as high and with a matching texel count, so only the size itself can be
    // the reason for the rejection.
    usePanorama(frame, 514, 257);
    EXPECT_EQ(renderer.renderFrame(frame).error, "Invalid DXR HDR panorama");
    frame.environment.reset();
    // The constants claim a panorama while the pointer is empty, which gets its own message.
    frame.constants.environmentWidth = 256;
    EXPECT_EQ(renderer.renderFrame(frame).error, "Missing DXR HDR panorama");
    frame.constants.environmentWidth = 0;

    // With no shadow samples the frame asks for no rays, and this is an error, not an empty
    // success.
    frame.constants.shadowSamples = 0;
    const DxrFrameResult idle = renderer.renderFrame(frame);
    EXPECT_EQ(idle.error, "Invalid DXR scene, image, or ray budget");
    // A rejected frame still carries statistics, so callers can read this key without checking for
    // it.
    EXPECT_EQ(idle.statistics.value("hardware_dispatch_completed"), QJsonValue(false));
    frame.constants.shadowSamples = 1;
    frame.surface.resize(3);
    EXPECT_EQ(renderer.renderFrame(frame).error, "Invalid DXR scene, image, or ray budget");
    frame.surface.resize(2);
    // One byte less than 1 MiB, which is 1,048,576.
    frame.gpuBufferBudget = 1'048'575;
    EXPECT_EQ(renderer.renderFrame(frame).error, "Invalid DXR scene, image, or ray budget");
}

TEST(DxrSelfTest, FailsOnTheFirstFrameWithoutADeviceAndSkipsTheGatedTests) {
    const QJsonObject report = runDxrSelfTest();
    EXPECT_EQ(report.value("status"), QJsonValue("FAIL"));
    EXPECT_EQ(report.value("error"), QJsonValue("DXR 1.1 / Shader Model 6.5 unavailable"));
    // Tests that never ran are reported as false. A missing key would give an undefined value,
    // which does not equal false, so the keys must be present.
    for (const char* key : {"local_light_blocker_before_emitter", "offscreen_reflection_receives_local_light",
                            "offscreen_diffuse_colour_bounce", "offscreen_reflection_preserves_material_texels",
                            "offscreen_reflection_filters_material_texels_in_linear_space",
                            "offscreen_material_normal_changes_illumination",
                            "two_diffuse_bounces_illuminate_unlit_surface",
                            "thin_ceiling_shield_blocks_light_and_open_rough_rays_defer_to_filtered_sky",
                            "world_space_cache_reuses_camera_and_rebuilds_on_light_edit"})
        EXPECT_EQ(report.value(key), QJsonValue(false)) << key;
    // Measured values are left out when nothing was measured, so that a reader cannot take a zero
    // for a result.
    for (const char* key : {"diffuse_test_red_linear", "second_bounce_red_linear", "shielded_ceiling_lamp_visibility",
                            "world_space_cache_red"})
        EXPECT_FALSE(report.contains(key)) << key;
    EXPECT_EQ(report.value("hardware_dispatch_completed"), QJsonValue(false));
    EXPECT_TRUE(report.value("world_space_cache_final").isObject());
}

// Each prepare call fails but rewrites status and message for its own mode. Mode 2 has its own
// feature name, while 0 and the unknown 7 share the other.
TEST(NgxReconstruction, PreparesNothingAndSaysWhy) {
    NgxReconstruction ngx;
    EXPECT_TRUE(ngx.evaluate().empty());
    // QSize(-1, -1) is Qt's default, invalid size; it must still be there after the three failed
    // calls.
    EXPECT_EQ(ngx.renderSize, QSize(-1, -1));
    EXPECT_FALSE(ngx.prepare(QSize(1920, 1080), 2));
    EXPECT_EQ(ngx.status, (QJsonObject{{"status", "unavailable"}, {"feature", "NVIDIA DLAA"}}));
    EXPECT_EQ(ngx.message, "This build does not include the optional NVIDIA NGX integration");
    EXPECT_FALSE(ngx.prepare(QSize(1920, 1080), 0));
    EXPECT_EQ(ngx.status, (QJsonObject{{"status", "unavailable"}, {"feature", "NVIDIA DLSS Super Resolution"}}));
    EXPECT_EQ(ngx.message, "No NVIDIA reconstruction mode selected");
    EXPECT_FALSE(ngx.prepare(QSize(64, 64), 7));
    EXPECT_EQ(ngx.status.value("feature"), QJsonValue("NVIDIA DLSS Super Resolution"));
    EXPECT_EQ(ngx.renderSize, QSize(-1, -1));
}

}  // namespace
}  // namespace varno::render
