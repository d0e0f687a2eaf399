#pragma once

#include "platform/direct3d_entry_points.h"
#include "render/path_tracer/path_records.h"

#include <QJsonObject>

#include <vector>

namespace varno::render {

inline constexpr const char* kDxrAdapterFound = "DXR 1.1 / SM 6.5 adapter found. Actual execution is reported separately.";
inline constexpr const char* kNoDxrAdapter = "No hardware adapter reported DXR 1.1 and Shader Model 6.5.";
inline constexpr int kMaxDxrAdapters = 32;

using Direct3DEntryPoints = ruvo::Direct3DEntryPoints;

// One enumerated adapter; its device is released with the record.
using DxrAdapter = ruvo::Direct3DAdapterQuery;

// The process-wide entry points, loaded once on first use and never freed.
const Direct3DEntryPoints& direct3DEntryPoints();

// A device kept, ray tracing tier 1.1 or above and Shader Model 6.5 or above.
bool dxrAdapterSupported(const DxrAdapter& adapter);

// The adapters of the computer, at most 32; empty without the entry points.
std::vector<DxrAdapter> enumerateDxrAdapters();

// The adapter report built from enumerated adapters.
QJsonObject dxrAdapterReportOf(const std::vector<DxrAdapter>& adapters);

// The report of this computer, probed once per process on first use.
QJsonObject dxrAdapterReport();

// The supported adapter the renderer runs on: most dedicated memory, then the
// higher ray tracing tier, then the first enumerated. -1 when none is supported.
int chooseDxrAdapter(const std::vector<DxrAdapter>& adapters);

// The path-tracing limits of a device (processor set without hardware).
PathTracingLimits pathTracingLimits(bool hardware, std::int32_t dedicatedMemoryMiB, std::int32_t requestedLevel,
                                    std::int32_t runtimeLevel);

}  // namespace varno::render
