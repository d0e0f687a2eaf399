#pragma once

#include <cstdint>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Lifts one triangle along its normal by `distance` into a prism without a
// bottom: the cap keeps the triangle's index, winding and UVs, six walls are
// appended. With an entity its painted faces give the walls the triangle's
// colour and material.
void extrudeTriangle(PolygonMesh& mesh, std::uint32_t triangle, double distance, Entity* entity);

} // namespace ruvo
