#pragma once

#include "mcp/observation/observation_cache.h"

#include <memory>

class QWidget;

namespace ruvo {

// The 3D view's one observation cache entry, empty until a request fills it.
// It lives as long as the view: a child object of the widget holds it, so the
// widget itself needs no field for it.
std::shared_ptr<mcp_observation::Cache>& observationCache(QWidget& viewport);

} // namespace ruvo
