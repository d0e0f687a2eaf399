/*
 * Queries the computer's Direct3D adapters, judges which can run the ray tracer, describes them as
 * JSON and picks one; it also selects the path-tracing limits for a device. The report and the
 * choice apply the same support test, so an adapter reported as supported is also one that can be
 * chosen. The report is computed once and kept, while enumerateDxrAdapters queries again on each
 * call.
 */
#include "render/path_tracer/dxr_adapters.h"

#include <QJsonArray>

#include <algorithm>

namespace varno::render {

namespace {

constexpr std::uint32_t kSoftwareAdapterFlag = 2;

QString hex(std::uint32_t value) { return QString::number(value, 16); }

}  // namespace

// C++ initialises a local static once and makes concurrent first callers wait, so no extra lock is
// needed.
const Direct3DEntryPoints& direct3DEntryPoints() {
    static const Direct3DEntryPoints entryPoints = ruvo::loadDirect3DEntryPoints();
    return entryPoints;
}

// Tier 11 with shader model 0x65 passes, while tier 10 or model 0x64 does not.
bool dxrAdapterSupported(const DxrAdapter& adapter) {
    return adapter.device && adapter.raytracingTier > 10 && adapter.shaderModel > 0x64;
}

std::vector<DxrAdapter> enumerateDxrAdapters() {
    return ruvo::queryDirect3DAdapters(direct3DEntryPoints(), kMaxDxrAdapters);
}

QJsonObject dxrAdapterReportOf(const std::vector<DxrAdapter>& adapters) {
    QJsonObject report{{"hardware_ray_tracing_active", false}};
    QJsonArray list;
    bool found = false;
    for (const DxrAdapter& adapter : adapters) {
        const bool supported = dxrAdapterSupported(adapter);
        found = found || supported;
        list.append(QJsonObject{{"name", adapter.description},
                                {"software", (adapter.flags & kSoftwareAdapterFlag) != 0},
                                {"vendor_id_hex", hex(adapter.vendorId)},
                                {"dedicated_memory_mib", double(adapter.dedicatedVideoMemory >> 20)},
                                {"dxr_tier", adapter.raytracingTier},
                                {"shader_model_hex", hex(std::uint32_t(adapter.shaderModel))},
                                {"varno_supported", supported},
                                {"feature_query_hresult", hex(adapter.featureQueryResult)}});
    }
    report.insert("device_query_available", !adapters.empty());
    report.insert("dxr_backend_implemented", true);
    report.insert("reason", found ? kDxrAdapterFound : kNoDxrAdapter);
    report.insert("dxr_hardware_found", found);
    report.insert("adapters", list);
    return report;
}

QJsonObject dxrAdapterReport() {
    // The probe runs once; the devices it made are gone with the records.
    static const QJsonObject report = dxrAdapterReportOf(enumerateDxrAdapters());
    return report;
}

// The result indexes the list as passed in, with unsupported adapters still counted. The strict
// comparisons let an earlier adapter win a full tie.
int chooseDxrAdapter(const std::vector<DxrAdapter>& adapters) {
    int chosen = -1;
    for (int i = 0; i < int(adapters.size()); ++i) {
        const DxrAdapter& a = adapters[std::size_t(i)];
        if (!dxrAdapterSupported(a)) continue;
        if (chosen < 0) {
            chosen = i;
            continue;
        }
        const DxrAdapter& best = adapters[std::size_t(chosen)];
        if (a.dedicatedVideoMemory > best.dedicatedVideoMemory ||
            (a.dedicatedVideoMemory == best.dedicatedVideoMemory && a.raytracingTier > best.raytracingTier))
            chosen = i;
    }
    return chosen;
}

PathTracingLimits pathTracingLimits(bool hardware, std::int32_t dedicatedMemoryMiB, std::int32_t requestedLevel,
                                    std::int32_t runtimeLevel) {
    // Row 0 is returned just for the case without hardware, because the three levels combined
    // below are at least 1.
    static constexpr PathTracingLimits sets[4] = {
        {0, 0, 0, 0, 0, 32, 6},
        {1, 512, 10, 32, 3, 64, 8},
        {2, 768, 14, 56, 4, 128, 10},
        {3, 1024, 18, 80, 5, 256, 12},
    };
    if (!hardware) return sets[0];
    const int memoryTier = dedicatedMemoryMiB >= 12000 ? 3 : dedicatedMemoryMiB >= 7600 ? 2 : 1;
    const int runtime = std::clamp(runtimeLevel, 1, 3);
    // A request of 0 sets no cap of its own, while negative values clamp to 1.
    const int requested = requestedLevel == 0 ? 3 : std::clamp(requestedLevel, 1, 3);
    // The tightest of the three wins: 8000 MiB gives tier 2, so with runtime level 3 and request 0
    // the result is row 2.
    return sets[std::min({memoryTier, runtime, requested})];
}

}  // namespace varno::render
