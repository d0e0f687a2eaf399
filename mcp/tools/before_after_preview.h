#pragma once

#include "mcp/observation/view_names.h"
#include "model/records/entity.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gp_Trsf.hxx>

#include <memory>
#include <optional>
#include <utility>

namespace ruvo {

struct CadTaskProgress;

// Gray 480 x 360 images of an object before and after an edit, both framed by
// one camera on the union of the two states: the preview object ("view",
// "camera", "image_order", "elapsed_ms") and the base64 PNG images in that order.
std::pair<QJsonObject, QJsonArray> renderBeforeAfterPreview(const NamedView& view, const std::optional<Entity>& before,
                                                            const Entity& after, const gp_Trsf& placement,
                                                            const std::shared_ptr<CadTaskProgress>& progress);

} // namespace ruvo
