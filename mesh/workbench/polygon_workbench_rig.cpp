// The Rig page: bones, posing and weights.
#include "mesh/workbench/polygon_workbench.h"

#include <QFormLayout>

namespace ruvo {

void PolygonWorkbench::buildRigPage()
{
    addPage(bilingual("骨架", "Rig"));
}

} // namespace ruvo
