#pragma once

#include "model/records/polygon_mesh.h"

#include <QString>

namespace ruvo {

// The built-in body template at the given height (10 to 20,000 mm).
PolygonMesh defaultHumanBody(double height);

// The one visible, unrigged mesh of a template project, turned by its
// entity's linear placement, scaled uniformly to the height, standing on
// z = 0 and centred on the z axis. Throws std::runtime_error.
PolygonMesh humanBodyFromTemplate(const QString& path, double height);

} // namespace ruvo
