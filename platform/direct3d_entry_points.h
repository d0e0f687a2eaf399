#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace ruvo {

// The run-time entry points of the system's DXGI and Direct3D 12 libraries.
// A pointer is null when its library or export is missing; on this platform
// the libraries do not exist, so every one of them is null.
struct Direct3DEntryPoints {
    void* dxgiModule = nullptr;
    void* d3d12Module = nullptr;
    void* createDxgiFactory1 = nullptr;
    void* d3d12CreateDevice = nullptr;
    void* d3d12SerializeRootSignature = nullptr;
};

// Loads the libraries from the system folder and resolves the exports.
Direct3DEntryPoints loadDirect3DEntryPoints();

// One enumerated adapter as DXGI describes it and as its device answered the
// ray-tracing queries; `device` tells whether a ray-tracing device was kept.
struct Direct3DAdapterQuery {
    QString description;
    std::uint32_t vendorId = 0;
    std::uint32_t flags = 0;  // DXGI_ADAPTER_FLAG_SOFTWARE is 2
    std::uint64_t dedicatedVideoMemory = 0;
    std::int32_t raytracingTier = 0;
    std::int32_t shaderModel = 0x51;
    std::uint32_t featureQueryResult = 0x80004005u;
    bool device = false;
};

// Up to `maxAdapters` adapters in enumeration order; empty without the
// factory or device entry points, or when the factory cannot be made.
std::vector<Direct3DAdapterQuery> queryDirect3DAdapters(const Direct3DEntryPoints& entryPoints, int maxAdapters);

} // namespace ruvo
