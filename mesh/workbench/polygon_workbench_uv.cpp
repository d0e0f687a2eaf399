// The UV page: projections, corner edits and the layout canvas.
#include "mesh/workbench/polygon_workbench.h"

#include <QFormLayout>

namespace ruvo {

void PolygonWorkbench::buildUvPage()
{
    addPage(bilingual("UV 貼圖", "UV mapping"));
}

} // namespace ruvo
