#pragma once

#include "drawings/cad_export/auto_dimensions.h"

namespace ruvo {

struct DrawingViewFrame;

// The project's 3D dimensions that show in the view and lie in a plane facing
// it, projected so that they keep their measurement; the last step of the
// automatic dimensions.
void addModelDimensions(const ProjectData& project, DrawingDocument& drawing, DimensionCollector& collector,
                        const DrawingViewFrame& frame);

} // namespace ruvo
