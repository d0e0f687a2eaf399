/*
 * Refuses each reconstruction request: prepare drops earlier state, records why and returns false,
 * and evaluate returns an empty image.
 */
#include "render/path_tracer/ngx_reconstruction.h"

namespace varno::render {

bool ngxReconstructionAvailable() { return false; }

// Must be complete before the destructor below, where unique_ptr deletes it.
struct NgxReconstruction::Implementation {};

NgxReconstruction::NgxReconstruction() = default;
NgxReconstruction::~NgxReconstruction() = default;

bool NgxReconstruction::prepare(QSize, int mode) {
    implementation_.reset();
    message = QString();
    renderSize = QSize(-1, -1);
    // Mode 0 also gets the Super Resolution label; only the message tells it apart.
    status = QJsonObject{{"status", "unavailable"},
                         {"feature", mode == 2 ? "NVIDIA DLAA" : "NVIDIA DLSS Super Resolution"}};
    message = mode != 0 ? QStringLiteral("This build does not include the optional NVIDIA NGX integration")
                        : QStringLiteral("No NVIDIA reconstruction mode selected");
    return false;
}

std::vector<std::array<float, 4>> NgxReconstruction::evaluate() { return {}; }

}  // namespace varno::render
