#pragma once

#include <QImage>
#include <QList>

#include <atomic>
#include <cstdint>

namespace ruvo::model_observation {

struct Scene;
struct ViewFrame;

// A flat grey white-model picture of the frame, one ray per pixel, with the
// part number "P<n>" of each labelled object written on its largest patch.
// `labels` holds one number per scene object (0 or less: no label). Throws
// "Scene analysis was stopped." when `cancel` is seen, once per row.
QImage renderLabelledImage(const Scene& scene, const ViewFrame& frame, const QList<std::int32_t>& labels,
                           const std::atomic<bool>& cancel);

} // namespace ruvo::model_observation
