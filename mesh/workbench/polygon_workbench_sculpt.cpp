// The Sculpt page: brush strokes on the target mesh.
#include "mesh/workbench/polygon_workbench.h"

#include <QFormLayout>

namespace ruvo {

void PolygonWorkbench::buildSculptPage()
{
    addPage(bilingual("雕塑", "Sculpt"));
}

} // namespace ruvo
