#pragma once

#include <QSize>

namespace ruvo {

// The optical scene buffer's size for a frame of `renderSize`: fitted inside
// `maxSide` with the aspect kept and, for a budgeted export, within a third of
// the GPU budget (23 bytes a pixel, 39 with the ray-tracing guide).
QSize opticalSceneSize(const QSize& renderSize, int maxSide, bool exportBudget, int gpuBudgetMiB, bool guide);

} // namespace ruvo
