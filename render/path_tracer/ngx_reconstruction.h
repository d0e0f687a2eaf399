#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace varno::render {

// Whether exports can be offered reconstruction at all: never in this build.
bool ngxReconstructionAvailable();

// The seam for optional NVIDIA image reconstruction of exported frames. This
// build has no NGX integration: preparing always fails with its reason and
// evaluating gives no image, so the export goes on without reconstruction.
class NgxReconstruction {
public:
    NgxReconstruction();
    ~NgxReconstruction();
    NgxReconstruction(const NgxReconstruction&) = delete;
    NgxReconstruction& operator=(const NgxReconstruction&) = delete;

    // Mode 0 none, 2 DLAA, any other DLSS Super Resolution.
    bool prepare(QSize outputSize, int mode);
    std::vector<std::array<float, 4>> evaluate();

    QSize renderSize{-1, -1};
    QJsonObject status;
    QString message;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

}  // namespace varno::render
