/*
 * Answers whether hardware ray tracing may be used, what limits apply to it, and prepares a
 * reduced environment image for it. The first two read the same adapter report, while the limits
 * function trusts its caller's hardware flag and does not ask again. The image is reduced by
 * adding each source pixel to one target texel and dividing by the number that fell there.
 */
#include "viewport/widget/dxr_device.h"

#include "model/records/hdr_image.h"
#include "render/path_tracer/dxr_adapters.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QVariant>

#include <algorithm>

namespace ruvo {

bool dxrHardwareAvailable()
{
    // The instance is null while no application object exists; the adapter report alone then
    // decides.
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && application->property("softwareViewportRequested").toBool())
        return false;
    return varno::render::dxrAdapterReport().value("dxr_hardware_found").toBool();
}

varno::render::PathTracingLimits dxrDeviceLimits(bool hardware, int requestedLevel, int runtimeLevel)
{
    if (!hardware)
        return varno::render::pathTracingLimits(false, 0, requestedLevel, runtimeLevel);
    // The largest single adapter counts, not the sum: 8192 and 24576 MiB give 24576. With no
    // supported adapter it stays 0.
    double memory = 0.0;
    for (const QJsonValue& adapter : varno::render::dxrAdapterReport().value("adapters").toArray())
        if (adapter.toObject().value("varno_supported").toBool())
            memory = std::max(memory, adapter.toObject().value("dedicated_memory_mib").toDouble());
    return varno::render::pathTracingLimits(true, std::int32_t(memory), requestedLevel, runtimeLevel);
}

std::shared_ptr<varno::render::DxrHdrEnvironment> makeDxrHdrEnvironment(const HdrPanorama& panorama)
{
    auto environment = std::make_shared<varno::render::DxrHdrEnvironment>();
    const int width = std::min(panorama.width, varno::render::kMaxEnvironmentWidth);
    const int height = width / 2;
    environment->width = width;
    environment->height = height;
    environment->texels.assign(std::size_t(width) * std::size_t(height) * 4, 0.0f);
    // An empty panorama, or one a single texel wide (1 / 2 = 0 rows), returns here, before the
    // divisions below.
    if (width <= 0 || height <= 0)
        return environment;
    std::vector<double> sums(std::size_t(width) * std::size_t(height) * 3, 0.0);
    std::vector<int> counts(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < panorama.height; ++y) {
        // The product is taken in 64 bits so that large images can't overflow it. Reducing 2048
        // rows to 256 sends rows 0 to 7 to row 0 and row 8 to row 1.
        const int ty = std::min(int(std::int64_t(y) * height / panorama.height), height - 1);
        for (int x = 0; x < panorama.width; ++x) {
            const int tx = std::min(int(std::int64_t(x) * width / panorama.width), width - 1);
            const std::size_t t = std::size_t(ty) * std::size_t(width) + std::size_t(tx);
            const float* source = panorama.texels.data() + (std::size_t(y) * std::size_t(panorama.width) + x) * 4;
            for (int k = 0; k < 3; ++k)
                sums[t * 3 + k] += source[k];
            ++counts[t];
        }
    }
    // Only the three colour channels are written; the fourth keeps the 0 it was filled with. A
    // texel that received no pixel becomes 0 instead of dividing by zero.
    for (std::size_t t = 0; t < counts.size(); ++t)
        for (int k = 0; k < 3; ++k)
            environment->texels[t * 4 + k] = counts[t] ? float(sums[t * 3 + k] / counts[t]) : 0.0f;
    return environment;
}

} // namespace ruvo
