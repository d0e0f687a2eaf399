/*
 * Computes the size in two steps, first the side limit and then the memory limit, so the export
 * budget only shrinks a size that already fits.
 */
#include "viewport/presentation/optical_scene_size.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

QSize opticalSceneSize(const QSize& renderSize, int maxSide, bool exportBudget, int gpuBudgetMiB, bool guide)
{
    const int limit = std::max(maxSide, 1);
    QSize size = renderSize;
    // A frame of 3840 x 2160 with a limit of 1920 becomes 1920 x 1080.
    if (size.width() > limit || size.height() > limit)
        size = renderSize.scaled(std::min(limit, renderSize.width()), std::min(limit, renderSize.height()),
                                 Qt::KeepAspectRatio);
    if (exportBudget) {
        const double budget = double(gpuBudgetMiB) * 1024.0 * 1024.0 / 3.0;
        const double need = double(size.width()) * double(size.height()) * (guide ? 39.0 : 23.0);
        if (need > budget) {
            // Memory grows with the square of the side, so a need four times the budget halves
            // both sides.
            const double scale = std::sqrt(budget / need);
            // std::lround rounds halves away from zero.
            size = QSize(static_cast<int>(std::lround(size.width() * scale)),
                         static_cast<int>(std::lround(size.height() * scale)));
        }
    }
    return size.expandedTo(QSize(1, 1));
}

} // namespace ruvo
