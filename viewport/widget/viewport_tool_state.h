#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ruvo {

// The tool a temporary Pan interrupted, and the tool Space may start again.
struct InterruptedTool {
    int tool = 0;
    int stage = 0;
    QPoint pressPosition;
    std::uint64_t revision = 0;
};
struct SuspendedTool {
    int tool = 0;
    QString projectId;
};

// The active tool, its stage and typed values, and the tools waiting to come back.
struct ViewportToolState {
    int tool = 0;
    int toolStage = 0;
    std::optional<std::vector<double>> typedValues;
    QString toolMessage;
    std::optional<InterruptedTool> interruptedTool;
    std::optional<SuspendedTool> suspendedTool;
    std::function<void()> rememberedToolDropped;
};

} // namespace ruvo
