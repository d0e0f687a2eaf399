/*
 * Copies a scene's triangles into Embree and answers single closest-hit queries on them. The
 * constructor does all the building and commits once; after that intersect only queries the
 * committed scene, and the destructor releases the scene and device handles.
 */
#pragma once

// Embree over the same triangles: the reference for closest hits in the
// hierarchy tests and the benchmark.

#include "render/path_tracer/path_records.h"
#include "trace_scenes.h"

#include <embree3/rtcore.h>

#include <algorithm>

namespace varno::render::test {

class EmbreeScene {
public:
    explicit EmbreeScene(const DxrScene& scene) {
        device_ = rtcNewDevice(nullptr);
        scene_ = rtcNewScene(device_);
        const std::size_t n = scene.triangleCount();
        RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * n));
        std::copy(scene.positions.begin(), scene.positions.end(), vertices);
        auto* indices = static_cast<unsigned*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), n));
        // Positions hold three unshared vertices per triangle, so the indices simply count up and
        // Embree's primID equals the triangle's number in the scene.
        for (unsigned i = 0; i < 3 * n; ++i) indices[i] = i;
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene_, geometry);
        // The scene took its own reference when the geometry was attached, so the local one can
        // go.
        rtcReleaseGeometry(geometry);
        rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_HIGH);
        rtcCommitScene(scene_);
    }
    ~EmbreeScene() {
        rtcReleaseScene(scene_);
        rtcReleaseDevice(device_);
    }
    RTCRayHit intersect(const TestRay& ray, float maxDistance) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh{};
        rh.ray.org_x = ray.origin[0];
        rh.ray.org_y = ray.origin[1];
        rh.ray.org_z = ray.origin[2];
        rh.ray.dir_x = ray.direction[0];
        rh.ray.dir_y = ray.direction[1];
        rh.ray.dir_z = ray.direction[2];
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = maxDistance;
        rh.ray.mask = ~0u;
        // Embree writes geomID only on a hit, so a value that is still invalid afterwards means a
        // miss. On a hit tfar holds the hit distance instead of maxDistance.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene_, &context, &rh);
        return rh;
    }

private:
    RTCDevice device_;
    RTCScene scene_;
};

}  // namespace varno::render::test
