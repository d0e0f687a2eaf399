#pragma once

#include "model/records/polygon_mesh.h"

namespace ruvo {

// A human body as the smooth union of ellipsoids and tapered capsules,
// polygonised, given a face and scaled to `height` mm: standing on z = 0,
// symmetric about x = 0, facing -y. Arms out sideways when `outstretched`,
// else hanging with separate fingers. Throws for a height outside 10 to 20,000 mm.
PolygonMesh proceduralHumanBody(double height, bool outstretched);

} // namespace ruvo
